/*
 * Runs the external mesh program on one contour file and judges the mesh file it leaves behind. A
 * run clears old results, starts the child in the input's folder, and pumps the host's events
 * until the child ends or a stop flag kills it. The output then goes through the ear splitting and
 * a structural check, and failures become a message text. That text goes to the caller, to an
 * error box when messages are shown, and to a slot that keeps the last error until it is taken.
 */
#include "geometry/editor/GenGrid.h"

#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "foundation/Utils.h"
#include "geometry/editor/BoundaryEars.h"
#include "platform/ChildProcess.h"
#include "platform/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <mutex>
#include <signal.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Guards programOverride and lastError, which the functions below read and write under it. The
// stop flag is atomic instead and needs no lock.
std::mutex pathMutex;
QString programOverride;
QString lastError;
std::atomic<bool> stopRequested{false};

// Whole-token integers and reals, full width.
bool IntToken(const QString &token, long long &value) {
    bool ok = false;
    value = token.toLongLong(&ok);
    return ok;
}

bool RealToken(const QString &token) {
    bool ok = false;
    const double v = token.toDouble(&ok);
    return ok && std::isfinite(v);
}

// The program writes why it failed to this log in its current folder, or,
// where it cannot, to its standard error with a nonzero exit status.
const QString ErrorLogName = QStringLiteral("trimoraw_error.log");
const QString ErrorStreamName = QStringLiteral("trimoraw_stderr.txt");

// Runs of blanks and line breaks shrink to single spaces, so the quoted text stays on one line of
// the message. Text longer than 300 characters is cut there and marked with dots.
QString ShortText(const QByteArray &bytes) {
    const QString text = QString::fromUtf8(bytes).simplified();
    return text.size() > 300 ? text.left(300) + QStringLiteral("...") : text;
}

// What the program said of its failure, as the line after "Can not create
// grid.": its log, else its standard error, else its exit status; empty when
// it said nothing.
QString ProgramReason(const QString &logFile, const QString &errorFile, int exitCode) {
    QFile log(logFile);
    if (log.open(QIODevice::ReadOnly))
        if (const QString text = ShortText(log.read(2000)); !text.isEmpty())
            return QStringLiteral("The grid generator says: ") + text;
    QFile stream(errorFile);
    if (stream.open(QIODevice::ReadOnly)) {
        QByteArray said = stream.read(2000);
        // The program's own name at the front would only repeat what the sentence already says.
        said.replace("trimoraw: ", "");
        if (const QString text = ShortText(said); !text.isEmpty())
            return QStringLiteral("The grid generator says: ") + text;
    }
    // A status above 128 is read as 128 plus a signal number: 137 is reported as signal 9.
    if (exitCode > 128) return QStringLiteral("The grid generator was ended by signal ") + QString::number(exitCode - 128) + QLatin1Char('.');
    if (exitCode > 0) return QStringLiteral("The grid generator ended with exit status ") + QString::number(exitCode) + QLatin1Char('.');
    return QString();
}

}  // namespace

QString MeshGeneratorPath() {
    std::lock_guard<std::mutex> hold(pathMutex);
    return programOverride.isEmpty() ? GetProgramDir() + QStringLiteral("trimoraw") : programOverride;
}

void SetMeshGeneratorPath(const QString &path) {
    std::lock_guard<std::mutex> hold(pathMutex);
    programOverride = path;
}

QStringList MeshGeneratorArguments(const QString &inputFile, const QString &outputFile,
                                   bool useCoefficient, const QString &coefficient) {
    QStringList arguments{inputFile, outputFile};
    if (!useCoefficient) return arguments;
    QString text = coefficient;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) text[comma] = QLatin1Char('.');
    double value = 0;
    bool ok = false;
    TextToDouble(text, value, ok);
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // falls back to 1.25.
    if (!ok || !(value > 0)) value = 1.25;
    arguments << QStringLiteral("-a") << QString::fromStdString(platform::FormatShortest(value));
    return arguments;
}

void StopMeshGenerator() { stopRequested = true; }

QString TakeMeshGeneratorError() {
    std::lock_guard<std::mutex> hold(pathMutex);
    return std::exchange(lastError, QString());
}

// The steps share one error text: while it is empty the run counts as good, and at the end it
// alone decides ok, the caller's text and the stored last error.
void RunMeshGenerator(MeshLaunchHost &host, bool show, const QString &inputFile,
                      const QString &outputFile, bool useCoefficient, const QString &coefficient,
                      bool &ok, QString *errorOut) {
    QString error;
    bool panelShown = false;
    const QString program = MeshGeneratorPath();
    if (!QFileInfo(program).isFile()) {
        error = QStringLiteral("Grid generator not found.");
    } else {
        // With the old mesh gone, a file found after the run must come from this run.
        QFile::remove(outputFile);
        // A panel the caller already shows is left in place; panelShown records that this run put
        // it up and must take it down.
        if (show && !host.WaitPanelVisible()) {
            host.ShowWaitPanel(QStringLiteral("Creating grid..."));
            panelShown = true;
        }
        std::vector<std::string> arguments;
        for (const QString &a : MeshGeneratorArguments(inputFile, outputFile, useCoefficient, coefficient))
            arguments.push_back(QFile::encodeName(a).toStdString());
        // A stop asked for before this point belongs to no running program and is dropped.
        stopRequested = false;
        // The program runs in the exchange folder beside its input: its error log
        // and plot land there, and a switch file "pp" in our own folder is not its.
        const QString folder = QFileInfo(inputFile).absolutePath();
        // Only what this run says counts; the log stays for the caller to read.
        const QString logFile = QDir(folder).filePath(ErrorLogName);
        const QString errorFile = QDir(folder).filePath(ErrorStreamName);
        QFile::remove(logFile);
        QFile::remove(errorFile);
        platform::ChildProcess child;
        child.SetErrorFile(QFile::encodeName(errorFile).toStdString());
        if (!child.Start(QFile::encodeName(program).toStdString(), arguments,
                         platform::ProcessPriority::Idle, nullptr, QFile::encodeName(folder).toStdString())) {
            error = QStringLiteral("Can not run grid generator.");
        } else {
            // No time limit: a large mesh may take long, and the user can stop it.
            platform::WaitForChild(child, 1, [&] {
                // Handling events here is what lets a Stop command reach StopMeshGenerator while
                // this function waits; the flag is looked at right after.
                host.KeepAlive();
                if (stopRequested && child.Running()) ::kill(child.Pid(), SIGKILL);
            });
            // Copied because the flag is cleared below, while the choice of message still depends
            // on it.
            const bool stopped = stopRequested;
            // A killed program may leave a partly written mesh, which must not pass for a result.
            if (stopped) QFile::remove(outputFile);
            if (!QFileInfo(outputFile).isFile()) {
                error = QStringLiteral("Can not create grid.");
                // After a stop no reason is added: the exit status would merely report the kill
                // made here.
                const QString reason = stopped ? QString() : ProgramReason(logFile, errorFile, child.ExitCode());
                if (!reason.isEmpty()) error += QLatin1Char('\n') + reason;
            } else if (!SplitBoundaryEarsInFile(QFile::encodeName(outputFile).toStdString()) ||
                     !ValidateMeshOutput(outputFile))
                error = QStringLiteral("Can not create grid - invalid splitting.");
        }
        QFile::remove(errorFile);
        stopRequested = false;
    }
    // The wait panel goes down before the box opens, even when the caller had put it up.
    if (!error.isEmpty() && show) {
        host.HideWaitPanel();
        panelShown = false;
        ErrorBox(host.ErrorOwner(), error, QStringLiteral("Grid"));
    }
    if (panelShown) host.HideWaitPanel();
    ok = error.isEmpty();
    if (errorOut) *errorOut = error;
    std::lock_guard<std::mutex> hold(pathMutex);
    lastError = error;
}

void RunMeshGeneratorEntry(MeshLaunchHost &host, bool show, const QString &inputFile,
                           const QString &outputFile, bool useCoefficient,
                           const QString &coefficient, bool &ok, QString *error) {
    RunMeshGenerator(host, show, inputFile, outputFile, useCoefficient, coefficient, ok, error);
}

// Reads nodes, triangles and the first boundary group in file order and gives up at the first
// deviation. The sections have no markers, so each count decides where the next section starts.
bool ValidateMeshOutput(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression blanks(QStringLiteral("[ \t\r]+"));
    int at = 0;
    // Past the end this gives an empty list, so a file that is too short fails in the ordinary
    // token tests.
    auto lineTokens = [&]() {
        return at < lines.size() ? lines[at++].split(blanks, Qt::SkipEmptyParts) : QStringList();
    };
    // A count can't exceed the number of lines, which keeps a garbage number from driving the
    // loops below.
    auto count = [&](long long &value, long long least) {
        const QStringList t = lineTokens();
        return !t.isEmpty() && IntToken(t[0], value) && value >= least && value <= lines.size();
    };
    long long nNodes = 0, nCells = 0, nGroups = 0;
    if (!count(nNodes, 3)) return false;
    for (long long i = 0; i < nNodes; ++i) {
        const QStringList t = lineTokens();
        if (t.size() < 2 || !RealToken(t[0]) || !RealToken(t[1])) return false;
    }
    if (!count(nCells, 1)) return false;
    for (long long i = 0; i < nCells; ++i) {
        const QStringList t = lineTokens();
        if (t.size() < 6) return false;
        for (int k = 0; k < 6; ++k) {
            long long v = 0;
            if (!IntToken(t[k], v)) return false;
            // Nodes are numbered from 1: with 4 nodes, 1 to 4 pass while 0 and 5 fail.
            if (k < 3 && (v < 1 || v > nNodes)) return false;
            // The last three numbers may be negative, but not zero and not above the triangle
            // count.
            if (k >= 3 && (v == 0 || v > nCells)) return false;
        }
    }
    if (!count(nGroups, 1)) return false;
    // The first boundary group: per identifier its segment count and its
    // triangles, as blank-separated numbers over the following lines.
    QStringList rest;
    for (int i = at; i < lines.size(); ++i) rest << lines[i].split(blanks, Qt::SkipEmptyParts);
    int pos = 0;
    // The test of pos comes first, so running out of numbers returns false without reading past
    // the list.
    auto next = [&](long long &value) { return pos < rest.size() && IntToken(rest[pos++], value); };
    for (long long g = 0; g < nGroups; ++g) {
        long long k = 0;
        if (!next(k) || k < 1 || k > rest.size()) return false;
        long long previous = 0;
        for (long long j = 0; j < k; ++j) {
            long long cell = 0;
            if (!next(cell) || cell < 1 || cell > nCells) return false;
            // Only neighbours in the list are compared: 5 5 is refused, 5 6 5 passes.
            if (j > 0 && cell == previous) return false;
            previous = cell;
        }
    }
    return true;
}

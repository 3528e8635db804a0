/*
 * Runs the solver on the circuit and brings its results back. The project is written to an
 * exchange file in a private temporary folder, the solver library reads that file and reports
 * progress through a plain callback, and the results are then read from the same file into the
 * net. A second path asks the same library only whether it refuses the drive of the dice, using a
 * file of its own in that folder. Both first ask Comm whether a computation is running.
 */
#include "circuit/CircuitRun.h"

#include "circuit/CircuitFile.h"
#include "circuit/CircuitSectionText.h"
#include "circuit/WText.h"
#include "platform/Clock.h"
#include "platform/HeldTemporaries.h"
#include "platform/SafeFile.h"
#include "platform/Utf16.h"
#include "solver/model/DiceDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The solver's callback has no context: the run in progress takes it.
CircuitRun *activeRun = nullptr;

// Without an active run the answer is true, which lets the solver go on. An exception gives false,
// the same answer as a stop.
bool Progress(std::int32_t percent) {
    try {
        return activeRun ? activeRun->RunProgress(percent) : true;
    } catch (...) {
        return false;  // nothing may unwind into the solver library
    }
}

std::u16string Formatted(const char *format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return ToU16(buffer);
}

void RemoveFile(const std::u16string &file) { QFile::remove(QString::fromStdU16String(file)); }

// Every value takes at least two characters (a digit and a separator): counts
// beyond that are damage, refused before anything is allocated.
bool FileCanHold(const std::u16string &file, long long values) {
    // For example, 1400 values need a file of at least 2800 bytes. A missing file has size 0, so
    // it can hold only a count of 0.
    return values >= 0 && values * 2 <= QFileInfo(QString::fromStdU16String(file)).size();
}

}  // namespace

void ParseRunSettings(const std::u16string &text, RunSettings &settings) {
    bool run = false;
    // The flag ends up true only when the key is present and set; a text without "Run" counts as a
    // cancel.
    settings.run = GetParamBool(text, u"Run", run) && run;
    settings.temperatureK = WTextToDouble(text.substr(0, text.find(u';')));
    double sweep[3];
    // The three values go to a local array first, so a text that lacks one of them leaves the
    // earlier sweep untouched rather than half replaced.
    if (GetParamDouble(text, u"start", sweep[0]) && GetParamDouble(text, u"end", sweep[1]) &&
        GetParamDouble(text, u"step", sweep[2])) {
        std::copy(sweep, sweep + 3, settings.sweep);
        settings.sweepGiven = true;
    }
}

// Four significant digits: 300 gives "300" and 1234.56 gives "1235".
std::u16string TemperatureText(double temperatureK) { return Formatted("%2.4g", temperatureK); }

// Reads the sections in turn, with ok carrying the first failure past all later steps down to the
// single Close. A false result can therefore leave part of the results filled; only a file that
// does not open leaves them untouched.
bool ReadCircuitResults(electric::TRwLib &rw, const std::u16string &file, int m, int n, OResult &results) {
    const int number = rw.Open(file, u"r");
    if (number <= 0)
        return false;
    std::u16string word;
    auto real = [&](double &value) {
        if (!rw.Word(word, number))
            return false;
        value = WTextToDouble(word);
        return true;
    };
    bool ok = rw.GoToSection(u"#TimeDependency", number) && rw.Word(word, number);
    const int T = ok ? WTextToInt(word) : 0;
    // Each time step holds n + 1 node values, m element values and one more for element series 0,
    // hence n + m + 2. With T = 100, n = 5 and m = 7 that is 1400 values. The cast keeps a large
    // damaged T from overflowing int.
    ok = ok && T >= 0 && FileCanHold(file, static_cast<long long>(T) * (n + m + 2));
    if (ok)
        results.AllocResultSeries(T, n, m);
    else
        results.ClearResults();
    const auto at = [](std::vector<double> &series, int q) -> double & { return series[static_cast<std::size_t>(q)]; };
    // Steps count from 1, so this loop leaves slot 0 of each series alone. The values are stored
    // step by step, not series by series.
    for (int q = 1; q <= results.T && ok; ++q) {
        for (int i = 0; i <= results.n && ok; ++i)
            ok = real(at(results.nodeSeries[static_cast<std::size_t>(i)], q));
        for (int j = 1; j <= results.m && ok; ++j)
            ok = real(at(results.elementSeries[static_cast<std::size_t>(j)], q));
        // Element series 0 comes last in each step, after elements 1 to m, so it can't be folded
        // into the loop above.
        ok = ok && real(at(results.elementSeries[0], q));
    }
    if (ok) {
        ok = rw.GoToSection(u"#Report", number);
        if (ok)
            results.report.clear();
        std::u16string line;
        // The line holding "#End" closes the report and is not stored. Running out of lines before
        // it makes the whole read fail.
        while (ok) {
            ok = rw.Line(line, number);
            if (ok && line.find(u"#End") != std::u16string::npos)
                break;
            if (ok)
                results.report.push_back(line);
        }
    }
    if (ok) {
        std::u16string line;
        int N = 0;
        // The first line of the section carries N, max and min, and the values follow. The size
        // check comes before the allocation, so a damaged N can't ask for a huge block.
        ok = rw.GoToSection(u"#Spectrum", number) && rw.Line(line, number) && GetParamInt(line, u"N", N) &&
             GetParamDouble(line, u"max", results.spectrumMax) &&
             GetParamDouble(line, u"min", results.spectrumMin) && N >= 0 &&
             FileCanHold(file, static_cast<long long>(N) + 1);
        if (ok)
            results.AllocSpectrum(N);
    }
    double largest = 0;
    for (double &value : results.spectrum) {
        if (!ok)
            break;
        ok = real(value);
        largest = std::max(largest, value);
    }
    // Scales the spectrum to a peak of 1: 2, 8, 4 become 0.25, 1, 0.5. A peak below 1e-16 would
    // make the division meaningless, so the spectrum is dropped instead, without making the read
    // fail. A read that failed before the first value also ends there, since largest is still 0.
    if (largest >= 1e-16) {
        for (double &value : results.spectrum)
            value /= largest;
    } else {
        // The swap gives the memory back, which clear() need not do.
        std::vector<double>().swap(results.spectrum);
        results.N = 0;
    }
    rw.Close(number);
    return ok;
}

bool CircuitRun::RunProgress(int percent) {
    host.SetWaitText(percent == -1 ? std::u16string(u"Save results ...")
                                   : u"Completed: " + ToU16(std::to_string(percent)) + u"%");
    // A nested callback (from inside the event processing) does not process again.
    if (!processing) {
        processing = true;
        host.ProcessEvents();
        processing = false;
    }
    // Read after the events are processed, so a stop set while they run takes effect in this same
    // call.
    return !net.stop;
}

// Gives the text for the first diode whose type is not in the list, or an empty string when there
// is none. The match is exact, and an empty list refuses every diode that is looked at. With
// skipLinked, contacts that have led set are passed over.
std::u16string InvalidDiodeRefusal(const ONet &net, const std::vector<std::u16string> &ledTypes, bool skipLinked) {
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &contact = net.Contact(i);
        if (contact.kind != circuit_text::DiodeKind || (skipLinked && contact.led))
            continue;
        const std::u16string type = contact.Text(ContactText::C);
        if (std::find(ledTypes.begin(), ledTypes.end(), type) == ledTypes.end())
            return circuit_text::InvalidDiodeText(contact.id, 0, type);
    }
    return u"";
}

CircuitRun::Outcome CircuitRun::Run(const std::u16string &inputFile) {
    electric::TBeamcoreLib beamcore;
    // The result of Load is not tested here: an unbound library shows later as a null Solver().
    beamcore.Load(libs.LibraryPath("libBeamcore.so"));
    // A stop left from an earlier run would otherwise end this one at its first progress call.
    net.stop = false;
    message.clear();
    if (!libs.comm.CanClose()) {
        libs.dialog.Exclamation(u"Computation are running.", u"Warning");
        return Outcome::Refused;
    }
    // Refused here: the solver's words would name a line of the private copy.
    if (const std::u16string refusal = InvalidDiodeRefusal(net, LedTypeNames(libs.led), false); !refusal.empty()) {
        libs.dialog.Stop(u"Error: " + refusal, u"Circuit");
        return Outcome::Refused;
    }
    // The settings are parsed before the cancel is looked at, so the temperature entered is kept
    // even when the run is cancelled.
    ParseRunSettings(host.AskRunSettings(TemperatureText(settings.temperatureK)), settings);
    if (!settings.run)
        return Outcome::Cancelled;

    // From here on there is no early return: disabling the run, the wait panel and BeginCounts are
    // each undone further down, and a return in between would skip that.
    host.EnableRun(false);
    host.SetWaitText(u"Completed:  0%");
    host.ShowWaitPanel(true);
    libs.comm.BeginCounts();
    host.ClearResultCurves();
    // The savers append, so sections left in an old file would stand before the new ones.
    RemoveFile(inputFile);
    // An unbound library just leaves its section out, while a bound one that fails stops the
    // writing at once.
    const bool written = (!libs.functions.IsLoaded() || libs.functions.SaveToFile(inputFile, u"%Functions")) &&
                         (!libs.led.IsLoaded() || libs.led.SaveToFile(inputFile, u"%LED")) &&
                         SaveCircuitFile(net, linc, inputFile, u"%Electric") == 0;

    const std::uint32_t start = platform::TickCountMs();
    if (!written) {
        // The solver would read a file cut short: the run is the writer's failure, not the solver's.
        const std::string cause = platform::WriteFailureCause(platform::Utf16ToUtf8(inputFile));
        message = u"Error: Can not write file " + inputFile + (cause.empty() ? u"." : u": " + ToU16(cause) + u".");
    } else if (const auto solver = beamcore.Solver()) {
        const std::u16string hostPath = ToU16(libs.hostPath);
        activeRun = this;
        try {
            // The settings hold milliseconds and the solver takes seconds: 50 ms is passed as
            // 0.05. A null or empty answer means success.
            const char16_t *text = solver(hostPath.c_str(), inputFile.c_str(), &Progress, settings.temperatureK,
                                          settings.fullTimeMs * 0.001, settings.timeStepMs * 0.001);
            message = text ? text : u"";
        } catch (...) {
            message = u"Error: Exception.";
        }
        // Cleared after an exception too, so the callback can't reach a run that has ended.
        activeRun = nullptr;
    } else {
        message = u"Error: Library is not loaded.";
    }
    // The difference is taken in unsigned 32 bits and so survives a wrap of the counter: from
    // 4294967000 to 500 is 796 ms, shown as 0.796 s.
    const std::uint32_t end = platform::TickCountMs();
    host.ShowWaitPanel(false);

    Outcome outcome = Outcome::Solved;
    if (!message.empty()) {
        // The LED types' warnings lead the refusal's text: said first, as Check says them.
        const std::u16string prefix = u"Warning: ";
        std::u16string warnings;
        // Only leading lines that end in a line break are moved: "Warning: a\nWarning: b\nError:
        // c" shows "a" and "b" in the first box and leaves "Error: c" for the Stop box.
        while (message.compare(0, prefix.size(), prefix) == 0 && message.find(u'\n') != std::u16string::npos) {
            const std::size_t end = message.find(u'\n');
            warnings += (warnings.empty() ? u"" : u"\n") + message.substr(prefix.size(), end - prefix.size());
            message.erase(0, end + 1);
        }
        if (!warnings.empty())
            libs.dialog.Exclamation(warnings, u"Circuit");
        libs.dialog.Stop(message, u"Circuit");
        outcome = Outcome::Failed;
    }
    // The file's layout is counted with the net's present sizes, so the net must still have the
    // elements and nodes that were written.
    const bool read = outcome == Outcome::Solved &&
                      ReadCircuitResults(libs.rw, inputFile, net.NContacts(), net.NNodes(), net.results);
    if (outcome == Outcome::Solved) {
        // The solver heads the report with its word when the Stop ended the
        // time loop early: the box says it beside the time.
        std::u16string text = Formatted("Calculation time: %1.3f s.", (end - start) * 0.001);
        const std::vector<std::u16string> &report = net.results.report;
        if (read && std::find(report.begin(), report.end(), circuit_text::StoppedRunLine) != report.end())
            text += u"\n" + std::u16string(circuit_text::StoppedRunLine);
        libs.dialog.Information(text, u"Circuit");
    }
    libs.comm.EndCounts();
    host.EnableRun(true);
    if (outcome == Outcome::Solved && !read) {
        libs.dialog.Stop(u"Failed to load result.", u"Circuit");
        outcome = Outcome::ResultsIncomplete;
    }
    // Reached after a failure as well, because the curves were cleared before the run; an
    // incomplete read shows what did arrive.
    host.ShowResults();
    RemoveFile(inputFile);
    return outcome;
}

namespace {

// The private folder of the exchange files, removed at exit; a signal that
// ends the process removes it as well, from before it exists.
struct TExchangeFolder {
    // Must stay declared before path: members are initialized in this order, and path's
    // initializer writes to held. The other way round, the -1 would overwrite what it stored.
    int held = -1;
    QString path = QFile::decodeName(
        platform::MakeHeldFolder(QFile::encodeName(QDir::tempPath()).toStdString(), "lucidra-circuit-", &held)
            .c_str());
    ~TExchangeFolder() {
        // An empty path means the current directory to QDir, and removing that recursively would
        // delete the working folder.
        if (!path.isEmpty())
            QDir(path).removeRecursively();
        // Released only after the folder is gone, so that a signal during the removal is still
        // covered.
        platform::ReleaseTemporary(held);
    }
};

}  // namespace

std::u16string CircuitInputFile() {
    // Created on the first call and kept for the life of the process, so later calls give the same
    // file name.
    static std::unique_ptr<TExchangeFolder> exchange;
    if (!exchange)
        exchange = std::make_unique<TExchangeFolder>();
    return QDir(exchange->path).filePath(QStringLiteral("circuit.in")).toStdU16String();
}

std::u16string CheckCircuitDrive(const ONet &net, const OLedLinc &linc, electric::CircuitLibs &libs,
                                 double temperatureK) {
    if (linc.Nblock() < 1)
        return u"";
    // The solver library holds one job per process: a running one is left
    // alone, and the check says it did not look rather than pass the drive.
    // Currents set by hand were weighed before the run began.
    if (!libs.comm.CanClose())
        return linc.CurrentSettings != 1 ? u""
                                         : DriveNotCheckedStart + std::u16string(u" while a run is going: check the "
                                                                                 u"project again when the run has "
                                                                                 u"ended.");
    electric::TBeamcoreLib beamcore;
    beamcore.Load(libs.LibraryPath("libBeamcore.so"));
    const auto refusal = beamcore.DriveRefusal();
    // A library that is missing or lacks this entry gives no refusal, the same empty text as a
    // drive that is accepted.
    if (!refusal)
        return u"";
    // A separate name beside the run's input, so the check neither overwrites nor removes that
    // file, and the folder's removal at exit covers both.
    const QString input = QFileInfo(QString::fromStdU16String(CircuitInputFile())).dir().filePath("drive.in");
    const std::u16string file = input.toStdU16String();
    RemoveFile(file);
    const bool written = (!libs.functions.IsLoaded() || libs.functions.SaveToFile(file, u"%Functions")) &&
                         (!libs.led.IsLoaded() || libs.led.SaveToFile(file, u"%LED")) &&
                         SaveCircuitFile(net, linc, file, u"%Electric") == 0;
    std::u16string text;
    if (written) {
        const std::u16string hostPath = ToU16(libs.hostPath);
        const char16_t *answer = refusal(hostPath.c_str(), file.c_str(), temperatureK);
        // Copied into a string of our own while the library that returned the pointer is still
        // bound.
        text = answer ? answer : u"";
    }
    RemoveFile(file);
    return text;
}

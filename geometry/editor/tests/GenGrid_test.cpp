/*
 * Runs the mesh generator launch mostly against a fake program steered by environment variables,
 * and checks the message, the ok flag, the wait panel, the error box and the files left behind.
 * The fixture writes an input into a temporary folder, swaps in recording dialogs and points the
 * launch at the fake; Run then starts it and returns the error text. Variables have to be set
 * before Run, because the child process inherits them at its start. With GEOMETRY_HAVE_TRIMORAW
 * defined, further tests run the real generator.
 */
#include "geometry/editor/GenGrid.h"

#include "foundation/FDialogs.h"
#include "platform/ProgramFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The host as the launch sees it: records the wait panel and the polls.
class RecordingHost : public MeshLaunchHost {
  public:
    bool WaitPanelVisible() override { return panel; }
    void ShowWaitPanel(const QString &text) override {
        panel = true;
        panelText = text;
        ++shown;
    }
    void HideWaitPanel() override {
        panel = false;
        ++hidden;
    }
    void KeepAlive() override {
        ++polls;
        // Just the stop test sets a hook, and calling an empty std::function throws.
        if (onPoll) onPoll();
    }
    QWidget *ErrorOwner() override { return nullptr; }

    bool panel = false;
    QString panelText;
    int shown = 0, hidden = 0, polls = 0;
    std::function<void()> onPoll;
};

// Keeps the last box's kind, text and caption, counts the boxes and answers OK at once, so no
// modal window halts a test.
class RecordingDialogs : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        lastKind = kind;
        lastText = text;
        lastCaption = caption;
        ++boxes;
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    int lastKind = 0, boxes = 0;
    QString lastText, lastCaption;
};

QString Fake() { return QString::fromStdString(platform::ExecutableFolder()) + QStringLiteral("fake_trimoraw"); }

// A valid mesh of the unit square: 4 nodes, 2 triangles, 4 boundary stretches.
const char *const SquareMesh =
    "4\n0 0\n1 0\n1 1\n0 1\n2\n1 2 3 -2 2 -1 \n1 3 4 -3 -4 1 \n4\n1\n1 \n1\n1 \n1\n2 \n1\n2 \n0\n";

class GenGrid : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = SetDialogService(&dialogs);
        SetMeshGeneratorPath(Fake());
        in = dir.filePath(QStringLiteral("Grid_In.$$$"));
        out = dir.filePath(QStringLiteral("Grid_Out.$$$"));
        Write(in, "0 0 1 0 0 1 1 1\n");
        // A variable left by an earlier test would steer the fake here too. Without
        // FAKE_MESHER_OUTPUT it writes no mesh, so a test that wants one calls FakeOutput.
        qunsetenv("FAKE_MESHER_OUTPUT");
        qunsetenv("FAKE_MESHER_ARGS");
        qunsetenv("FAKE_MESHER_SLEEP_MS");
    }
    void TearDown() override {
        // The recording service is a member of this fixture, so the process must stop pointing at
        // it before the fixture is destroyed.
        SetDialogService(previous);
        SetMeshGeneratorPath(QString());
        qunsetenv("FAKE_MESHER_OUTPUT");
        qunsetenv("FAKE_MESHER_ARGS");
        qunsetenv("FAKE_MESHER_SLEEP_MS");
    }
    static void Write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        // A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The fake program writes this text as its mesh.
    void FakeOutput(const QByteArray &mesh) {
        const QString source = dir.filePath(QStringLiteral("mesh.src"));
        Write(source, mesh);
        qputenv("FAKE_MESHER_OUTPUT", QFile::encodeName(source));
    }
    QString Run(bool show, bool &ok) {
        QString error;
        // The fixed coefficient reaches the program as -a 1.25; `show` decides whether the launch
        // uses the wait panel and the error box.
        RunMeshGeneratorEntry(host, show, in, out, true, QStringLiteral("1,25"), ok, &error);
        return error;
    }

    QTemporaryDir dir;
    RecordingHost host;
    RecordingDialogs dialogs;
    DialogService *previous = nullptr;
    QString in, out;
};

TEST_F(GenGrid, CoefficientIsParsedAndPassedAsItsOwnArgument) {
    struct Case {
        const char *name;
        bool use;
        const char *coefficient;
        QStringList expected;
    };
    // "1.5 -t" falls back to 1.25 as a whole: its leading 1.5 is not picked out. With the
    // coefficient off, neither -a nor a number appears.
    const Case cases[] = {
        {"decimal comma", true, "1,25", {"a b", "c", "-a", "1.25"}},
        {"point", true, "1.6", {"a b", "c", "-a", "1.6"}},
        {"blanks around", true, " 2 ", {"a b", "c", "-a", "2"}},
        // Text pasted into the command line once; now a number or the default.
        {"two commas", true, "1,2,5", {"a b", "c", "-a", "1.25"}},
        {"an option", true, "1.5 -t", {"a b", "c", "-a", "1.25"}},
        {"not positive", true, "-3", {"a b", "c", "-a", "1.25"}},
        {"without", false, "1,6", {"a b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeshGeneratorArguments(QStringLiteral("a b"), QStringLiteral("c"), c.use,
                                         QString::fromLatin1(c.coefficient)),
                  c.expected);
    }
}

// The fake writes each argument on a line of its own, so a path split at its blank would give more
// than the four lines expected.
TEST_F(GenGrid, TheProgramGetsEveryArgumentUnsplit) {
    const QString args = dir.filePath(QStringLiteral("args.txt"));
    qputenv("FAKE_MESHER_ARGS", QFile::encodeName(args));
    FakeOutput(SquareMesh);
    in = dir.filePath(QStringLiteral("with blank/Grid_In.$$$"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("with blank")));
    Write(in, "x");
    bool ok = false;
    EXPECT_EQ(Run(false, ok), QString());
    EXPECT_TRUE(ok);
    QFile f(args);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), in + QStringLiteral("\n") + out + QStringLiteral("\n-a\n1.25\n"));
}

// A mesh holds the node count and coordinates, the triangle count and six numbers a triangle
// (three nodes, then for each side a neighbouring triangle or a negated boundary stretch), then
// the stretch count and a counted triangle list for each stretch. In SquareMesh triangle 1 is "1 2
// 3 -2 2 -1": it borders triangle 2 and stretches 2 and 1, and both those stretches list triangle
// 1.
TEST_F(GenGrid, FailuresGiveTheirMessages) {
    struct Case {
        const char *name;
        const char *mesh;  // null: the program writes nothing
        const char *expected;
    };
    // The out-of-range row names node 9 of 4, and the cut-short row promises 3 triangles but gives
    // 2. In a stretch's list "1 1 2" is refused and "1 2 1" accepted: a repeat counts as an error
    // only when the two stand side by side.
    const Case cases[] = {
        {"valid", SquareMesh, ""},
        {"no output", nullptr, "Can not create grid."},
        {"empty file", "", "Can not create grid - invalid splitting."},
        {"short node list", "4\n0 0\n1 0\n", "Can not create grid - invalid splitting."},
        {"node number out of range", "4\n0 0\n1 0\n1 1\n0 1\n1\n1 2 9 -1 -2 -3\n1\n1\n1\n0\n",
         "Can not create grid - invalid splitting."},
        {"letters for a count", "four\n", "Can not create grid - invalid splitting."},
        {"boundary list cut short", "4\n0 0\n1 0\n1 1\n0 1\n2\n1 2 3 -2 2 -1\n1 3 4 -3 -4 1\n2\n3\n1 2",
         "Can not create grid - invalid splitting."},
        {"same triangle twice in a row",
         "4\n0 0\n1 0\n1 1\n0 1\n2\n1 2 3 -2 2 -1\n1 3 4 -3 -4 1\n1\n3\n1 1 2\n0\n",
         "Can not create grid - invalid splitting."},
        {"same triangle apart", "4\n0 0\n1 0\n1 1\n0 1\n2\n1 2 3 -2 2 -1\n1 3 4 -3 -4 1\n1\n3\n1 2 1\n0\n",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mesh)
            FakeOutput(c.mesh);
        else
            qunsetenv("FAKE_MESHER_OUTPUT");
        // Old output must not pass for this run's. The row without output expects the plain
        // message, not the "invalid splitting" that unreadable contents get.
        Write(out, "stale");
        bool ok = false;
        EXPECT_EQ(Run(false, ok), QString::fromLatin1(c.expected));
        EXPECT_EQ(ok, *c.expected == 0);
    }
    EXPECT_EQ(dialogs.boxes, 0);
    EXPECT_EQ(host.shown, 0);
}

// Where the program made no mesh, what it said of why follows "Can not create
// grid.": its log first, else its standard error, else its exit status. The
// log stays for the caller; the captured stream goes.
TEST_F(GenGrid, TheProgramsReasonFollowsTheMessage) {
    struct Case {
        const char *name;
        const char *log, *said, *status;  // null: none
        const char *expected;
    };
    // SetUp unset FAKE_MESHER_OUTPUT, so no row yields a mesh. Line breaks and indents in the
    // reason shrink to single blanks, and the "trimoraw: " before each line is dropped. Status 139
    // follows the shell's 128 + signal number and is reported as signal 11, while 3 is reported as
    // it is.
    const Case cases[] = {
        {"nothing said", nullptr, nullptr, nullptr, "Can not create grid."},
        {"the log", "\nBoundary recovery failed:\n segment 3 crosses segment 1.\n", nullptr, nullptr,
         "Can not create grid.\nThe grid generator says: Boundary recovery failed: segment 3 crosses segment 1."},
        {"standard error and status",  nullptr,
         "trimoraw: not enough memory for a mesh of about 12000000 nodes\ntrimoraw: no error log: No space left on device\n",
         "1",
         "Can not create grid.\nThe grid generator says: not enough memory for a mesh of about 12000000 nodes no error "
         "log: No space left on device"},
        {"the log before standard error", "\ncannot open input file\nGrid_In.$$$\n", "trimoraw: other\n", "1",
         "Can not create grid.\nThe grid generator says: cannot open input file Grid_In.$$$"},
        {"the status alone", nullptr, nullptr, "3", "Can not create grid.\nThe grid generator ended with exit status 3."},
        {"a signal", nullptr, nullptr, "139", "Can not create grid.\nThe grid generator was ended by signal 11."},
    };
    const QString log = dir.filePath(QStringLiteral("trimoraw_error.log"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The launch has to clear an earlier log, or the first row would quote these words as the
        // program's reason.
        Write(log, "an old run's words");
        // A null must unset the variable, as the value from the row before would otherwise stay in
        // the environment.
        const auto set = [](const char *name, const char *value) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
        set("FAKE_MESHER_LOG", c.log);
        set("FAKE_MESHER_STDERR", c.said);
        set("FAKE_MESHER_STATUS", c.status);
        bool ok = true;
        EXPECT_EQ(Run(false, ok), QString::fromUtf8(c.expected));
        EXPECT_FALSE(ok);
        EXPECT_EQ(QFile::exists(log), c.log != nullptr);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("trimoraw_stderr.txt"))));
    }
    // TearDown does not clear these three, so they are removed here before a later test starts the
    // fake.
    for (const char *name : {"FAKE_MESHER_LOG", "FAKE_MESHER_STDERR", "FAKE_MESHER_STATUS"}) qunsetenv(name);
    // The error box says it too.
    qputenv("FAKE_MESHER_STATUS", "3");
    bool ok = true;
    Run(true, ok);
    qunsetenv("FAKE_MESHER_STATUS");
    EXPECT_EQ(dialogs.lastText, QStringLiteral("Can not create grid.\nThe grid generator ended with exit status 3."));
}

// Cut to 16 bits, 65537 = 65536 + 1 would become 1, and the list "1 65537" would be refused as a
// repeat.
TEST_F(GenGrid, TriangleNumbersAreReadFullWidth) {
    // Triangles 1 and 65537 agree in their low 16 bits.
    QByteArray mesh = "3\n0 0\n1 0\n0 1\n65537\n";
    for (int i = 0; i < 65537; ++i) mesh += "1 2 3 -1 -1 -1\n";
    mesh += "1\n2\n1 65537\n0\n";
    EXPECT_TRUE([&] {
        Write(out, mesh);
        return ValidateMeshOutput(out);
    }());
    // Only the stretch's list changes: a true repeat of the large number still has to be refused.
    mesh.replace("1\n2\n1 65537\n", "1\n2\n65537 65537\n");
    Write(out, mesh);
    EXPECT_FALSE(ValidateMeshOutput(out));
}

// With no program to start, the old output has to survive. Since `show` is true, the message also
// comes in a box.
TEST_F(GenGrid, AMissingProgramLeavesTheOutputFile) {
    SetMeshGeneratorPath(dir.filePath(QStringLiteral("no-such-program")));
    Write(out, "old");
    bool ok = true;
    EXPECT_EQ(Run(true, ok), QStringLiteral("Grid generator not found."));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(dialogs.boxes, 1);
    EXPECT_EQ(dialogs.lastText, QStringLiteral("Grid generator not found."));
    EXPECT_EQ(dialogs.lastCaption, QStringLiteral("Grid"));
    EXPECT_EQ(dialogs.lastKind, DlgError);
}

// Write creates the file without execute permission, so the path exists and the message differs
// from that for a missing program.
TEST_F(GenGrid, AFileThatCannotRunIsNotStarted) {
    const QString plain = dir.filePath(QStringLiteral("not-a-program"));
    Write(plain, "text");
    SetMeshGeneratorPath(plain);
    bool ok = true;
    EXPECT_EQ(Run(false, ok), QStringLiteral("Can not run grid generator."));
    EXPECT_FALSE(ok);
}

TEST_F(GenGrid, TheWaitPanelIsShownOnlyWhenNoneIs) {
    FakeOutput(SquareMesh);
    bool ok = false;
    EXPECT_EQ(Run(true, ok), QString());
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(host.panelText, QStringLiteral("Creating grid..."));
    EXPECT_EQ(host.hidden, 1);
    EXPECT_FALSE(host.panel);

    // The caller's panel stays up after a success, and comes down with an error.
    host.panel = true;
    // The first run left both counters at 1; cleared, they count the next runs alone.
    host.shown = host.hidden = 0;
    EXPECT_EQ(Run(true, ok), QString());
    EXPECT_EQ(host.shown, 0);
    EXPECT_TRUE(host.panel);
    qunsetenv("FAKE_MESHER_OUTPUT");
    EXPECT_EQ(Run(true, ok), QStringLiteral("Can not create grid."));
    EXPECT_FALSE(host.panel);
    EXPECT_EQ(dialogs.lastText, QStringLiteral("Can not create grid."));
}

TEST_F(GenGrid, ALongRunKeepsTheHostAliveAndCanBeStopped) {
    FakeOutput(SquareMesh);
    qputenv("FAKE_MESHER_SLEEP_MS", "30000");
    // Stopping at the second poll shows that the launch polls repeatedly while it waits. The fake
    // sleeps 30 seconds before it writes anything, so a stop in time leaves no output.
    host.onPoll = [this] {
        if (host.polls == 2) StopMeshGenerator();
    };
    bool ok = true;
    EXPECT_EQ(Run(false, ok), QStringLiteral("Can not create grid."));
    EXPECT_FALSE(ok);
    EXPECT_GE(host.polls, 2);
    EXPECT_FALSE(QFile::exists(out));
}

#ifdef GEOMETRY_HAVE_TRIMORAW
// Runs the body with the process's current folder moved to `folder`.
class CurrentFolder {
  public:
    // The current folder belongs to the whole process, so the destructor puts it back however the
    // scope is left.
    explicit CurrentFolder(const QString &folder) : previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(previous); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

  private:
    QString previous;
};

// The program runs in the exchange folder: a switch file "pp" in the
// user's folder leaves its mesh alone, and its error log lands beside its input
// even when the user's folder is read-only.
TEST_F(GenGrid, TheRealProgramRunsInTheExchangeFolder) {
    SetMeshGeneratorPath(QString());
    // A long thin strip with a fine bottom and a coarse top: size growth changes its mesh.
    Write(in, "0 0 8 0 0 40 1 1\n8 0 8 1 0 2 2 1\n8 1 0 1 0 4 3 1\n0 1 0 0 0 2 4 1\n");
    // This folder is separate from `dir`, which holds the input and output, so the place of a file
    // tells which folder the program ran in.
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    // Both runs get the same arguments, without a coefficient, so only the contents of the current
    // folder differ between them.
    auto meshFrom = [&](const QString &folder) {
        CurrentFolder here(folder);
        bool ok = false;
        QString error;
        RunMeshGeneratorEntry(host, false, in, out, false, QString(), ok, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    const std::string plain = meshFrom(user.path());
    // Two empty results would compare equal below, so the first mesh must hold something.
    ASSERT_FALSE(plain.empty());
    Write(QDir(user.path()).filePath(QStringLiteral("pp")), "");
    EXPECT_EQ(meshFrom(user.path()), plain);

    // An input the program refuses, from a folder nobody may write in.
    Write(in, "not a contour\n");
    const QString locked = QDir(user.path()).filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        CurrentFolder here(locked);
        bool ok = true;
        // Its own words follow the message.
        const QString error = Run(false, ok);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Can not create grid.\nThe grid generator says: ")))
            << error.toStdString();
        // The fixed words before the reason take 46 characters, so a size above 60 means at least
        // 15 characters from the program itself.
        EXPECT_GT(error.size(), 60) << error.toStdString();
        EXPECT_FALSE(ok);
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("trimoraw_error.log"))));
    EXPECT_FALSE(QFile::exists(QDir(user.path()).filePath(QStringLiteral("trimoraw_error.log"))));
}

TEST_F(GenGrid, TheRealProgramMeshesASquare) {
    SetMeshGeneratorPath(QString());
    // Each side starts where the one before it ended and the last returns to 0 0, so the four rows
    // close the contour.
    Write(in, "0 0 1 0 0 4 1 1\n1 0 1 1 0 4 2 1\n1 1 0 1 0 4 3 1\n0 1 0 0 0 4 4 1\n");
    bool ok = false;
    EXPECT_EQ(Run(false, ok), QString());
    EXPECT_TRUE(ok);
    // The output stays after a successful run, so it can be checked again on its own.
    EXPECT_TRUE(ValidateMeshOutput(out));
}
#endif

}  // namespace

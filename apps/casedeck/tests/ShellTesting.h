#pragma once

#include "apps/casedeck/HostLibraries.h"
#include "foundation/FDialogs.h"
#include "foundation/FormDialog.h"
#include "outside/dialog/DialogExports.h"
#include "platform/Utf16.h"
#include "project_hub/tests/HubTesting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace shell_testing {

// Fails the test in which a box or question of any library of the process was
// answered unseen: said on stderr because no service could show it.
class UnseenBoxGuard {
  public:
    UnseenBoxGuard() : before(BoxesSaidOnStderr()) {}
    ~UnseenBoxGuard() {
        EXPECT_EQ(BoxesSaidOnStderr(), before) << "a box was answered on stderr, unseen (see the test's output)";
    }
    UnseenBoxGuard(const UnseenBoxGuard &) = delete;
    UnseenBoxGuard &operator=(const UnseenBoxGuard &) = delete;

  private:
    int before;
};

// The dialog service of the test's process, as the host installs it: it answers
// the boxes that reach it and records them as "text|caption". A text to type
// takes the real input form.
class ScriptedDialogs final : public DialogService {
  public:
    ScriptedDialogs() { previous = SetDialogService(this); }
    ~ScriptedDialogs() override { SetDialogService(previous); }
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &) override {
        boxes.push_back(text.toStdString());
        return answer;
    }
    bool InputText(QWidget *owner, const QString &caption, const QString &prompt, QString &text) override {
        return QtDialogService().InputText(owner, caption, prompt, text);
    }
    // Recorded as "text [button|button|...]".
    int AskWithButtons(QWidget *, const QString &text, const QStringList &buttons, int,
                       const QString &) override {
        boxes.push_back(text.toStdString() + " [" + buttons.join('|').toStdString() + "]");
        return buttonAnswer;
    }

    std::vector<std::string> boxes;
    int answer = MrCancel;
    // The number of the button pressed in a box with captioned buttons; 0 closes it.
    int buttonAnswer = 0;

  private:
    UnseenBoxGuard guard;
    DialogService *previous = nullptr;
};

// Records the boxes of the Dialog library loaded from a folder (the hub's
// messages). Outside a recording the boxes are answered at once, so that an
// unexpected one fails a test rather than waiting for a click.
class CapturedDialogs {
  public:
    explicit CapturedDialogs(const std::string &folder) {
        if (library.LoadFromFolder(folder, "Dialog"))
            setCapture = library.Function<DlgSetCaptureFn>("DlgSetCapture");
        if (setCapture)
            setCapture(&CapturedDialogs::Capture, this);
    }
    ~CapturedDialogs() { Stop(); }
    void Stop() {
        if (setCapture)
            setCapture(&CapturedDialogs::Unexpected, nullptr);
    }
    std::vector<std::string> boxes;
    // The answer every recorded box gets (a question's Yes, No or Cancel).
    std::int32_t answer = DlgResultOk;

    static std::int32_t Unexpected(void *, const char16_t *, const char16_t *text, const char16_t *) {
        ADD_FAILURE() << "unexpected box: " << platform::Utf16ToUtf8(text);
        return DlgResultCancel;
    }

  private:
    static std::int32_t Capture(void *context, const char16_t *, const char16_t *text,
                                const char16_t *) {
        auto *self = static_cast<CapturedDialogs *>(context);
        self->boxes.push_back(platform::Utf16ToUtf8(text));
        return self->answer;
    }
    platform::SharedLibrary library;
    DlgSetCaptureFn setCapture = nullptr;
};

// The libraries of the build's program folder, loaded once per test process as
// casedeck loads them (unloading Qt-using libraries between tests gains nothing).
// Each test gets them as a casedeck just started has them, with a new project:
// the project an earlier test left in them (its lock, its lists not yet merged
// into the drawing) would otherwise meet the next window. Call it before making
// a CapturedDialogs of the same folder.
inline HostLibraries &RealLibraries() {
    static HostLibraries libraries;
    static const bool loaded = [] {
        hub_testing::UsePrivateLockFolder();
        std::string error;
        const bool ok = libraries.Load(LUCIDRA_BIN_DIR, &error);
        EXPECT_TRUE(ok) << error;
        static CapturedDialogs keepLoaded(LUCIDRA_BIN_DIR);
        keepLoaded.Stop();
        return ok;
    }();
    // Just loaded, they hold nothing yet.
    static const ::testing::TestInfo *startedFor = ::testing::UnitTest::GetInstance()->current_test_info();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (loaded && test != startedFor && libraries.createNew)
        libraries.createNew();
    startedFor = test;
    return libraries;
}

// A program folder of the real hub, Comm and Dialog with recording fakes for every
// editor library; the fakes log to LUCIDRA_FAKE_LOG.
inline std::string FakeFolder() {
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("lucidra_casedeck_fakes_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        for (const auto &entry : std::filesystem::directory_iterator(HUB_FAKES_DIR))
            if (entry.path().filename() != "libComm.so" && entry.path().filename() != "libDialog.so")
                std::filesystem::copy_file(entry.path(), path / entry.path().filename());
        for (const char *real : {"libCasedeck.so", "libComm.so", "libDialog.so"})
            std::filesystem::copy_file(std::filesystem::path(LUCIDRA_BIN_DIR) / real, path / real);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("lucidra_casedeck_fakes_" + std::to_string(::getpid())),
                                        error);
        });
        return path.string();
    }();
    return folder;
}

// The host's real dialog service, installed for the process as casedeck installs
// it, and the Dialog library showing its boxes rather than recording them: every
// box of every library is a real box, answered as a user answers it.
class HostDialogs {
  public:
    explicit HostDialogs(const std::string &folder) : previous(SetDialogService(&forms)) {
        if (library.LoadFromFolder(folder, "Dialog"))
            setCapture = library.Function<DlgSetCaptureFn>("DlgSetCapture");
        if (setCapture)
            setCapture(nullptr, nullptr);
    }
    ~HostDialogs() {
        if (setCapture)
            setCapture(&CapturedDialogs::Unexpected, nullptr);
        SetDialogService(previous);
    }
    HostDialogs(const HostDialogs &) = delete;
    HostDialogs &operator=(const HostDialogs &) = delete;

  private:
    UnseenBoxGuard guard;
    QtDialogService forms;
    DialogService *previous;
    platform::SharedLibrary library;
    DlgSetCaptureFn setCapture = nullptr;
};

inline HostLibraries &FakeLibraries() {
    static HostLibraries libraries;
    static const bool loaded = [] {
        hub_testing::UsePrivateLockFolder();
        std::string error;
        const bool ok = libraries.Load(FakeFolder(), &error);
        EXPECT_TRUE(ok) << error;
        static CapturedDialogs keepLoaded(FakeFolder());
        keepLoaded.Stop();
        return ok;
    }();
    (void)loaded;
    return libraries;
}

// The recorded calls, without the counter reads the window makes to know of changes.
inline std::vector<std::string> ReadCalls(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.find("GetNChanges") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// Picks file in an open file dialog as a user does, by typing its path: a
// selectFile() is dropped while the dialog's name field has the focus.
inline void ChooseInFileDialog(QFileDialog *dialog, const QString &file) {
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QFileInfo(file).absoluteFilePath());
    QMetaObject::invokeMethod(dialog, "accept");
}

// The file dialog that act brings up, if any, answered with the file. The answer
// waits on a timer of its own, so that an action that asks nothing leaves no
// answer behind for a later dialog. True when the dialog came up; *offered gets
// the file it offered first.
inline bool AnsweringFileDialog(const std::function<void()> &act, const std::string &file,
                                QString *offered = nullptr) {
    bool asked = false;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 2000))
            return;
        asked = true;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (offered) *offered = dialog->selectedFiles().value(0);
        ChooseInFileDialog(dialog, QString::fromStdString(file));
    });
    answer.start(0);
    act();
    return asked;
}

// The example project's text with the lower encapsulant's edges stripped of
// their intervals, as a hand edit or an old save may leave them: that block
// has no grid. False when the example no longer holds those edges.
inline bool StripEncapsulantGrid(std::string &text) {
    const std::string edges = "Objects=27 8 1.0000000000 S 8 1.0000000000 S 30 5 1.0000000000 S 5 1.0000000000 S "
                              "-28 8 1.0000000000 S 8 1.0000000000 S -25 5 1.0000000000 S 5 1.0000000000 S";
    const std::size_t at = text.find(edges);
    if (at == std::string::npos) return false;
    text.replace(at, edges.size(),
                 "Objects=27 0 1.0000000000 S 0 1.0000000000 S 30 0 1.0000000000 S 0 1.0000000000 S "
                 "-28 0 1.0000000000 S 0 1.0000000000 S -25 0 1.0000000000 S 0 1.0000000000 S");
    return true;
}

}  // namespace shell_testing

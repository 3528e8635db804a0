/*
 * Tests the viewer's message boxes directly and through the dialog service. The direct tests
 * mostly show a box without a modal loop, send it a click, a key or a close, and read Result. The
 * tests that use the free functions install a service of their own and put the previous one back
 * at the end, because the installed service is shared by the whole program.
 */
#include "viewer/ui/frames/FDialFree.h"
#include "viewer/ui/frames/FDialogs.h"
#include "viewer/ui/frames/InfoText.h"
#include "viewer/ui/frames/ViewerDialogs.h"

#include "foundation/FDialogs.h"
#include "platform/IniFile.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace viewer {
namespace {

// Uses isHidden because isVisible would also need the box itself to be shown, and the kinds test
// never shows it. A name that is not found counts as not shown.
bool Shown(const QWidget &box, const char *name) {
    auto *w = box.findChild<QWidget *>(name);
    return w && !w->isHidden();
}

TEST(FormDialog, KindsShowTheirImageAndButtons) {
    struct Case {
        int kind;
        const char *image;
        bool ok, yes, cancel;
    };
    const Case cases[] = {{1, "ImageInformation", true, false, false},
                          {2, "ImageStop", true, false, false},
                          {3, "ImageQuestion", false, true, false},
                          {4, "ImageExclamation", true, false, false},
                          {5, "ImageExclamation", false, true, false},
                          {6, "ImageQuestion", false, true, true},
                          {7, "ImagePrinter", false, true, false},
                          {9, "ImageQuestion", false, true, false},
                          {8, "ImageInformation", true, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        TFormDialog box(nullptr, c.kind, "Text", ViewerCaption);
        EXPECT_TRUE(Shown(box, c.image));
        EXPECT_EQ(Shown(box, "BitBtnOk"), c.ok);
        EXPECT_EQ(Shown(box, "BitBtnYes"), c.yes);
        // No has no column in the table: it is expected exactly where Yes is.
        EXPECT_EQ(Shown(box, "BitBtnNo"), c.yes);
        EXPECT_EQ(Shown(box, "BitBtnCancel"), c.cancel);
        EXPECT_EQ(box.windowTitle(), "Glimra VIEW");
    }
}

TEST(FormDialog, ClosingFromOutsideAnswersOkOnlyForInformationAndStop) {
    // Kind 4 has a lone OK button like 1 and 2, yet closing it gives MrCancel. The answer follows
    // the kind, not the buttons it shows.
    const std::pair<int, int> cases[] = {{1, MrOk}, {2, MrOk}, {3, MrCancel}, {4, MrCancel}};
    for (auto [kind, expected] : cases) {
        SCOPED_TRACE(kind);
        TFormDialog box(nullptr, kind, "Text", ViewerCaption);
        box.show();
        box.close();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.Result(), expected);
    }
}

TEST(FormDialog, KeysAnswer) {
    struct Case {
        int kind;
        Qt::Key key;
        const char *text;
        int result;
        bool closes;
    };
    // Plus and minus answer kind 3, and plus answers kind 7, but kind 9 ignores plus although it
    // has the same Yes and No. Where the box stays open, the result is the one it holds before any
    // answer: MrCancel for 9, MrOk for 1. Escape gives MrEsc, which differs from MrCancel even for
    // kind 6 with its Cancel button.
    const Case cases[] = {{3, Qt::Key_Plus, "+", MrYes, true},
                          {3, Qt::Key_Minus, "-", MrNo, true},
                          {7, Qt::Key_Plus, "+", MrYes, true},
                          {9, Qt::Key_Plus, "+", MrCancel, false},
                          {1, Qt::Key_Plus, "+", MrOk, false},
                          {6, Qt::Key_Escape, "", MrEsc, true},
                          {1, Qt::Key_Escape, "", MrEsc, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + c.text);
        TFormDialog box(nullptr, c.kind, "Text", ViewerCaption);
        box.show();
        // The event goes straight to the box, so it does not matter which child has the focus.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QApplication::sendEvent(&box, &press);
        EXPECT_EQ(box.isVisible(), !c.closes);
        EXPECT_EQ(box.Result(), c.result);
    }
}

TEST(FormDialog, ButtonsAnswerAndCentreUnderALongText) {
    // The text is long enough that the label, and not the row of three buttons, decides the width
    // of the box.
    TFormDialog box(nullptr, 6, QString(200, 'W'), ViewerCaption);
    box.show();
    auto *label = box.findChild<QLabel *>("LabelQuestion");
    // QRect::right() is the last pixel inside the label, hence the 1; the other 40 are the margin
    // to the right of it.
    EXPECT_EQ(box.width(), label->geometry().right() + 1 + 40);
    auto *yes = box.findChild<QPushButton *>("BitBtnYes");
    auto *cancel = box.findChild<QPushButton *>("BitBtnCancel");
    // The row is centred: as much room left of Yes as right of Cancel.
    EXPECT_NEAR(yes->x(), box.width() - cancel->geometry().right() - 1, 1);
    // 20 pixels below the lower of the 32-pixel image at 16 and the label.
    EXPECT_EQ(yes->y(), std::max(48, label->geometry().bottom() + 1) + 20);
    QTest::mouseClick(box.findChild<QPushButton *>("BitBtnNo"), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.Result(), MrNo);
}

TEST(FormDialog, ViewerKindsTravelAsSuiteKinds) {
    // Each number must survive the way to the suite's kinds and back. Kind 8 is left out, so
    // nothing is promised here about its round trip.
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 9}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(ViewerKindOf(SuiteKindOf(kind)), kind);
    }
    struct Recorder final : DialogService {
        int ShowDialogBox(QWidget *, int k, const QString &, const QString &c) override {
            kind = k;
            caption = c;
            return MrYes;
        }
        bool InputText(QWidget *, const QString &, const QString &, QString &) override {
            return false;
        }
        int kind = 0;
        QString caption;
    } recorder;
    // The recorder lives on this test's stack, so it must be replaced before the test returns, or
    // later boxes would call a destroyed object.
    DialogService *previous = SetDialogService(&recorder);
    // MrYes is the recorder's fixed answer, so getting it back shows that the service's result is
    // passed through.
    EXPECT_EQ(MsgYesNo(nullptr, "Sure?", ViewerCaption), MrYes);
    EXPECT_EQ(recorder.kind, DlgYesNo);
    EXPECT_EQ(recorder.caption, "Glimra VIEW");
    MsgError(nullptr, "Bad", ViewerCaption);
    EXPECT_EQ(recorder.kind, DlgError);
    SetDialogService(previous);
}

TEST(FormDialogFree, ShowsTheCallersButtons) {
    // Splitting at the backslash gives three captions. The 2 is the default button, counted from
    // 1, so it means Discard.
    TFormDialogFree box(nullptr, "Save the view?", QString("Save\\Discard\\Cancel").split('\\'), 2,
                        ViewerCaption);
    box.show();
    EXPECT_TRUE(Shown(box, "Button1"));
    EXPECT_TRUE(Shown(box, "Button3"));
    EXPECT_FALSE(Shown(box, "Button4"));
    auto *second = box.findChild<QPushButton *>("Button2");
    EXPECT_EQ(second->text(), "Discard");
    // A button is as wide as its caption plus 30 pixels.
    EXPECT_EQ(second->width(), second->fontMetrics().horizontalAdvance("Discard") + 30);
    // Focus needs an active window, which a test run may not get, so being the default button is
    // accepted too.
    EXPECT_TRUE(second->hasFocus() || second->isDefault());
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(box.Result(), 2);

    TFormDialogFree escaped(nullptr, "Save?", {"Save", "Discard"}, 1, ViewerCaption);
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    // Button answers start at 1, which leaves 0 for Escape.
    EXPECT_EQ(escaped.Result(), 0);
}

TEST(ViewerDialogs, ServiceShowsTheViewersBoxes) {
    platform::IniFile settings;
    ViewerDialogService service(&settings);
    DialogService *previous = SetDialogService(&service);
    // Answer each modal box as soon as it shows.
    auto answer = [](const char *button) {
        // The boxes block in exec, so the click is queued before the call and runs from the box's
        // own event loop. It presses the named button in any visible top-level window that has
        // one; if none has it, nothing is pressed and the box stays open.
        QTimer::singleShot(0, [button] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = w->isVisible() ? w->findChild<QPushButton *>(button) : nullptr)
                    b->click();
        });
    };
    answer("BitBtnYes");
    EXPECT_EQ(YesNoBox(nullptr, "Are you sure to Exit ?", ViewerCaption), MrYes);
    answer("Button3");
    EXPECT_EQ(AskWithButtons(nullptr, "Save?", "Save\\Discard\\Cancel\\More\\Ignored", 1,
                             ViewerCaption),
              3);
    answer("BitBtnExit");
    ShowInfoText(nullptr, "InfoText", "Model", "line 1\nline 2");
    // The position key passed to ShowInfoText is the settings section, and by the time the call
    // returns the window's width is stored there.
    EXPECT_TRUE(settings.ValueExists("InfoText", "Window-W"));
    SetDialogService(previous);
}

TEST(InfoText, ShowsLinesAndRestoresBounds) {
    platform::IniFile settings;
    settings.WriteInteger("Info", "Window-X", 10);
    settings.WriteInteger("Info", "Window-Y", 20);
    settings.WriteInteger("Info", "Window-W", 50);
    settings.WriteInteger("Info", "Window-H", 300);
    // The bounds are stored before the window is built. A height of 300 is taken over as it is,
    // unlike the width.
    TFormInfoText window(nullptr, &settings, "Info", "Model", "a\nb");
    window.show();
    EXPECT_EQ(window.findChild<QPlainTextEdit *>("MemoInfoText")->blockCount(), 2);
    EXPECT_GE(window.width(), 410);  // the stored 50 is below the window's minimum
    EXPECT_EQ(window.height(), 300);
}

}  // namespace
}  // namespace viewer

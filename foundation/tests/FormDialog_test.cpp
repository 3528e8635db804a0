/*
 * Drives the message box form through its buttons, keys, close and timer, and checks the look and
 * the answer of each kind. A form is built for a kind, shown, and left by some action, after which
 * Result() gives the answer; until then it holds the kind's default. During the first 250 ms after
 * showing, the form refuses to close, so the tests that close it move a hand-wound clock first.
 * Nothing runs modally, so control comes back to the test after each step.
 */
#include "foundation/FormDialog.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A hand-wound clock: the box's start guard reads it.
struct ManualClock {
    std::uint32_t now = 100000;
    // The lambda holds this object's address, so the clock must stay where it is and outlive the
    // forms that read it; the tests declare it before them.
    platform::ScopedTickSource source{[this] { return now; }};
};

void PressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event is delivered before sendEvent returns, so results can be checked on the next line.
    // A key that the target ignores goes on to its parents, up to the form.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

QPushButton *Button(TFormDialog &form, const char *name) {
    return form.findChild<QPushButton *>(name);
}

bool Shown(TFormDialog &form, const char *name) {
    QWidget *w = form.findChild<QWidget *>(name);
    // isVisibleTo() tells whether the widget would show along with the form, so it works before
    // show(). A widget that does not exist counts as not shown.
    return w && w->isVisibleTo(&form);
}

TEST(FormDialog, ButtonsAndImagesOfEachKind) {
    struct Case {
        int kind;
        const char *image;
        bool ok, yes, no, cancel;
    };
    const Case cases[] = {
        {DlgNote, "ImageInformation", false, false, false, false},
        {DlgInfo, "ImageInformation", true, false, false, false},
        {DlgError, "ImageStop", true, false, false, false},
        {DlgWarning, "ImageExclamation", true, false, false, false},
        {DlgYesNo, "ImageQuestion", false, true, true, false},
        {DlgWarnYesNo, "ImageExclamation", false, true, true, false},
        {DlgYesNoCancel, "ImageQuestion", false, true, true, true},
        {DlgPrint, "ImagePrinter", false, true, true, false},
        {DlgYesNoPlain, "ImageQuestion", false, true, true, false},
    };
    const char *images[] = {"ImageInformation", "ImageStop", "ImageQuestion", "ImageExclamation",
                            "ImagePrinter"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        TFormDialog form(nullptr, c.kind, "Text", "Caption");
        EXPECT_EQ(form.windowTitle(), "Caption");
        for (const char *image : images)
            EXPECT_EQ(Shown(form, image), QLatin1String(image) == QLatin1String(c.image)) << image;
        EXPECT_EQ(Shown(form, "BitBtnOk"), c.ok);
        EXPECT_EQ(Shown(form, "BitBtnYes"), c.yes);
        EXPECT_EQ(Shown(form, "BitBtnNo"), c.no);
        EXPECT_EQ(Shown(form, "BitBtnCancel"), c.cancel);
        // No answer has been given yet, so this is the default: OK for the kinds with an OK
        // button, Cancel for the rest, the note included.
        EXPECT_EQ(form.Result(), c.ok ? MrOk : MrCancel);
        EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowSystemMenuHint), c.ok);
    }
    TFormDialog form(nullptr, DlgYesNoCancel, "", "");
    EXPECT_EQ(Button(form, "BitBtnYes")->text(), "  &Yes  ");
    EXPECT_EQ(Button(form, "BitBtnNo")->text(), "  &No  ");
    EXPECT_EQ(Button(form, "BitBtnCancel")->text(), "  &Cancel");
    EXPECT_TRUE(Button(form, "BitBtnYes")->isDefault());
    EXPECT_EQ(Button(form, "BitBtnOk")->text(), "OK");
    EXPECT_EQ(form.findChild<QTimer *>("TimerAutoClose")->interval(), 100);
}

TEST(FormDialog, LayoutCentresTheButtonRow) {
    // Short text: the row of Yes, No, Cancel (89 + 89 + 109 + 2 x 20) sets the width.
    TFormDialog form(nullptr, DlgYesNoCancel, "Save?", "");
    auto *label = form.findChild<QLabel *>("LabelQuestion");
    auto *image = form.findChild<QLabel *>("ImageQuestion");
    EXPECT_EQ(label->x(), image->x() + image->width() + 8);
    // The row is 327 wide and the form 367: Yes at 20, No at 129, Cancel from 238 to 347, which
    // leaves 20 on the right as well.
    const int row = 89 + 89 + 109 + 40;
    // The row sets the width only when it reaches further than the text; with a very large font
    // the checks below would not apply.
    ASSERT_GT(row, label->x() + label->width());
    EXPECT_EQ(form.width(), row + 40);
    QPushButton *yes = Button(form, "BitBtnYes"), *no = Button(form, "BitBtnNo"),
                *cancel = Button(form, "BitBtnCancel");
    EXPECT_EQ(yes->x(), 20);
    EXPECT_EQ(no->x(), yes->x() + 89 + 20);
    EXPECT_EQ(cancel->x(), no->x() + 89 + 20);
    EXPECT_EQ(yes->size(), QSize(89, 26));
    EXPECT_EQ(cancel->size(), QSize(109, 26));
    // QRect::bottom() is y + height - 1, so 1 is added to get the first free row. The buttons
    // start 20 below the lower of text and image; with that edge at 60 they sit at y 80 and the
    // form is 126 high.
    const int bottom = std::max(label->geometry().bottom(), image->geometry().bottom()) + 1;
    EXPECT_EQ(yes->y(), bottom + 20);
    EXPECT_EQ(form.height(), bottom + 26 + 40);

    // A long text sets the width; the single OK button sits in the middle.
    TFormDialog wide(nullptr, DlgInfo, QString(120, 'W') + "\nsecond line", "");
    auto *wideLabel = wide.findChild<QLabel *>("LabelQuestion");
    EXPECT_EQ(wide.width(), wideLabel->x() + wideLabel->width() + 40);
    QPushButton *ok = Button(wide, "BitBtnOk");
    EXPECT_EQ(ok->x(), (wide.width() - 77) / 2);
    EXPECT_EQ(ok->y(), wideLabel->geometry().bottom() + 1 + 20);

    // No buttons: 20 pixels under the text.
    TFormDialog note(nullptr, DlgNote, "Saved.", "");
    auto *noteImage = note.findChild<QLabel *>("ImageInformation");
    EXPECT_EQ(note.height(), noteImage->geometry().bottom() + 1 + 20);
}

TEST(FormDialog, TextIsShownLiterally) {
    TFormDialog form(nullptr, DlgError, "<b>not bold</b> & co", "");
    auto *label = form.findChild<QLabel *>("LabelQuestion");
    EXPECT_EQ(label->text(), "<b>not bold</b> & co");
    // Plain format matters because a QLabel on automatic format would take the tags as markup and
    // not show them.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(FormDialog, KeysAndButtonsGiveTheirResults) {
    struct Case {
        const char *name;
        int kind, key;
        Qt::KeyboardModifiers modifiers;
        const char *button;  // clicked instead of a key when set
        int result;
        bool closes;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    const Case cases[] = {
        {"Enter on an OK box", DlgInfo, Qt::Key_Return, none, nullptr, MrOk, true},
        {"keypad Enter on an error box", DlgError, Qt::Key_Enter, keypad, nullptr, MrOk, true},
        {"Esc on an OK box", DlgWarning, Qt::Key_Escape, none, nullptr, MrEsc, true},
        {"Esc on a note", DlgNote, Qt::Key_Escape, none, nullptr, MrEsc, true},
        {"keypad plus on yes/no", DlgYesNo, Qt::Key_Plus, keypad, nullptr, MrYes, true},
        {"keypad plus on print", DlgPrint, Qt::Key_Plus, keypad, nullptr, MrYes, true},
        {"keypad plus on plain yes/no", DlgYesNoPlain, Qt::Key_Plus, keypad, nullptr, MrCancel,
         false},
        {"main plus key", DlgYesNo, Qt::Key_Plus, none, nullptr, MrCancel, false},
        {"Enter on yes/no/cancel takes Yes", DlgYesNoCancel, Qt::Key_Return, none, nullptr, MrYes,
         true},
        {"Yes", DlgYesNoCancel, 0, none, "BitBtnYes", MrYes, true},
        {"No", DlgYesNoCancel, 0, none, "BitBtnNo", MrNo, true},
        {"Cancel", DlgYesNoCancel, 0, none, "BitBtnCancel", MrCancel, true},
        {"OK", DlgError, 0, none, "BitBtnOk", MrOk, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        TFormDialog form(nullptr, c.kind, "Question?", "Test");
        form.show();
        // Past the 250 ms guard, so a form that stays open does so because of the key itself.
        clock.now += 300;
        if (c.button) {
            Button(form, c.button)->click();
        } else {
            // The key goes where a user's would, to the focused widget. The application may have
            // none, or one in another window, if this form is not active; then the child that the
            // form remembers takes it, else the form itself.
            QWidget *target = QApplication::focusWidget();
            if (!target || target->window() != &form)
                target = form.focusWidget() ? form.focusWidget() : &form;
            PressKey(target, c.key, c.modifiers);
        }
        EXPECT_EQ(form.Result(), c.result);
        EXPECT_EQ(form.isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(form.result(), c.result);
        }
    }
}

TEST(FormDialog, OtherClosesGiveTheDefault) {
    ManualClock clock;
    TFormDialog info(nullptr, DlgInfo, "Done.", "");
    info.show();
    // Exactly 250 ms after show() is already enough; at 249 a close is refused.
    clock.now += 250;
    info.close();  // the system menu's close
    EXPECT_FALSE(info.isVisible());
    // Closing gives the default of the kind, not MrEsc as the Esc key does.
    EXPECT_EQ(info.Result(), MrOk);

    TFormDialog question(nullptr, DlgYesNoCancel, "Save?", "");
    question.show();
    clock.now += 250;
    question.close();
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(question.Result(), MrCancel);
}

TEST(FormDialog, CloseRefusedDuringFirst250Ms) {
    ManualClock clock;
    TFormDialog form(nullptr, DlgYesNo, "Delete?", "");
    form.show();
    clock.now += 249;
    PressKey(&form, Qt::Key_Escape);
    Button(form, "BitBtnYes")->click();
    form.close();
    EXPECT_TRUE(form.isVisible());
    // The refused click on Yes leaves no trace: the result is still the default.
    EXPECT_EQ(form.Result(), MrCancel);
    clock.now += 1;
    Button(form, "BitBtnNo")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Result(), MrNo);
}

TEST(FormDialog, GuardRestartsWhenTheTickCounterWraps) {
    ManualClock clock;
    // This is 256 ticks before the counter returns to 0.
    clock.now = 0xFFFFFF00u;
    TFormDialog form(nullptr, DlgInfo, "Wrapped", "");
    form.show();
    clock.now = 20;  // wrapped: below the start tick
    // A tick below the start makes the guard begin anew at 20. Plain unsigned subtraction would
    // give 276 ms here and let the key through. The next tries come at 269 - 20 = 249, refused,
    // and 270 - 20 = 250, accepted.
    PressKey(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    clock.now = 269;
    PressKey(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    clock.now = 270;
    PressKey(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Result(), MrEsc);
}

TEST(FormDialog, NoteClosesItselfAfter15Ticks) {
    ManualClock clock;
    TFormDialog note(nullptr, DlgNote, "Saved.", "");
    note.show();
    EXPECT_TRUE(note.findChild<QTimer *>("TimerAutoClose")->isActive());
    // Ticks are called by hand instead of waiting for the 100 ms timer. The note survives 14 and
    // closes at the 15th, after 1.5 s; the clock moves along so that the guard is over by then.
    for (int tick = 1; tick <= 14; ++tick) {
        clock.now += 100;
        note.AutoCloseTick();
    }
    EXPECT_TRUE(note.isVisible());
    clock.now += 100;
    note.AutoCloseTick();
    EXPECT_FALSE(note.isVisible());
    // A note that closes itself answers Cancel, unlike one closed with Esc, which gives MrEsc.
    EXPECT_EQ(note.Result(), MrCancel);
    EXPECT_FALSE(note.findChild<QTimer *>("TimerAutoClose")->isActive());

    // Other kinds ignore the timer.
    TFormDialog info(nullptr, DlgInfo, "Info", "");
    info.show();
    clock.now += 2000;
    for (int tick = 0; tick < 20; ++tick)
        info.AutoCloseTick();
    EXPECT_TRUE(info.isVisible());
}

// A question with the caller's buttons answers the number of the one pressed;
// Enter takes the default button, Esc and other closes answer 0.
TEST(FormDialog, CaptionedButtonsAnswerTheirNumbers) {
    struct Case {
        const char *name;
        int key;             // pressed on the focused button when set
        const char *button;  // else clicked
        bool close;          // else closed another way
        int result;
    };
    const Case cases[] = {
        {"first", 0, "BitBtnButton1", false, 1},
        {"third", 0, "BitBtnButton3", false, 3},
        {"Enter", Qt::Key_Return, nullptr, false, 2},
        {"Esc", Qt::Key_Escape, nullptr, false, 0},
        {"closed", 0, nullptr, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        // The 2 is the default button, counted from 1: Enter answers 2 (Discard), a click on Apply
        // 1. Three captions make three buttons, so the fourth name below must find nothing.
        TFormDialog form(nullptr, "Clicks wait.", {"Apply", "Discard", "Cancel"}, 2, "Casedeck");
        EXPECT_TRUE(Shown(form, "ImageQuestion"));
        EXPECT_EQ(Button(form, "BitBtnButton2")->text(), "Discard");
        for (const char *kinds : {"BitBtnOk", "BitBtnYes", "BitBtnNo", "BitBtnCancel", "BitBtnButton4"})
            EXPECT_FALSE(Shown(form, kinds)) << kinds;
        form.show();
        clock.now += 300;
        if (c.button)
            Button(form, c.button)->click();
        else if (c.key)
            PressKey(form.focusWidget() ? form.focusWidget() : &form, c.key);
        else
            form.close();
        EXPECT_FALSE(form.isVisible());
        // Numbers start at 1, so 0 is left for the ways out that press no button.
        EXPECT_EQ(form.Result(), c.result);
    }
}

TEST(FormDialog, UnknownKindIsAnInformationBox) {
    TFormDialog form(nullptr, 42, "?", "");
    // The form replaces the unknown kind, so Kind() gives DlgInfo and not the 42.
    EXPECT_EQ(form.Kind(), DlgInfo);
    EXPECT_TRUE(Shown(form, "BitBtnOk"));
}

TEST(FormDialog, ServiceIsInstalled) {
    // The slot is emptied first so that a service already there cannot pass the check; the cast
    // gives null for an empty slot too.
    DialogService *previous = SetDialogService(nullptr);
    InstallQtDialogService();
    EXPECT_NE(dynamic_cast<QtDialogService *>(CurrentDialogService()), nullptr);
    SetDialogService(previous);
}

}  // namespace

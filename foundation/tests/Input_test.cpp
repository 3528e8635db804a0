/*
 * Drives the one-line entry form by key presses and button clicks and checks how it accepts,
 * refuses and cancels. An entry goes from the line edit through the accept step, which trims it
 * and refuses blanks with an error box, to Text() and IsAccepted(). The forms are shown but not
 * run modally, and a recording service takes the place of the error box.
 */
#include "foundation/Input.h"

#include "foundation/FDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the boxes that the form asks for.
class RecordedBoxes final : public DialogService {
  public:
    struct Box {
        int kind;
        QString text, caption;
    };
    std::vector<Box> boxes;
    // The object installs itself while it is built and puts the former service back in its
    // destructor, so boxes are recorded for just as long as it lives.
    DialogService *previous = SetDialogService(this);
    ~RecordedBoxes() override { SetDialogService(previous); }

    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        boxes.push_back({kind, text, caption});
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override {
        return false;
    }
};

// A line edit inserts the text of the event and not its key code, so letters need the text, while
// Enter and Esc get by without.
void Type(QWidget *target, int key, const QString &text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

QLineEdit *Edit(TFormInput &form) { return form.findChild<QLineEdit *>("EditInput"); }

TEST(Input, FormLayout) {
    TFormInput form(nullptr, "New material", "Name:", "Glass");
    auto *prompt = form.findChild<QLabel *>("LabelPrompt");
    QLineEdit *edit = Edit(form);
    auto *accept = form.findChild<QPushButton *>("BitBtnAccept");
    auto *cancel = form.findChild<QPushButton *>("BitBtnCancel");
    ASSERT_TRUE(prompt && edit && accept && cancel);
    EXPECT_EQ(form.windowTitle(), "New material");
    EXPECT_EQ(prompt->text(), "Name: ");
    EXPECT_EQ(edit->text(), "Glass");
    EXPECT_EQ(accept->text(), "Ok <Enter>");
    EXPECT_EQ(cancel->text(), "Cancel <Esc>");
    EXPECT_EQ(prompt->font().pointSize(), 10);
    EXPECT_EQ(edit->font().pointSize(), 10);
    EXPECT_EQ(accept->font().pointSize(), 8);
    // The edit starts right where the prompt ends; the blank added to the caption is the space
    // between them.
    EXPECT_EQ(edit->x(), prompt->x() + prompt->width());
    EXPECT_EQ(accept->x(), edit->x());
    EXPECT_EQ(cancel->x() + cancel->width(), edit->x() + edit->width());
    EXPECT_EQ(form.width(), edit->x() + edit->width() + 16);
}

TEST(Input, ApostropheBecomesDoubleQuote) {
    TFormInput form(nullptr, "Name", "Name:", "");
    form.show();
    QLineEdit *edit = Edit(form);
    Type(edit, Qt::Key_A, "a");
    Type(edit, Qt::Key_Apostrophe, "'");
    Type(edit, Qt::Key_B, "b");
    // The apostrophe is replaced as it is typed, so the edit already holds a"b before Enter.
    EXPECT_EQ(edit->text(), "a\"b");
    Type(edit, Qt::Key_Return);
    EXPECT_TRUE(form.IsAccepted());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Text(), "a\"b");
}

TEST(Input, BlankEntryIsRefused) {
    RecordedBoxes boxes;
    TFormInput form(nullptr, "Rename", "New name:", "   ");
    form.show();
    Type(Edit(form), Qt::Key_Enter);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, DlgError);
    EXPECT_EQ(boxes.boxes[0].text, "No text entered.");
    EXPECT_EQ(boxes.boxes[0].caption, "Rename");
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.IsAccepted());

    // The accept button does the same; a real entry is then taken trimmed.
    form.findChild<QPushButton *>("BitBtnAccept")->click();
    // Two boxes now, one for the key and one for the click, and the form is still open for another
    // try.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    Edit(form)->setText("  Lens 2 ");
    form.findChild<QPushButton *>("BitBtnAccept")->click();
    EXPECT_TRUE(form.IsAccepted());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Text(), "Lens 2");
}

TEST(Input, EscapeAndCancelClose) {
    // The text is a good entry, so only the way of closing explains why it is not accepted.
    TFormInput byKey(nullptr, "Name", "Name:", "x");
    byKey.show();
    Type(Edit(byKey), Qt::Key_Escape);
    EXPECT_FALSE(byKey.isVisible());
    EXPECT_FALSE(byKey.IsAccepted());

    TFormInput byButton(nullptr, "Name", "Name:", "x");
    byButton.show();
    byButton.findChild<QPushButton *>("BitBtnCancel")->click();
    EXPECT_FALSE(byButton.isVisible());
    EXPECT_FALSE(byButton.IsAccepted());
}

}  // namespace

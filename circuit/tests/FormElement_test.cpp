/*
 * Tests the element dialog on a small circuit built in memory. The dialog works on an OSettings
 * canvas that points at the fixture's net and linking. A test fills in widgets found by object
 * name, clicks a button and then reads the net to see what was stored. Warnings go into a vector
 * instead of a box on the screen, so a refused value can be checked by its text. Elements are
 * addressed by number, which depends on the order in which SetUp adds them.
 */
#include "circuit/OSettings.h"
#include "circuit/ui/FormElement.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// The example's circuit: the built-in supply (1), a resistor 5.6 (2) and a
// RoyalBlue diode with direction 1 (3), plus a ground.
struct ElementDialog : ::testing::Test {
    // The net already holds the supply as contact 1, so the two AddContact calls give 2 and 3, the
    // numbers the tests use. The canvas gets its net and linking before it is bound.
    void SetUp() override {
        canvas.net = &net;
        canvas.linc = &linc;
        canvas.BindCanvas(300, 300);
        const int a = net.AddNode(0.2, 0.6), b = net.AddNode(0.8, 0.6);
        const int r = net.AddContact(a, b);
        net.Contact(r).kind = 1;
        net.Contact(r).SetText(ContactText::C, u"5.6");
        const int d = net.AddContact(1, b);
        net.Contact(d).kind = 3;
        net.Contact(d).SetText(ContactText::C, u"RoyalBlue");
        // Taken after the circuit is complete, so this is the state that an undo of the first edit
        // returns to.
        canvas.SaveSnapshot();
    }
    // Makes a new dialog on each call and drops the one before, so a reference or widget pointer
    // from an earlier call must not be used again. Of a warning only the text is kept, not the
    // second string.
    TFormElement &Dialog(int element) {
        dialog = std::make_unique<TFormElement>(canvas, types, [this](const std::u16string &text,
                                                                      const std::u16string &) {
            warnings.push_back(text);
        });
        dialog->ShowElement(element, false);
        return *dialog;
    }
    // Looks in the current dialog only, so Dialog must have been called. A wrong name or widget
    // type is recorded with the name before the caller gets the null pointer.
    template <typename W = QWidget>
    W *Find(const char *name) {
        W *widget = dialog->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Click(const char *name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
    // Picks the button by its place among the group's children: 0 is the first, stored as
    // direction -1, and 1 the second, stored as direction 1.
    QRadioButton *Radio(int item) { return Find<QGroupBox>("RadioGroup1")->findChildren<QRadioButton *>()[item]; }

    ONet net;
    OLedLinc linc;
    OSettings canvas;
    std::vector<std::u16string> types = {u"RoyalBlue", u"W1"};
    std::vector<std::u16string> warnings;
    // Declared last and so destroyed first, while the canvas and the type list it was built with
    // still exist.
    std::unique_ptr<TFormElement> dialog;
};

}  // namespace

TEST_F(ElementDialog, DirectionRepeatAndHistory) {
    const int d = 3;
    Dialog(d);
    EXPECT_TRUE(Radio(1)->isChecked()) << "direction 1 is Backward";
    EXPECT_EQ(Find<QComboBox>("ComboBoxValue")->currentText(), "RoyalBlue");
    // Nothing has been edited yet, so there is nothing to apply. The edits below enable the
    // button, and a click on a disabled one would have no effect.
    EXPECT_FALSE(Find("BitBtn1")->isEnabled());
    Radio(0)->setChecked(true);
    Find<QLineEdit>("EditValue")->setText("");
    // Only the growth of the history counts here, not its absolute position, which already
    // includes the state saved in SetUp.
    const int states = canvas.historyTop;
    Click("BitBtn1");
    EXPECT_EQ(net.Contact(d).direction, -1);
    EXPECT_EQ(net.Contact(d).count, 1) << "an empty repeat is one LED";
    EXPECT_EQ(canvas.historyTop, states + 1) << "Apply records one state";
    // One step back must undo the whole Apply, and one step forward must find the edited state, so
    // the history has to hold the circuit as it was after the edit too.
    canvas.StepHistory(-1);
    EXPECT_EQ(net.Contact(d).direction, 1);
    canvas.StepHistory(1);
    EXPECT_EQ(net.Contact(d).direction, -1) << "redo brings the edit back";
}

TEST_F(ElementDialog, KindsAndTheirTexts) {
    Dialog(2);
    auto *type = Find<QComboBox>("ComboBoxType");
    // The position in the list is not the kind that gets stored: item 6 becomes kind 7, while item
    // 5 further down becomes kind 5.
    type->setCurrentIndex(6);
    EXPECT_EQ(Find<QGroupBox>("RadioGroup1")->title(), "Initial Position");
    EXPECT_EQ(Radio(0)->text(), "Connect");
    EXPECT_EQ(Radio(1)->text(), "Disconnect");
    Click("BitBtn1");
    EXPECT_EQ(net.Contact(2).kind, 7);

    type->setCurrentIndex(5);
    // A source uses both fields: the value goes to text A and the second field to text C. For the
    // resistor of SetUp, text C holds the value itself.
    Find<QComboBox>("ComboBoxValue")->setEditText("12");
    Find<QLineEdit>("EditValue")->setText("3");
    Click("BitBtn1");
    EXPECT_EQ(net.Contact(2).kind, 5);
    EXPECT_EQ(net.Contact(2).Text(ContactText::A), u"12");
    EXPECT_EQ(net.Contact(2).Text(ContactText::C), u"3");

    type->setCurrentIndex(1);
    Find<QComboBox>("ComboBoxValue")->setEditText("1 k");
    Click("BitBtn1");
    // Exactly one warning also shows that the two Applies before it went through without any.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], u"The value must not contain blanks.");
    // The list already shows item 1, but the contact still has the kind of the last accepted
    // Apply. The check must come before anything is written.
    EXPECT_EQ(net.Contact(2).kind, 5) << "refused: nothing stored";
}

// A diode whose type left the list shows no item and keeps its type on OK; OK
// drops the circuit's results, Apply keeps them.
TEST_F(ElementDialog, MissingLedTypeAndResults) {
    // The list has to change before the dialog is built. The diode keeps its RoyalBlue, which now
    // has no entry to select.
    types = {u"W1"};
    // Gives the net a time series of three points sized to this circuit, so HasSeries has
    // something to lose.
    net.results.AllocResultSeries(3, net.NNodes(), net.NContacts());
    Dialog(3);
    EXPECT_EQ(Find<QComboBox>("ComboBoxValue")->currentIndex(), -1);
    Click("BitBtn1");
    EXPECT_TRUE(net.results.HasSeries()) << "Apply keeps the results";
    Click("BitBtn5");
    EXPECT_EQ(net.Contact(3).Text(ContactText::C), u"RoyalBlue");
    EXPECT_FALSE(net.results.HasSeries());
}

TEST_F(ElementDialog, SupplyPageFields) {
    Dialog(1);
    auto *pages = Find<QStackedWidget>("PageControl1");
    EXPECT_EQ(pages->currentWidget(), Find("TabSheet1"));
    auto *kind = Find<QComboBox>("ComboBoxSourse");
    ASSERT_EQ(kind->count(), 3);
    EXPECT_EQ(kind->itemText(2), "Pulse");
    // One row for each kind of source, one column for each of Edit1 to Edit3. Each later kind
    // keeps the fields of the one before and adds one, so item 1 shows the first two.
    const bool shown[3][3] = {{true, false, false}, {true, true, false}, {true, true, true}};
    for (int item = 0; item < 3; ++item) {
        kind->setCurrentIndex(item);
        // The names count from 1, so field 0 is Edit1. isHidden asks for the widget's own flag and
        // does not depend on the dialog being on the screen.
        for (int field = 0; field < 3; ++field)
            EXPECT_EQ(!Find(("Edit" + std::to_string(field + 1)).c_str())->isHidden(), shown[item][field])
                << item << " " << field;
    }
    Find<QLineEdit>("Edit1")->setText("24");
    kind->setCurrentIndex(0);
    Click("BitBtn6");
    // The stored waveform is one above the list position: item 0 gives 1.
    EXPECT_EQ(net.Contact(1).waveform, 1);
    EXPECT_EQ(net.Contact(1).Text(ContactText::A), u"24");
}

// Values the solver reads as numbers refuse anything else with a box naming the
// field, and the element keeps what it had.
TEST_F(ElementDialog, LettersInNumberFieldsAreRefused) {
    // typeItem is a position in the type list, not a kind. value goes into the combo box and edit
    // into the field beside it.
    struct Case {
        const char *name;
        int element, typeItem;
        const char *value, *edit;
        const char16_t *message;
    };
    // Element 2 is a resistor, yet the expected name follows the type chosen in the dialog: item 2
    // asks for a capacity. A source is tried twice, once for each field. An empty resistance is
    // refused, whereas an empty repeat is taken as 1.
    const Case cases[] = {
        {"resistance", 2, 1, "abc", "", u"Invalid value of Resistance, Ohm: a number expected."},
        {"empty resistance", 2, 1, "", "", u"Invalid value of Resistance, Ohm: a number expected."},
        {"capacity", 2, 2, "1uF", "", u"Invalid value of Capacity, uF: a number expected."},
        {"inductance", 2, 4, "x", "", u"Invalid value of Inductance, H: a number expected."},
        {"lock time", 2, 6, "soon", "", u"Invalid value of Time, ms: a number expected."},
        {"source voltage", 2, 5, "V12", "3", u"Invalid value of Voltage, V: a number expected."},
        {"source resistance", 2, 5, "12", "r", u"Invalid value of Resistance, Ohm: a number expected."},
        {"diodes in series", 3, 3, "", "two", u"Invalid value of Repeat: a number expected."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        // A copy, not a reference, so it still has the old values if the dialog writes to the
        // contact.
        const OContact before = net.Contact(c.element);
        Dialog(c.element);
        Find<QComboBox>("ComboBoxType")->setCurrentIndex(c.typeItem);
        // Item 3 is the diode, whose combo box chooses an LED type, so no value is typed there and
        // only the repeat is wrong.
        if (c.typeItem != 3)
            Find<QComboBox>("ComboBoxValue")->setEditText(c.value);
        Find<QLineEdit>("EditValue")->setText(c.edit);
        Click("BitBtn5");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.message);
        EXPECT_EQ(dialog->result(), 0) << "OK refused: the dialog stays";
        EXPECT_EQ(net.Contact(c.element).kind, before.kind);
        EXPECT_EQ(net.Contact(c.element).Text(ContactText::C), before.Text(ContactText::C));
        EXPECT_EQ(net.Contact(c.element).count, before.count);
    }

    // The supply: a shown field is refused, a hidden one keeps its stored text.
    warnings.clear();
    Dialog(1);
    auto *kind = Find<QComboBox>("ComboBoxSourse");
    kind->setCurrentIndex(1);
    Find<QLineEdit>("Edit2")->setText("fifty");
    Click("BitBtn6");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], u"Invalid value of Frequency, Hz: a number expected.");
    EXPECT_EQ(net.Contact(1).waveform, 2);
    // Item 0 hides the frequency field, which still holds "fifty". The second click passes because
    // only shown fields are checked, and the stored frequency must not be replaced by the hidden
    // text.
    kind->setCurrentIndex(0);
    Find<QLineEdit>("Edit1")->setText("12");
    Click("BitBtn6");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(net.Contact(1).waveform, 1);
    EXPECT_EQ(net.Contact(1).Text(ContactText::A), u"12");
    EXPECT_EQ(net.Contact(1).Text(ContactText::W), u"50") << "the hidden frequency was not taken";
}

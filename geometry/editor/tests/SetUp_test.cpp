// The options dialog: each refusal with its own message and nothing written, the
// values written on OK, Cancel changing nothing, no mode keys while it is open.

#include "geometry/editor/SetUp.h"
#include "foundation/KbdUtils.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "geometry/model/tests/DocFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Adds keyboard and mouse helpers to the document fixture, so the options form is driven through
// its widgets, found by object name, and not through its members.
class Options : public DocTest {
  public:
    void Type(TFormSetUp &form, const char *name, const QString &text) {
        auto *edit = form.findChild<QLineEdit *>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        // The field holds the document's value when the form opens; without clearing it the typed
        // text would be added to that value.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void ClickOk(TFormSetUp &form) {
        QTest::mouseClick(form.findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    }
};

// Checks the rules on the plain entry, without a form. Y min may lie above Y max: 10 with 0
// passes, while 10.5 with 0 is refused as a pair although each number is valid alone. A value such
// as 1e39 parses as a double but does not fit a float. In the last row all five entries are bad
// and only the X message comes out.
TEST(OptionsCheck, EachValueRefusedWithItsOwnMessage) {
    struct Case {
        const char *name;
        const char *xMax, *yMin, *yMax, *zero, *scale;
        const char *error;
    };
    const Case cases[] = {
        {"Y min 10 with Y max 0", "5", "10", "0", "0.001", "1", ""},
        {"an X max of 0", "0", "0", "5", "0.001", "1", ""},
        {"decimal comma", "5,5", "-1,5", "5", "0,002", "1,5", ""},
        {"negative X max", "-1", "0", "5", "0.001", "1", "Invalid X-size."},
        {"X max no number", "x", "0", "5", "0.001", "1", "Invalid X-size."},
        {"Y min no number", "5", "", "5", "0.001", "1", "Invalid Y-min size."},
        {"Y max beyond a float", "5", "0", "1e39", "0.001", "1", "Invalid Y-max size."},
        {"Y min 10.5 with Y max 0", "5", "10.5", "0", "0.001", "1", "Invalid Y-sizes."},
        {"GeomZero 0.0005", "5", "0", "5", "0.0005", "1", "Invalid GeomZero value."},
        {"GeomZero not finite", "5", "0", "5", "nan", "1", "Invalid GeomZero value."},
        {"Y scale 0", "5", "0", "5", "0.001", "0", "Invalid Scale by Y value."},
        {"Y scale above 1e10", "5", "0", "5", "0.001", "2e10", "Invalid Scale by Y value."},
        {"the first failure wins", "-1", "x", "x", "0", "0", "Invalid X-size."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OptionsEntry e;
        e.xMax = c.xMax;
        e.yMin = c.yMin;
        e.yMax = c.yMax;
        e.geomZero = c.zero;
        e.scaleByY = c.scale;
        EXPECT_EQ(CheckOptions(e), QString::fromLatin1(c.error));
    }
}

TEST_F(Options, ARefusalKeepsTheDialogAndTheDocument) {
    ScriptedBoxes boxes;
    // Compared again after the refused OK, so that even a write of an unchanged value that counted
    // as a change would be noticed.
    const int changes = doc->ChangeCount;
    TFormSetUp form(nullptr, *doc);
    form.show();
    Type(form, "EditYSizeMin", "10.5");
    Type(form, "EditYSizeMax", "0");
    ClickOk(form);
    ASSERT_EQ(boxes.boxes, std::vector<std::string>{"Invalid Y-sizes.|Options"});
    EXPECT_TRUE(form.isVisible());
    // Y min was typed as 10.5; the page still starting at 0 shows that nothing is written before
    // all the entries have passed.
    EXPECT_EQ(doc->PageSize.YFrom, 0);
    EXPECT_EQ(doc->ChangeCount, changes);
}

TEST_F(Options, OkWritesEveryValueAndCountsOneChange) {
    ScriptedBoxes boxes;
    const int changes = doc->ChangeCount;
    TFormSetUp form(nullptr, *doc);
    form.show();
    // The form must first show what the document holds; the values below are changed from there.
    EXPECT_EQ(form.findChild<QLineEdit *>("EditXSize")->text(), "5");
    EXPECT_EQ(form.findChild<QComboBox *>("ComboBoxAxisRuler")->currentText(), "8");
    Type(form, "EditXSize", "12.5");
    Type(form, "EditYSizeMin", "10");
    Type(form, "EditYSizeMax", "0");
    Type(form, "EditGeomZero", "0,002");
    Type(form, "EditScaleByY", "2");
    // The digits box maps its index straight to the value, 2 to 2. The other boxes set here start
    // at 1, so index 1 gives 2, index 4 gives 5 and index 19 gives 20.
    form.findChild<QComboBox *>("ComboBoxNDigits")->setCurrentIndex(2);
    form.findChild<QComboBox *>("ComboBoxPointShape")->setCurrentIndex(1);
    form.findChild<QComboBox *>("ComboBoxPointSize")->setCurrentIndex(4);
    form.findChild<QComboBox *>("ComboBoxPointWidth")->setCurrentIndex(1);
    form.findChild<QComboBox *>("ComboBoxPointsLineMark")->setCurrentIndex(9);
    form.findChild<QComboBox *>("ComboBoxAxisRuler")->setCurrentIndex(19);
    form.findChild<QCheckBox *>("CheckBoxRulerVisible")->setChecked(false);
    ClickOk(form);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(doc->PageSize.Width, 12.5f);
    EXPECT_FLOAT_EQ(doc->PageSize.YFrom, 10);
    EXPECT_FLOAT_EQ(doc->PageSize.YTo, 0);
    EXPECT_FLOAT_EQ(doc->GeomZero, 0.002f);
    EXPECT_FLOAT_EQ(doc->YScale, 2);
    EXPECT_EQ(doc->NDigitsXY, 2);
    EXPECT_EQ(doc->PointShape, 2);
    EXPECT_EQ(doc->PointSize, 5);
    EXPECT_EQ(doc->PointWidth, 2);
    EXPECT_EQ(doc->LineMark, 10);
    EXPECT_EQ(doc->AxisSnapPixels, 20);
    EXPECT_FALSE(doc->ShowAxisSnapBand);
    // Twelve values were changed, yet the document counts one change for the whole dialog.
    EXPECT_EQ(doc->ChangeCount, changes + 1);
    // A saved drawing keeps its GeomZero when it is read back.
    auto again = MakeDoc();
    // Saves first, since the load below reads the file this writes.
    Save(*doc);
    ASSERT_EQ(Load(*again, Path("doc.kvr")), QString());
    EXPECT_FLOAT_EQ(again->GeomZero, 0.002f);
}

TEST_F(Options, CancelChangesNothing) {
    // The saved bytes serve as a picture of the whole document, so a value that Cancel let through
    // is found even if no line here names it.
    const QByteArray before = Save(*doc);
    const int changes = doc->ChangeCount;
    TFormSetUp form(nullptr, *doc);
    form.show();
    Type(form, "EditXSize", "99");
    form.findChild<QComboBox *>("ComboBoxPointSize")->setCurrentIndex(0);
    QTest::mouseClick(form.findChild<QPushButton *>("BitBtnCancel"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(Save(*doc), before);
    EXPECT_EQ(doc->PointSize, 3);
    EXPECT_EQ(doc->ChangeCount, changes);
}

TEST_F(Options, NoModeKeysWhileOpenAndTheAxisGroupOnlyForAxisymmetry) {
    // Fills the key set first; otherwise finding it empty while the form exists would prove
    // nothing.
    InitModeKeySet();
    {
        TFormSetUp form(nullptr, *doc);
        EXPECT_TRUE(ModeKeySet().none());
        form.show();
        EXPECT_TRUE(form.findChild<QGroupBox *>("GroupBoxAxis")->isVisible());
    }
    // The inner block has ended and destroyed the form, which gives the mode keys back.
    EXPECT_TRUE(ModeKeySet()[13] && ModeKeySet()[27] && ModeKeySet()[32]);
    // Set before the second form is made, because the form takes its layout from the document when
    // it opens.
    doc->AxisSym = false;
    TFormSetUp form(nullptr, *doc);
    form.show();
    EXPECT_FALSE(form.findChild<QGroupBox *>("GroupBoxAxis")->isVisible());
}

}  // namespace

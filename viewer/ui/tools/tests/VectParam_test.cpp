// The vector windows on the example lamp's heat results.

#include "viewer/model/Utils.h"
#include "viewer/ui/tools/AddVect.h"
#include "viewer/ui/tools/RefVectInput.h"
#include "viewer/ui/tools/VectParam.h"
#include "viewer/ui/tools/tests/LampView.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

namespace viewer {
namespace {

// Checks the windows that add, choose, adjust and delete vector pairs against the state of the
// model. SetUp takes two shown variables of the example file, and most tests make them a pair and
// open the window on it. Input then goes through the window's own methods and controls, while the
// scripted dialogs answer questions and record messages for LastBox. A pair's number counts from
// 1, and 0 means that no pair is active.
class VectorWindowTest : public testing::LampViewTest {
  protected:
    void SetUp() override {
        LampViewTest::SetUp();
        // The names come one to a line; empty parts are skipped so that a closing line break does
        // not count as a variable.
        const QStringList shown = QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(shown.size(), 2);
        a = LeadingName(shown[0].toStdString());
        b = LeadingName(shown[1].toStdString());
    }
    TFormVector *Open() {
        auto *form = new TFormVector(view, Redraw());
        form->show();
        QApplication::processEvents();
        return form;
    }
    // A pair of the user's, made active.
    TFormVector *OpenWithPair() {
        view.AddVectorPair(a, b);
        TFormVector *form = Open();
        // A new pair goes to the end, so the size of the list is its number.
        form->ApplyVectPair(int(view.vectorPairs.size()));
        return form;
    }
    template <class T> T *Find(QWidget *form, const char *name) {
        T *control = form->findChild<T *>(name);
        // ASSERT needs a function returning void, so a missing control is reported here and the
        // null still goes back to the caller.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // No box gives an empty text, which lets an accepted pair be compared like a refused one.
    std::string LastBox() const { return script.shown.empty() ? "" : script.shown.back().text; }

    testing::ScriptedDialogs script;
    std::string a, b;  // two shown variables
};

TEST_F(VectorWindowTest, AddWindowChecksThePairInOrder) {
    // Present beforehand so that the third case meets an existing pair.
    view.AddVectorPair(a, b);
    TFormAddVector form(view);
    auto *vx = Find<QComboBox>(&form, "ComboBoxVar1");
    auto *vy = Find<QComboBox>(&form, "ComboBoxVar2");
    ASSERT_EQ(vx->itemText(vx->count() - 1), "Null");
    struct Case {
        std::string vx, vy, message;
    } cases[] = {
        {"Null", "Null", "Botn values \"Null\" are not allowed."},
        {a, a, "\"Vx\" and \"Vy\" are the same variables."},
        {a, b, "This vector already exists."},
        {b, "Null", ""},
    };
    // The first case is also a pair of equal names, so its message shows that the check for "Null"
    // comes before the one for the same variable. The last case shows that a single "Null" is
    // accepted.
    for (const Case &c : cases) {
        script.shown.clear();
        vx->setCurrentText(QString::fromStdString(c.vx));
        vy->setCurrentText(QString::fromStdString(c.vy));
        EXPECT_EQ(form.CheckPair(), c.message.empty()) << c.vx << " " << c.vy;
        EXPECT_EQ(LastBox(), c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(script.shown.back().caption, "Vectors");
        }
    }
    EXPECT_EQ(form.Vx(), b);
    EXPECT_EQ(form.Vy(), "Null");
}

TEST_F(VectorWindowTest, DensityStepsBelowOnePixelReachZeroAndBackToOne) {
    TFormVector *form = OpenWithPair();
    VectParamType *p = view.ActiveVectorParams();
    ASSERT_NE(p, nullptr);
    auto *edit = Find<QLineEdit>(form, "EditDensity");

    // Without drawn arrows both directions are refused. The messages show the sense of the number:
    // '-' makes it smaller, which means denser arrows.
    view.arrowsDrawn = 0;
    form->ChangeDensity('-', false);
    EXPECT_EQ(LastBox(), "No vectors shown -\ncan't increase density.");
    form->ChangeDensity('+', false);
    EXPECT_EQ(LastBox(), "No vectors shown -\ncan't decrease density.");
    EXPECT_EQ(p->density, 0);

    view.arrowsDrawn = 500;
    p->density = 1;
    form->ChangeDensity('-', false);
    // The value is a fraction between 0 and 0.9 while the field shows a whole 0. A second '-' then
    // reaches a true 0, and '+' from there goes to exactly 1.
    EXPECT_GT(p->density, 0);
    EXPECT_LT(p->density, 0.9);
    EXPECT_EQ(edit->text(), "0");
    form->ChangeDensity('-', false);
    EXPECT_EQ(p->density, 0);
    form->ChangeDensity('+', false);
    EXPECT_EQ(p->density, 1);
    // Larger steps move the shown whole number each time.
    form->ChangeDensity('+', true);
    EXPECT_EQ(p->density, 2);
    form->ChangeDensity('+', false);
    EXPECT_EQ(edit->text(), "3");

    edit->setText("-1");
    EXPECT_FALSE(form->ApplyDensity());
    EXPECT_EQ(LastBox(), "Invalid value.");
    // The stored density may be a fraction close to the 3 on display, so it is rounded before the
    // comparison.
    EXPECT_EQ(std::lround(p->density), 3);
}

TEST_F(VectorWindowTest, UniformSizeDisablesTheReferenceAndShortVectorsAreChecked) {
    TFormVector *form = OpenWithPair();
    auto *refButton = Find<QToolButton>(form, "SpeedButtonRefVector");
    EXPECT_TRUE(refButton->isEnabled());
    // With one size for all arrows there is no scale for a reference vector to show, so its
    // controls are switched off.
    Find<QRadioButton>(form, "RadioGroupSizeMode_1")->click();
    EXPECT_FALSE(view.ActiveVectorParams()->relativeSize);
    for (const char *name : {"SpeedButtonRefVector", "RadioButtonRefVectFixLength",
                             "RadioButtonRefVectFixValue", "SpeedButtonRefVectFont",
                             "SpeedButtonRefVectValue", "FrameWidthRefVect"})
        EXPECT_FALSE(Find<QWidget>(form, name)->isEnabled()) << name;

    auto *minLen = Find<QComboBox>(form, "ComboBoxMinLen");
    const std::string before = view.ActiveVectorParams()->minimumLength;
    // A number outside the range and a text that is no number get different messages, and neither
    // changes the stored value.
    for (const auto &[text, message] : {std::pair{"2", "Value should be between 0 and 1."},
                                        std::pair{"small", "Invalid value for vectors size."}}) {
        minLen->setEditText(text);
        EXPECT_FALSE(form->ApplyMinLen());
        EXPECT_EQ(LastBox(), message);
        EXPECT_EQ(script.shown.back().caption, "Vectors param");
        EXPECT_EQ(view.ActiveVectorParams()->minimumLength, before);
    }
    // This entry is accepted as a choice and is not parsed as a number.
    minLen->setEditText("<none>");
    EXPECT_TRUE(form->ApplyMinLen());
    EXPECT_EQ(view.ActiveVectorParams()->minimumLength, "");

    form->VectorsOff();
    EXPECT_EQ(view.activePair, 0);
    EXPECT_FALSE(view.halfItems[1].vectors);
    // Reading the text as a property works through QWidget, whatever class the label has.
    EXPECT_EQ(Find<QWidget>(form, "LabelMaxValue")->property("text").toString(), "Not active.");
}

TEST_F(VectorWindowTest, FilePairsStayAndOwnPairsGoAfterTheQuestion) {
    view.AddVectorPairs({{a, b}});
    // The order of the two variables matters: (b, a) is a pair of its own beside (a, b).
    view.AddVectorPair(b, a);
    TFormVector *form = Open();
    form->ApplyVectPair(1);
    form->DeleteVector();
    EXPECT_EQ(LastBox(), "Vector can not be deleted.         ");
    const int own = int(view.vectorPairs.size());
    form->ApplyVectPair(own);
    // The index in the box equals the pair's number, since entry 0 comes before the pairs.
    form->findChild<QComboBox *>("ComboBoxVectPair")->setCurrentIndex(own);
    script.answer = MrNo;
    form->DeleteVector();
    EXPECT_EQ(LastBox(), "Delete vector ( " + b + ", " + a + " ) ?       ");
    EXPECT_EQ(int(view.vectorPairs.size()), own);
    script.answer = MrYes;
    form->DeleteVector();
    EXPECT_EQ(int(view.vectorPairs.size()), own - 1);
    EXPECT_EQ(view.activePair, 0);
}

TEST_F(VectorWindowTest, QuickContrastMovesStoreOnceAfterTheLast) {
    TFormVector *form = OpenWithPair();
    auto *bar = Find<QSlider>(form, "TrackBarContrast");
    bar->setValue(100);
    form->TimerRedrawOnContrastTick();
    bar->setValue(120);
    const int before = redraws;
    // The second move starts the wait again. Counted from the first move these would be ticks two
    // to four and the value would already be stored; instead the old 256 stays until the fourth
    // tick after the move to 120.
    for (int i = 0; i < 3; ++i)
        form->TimerRedrawOnContrastTick();
    EXPECT_EQ(view.ActiveVectorParams()->baseOpacity, 256);
    form->TimerRedrawOnContrastTick();
    EXPECT_EQ(view.ActiveVectorParams()->baseOpacity, 120);
    form->TimerRedrawOnContrastTick();
    // The tick after the store finds nothing left to do, so the two moves cost one redraw.
    EXPECT_EQ(redraws, before + 1);
}

TEST_F(VectorWindowTest, ReferenceValueMustBePositive) {
    OpenWithPair();
    // Set beforehand so that the test can see refused values leave the mode alone and an accepted
    // one switch it to a fixed value.
    view.refVectorFixedLength = true;
    auto *form = new TFormRefVectInput(view, Redraw(), nullptr);
    form->show();
    for (const char *bad : {"0", "-2", "ten", ""}) {
        form->Input().setText(bad);
        EXPECT_FALSE(form->ApplyParam()) << bad;
        EXPECT_EQ(LastBox(), "Invalid value.");
    }
    EXPECT_TRUE(view.refVectorFixedLength);
    // Blanks around the number are dropped and a decimal comma is accepted; the comma is kept in
    // the stored text.
    form->Input().setText(" 2,5 ");
    EXPECT_TRUE(form->ApplyParam());
    EXPECT_EQ(view.ActiveVectorParams()->referenceValue, "2,5");
    EXPECT_FALSE(view.refVectorFixedLength);
}

}  // namespace
}  // namespace viewer

/*
 * Checks how a format code turns a number into text and how text labels behave in a view: where a
 * new label is put, what value and visibility it gets, and how it is selected, moved and deleted.
 * The label tests share a view with scale 2 and offset 100, so the model coordinate u lies at
 * pixel 100 + 2u on both axes. No mesh is loaded, so a value at a label's point is undefined.
 */
#include "viewer/model/FrmtVal.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvText.h"

#include "viewer/model/tests/PictureBox.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(FormatByCode, Codes) {
    // A letter is followed by the number of decimals. 2.5 with no decimals gives "2", since the
    // tie goes to the even digit. Exponents have neither a plus sign nor leading zeros. "A" takes
    // no digits and keeps five significant ones in 1.2346E8. An unknown letter, "E" without digits
    // and an empty code all give an empty text.
    const struct {
        const char *code;
        double value;
        const char *text;
    } cases[] = {
        {"F2", 300.456, "300.46"}, {"F0", 2.5, "2"},       {"F5", -1, "-1.00000"},
        {"E3", 1500, "1.500E3"},   {"E3", 0.0015, "1.500E-3"},
        {"E2", 1, "1.00E0"},  // an exponent of zero keeps its digit
        {"E4", -2.5e-120, "-2.5000E-120"},
        {"A", 0.5, "0.5"},         {"A", 1e-7, "1E-7"},    {"A", 123456789, "1.2346E8"},
        {"X", 1, ""},              {"E", 1, ""},           {"", 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatByCode(c.code, c.value), c.text) << c.code << " " << c.value;
}

class TextLabelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.BindPaintBox(box);
        view.scale = 2;
        view.xOffset = 100;
        view.yOffset = 100;
    }
    void TearDown() override { view.Destroy(); }

    testing::PictureBox box{200, 200};
    ViewTexts view;
};

TEST_F(TextLabelTest, LeadersPointFromTheTextAndTheTableHoldsFiveHundred) {
    TextParamType params;
    params.textTemplate = "Lens";
    params.leader = true;
    std::string error;
    // The anchor goes 50 units, or 100 pixels, to the left and up: -10 - 50 = -60 and 20 - 50 =
    // -30. The elbow lies 25 units across and 12.5 up, at -35 and 7.5. The label added at x = 10
    // goes to the right instead, to 60.
    view.AddText(params, error, -10, 20);
    ASSERT_EQ(error, "");
    const TextsListType &left = view.texts[0];
    // 50 pixels are 25 units: the text sits 100 pixels left of the pointer.
    EXPECT_FLOAT_EQ(left.anchorX, -60);
    EXPECT_FLOAT_EQ(left.anchorY, -30);
    EXPECT_FLOAT_EQ(left.elbowX, -35);
    EXPECT_FLOAT_EQ(left.elbowY, 7.5f);
    EXPECT_EQ(left.shownText, "Lens");
    EXPECT_TRUE(left.selected);
    EXPECT_EQ(view.justAddedText, 1);
    view.AddText(params, error, 10, 20);
    EXPECT_FLOAT_EQ(view.texts[1].anchorX, 60);

    while (view.texts.size() < 500)
        view.AddText(params, error, 0, 0);
    ASSERT_EQ(error, "");
    view.AddText(params, error, 0, 0);
    EXPECT_EQ(error, "Too many texts.");
    EXPECT_EQ(view.texts.size(), 500u);
}

TEST_F(TextLabelTest, VisibleForAVariableAndValueMessages) {
    view.AddVariable("T,[K]", "");
    view.AddVariable("P", "");
    TextParamType params;
    // The value's name and its format code stand between \x05 marks. The literal is cut before
    // "F2" because a hex escape takes in every hex digit that follows, so "\x05F2" would be read
    // as one character.
    params.textTemplate = std::string("T = \x05") + "Q\x05" + "F2\x05 K";
    params.visibleFor = "P";
    std::string error;
    view.AddText(params, error, 1, 1);
    EXPECT_EQ(view.texts[0].shownText, "Variable \"Q\" not found.");
    view.texts[0].textTemplate = std::string("T = \x05") + "T\x05" + "F2\x05 K";
    view.UpdateTextValue(1);
    // No mesh holds the point.
    EXPECT_EQ(view.texts[0].shownText, "\"T\" undefined");

    view.SetActiveVariable(1);
    EXPECT_FALSE(view.TextVisible(1));
    view.SetActiveVariable(2);
    EXPECT_TRUE(view.TextVisible(1));
    // DeleteVariable counts from 0, whereas SetActiveVariable counts from 1. With its variable
    // gone the label loses the restriction and shows for the one that is left.
    view.DeleteVariable(1);  // "P"
    view.SetActiveVariable(1);
    EXPECT_TRUE(view.TextVisible(1));
    EXPECT_EQ(view.texts[0].visibleFor, "");
}

TEST_F(TextLabelTest, SelectingMovingAndDeletingLabels) {
    TextParamType params;
    params.textTemplate = "Lens";
    params.leader = true;
    std::string error;
    view.AddText(params, error, 10, 20);  // pointer at pixel (120, 140)
    // A new label is selected, so it is deselected first; otherwise the click would toggle it off.
    view.DeselectAll();
    TextsListType &t = view.texts[0];
    t.width = 10;  // as a draw would measure it
    t.height = 4;
    // Inside the text box: the label toggles and becomes current.
    const int column = int(100 + 2 * (t.anchorX + 5)), row = int(100 + 2 * (t.anchorY - 2));
    // The anchor is (60, -30), so the click is at column 100 + 2 x 65 = 230 and row 100 + 2 x -32
    // = 36, the middle of a box that extends right and up from the anchor.
    ASSERT_TRUE(view.SelectTextAt(false, column, row));
    EXPECT_TRUE(t.selected);
    EXPECT_EQ(view.currentText, 1);
    // The pointer only with points.
    EXPECT_FALSE(view.SelectTextAt(false, 121, 141));
    ASSERT_TRUE(view.SelectTextAt(true, 121, 141));
    EXPECT_TRUE(t.pointerSelected);
    view.MoveSelected(1, 2);
    EXPECT_FLOAT_EQ(t.pointerX, 11);
    EXPECT_TRUE(t.valueStale);
    EXPECT_FLOAT_EQ(t.elbowX, 35);  // not selected, not moved

    t.selected = false;
    EXPECT_FALSE(view.DeleteSelected());  // a pointer alone keeps its label
    EXPECT_EQ(view.texts.size(), 1u);
    // The area selection marks the label itself again, which is what DeleteSelected needs.
    view.SelectInArea("T", 'Y', -1000, -1000, 1000, 1000);
    EXPECT_TRUE(view.DeleteSelected());
    EXPECT_TRUE(view.texts.empty());
}

}  // namespace
}  // namespace viewer

/*
 * Checks how one global scale factor shrinks fonts and whole forms. SetScaleFactor changes state
 * that ScaledFont and ScaleForm then read, so it has to run before them, and the fixture puts the
 * factor back to 1.0 after each test. The form tests build real widgets, scale them and compare
 * sizes, positions and point sizes.
 */
#include "foundation/Scale.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class ScaleTest : public ::testing::Test {
  protected:
    void TearDown() override { SetScaleFactor(1.0); }
};

TEST_F(ScaleTest, ScaledFont) {
    struct Case {
        double factor;
        int size;
        const char *name;
        int scaled;
    };
    // Sizes are divided by the factor and rounded: 8 / 1.2 = 6.67 gives 7. Results below 8 come
    // with Arial, larger ones with an empty name. A factor within a small margin of 1 returns size
    // 0 and no name.
    const Case cases[] = {
        {1.0, 8, "", 0},       {1.0005, 8, "", 0}, {1.2, 9, "", 8},  // 7.5 rounds to even
        {1.25, 9, "Arial", 7}, {1.05, 8, "", 8},   {0.5, 10, "", 20},
        {1.2, 8, "Arial", 7},  {1.5, 15, "", 10},  {2.0, 13, "Arial", 6},  // 6.5 to even
    };
    for (const Case &c : cases) {
        SetScaleFactor(c.factor);
        ScaledFontSpec spec = ScaledFont(c.size);
        EXPECT_EQ(spec.name, c.name) << c.factor << " " << c.size;
        EXPECT_EQ(spec.size, c.scaled) << c.factor << " " << c.size;
    }
}

// A form with a hand-placed label and button, as the suite's dialogs are built.
struct Form {
    QWidget form;
    QLabel *label = new QLabel("Name", &form);
    QPushButton *button = new QPushButton("OK", &form);
    Form() {
        form.resize(400, 200);
        label->setGeometry(10, 20, 100, 20);
        button->setGeometry(200, 150, 80, 26);
        QFont big = label->font();
        big.setPointSize(12);
        label->setFont(big);
    }
};

TEST_F(ScaleTest, FactorNearOneChangesNothing) {
    SetScaleFactor(1.0005);
    Form f;
    ScaleForm(&f.form, 8);
    EXPECT_EQ(f.form.size(), QSize(400, 200));
    EXPECT_EQ(f.label->font().pointSize(), 12);
}

// Fonts and geometry have separate thresholds: 1.05 leaves every rectangle alone but still
// replaces the 12 point label font with 8 / 1.05 = 7.6, rounded to 8.
TEST_F(ScaleTest, FactorOf105KeepsSizesButSetsFonts) {
    SetScaleFactor(1.05);
    Form f;
    ScaleForm(&f.form, 8);
    EXPECT_EQ(f.form.size(), QSize(400, 200));
    EXPECT_EQ(f.button->geometry(), QRect(200, 150, 80, 26));
    EXPECT_EQ(f.label->font().pointSize(), 8);
    EXPECT_EQ(f.button->font().pointSize(), 8);
}

TEST_F(ScaleTest, LargeFactorShrinksFormAndChildren) {
    SetScaleFactor(1.5);  // ratio 1000 / 1429
    Form f;
    auto *managed = new QWidget(&f.form);
    auto *panel = new QWidget(&f.form);
    panel->setGeometry(0, 0, 300, 100);
    auto *layout = new QVBoxLayout(panel);
    auto *inLayout = new QLabel("in a layout", panel);
    layout->addWidget(inLayout);
    (void)managed;
    ScaleForm(&f.form, 12);
    // 400 * 1000 / 1429 = 279.9 gives 280, and the button height 26 gives 18.2, so 18.
    EXPECT_EQ(f.form.size(), QSize(280, 140));
    EXPECT_EQ(f.button->geometry(), QRect(140, 105, 56, 18));
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 210, 70));
    EXPECT_EQ(f.label->font().pointSize(), 8);  // 12 / 1.5
    EXPECT_EQ(inLayout->font().pointSize(), 8);
}

TEST_F(ScaleTest, FitFormToScreen) {
    QWidget form;
    form.resize(100000, 50);
    FitFormToScreen(&form);
    EXPECT_LT(form.width(), 100000);
    EXPECT_EQ(form.height(), 50);
    const int width = form.width();
    form.resize(width, 100000);
    FitFormToScreen(&form);
    EXPECT_EQ(form.width(), width);
    EXPECT_LT(form.height(), 100000);
}

}  // namespace

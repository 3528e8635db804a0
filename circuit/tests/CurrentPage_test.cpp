#include "circuit/tests/DialogCapture.h"
#include "circuit/ui/ControlRegistry.h"
#include "circuit/ui/CurrentPage.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/RadioGroup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <qcustomplot.h>

#include <memory>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;

template <typename W = QWidget>
W *Find(QWidget &root, const char *name) {
    W *widget = root.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QCPGraph *Series(QWidget &root, const char *name) {
    auto *chart = Find<QCustomPlot>(root, "ChartCurrent");
    for (int i = 0; i < chart->graphCount(); ++i)
        if (chart->graph(i)->objectName() == QLatin1String(name))
            return chart->graph(i);
    ADD_FAILURE() << name;
    return nullptr;
}

}  // namespace

// The registry: captions and label placing, "," in numbers, unknown names and
// full lists with their warnings, and a closed form's controls gone from it.
TEST(ControlRegistry, BindsPlacesAndWarns) {
    std::vector<std::u16string> warnings;
    electric::ICOMPONENT registry(20, 5, 5, [&](const std::u16string &text) { warnings.push_back(text); });
    auto form = std::make_unique<QWidget>();
    auto *edit = new QLineEdit(form.get());
    edit->setGeometry(300, 40, 80, 24);
    auto *label = new QLabel(form.get());
    ASSERT_TRUE(registry.AddEdit(edit, label, u"I_FREQ", u"Phase, degree", u"50,0"));
    EXPECT_EQ(label->text(), "Phase, degree");
    EXPECT_EQ(label->x() + label->width(), 300 - 10);
    EXPECT_EQ(label->y() + label->height() / 2, 40 + 12) << "centred on the edit";
    EXPECT_DOUBLE_EQ(registry.GetEditValue(u"I_FREQ"), 50);
    EXPECT_TRUE(warnings.empty());

    EXPECT_EQ(registry.GetRadioIndex(u"I_NONE"), -1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], u"Warning: RadioGroup I_NONE not found");
    EXPECT_FALSE(registry.SetEditText(u"I_NONE", u"1"));
    EXPECT_EQ(warnings.size(), 1u) << "setting an unknown name is silent";

    std::vector<TRadioGroup *> groups;
    for (int i = 0; i < 6; ++i)
        groups.push_back(new TRadioGroup("Group", {"A", "B"}, form.get()));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(registry.AddRadioGroup(groups[i], u"G", u"", 1));
    EXPECT_EQ(groups[0]->ItemIndex(), 1);
    EXPECT_FALSE(registry.AddRadioGroup(groups[5], u"G6", u"", 0));
    EXPECT_EQ(warnings.back(), u"Warning: ICOMPONENT: Full radio list.");
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(registry.AddCheckBox(new QCheckBox(form.get()), u"C", u"", false) || i == 5);
    EXPECT_EQ(warnings.back(), u"Warning: ICOMPONENT: Full check list.");

    form.reset();
    warnings.clear();
    EXPECT_DOUBLE_EQ(registry.GetEditValue(u"I_FREQ"), 0);
    EXPECT_EQ(warnings, std::vector<std::u16string>{u"Warning: Edit I_FREQ not found"});
    QWidget next;
    EXPECT_TRUE(registry.AddRadioGroup(new TRadioGroup("Group", {"A"}, &next), u"G", u"", 0))
        << "the closed form's places are free again";
}

struct CurrentPageFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(capture.Ready());
        for (int id : {7, 9, 12}) {
            OBlockLed block;
            block.id = id;
            block.ledTypeName = u"RoyalBlue";
            module.linc.AddBlock(block);
            DwBlock shown;
            shown.id = id;
            module.dw.blocks.push_back(shown);
        }
        module.linc.Block(2).name = u"Die 2";
        module.linc.Block(2).settings = u"c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;";
        page.resize(1000, 500);
        page.show();
        page.FillDieList();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = {}) {
        QListWidget *list = Find<QListWidget>(page, "ListBoxBlocks");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
    }
    void ChooseType(int type) {
        auto *button = Find(page, "RadioGroup1")->findChild<QRadioButton *>(QStringLiteral("Item%1").arg(type));
        // On the indicator: a radio button takes clicks on its mark and text only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    void Type(const char *edit, const QString &text) {
        auto *line = Find<QLineEdit>(page, edit);
        line->selectAll();
        QTest::keyClicks(line, text);
    }

    ElectricModule module{BinDir + "/casedeck"};
    TCurrentPage page{module};
    DialogCapture capture;
};

// The list names each die; moving the selection keeps the edits of the die
// left, and a DC die shows only its current.
TEST_F(CurrentPageFixture, ListSelectionKeepsEachDiesSettings) {
    QListWidget *list = Find<QListWidget>(page, "ListBoxBlocks");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "\"RoyalBlue\"-<No Name>(ID  7)");
    EXPECT_EQ(list->item(1)->text(), "\"RoyalBlue\"-\"Die 2\"(ID  9)");
    EXPECT_EQ(page.SelectedBlock(), 1);
    EXPECT_TRUE(module.dw.blocks[0].highlight);

    ChooseType(1);
    Type("Edit2", "100");
    Type("Edit3", "60");
    EXPECT_GT(module.NChanges(), 0);
    Click(1);
    EXPECT_EQ(page.SelectedBlock(), 2);
    EXPECT_EQ(module.linc.Block(1).settings, u"c=0;a=100;w=60;phi=0;r=50;type=1;abs=N;");
    EXPECT_TRUE(module.dw.blocks[1].highlight);
    EXPECT_FALSE(module.dw.blocks[0].highlight);

    // Die 2 is DC: its constant is "a", shown as the current alone.
    EXPECT_EQ(Find<QLineEdit>(page, "Edit2")->text(), "350");
    EXPECT_EQ(Find<QLabel>(page, "Label7")->text(), "Current, mA");
    for (const char *hidden : {"Edit1", "Edit3", "Edit7", "Edit8", "CheckBox5"})
        EXPECT_FALSE(Find(page, hidden)->isVisible()) << hidden;
    Click(0);
    EXPECT_EQ(Find<QLineEdit>(page, "Edit3")->text(), "60");
    EXPECT_TRUE(Find(page, "CheckBox5")->isVisible()) << "AC offers the rectifier";
    EXPECT_FALSE(Find(page, "Edit8")->isVisible());

    // Before a save the shown die and the chart time take the page's values; a
    // value that is no number (a separator in it too) is refused with a box and
    // shows the die's own again, as the chart keeps its time.
    Type("Edit2", "1;2|0");
    Type("Edit9", "20");
    page.StorePage();
    EXPECT_EQ(module.linc.Block(1).settings, u"c=0;a=100;w=60;phi=0;r=50;type=1;abs=N;");
    EXPECT_DOUBLE_EQ(module.linc.ChartTime, 20);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, u"Invalid value of Amplitude, mA: a number expected.");
    EXPECT_EQ(Find<QLineEdit>(page, "Edit2")->text(), "100") << "the page shows what the die keeps";
    Type("Edit2", "120");
    Type("Edit9", "soon");
    page.StorePage();
    EXPECT_EQ(module.linc.Block(1).settings, u"c=0;a=120;w=60;phi=0;r=50;type=1;abs=N;");
    EXPECT_DOUBLE_EQ(module.linc.ChartTime, 20);
    ASSERT_EQ(capture.boxes.size(), 2u);
    EXPECT_EQ(capture.boxes[1].text, u"Invalid value of Time, ms: a number expected.");
}

// The preview follows the page's values: DC 350 is a flat line, AC 50 Hz over
// 100 ms takes 0.1 ms steps and over 1 ms 50 intervals, the pulse 1000 Hz at
// 25 % over 10 ms 0.005 ms steps, and a pulse without duty its steady level.
TEST_F(CurrentPageFixture, PreviewOfTheWaveform) {
    struct Case {
        int type;
        const char *c, *a, *f, *duty, *time;
        int points;
        double first;
    };
    const Case cases[] = {{0, "20", "350", "50", "2", "100", 2, 350},
                          {1, "0", "100", "50", "2", "100", 1001, 0},
                          {1, "0", "100", "50", "2", "1", 51, 0},
                          {2, "10", "100", "1000", "25", "10", 2001, 110},
                          {2, "10", "100", "1000", "0", "10", 2, 10}};
    QCPGraph *current = Series(page, "SeriesCurrent");
    QCPGraph *zero = Series(page, "SeriesZero");
    for (const Case &c : cases) {
        ChooseType(2);
        Type("Edit1", c.c);
        Type("Edit2", c.a);
        Type("Edit3", c.f);
        Type("Edit8", c.duty);
        Type("Edit9", c.time);
        EXPECT_TRUE(Find(page, "BitBtnChart")->isEnabled());
        ChooseType(c.type);
        EXPECT_FALSE(Find(page, "BitBtnChart")->isEnabled()) << "drawn";
        const double T = QString(c.time).toDouble();
        ASSERT_EQ(current->dataCount(), c.points) << c.type << " " << c.time;
        EXPECT_NEAR(current->data()->at(0)->value, c.first, 1e-9);
        EXPECT_NEAR(current->data()->at(c.points - 1)->key, T, 1e-9);
        if (c.points == 2) {
            EXPECT_DOUBLE_EQ(current->data()->at(1)->value, c.first) << "flat";
        }
        ASSERT_EQ(zero->dataCount(), 2);
        EXPECT_DOUBLE_EQ(zero->data()->at(1)->key, T);
    }
}

// A long preview lets the application's messages run every 100 points with the
// page at rest; a preview asked for meanwhile is not started inside it.
TEST_F(CurrentPageFixture, LongPreviewLetsMessagesRun) {
    ChooseType(1);
    Type("Edit2", "100");
    Type("Edit3", "50");
    Type("Edit9", "100");
    int pauses = 0;
    bool resting = true;
    page.processEvents = [&] {
        ++pauses;
        resting = resting && !page.isEnabled();
        page.DrawCurrentPreview();
    };
    page.DrawCurrentPreview();
    EXPECT_EQ(pauses, 10) << "1001 points";
    EXPECT_TRUE(resting);
    EXPECT_TRUE(page.isEnabled());
    EXPECT_EQ(Series(page, "SeriesCurrent")->dataCount(), 1001);
}

// Two dice with different settings: the warning shows and "Apply for Selected"
// gives both the page's values.
TEST_F(CurrentPageFixture, ApplyForSelected) {
    EXPECT_FALSE(Find(page, "PanelMulty")->isVisible());
    Click(1, Qt::ControlModifier);
    EXPECT_TRUE(Find(page, "PanelMulty")->isVisible());
    EXPECT_TRUE(Find(page, "PanelWarning")->isVisible());
    auto *apply = Find<QPushButton>(page, "BitBtnMulty");
    ASSERT_TRUE(apply->isEnabled());
    EXPECT_TRUE(module.dw.blocks[0].highlight && module.dw.blocks[1].highlight);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(module.linc.Block(1).settings, module.linc.Block(2).settings);
    EXPECT_EQ(module.linc.Block(1).settings, page.PageSettings());
    EXPECT_FALSE(Find(page, "PanelWarning")->isVisible());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_NE(module.linc.Block(3).settings, module.linc.Block(2).settings) << "the unselected die keeps its own";
}

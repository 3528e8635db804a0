// What the calculator, "Flood options" and the watch window do to the main
// window's picture and tabs, opened from the main window on the example
// lamp's heat results.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "viewer/model/tests/PictureBox.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/Watch.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <set>
#include <vector>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class ToolEffectsTest : public testing::ToolsMainWindowTest {
  protected:
    // The heat results on their last frame, where the temperature has spread.
    void OpenLastFrame() {
        Open(NstFile);
        auto *frames = Find<QListWidget>("ListBoxFrames");
        ASSERT_GT(frames->count(), 1);
        QListWidgetItem *last = frames->item(frames->count() - 1);
        frames->scrollToItem(last);
        QTest::mouseClick(frames->viewport(), Qt::LeftButton, {}, frames->visualItemRect(last).center());
        Ticks(5);
        ASSERT_EQ(window->View().currentFrame, frames->count());
    }
    struct Centre {
        std::int32_t cell;
        QPoint at;
    };
    // The cells whose centre pixel on the picture is their own.
    std::vector<Centre> OwnCentres() {
        ViewComplete &view = window->View();
        const DrawingSlot &slot = box->OwnSlot();
        std::vector<Centre> centres;
        for (std::int32_t c = 1; c <= view.NCells(); ++c) {
            const CellItemType &cell = view.cells[std::size_t(c - 1)];
            std::int32_t column = 0, row = 0;
            view.WorldToScreen(cell.cx, cell.cy, column, row);
            const QPoint at(view.axisPixel + column, row);
            if (!slot.SlotBitmap().rect().contains(at))
                continue;
            std::int32_t owner = slot.GetSlotOwner(at.x(), at.y());
            view.CheckCellNumber(owner);
            if (owner == c)
                centres.push_back({c, at});
        }
        return centres;
    }
    // Every own centre shows the colour of the active variable's value there
    // (the flood is smooth: a channel may be off by a step of the gradient);
    // returns the colours seen.
    std::set<TColor> ExpectFloodOfTheActiveVariable() {
        ViewComplete &view = window->View();
        const std::vector<Centre> centres = OwnCentres();
        EXPECT_GT(int(centres.size()), view.NCells() / 2);
        auto channel = [](TColor c, int shift) { return int((c >> shift) & 0xFF); };
        std::set<TColor> colours;
        int off = 0;
        for (const Centre &c : centres) {
            const CellItemType &cell = view.cells[std::size_t(c.cell - 1)];
            double value = 0;
            bool found = false;
            view.ValueAtPoint(c.cell, view.activeVariable, cell.cx, cell.cy, value, found);
            EXPECT_TRUE(found) << c.cell;
            const TColor shown = testing::PixelAt(box->OwnSlot(), c.at.x(), c.at.y());
            const TColor expected = view.ValueColor(value);
            for (int shift : {0, 8, 16})
                if (std::abs(channel(shown, shift) - channel(expected, shift)) > 40) {
                    ++off;
                    break;
                }
            colours.insert(shown);
        }
        // Only cells thinner than a few pixels, over a steep gradient, may differ more.
        EXPECT_LT(off, int(centres.size()) / 20) << off << " of " << centres.size();
        return colours;
    }
    template <class T> T *In(QWidget *form, const char *name) {
        T *control = form->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
};

// "Calculator", New: the variable is counted in every cell, becomes the
// active tab and is the one the picture floods.
TEST_F(ToolEffectsTest, ANewVariableOfTheCalculatorIsTheActiveTabAndFloodsThePicture) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    const int t = view.FindVariable("T");
    ASSERT_GE(t, 0);
    QWidget *calculator = Command("MenuItemCalculator", ViewerTool::UserVariables);
    ASSERT_NE(calculator, nullptr);
    testing::ScriptedDialogs script;
    script.inputs = {"Twice = T * 2"};
    QTest::mouseClick(In<QPushButton>(calculator, "BitBtnNew"), Qt::LeftButton);
    ASSERT_TRUE(script.shown.empty()) << script.shown[0].text;
    Ticks(5);

    const int twice = view.FindVariable("Twice");
    ASSERT_GE(twice, 0);
    EXPECT_EQ(view.activeVariable, twice);
    ASSERT_GE(tabs->currentIndex(), 0);
    const QString tab = tabs->tabText(tabs->currentIndex());
    EXPECT_TRUE(tab.startsWith("Twice")) << tab.toStdString();
    // T has point values: a cell takes twice their mean over its vertices.
    ASSERT_LT(std::size_t(t), view.nPointValues);
    for (std::int32_t c = 1; c <= view.NCells(); c += 7) {
        const CellItemType &cell = view.cells[std::size_t(c - 1)];
        double sum = 0;
        for (int k = 1; k <= cell.n; ++k)
            sum += view.PointValue(view.CellVertex(c, k), t);
        EXPECT_NEAR(view.CellValue(c, twice), 2 * sum / cell.n, 1e-9) << c;
    }
    EXPECT_GT(ExpectFloodOfTheActiveVariable().size(), 3u);
}

// "Calculator": a variable whose recount failed is marked on its tab, and
// choosing that tab shows the red panel over the picture until another tab
// is chosen. Typed into the program's own boxes.
TEST_F(ToolEffectsTest, AVariableWhoseCountFailedShowsTheRedPanelOnItsTab) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    QWidget *calculator = Command("MenuItemCalculator", ViewerTool::UserVariables);
    ASSERT_NE(calculator, nullptr);
    auto *list = In<QListWidget>(calculator, "ListBoxVariables");
    testing::ProgramBoxes user;
    user.typed = {"T2 = T * 2", "A = 1 / T2"};
    QTest::mouseClick(In<QPushButton>(calculator, "BitBtnNew"), Qt::LeftButton);
    QTest::mouseClick(In<QPushButton>(calculator, "BitBtnNew"), Qt::LeftButton);
    ASSERT_TRUE(user.typed.empty());
    ASSERT_TRUE(user.read.empty()) << user.read[0];
    ASSERT_TRUE(view.VariableValid("A"));
    // T2 made zero everywhere: A, its quotient, can no longer be counted.
    QListWidgetItem *t2 = list->item(view.FindVariable("T2") - view.fileVariables);
    ASSERT_NE(t2, nullptr);
    ASSERT_TRUE(t2->text().contains("T2"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(t2).center());
    user.typed = {"T2 = T * 0"};
    QTest::mouseClick(In<QPushButton>(calculator, "BitBtnEdit"), Qt::LeftButton);
    ASSERT_EQ(user.read.size(), 1u);
    EXPECT_EQ(user.read[0].rfind("Recounting variable A failed.", 0), 0u) << user.read[0];
    EXPECT_FALSE(view.VariableValid("A"));
    Ticks(5);

    auto *panel = Find<QLabel>("PanelVarCountError");
    const auto tabOf = [this](const char *name) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).startsWith(QString(name) + ","))
                return i;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).section(' ', 0, 0) == name)
                return i;
        return -1;
    };
    const int a = tabOf("A"), t = tabOf("T");
    ASSERT_GE(a, 0);
    ASSERT_GE(t, 0);
    // The failed variable's tab carries the red mark.
    const QImage strip = tabs->grab().toImage();
    bool red = false;
    const QRect rect = tabs->tabRect(a);
    for (int y = rect.top(); y <= rect.bottom() && !red; ++y)
        for (int x = rect.left(); x <= rect.right() && !red; ++x)
            red = QColor(strip.pixel(x * strip.width() / tabs->width(), y * strip.height() / tabs->height())) ==
                  QColor(Qt::red);
    EXPECT_TRUE(red);

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(a).center());
    Ticks(5);
    EXPECT_EQ(view.activeVariable, view.FindVariable("A"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QString::fromUtf8("\xD0\xA1omputational error for this variable."));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
    Ticks(5);
    EXPECT_EQ(view.activeVariable, view.FindVariable("T"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// "Flood options" with a manual range of one value: the picture keeps the
// colours of the range's ends only, and goes back with the automatic range.
TEST_F(ToolEffectsTest, AManualRangeOfFloodOptionsRecoloursThePicture) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    const std::set<TColor> automatic = ExpectFloodOfTheActiveVariable();
    ASSERT_GT(automatic.size(), 3u);
    std::vector<double> values;
    for (std::int32_t c = 1; c <= view.NCells(); ++c)
        values.push_back(view.CellValue(c, view.activeVariable));
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    const QString middle = QString::number(values[values.size() / 2], 'g', 10);

    QWidget *params = Command("MenuItemParams", ViewerTool::DisplayParameters);
    ASSERT_NE(params, nullptr);
    const char *automaticMode = nullptr;
    for (const char *name : {"RadioButtonRangesAllFrames", "RadioButtonRangesSepMinMax"})
        if (In<QRadioButton>(params, name)->isChecked())
            automaticMode = name;
    ASSERT_NE(automaticMode, nullptr);
    In<QRadioButton>(params, "RadioButtonRangeManual")->click();
    for (const char *name : {"EditValueMin", "EditValueMax"}) {
        auto *edit = In<QLineEdit>(params, name);
        edit->clear();
        QTest::keyClicks(edit, middle);
    }
    QTest::mouseClick(In<QPushButton>(params, "BitBtnOk"), Qt::LeftButton);
    Ticks(5);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    const std::set<TColor> manual = ExpectFloodOfTheActiveVariable();
    EXPECT_LE(manual.size(), 3u);

    params = Command("MenuItemParams", ViewerTool::DisplayParameters);
    ASSERT_NE(params, nullptr);
    In<QRadioButton>(params, automaticMode)->click();
    QTest::mouseClick(In<QPushButton>(params, "BitBtnOk"), Qt::LeftButton);
    Ticks(5);
    EXPECT_EQ(ExpectFloodOfTheActiveVariable(), automatic);
}

// The watch window shows the values under the pointer on the picture: the
// hottest cell reads more than the coldest, and leaving the picture empties
// the values.
TEST_F(ToolEffectsTest, TheWatchReadsTheValuesUnderThePointer) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    auto *button = Find<QToolButton>("SpeedButtonOpenWatch");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QApplication::processEvents();
    TFormWatch *watch = TFormWatch::Instance();
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(button->isChecked());

    const std::vector<Centre> centres = OwnCentres();
    ASSERT_FALSE(centres.empty());
    const int t = view.FindVariable("T");
    ASSERT_GE(t, 0);
    auto byT = [&](const Centre &a, const Centre &b) {
        return view.CellValue(a.cell, t) < view.CellValue(b.cell, t);
    };
    const Centre coldest = *std::min_element(centres.begin(), centres.end(), byT);
    const Centre hottest = *std::max_element(centres.begin(), centres.end(), byT);
    ASSERT_LT(view.CellValue(coldest.cell, t), view.CellValue(hottest.cell, t));

    // The rows of "Material" and of T.
    auto rowOf = [&](const QString &prefix) {
        for (int row = 0; row < watch->DataRows(); ++row)
            if (watch->Cell(row, 0).startsWith(prefix))
                return row;
        return -1;
    };
    const int materialRow = rowOf("Material"), tRow = rowOf("T,");
    ASSERT_GE(materialRow, 0);
    ASSERT_GE(tRow, 0);
    auto pointAt = [&](const Centre &c) {
        SendToPicture(QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(watch->Cell(materialRow, 1).toStdString(), view.GetCellMaterialName(c.cell));
        bool ok = false;
        const double value = watch->Cell(tRow, 1).toDouble(&ok);
        EXPECT_TRUE(ok) << watch->Cell(tRow, 1).toStdString();
        return value;
    };
    const double cold = pointAt(coldest), hot = pointAt(hottest);
    EXPECT_LT(cold, hot);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_TRUE(watch->Cell(tRow, 1).isEmpty());
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(TFormWatch::Instance(), nullptr);
}

// "Contour": levels filled over the picture's range are drawn over the flood,
// in lines across the picture.
TEST_F(ToolEffectsTest, ContoursFilledInTheirWindowAreDrawnOnThePicture) {
    OpenLastFrame();
    const QImage before = box->OwnSlot().SlotBitmap().copy();
    QWidget *contours = Command("MenuItemIzolines", ViewerTool::Contours);
    ASSERT_NE(contours, nullptr);
    In<QRadioButton>(contours, "RadioButtonIntervals")->click();
    // The picture's range is offered; four intervals over it.
    EXPECT_FALSE(In<QLineEdit>(contours, "EditValueMin")->text().isEmpty());
    auto *intervals = In<QLineEdit>(contours, "EditStep");
    intervals->clear();
    QTest::keyClicks(intervals, "4");
    QTest::mouseClick(In<QPushButton>(contours, "BitBtnFillValues"), Qt::LeftButton);
    Ticks(5);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    const QImage after = box->OwnSlot().SlotBitmap();
    ASSERT_EQ(after.size(), before.size());
    std::set<int> rows;
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                rows.insert(y);
            }
    EXPECT_GT(changed, 100);
    EXPECT_GT(int(rows.size()), 20);
    // Lines, not a new flood.
    EXPECT_LT(changed, after.width() * after.height() / 10);
}

// "Block": a block switched off takes the inactive block colour over its
// cells, and its flood comes back when it is on again.
TEST_F(ToolEffectsTest, ABlockSwitchedOffInItsWindowIsDrawnInactive) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    // The colours of the own centres of block 0's cells.
    auto coloursOfBlock = [&] {
        std::multiset<TColor> colours;
        for (const Centre &c : OwnCentres())
            if (view.cells[std::size_t(c.cell - 1)].block == 0)
                colours.insert(testing::PixelAt(box->OwnSlot(), c.at.x(), c.at.y()));
        return colours;
    };
    const std::multiset<TColor> flood = coloursOfBlock();
    ASSERT_GT(flood.size(), 2u);
    ASSERT_EQ(flood.count(view.inactiveBlockColor), 0u);
    QWidget *blocks = Command("MenuItemBlock", ViewerTool::BlocksList);
    ASSERT_NE(blocks, nullptr);
    auto *list = In<QListWidget>(blocks, "CheckListBoxBlocks");
    ASSERT_EQ(list->count(), view.NBlocks());
    list->item(0)->setCheckState(Qt::Unchecked);
    Ticks(5);
    EXPECT_FALSE(view.IsBlockOn(0));
    const std::multiset<TColor> off = coloursOfBlock();
    EXPECT_EQ(off.size(), flood.size());
    EXPECT_EQ(off.count(view.inactiveBlockColor), off.size());
    list->item(0)->setCheckState(Qt::Checked);
    Ticks(5);
    EXPECT_EQ(coloursOfBlock(), flood);
}

}  // namespace
}  // namespace viewer

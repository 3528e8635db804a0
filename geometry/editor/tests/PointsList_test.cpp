/*
 * Turns rows of typed coordinates into points, lines and polylines, first through ApplyPointsList
 * and then through the window's table. The outcome is written back into each row's status: Y for
 * added, N for already present, S for the start of a polyline, or the numbers of the cells that
 * could not be read. Problems with the list as a whole come back as a message with text and
 * caption.
 */
#include "geometry/editor/PointsList.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "geometry/model/tests/DocFixture.h"

#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace {

using PointsListTest = DocTest;

// A row has four cells, the X and Y of two points. Points and polylines fill only the first two.
std::vector<PointsListRow> Rows(std::initializer_list<std::array<const char *, 4>> cells) {
    std::vector<PointsListRow> rows;
    for (const auto &c : cells) {
        PointsListRow row;
        for (int i = 0; i < 4; ++i) row.cells[std::size_t(i)] = QString::fromLatin1(c[std::size_t(i)]);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Statuses(const std::vector<PointsListRow> &rows) {
    std::vector<std::string> s;
    for (const PointsListRow &r : rows) s.push_back(r.status.toStdString());
    return s;
}

TEST_F(PointsListTest, PointsAreReadWithCommasAndMarkedNOnASecondApply) {
    // The middle row holds only blanks and adds nothing, so three rows give two points.
    auto rows = Rows({{"1,5", "2", "", ""}, {"", " ", "", ""}, {"3", "-4", "", ""}});
    EXPECT_EQ(ApplyPointsList(*doc, PointsTab, rows).text, "");
    EXPECT_EQ(Statuses(rows), (std::vector<std::string>{"Y", "", "Y"}));
    ASSERT_EQ(doc->PointCount, 2);
    EXPECT_FLOAT_EQ(doc->Points[1].X, 1.5f);
    EXPECT_FLOAT_EQ(doc->Points[1].Y, -2);  // Y down in the document
    EXPECT_FLOAT_EQ(doc->Points[2].Y, 4);
    // Kept to show that a second apply with nothing new does not count as a change to the
    // document.
    const int changes = doc->ChangeCount;

    EXPECT_EQ(ApplyPointsList(*doc, PointsTab, rows).text, "");
    EXPECT_EQ(Statuses(rows), (std::vector<std::string>{"N", "", "N"}));
    EXPECT_EQ(doc->PointCount, 2);
    EXPECT_EQ(doc->ChangeCount, changes);
}

TEST_F(PointsListTest, AConversionErrorBlocksTheWholeApply) {
    auto rows = Rows({{"1", "1", "2", "2"}, {"x", "1", "2", "y"}, {"1e39", "0", "0", "0"}});
    EXPECT_EQ(ApplyPointsList(*doc, LinesTab, rows).text, "");
    // The status strings together the numbers of the bad cells: x in cell 1 and y in cell 4 give
    // 14. 1e39 is a valid number but exceeds the float range, so it is an error too.
    EXPECT_EQ(Statuses(rows), (std::vector<std::string>{"", "14", "1"}));
    // The first row is valid, yet it is not added while another row has an error.
    EXPECT_EQ(doc->PointCount, 0);
    EXPECT_EQ(doc->LineCount, 0);

    auto points = Rows({{"1", "1", "", ""}, {"q", "1", "", ""}});
    ApplyPointsList(*doc, PointsTab, points);
    EXPECT_EQ(Statuses(points), (std::vector<std::string>{"", "1"}));
    EXPECT_EQ(doc->PointCount, 0);
}

TEST_F(PointsListTest, LinesAndPolylinesJoinOnceAndNeedTwoPoints) {
    // The second row is the first line with its ends swapped, which counts as the same line.
    auto lines = Rows({{"0", "0", "1", "0"}, {"1", "0", "0", "0"}});
    EXPECT_EQ(ApplyPointsList(*doc, LinesTab, lines).text, "");
    EXPECT_EQ(Statuses(lines), (std::vector<std::string>{"Y", "N"}));
    EXPECT_EQ(doc->LineCount, 1);

    auto chain = Rows({{"1", "0", "", ""}, {"1", "1", "", ""}, {"0", "1", "", ""}});
    EXPECT_EQ(ApplyPointsList(*doc, PolylineTab, chain).text, "");
    // The first row only starts the chain; each later row adds a line from the point before it, so
    // 1 + 2 = 3 lines.
    EXPECT_EQ(Statuses(chain), (std::vector<std::string>{"S", "Y", "Y"}));
    EXPECT_EQ(doc->LineCount, 3);
    EXPECT_EQ(doc->PointCount, 4);  // the chain starts on the line's end

    auto single = Rows({{"5", "5", "", ""}});
    const PointsListMessage m = ApplyPointsList(*doc, PolylineTab, single);
    EXPECT_EQ(m.text, "At least two points required.");
    EXPECT_EQ(m.caption, "Polyline");
    EXPECT_EQ(doc->LineCount, 3);
}

TEST_F(PointsListTest, WindowAppliesTheGridAndClearsOnYes) {
    ScriptedBoxes boxes;
    TFormPointsList form(nullptr, *doc);
    form.show();
    auto *grid = form.findChild<QTableWidget *>("StringGridPoints");
    auto *tabs = form.findChild<QTabBar *>("TabControlMode");
    tabs->setCurrentIndex(PolylineTab);
    // Column 0 holds the status, followed by two coordinates here and four on the lines tab.
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "X");
    grid->setItem(0, 1, new QTableWidgetItem("2"));
    grid->setItem(0, 2, new QTableWidgetItem("3"));
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonApply"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"At least two points required.|Polyline"});
    // The start mark is set even though the chain was refused for having one point.
    EXPECT_EQ(grid->item(0, 0)->text(), "S");
    EXPECT_TRUE(form.isEnabled());

    tabs->setCurrentIndex(LinesTab);  // texts stay, marks go
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->item(0, 1)->text(), "2");
    EXPECT_EQ(grid->item(0, 0)->text(), "");

    tabs->setCurrentIndex(PointsTab);
    grid->item(0, 1)->setText("z");
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonApply"), Qt::LeftButton);
    // Cell numbers match grid columns because the status takes column 0, so 1 points at the cell
    // marked red.
    EXPECT_EQ(grid->item(0, 0)->text(), "1");
    EXPECT_EQ(grid->item(0, 1)->background().color(), QColor(255, 0, 0));
    grid->item(0, 1)->setText("4");  // editing drops the row's status
    EXPECT_EQ(grid->item(0, 0)->text(), "");

    // Answering No must leave the texts as they are.
    boxes.answer = MrNo;
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes.back(), "Clear list?|Points");
    EXPECT_EQ(grid->item(0, 1)->text(), "4");
    boxes.answer = MrYes;
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonClear"), Qt::LeftButton);
    // Clearing may remove the item or just blank it; both are accepted.
    EXPECT_TRUE(grid->item(0, 1) == nullptr || grid->item(0, 1)->text().isEmpty());

    form.move(40, 50);
    form.close();
    TFormPointsList again(nullptr, *doc);
    // The first window still exists, so its position was stored no later than its closing.
    EXPECT_EQ(again.pos(), QPoint(40, 50));
}

} // namespace

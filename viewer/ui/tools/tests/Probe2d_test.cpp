// The 2D probe window and its values list on the example lamp's heat results.

#include "viewer/ui/DrawProc.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/tests/CutSaves.h"
#include "viewer/ui/tools/tests/LampView.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>

namespace viewer {
namespace {

// Drives the probe form with mouse events and typed fields over the lamp view, then checks its
// state, the rectangle it reports and the list it writes. Tests start from Open, or from Fixed
// when they need a settled rectangle. They choose counts or steps and call StoreValues, which puts
// the list in the scratch folder or refuses. Messages gather in script and the reported rectangle
// in shownRect, so both are read after the call under test.
class Probe2dTest : public testing::LampViewTest {
  protected:
    void SetUp() override {
        LampViewTest::SetUp();
        view.Redraw();  // scale and axis of the picture
    }
    TFormProbe2d *Open() {
        auto *form = new TFormProbe2d(view, Redraw());
        // Set before show() so that a rectangle reported while the form opens is caught too. The
        // callback writes into the fixture and is valid only while the fixture lives.
        form->showRect = [this](const QRect &rect) { shownRect = rect; };
        form->show();
        QApplication::processEvents();
        return form;
    }
    // A rectangle fixed on the right half, then the fields typed.
    TFormProbe2d *Fixed(const QStringList &corners) {
        TFormProbe2d *form = Open();
        const int x = view.axisPixel + 100;
        form->MouseProc(MouseTools::Start, x, 200);
        // The double click ends placing, during which the fields are disabled. The corners are
        // typed after it so that they replace what the mouse left there.
        form->MouseProc(MouseTools::DoubleClick, x, 200);
        // The order matches corners, which must hold four strings: X1, Y1, X2, Y2.
        const char *names[] = {"EditX1", "EditY1", "EditX2", "EditY2"};
        for (int i = 0; i < 4; ++i)
            Field(form, names[i])->setText(corners[i]);
        return form;
    }
    // findChild gives null for an unknown name and the callers use the result unchecked, so the
    // name must be an object name in the form.
    QLineEdit *Field(TFormProbe2d *form, const char *name) {
        return form->findChild<QLineEdit *>(name);
    }
    // Page 0 takes the number of points along each side, page 1 the distance between them. The
    // page has to be switched as well as the fields filled.
    void UseCounts(TFormProbe2d *form, const QString &nx, const QString &ny) {
        form->findChild<QTabWidget *>("PageControlInterval")->setCurrentIndex(0);
        Field(form, "EditNX")->setText(nx);
        Field(form, "EditNY")->setText(ny);
    }
    void UseSteps(TFormProbe2d *form, const QString &dx, const QString &dy) {
        form->findChild<QTabWidget *>("PageControlInterval")->setCurrentIndex(1);
        Field(form, "EditDx")->setText(dx);
        Field(form, "EditDy")->setText(dy);
    }
    // The name is appended without a slash, so Root() has to end with one.
    QString File() const { return QString::fromStdString(scratch.Root()) + "values.txt"; }
    QStringList Lines() {
        QFile file(File());
        // Without the Text flag the bytes arrive untranslated, which lets the check below see the
        // real line ends.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromLatin1(file.readAll());
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(text.endsWith("\r\n"));
        QStringList lines = text.split("\r\n");
        // The text ends with a line break, so split leaves an empty string after it: "a\r\nb\r\n"
        // gives "a", "b" and "".
        lines.removeLast();
        return lines;
    }
    // Columns are padded to a common width, so the blanks are trimmed after the split at tabs and
    // an empty cell still counts as one.
    static QStringList Cells(const QString &line) {
        QStringList cells = line.split('\t');
        for (QString &cell : cells)
            cell = cell.trimmed();
        return cells;
    }

    testing::ScriptedDialogs script;
    QRect shownRect;
};

TEST_F(Probe2dTest, GridPointsReadBackFromTheValuesList) {
    struct Case {
        bool counts;
        QString a, b;
        int nx, ny;
    } const cases[] = {
        {false, "2.5", "2.5", 5, 3},
        {true, "1", "3", 1, 3},  // a single column lies on the first edge
        {true, "4", "1", 4, 1},
    };
    for (const Case &c : cases) {
        TFormProbe2d *form = Fixed({"0", "0", "10", "5"});
        c.counts ? UseCounts(form, c.a, c.b) : UseSteps(form, c.a, c.b);
        ASSERT_TRUE(form->StoreValues(File())) << c.a.toStdString();
        EXPECT_EQ(script.shown.back().text, "Values list has been stored.");
        EXPECT_EQ(script.shown.back().caption, "2D probe");
        const QStringList lines = Lines();
        // Steps of 2.5 over 10 by 5 give 10 / 2.5 + 1 = 5 columns and 5 / 2.5 + 1 = 3 rows, so 15
        // points and the header.
        ASSERT_EQ(lines.size(), c.nx * c.ny + 1);
        const QStringList header = Cells(lines[0]);
        EXPECT_EQ(header.mid(0, 2), QStringList({"X", "Y"}));
        // The names are joined by line breaks with none at the end, hence one more name than
        // breaks.
        EXPECT_EQ(header.size(), 2 + QString::fromStdString(view.VisibleVariableNames()).count('\n') + 1);
        // x varies slowest; every line is as wide as the header.
        for (int j = 0; j < c.ny; ++j) {
            const QStringList cells = Cells(lines[1 + j]);
            EXPECT_EQ(cells[0].toDouble(), 0);
            // For three rows this expects 0, 2.5 and 5. A single row is handled apart, since it
            // would divide zero by zero.
            EXPECT_DOUBLE_EQ(cells[1].toDouble(), c.ny == 1 ? 0 : 5.0 * j / (c.ny - 1));
            EXPECT_EQ(lines[1 + j].size(), lines[0].size());
        }
        EXPECT_DOUBLE_EQ(Cells(lines.last())[0].toDouble(), c.nx == 1 ? 0 : 10);
        // Outside the lamp's mesh: a line with its point and no values.
        EXPECT_EQ(Cells(lines.last()).last(), "N/A");
        form->close();
        QApplication::processEvents();
    }
    // The last case typed 4 after an earlier one typed 1, so the stored count is the latest.
    EXPECT_EQ(settings.ReadString("Probe2d", "NX", ""), "4");
    EXPECT_TRUE(settings.ValueExists("Probe2d", "Window-X"));
}

TEST_F(Probe2dTest, APointInTheMeshHasItsValues) {
    const CellItemType &cell = view.cells[0];
    // The fields show y with the opposite sign to the model, so it is negated here but not for
    // ValueAtPoint below. Both corners are the cell's centre, which makes the list a single point.
    const QString x = QString::number(cell.cx, 'g', 12), y = QString::number(-cell.cy, 'g', 12);
    TFormProbe2d *form = Fixed({x, y, x, y});
    UseCounts(form, "1", "1");
    ASSERT_TRUE(form->StoreValues(File()));
    // value(1) yields an empty string when the line is missing, so the size check below fails
    // instead of an index running out of range.
    const QStringList cells = Cells(Lines().value(1));
    ASSERT_GT(cells.size(), 2);
    int first = 0;  // the first shown variable
    // Hidden variables have no column, so the third cell belongs to the first one that is not
    // hidden. The loop relies on there being one.
    while (ViewParam::IsHiddenVariable(view.variables[std::size_t(first)].name))
        ++first;
    double expected = 0;
    bool found = false;
    view.ValueAtPoint(0, first, cell.cx, cell.cy, expected, found);
    ASSERT_TRUE(found);
    // The tolerance is relative because the value has passed through text: an expected 200 may
    // differ by 0.00002.
    EXPECT_NEAR(cells[2].toDouble(), expected, std::abs(expected) * 1e-7);
    EXPECT_FALSE(cells[2].contains(','));
}

TEST_F(Probe2dTest, BadFieldsAreRefusedAndNothingIsWritten) {
    ASSERT_TRUE(view.LeftHalfShown() && view.RightHalfShown());
    // The step 1e-300 gives about 1e301 columns by 6 rows, far beyond an integer type, so the
    // point count has to be worked out in floating point before it is compared with the limit.
    struct Case {
        QStringList corners;
        bool counts;
        QString a, b, message;
    } const cases[] = {
        {{"0", "0", "10", "5"}, false, "2,5", "1", "Invalid \"DX\" value"},
        {{"0", "0", "10", "5"}, false, "2.5a", "1", "Invalid \"DX\" value"},
        {{"0", "0", "10", "5"}, false, "1", "0", "Invalid \"DY\" value"},
        {{"0", "0", "10", "5"}, false, "1e-300", "1",
         "The values list would have 6e+301 points; at most 10000000 can be stored."},
        {{"0", "0", "10", "5"}, true, "3x", "2", "Invalid \"NX\" value"},
        {{"0", "0", "10", "5"}, true, "2", "0", "Invalid \"NY\" value"},
        {{"-1", "0", "10", "5"}, true, "2", "2", "X value must be positive."},
        {{"0", "0", "1,5", "5"}, true, "2", "2", "Invalid \"X2\" value."},
        {{"0", "", "1", "5"}, true, "2", "2", "Invalid \"Y1\" value."},
    };
    for (const Case &c : cases) {
        TFormProbe2d *form = Fixed(c.corners);
        c.counts ? UseCounts(form, c.a, c.b) : UseSteps(form, c.a, c.b);
        EXPECT_FALSE(form->StoreValues(File()));
        EXPECT_EQ(script.shown.back().text, c.message.toStdString());
        EXPECT_EQ(script.shown.back().caption, "2D probe");
        EXPECT_FALSE(QFile::exists(File()));
        delete form;
    }
}

TEST_F(Probe2dTest, AFailedWriteNamesTheFileAndLeavesNoFile) {
    const QString folder = QString::fromStdString(scratch.Root()) + "taken";
    // A folder already stands at the target path, so the write must fail whatever the permissions
    // are.
    ASSERT_TRUE(QDir().mkpath(folder));
    TFormProbe2d *form = Fixed({"0", "0", "1", "1"});
    UseCounts(form, "2", "2");
    EXPECT_FALSE(form->StoreValues(folder));
    EXPECT_EQ(script.shown.back().text, "Error writing file \"" + folder.toStdString() + "\": Is a directory.");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    // Catches a partial or temporary file left beside the folder under a name starting with the
    // same word.
    EXPECT_EQ(QDir(QString::fromStdString(scratch.Root())).entryList({"taken*"}, QDir::Files).size(), 0);
}

TEST_F(Probe2dTest, TheRubberRectangle) {
    TFormProbe2d *form = Open();
    const int a = view.axisPixel;
    form->MouseProc(MouseTools::Start, a + 50, 200);
    EXPECT_EQ(form->State(), TFormProbe2d::Placing);
    EXPECT_FALSE(Field(form, "EditX1")->isEnabled());
    // Dragging grows it from its top left corner, never below 5 by 5.
    const QRect start = shownRect;
    form->MouseProc(MouseTools::Drag, a + 70, 230);
    EXPECT_EQ(shownRect.topLeft(), start.topLeft());
    EXPECT_EQ(shownRect.width(), start.width() + 20);
    form->MouseProc(MouseTools::Drag, a - 500, -500);
    // QRect counts both edge pixels, so right minus left of 5 is a width of 6. That is why the
    // dragged rectangle below has a size of 6 by 6.
    EXPECT_EQ(shownRect.right() - shownRect.left(), 5);
    EXPECT_EQ(shownRect.bottom() - shownRect.top(), 5);
    // The mouse leaving the picture empties the fields.
    form->MouseProc(MouseTools::Left, a - 500, -500);
    EXPECT_TRUE(shownRect.isEmpty());
    EXPECT_EQ(Field(form, "EditX1")->text(), "");

    // Back over the picture it stands where it was dragged, and a double
    // click fixes it there; Esc lets it follow the mouse again.
    const QRect dragged(start.topLeft(), QSize(6, 6));
    form->MouseProc(MouseTools::Move, a + 2, 200);
    EXPECT_EQ(shownRect, dragged);
    form->MouseProc(MouseTools::DoubleClick, a + 2, 200);
    ASSERT_EQ(form->State(), TFormProbe2d::Fixed);
    form->MouseProc(MouseTools::Esc, a + 2, 200);
    ASSERT_EQ(form->State(), TFormProbe2d::Placing);

    // Across the axis the nearer edge goes onto it; both x are then on its right.
    form->MouseProc(MouseTools::Move, a + 2, 200);
    // The next steps need a rectangle that straddles the axis, otherwise no edge would be moved
    // onto it.
    ASSERT_LT(shownRect.left(), a);
    form->MouseProc(MouseTools::DoubleClick, a + 2, 200);
    EXPECT_EQ(form->State(), TFormProbe2d::Fixed);
    // The right edge was the nearer one, so the rectangle now lies on the left half. Its x is the
    // distance from the axis, which makes X2 zero and X1 the larger.
    EXPECT_EQ(form->RubberRect().right(), a);
    EXPECT_EQ(Field(form, "EditX2")->text(), "0");
    EXPECT_GT(Field(form, "EditX1")->text().toDouble(), 0);
    EXPECT_TRUE(Field(form, "EditX1")->isEnabled());

    // A typed rectangle is placed on the picture.
    Field(form, "EditX2")->setText(Field(form, "EditX1")->text());
    Field(form, "EditX1")->setText("0");
    // With X1 at 0 and X2 at the former X1 the rectangle comes out on the other half, its left
    // edge on the axis.
    EXPECT_TRUE(form->ApplyXY());
    EXPECT_EQ(form->RubberRect().left(), a);
    form->MouseProc(MouseTools::Esc, a, 200);
    EXPECT_EQ(form->State(), TFormProbe2d::Placing);
    form->close();
    // Closing reports an empty rectangle, so none stays on the picture.
    EXPECT_TRUE(shownRect.isEmpty());
}


// A values list cut early or in its last buffer keeps the earlier list and is
// never reported as stored.
TEST_F(Probe2dTest, ACutValuesListKeepsTheEarlierList) {
    TFormProbe2d *form = Fixed({"0", "0", "1", "1"});
    UseCounts(form, "10", "10");
    testing::ExpectCutSavesKeepTheEarlierFile(
        QString::fromStdString(scratch.Root()) + "lists",
        [form](const QString &file) { return form->StoreValues(file); }, [this] { return script.shown.size(); });
    // The last message must name the earlier list's path, followed by the system's text for a
    // write past the file size limit.
    EXPECT_EQ(script.shown.back().text,
              "Error writing file \"" + scratch.Root() + "lists/earlier.txt\": File too large.");
}

}  // namespace
}  // namespace viewer

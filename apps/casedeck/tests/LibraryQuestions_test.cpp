// Every question the geometry library asks, asked inside the real casedeck with
// the host's own dialog service and the real libraries: shown as a box, answered
// Yes and No in turn by a click, and each answer does what it says.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "foundation/Instance.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>

#include <fstream>
#include <functional>

using namespace shell_testing;

namespace {

class LibraryQuestions : public ExampleOnLampEditor<ExampleCasedeckShowingBoxes> {
  public:
    // The rounds of the table below: each asks its question, answered Yes or No.
    static const char *Button(bool yes) { return yes ? "BitBtnYes" : "BitBtnNo"; }

    // The hub: a save over the project file changed on disk since it was opened
    // asks first; No leaves the other program's file, Yes replaces it.
    void SaveOverAChangedFile(bool yes, std::string *shown) {
        const std::string other = "changed by another program\n";
        std::ofstream(project, std::ios::binary | std::ios::trunc) << other;
        AnswerBox(Button(yes), shown);
        EXPECT_EQ(window.SaveProject(), yes);
        EXPECT_EQ(ReadFile(project) == other, !yes);
    }

    // Notes: a line typed, then Close (or Esc) asks whether to save it.
    void NotesClosedAfterAnEdit(bool yes, std::string *shown) {
        const int before = libraries.getNChanges();
        const QString line = yes ? QStringLiteral("Kept line") : QStringLiteral("Dropped line");
        WhenModal([&](QWidget *box) {
            QApplication::setActiveWindow(box);
            auto *memo = Find<QPlainTextEdit>(box, "Memo");
            memo->setFocus();
            QTest::keyClicks(memo, line);
            AnswerBox(Button(yes), shown);
            if (yes)
                QTest::mouseClick(Find<QPushButton>(box, "BitBtnClose"), Qt::LeftButton);
            else
                QTest::keyClick(memo, Qt::Key_Escape);
        });
        Press(editor, "SpeedButtonNotes");
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        EXPECT_EQ(libraries.getNChanges(), before + (yes ? 1 : 0));
        EXPECT_EQ(NotesText().contains(line), yes);
    }
    QString NotesText() {
        QString text;
        WhenModal([&](QWidget *box) {
            text = Find<QPlainTextEdit>(box, "Memo")->toPlainText();
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnClose"), Qt::LeftButton);
        });
        Press(editor, "SpeedButtonNotes");
        ActivateWindow(&window);
        return text;
    }

    // The points list of the Geometry page, as its button shows it.
    QWidget *OpenPointsList() {
        Press(editor, "SpeedButtonPointsList");
        for (QWidget *list : editor->findChildren<QWidget *>("FormPointsList"))
            if (list->isVisible()) return list;
        ADD_FAILURE() << "no points list shown";
        return nullptr;
    }
    void ClosePointsList(QWidget *list) {
        QPointer<QWidget> closing(list);
        Press(list, "ButtonClose");
        EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << "a closed points list is freed";
    }
    static QTableWidget *Grid(QWidget *list) { return Find<QTableWidget>(list, "StringGridPoints"); }
    static QString Cell(QTableWidget *grid, int row, int column) {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    // A cell typed as a user types it, in the list made active as a click into
    // it makes it: F2 opens the cell's editor (Enter has opened the next one
    // already), Enter ends it.
    static void TypeCell(QTableWidget *grid, int row, int column, const QString &text) {
        while (grid->rowCount() <= row) grid->insertRow(grid->rowCount());
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(grid->window()));
        grid->setFocus();
        grid->setCurrentCell(row, column);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(edit && grid->viewport()->isAncestorOf(edit));
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The view takes the typed text once its queued commit has run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(grid, row, column) == text; })) << text.toStdString();
    }

    // Points list: Clear over a filled row asks first.
    void PointsListCleared(bool yes, std::string *shown) {
        QWidget *list = OpenPointsList();
        ASSERT_NE(list, nullptr);
        ASSERT_NO_FATAL_FAILURE(TypeCell(Grid(list), 0, 1, QStringLiteral("0.7")));
        AnswerBox(Button(yes), shown);
        Press(list, "ButtonClear");
        EXPECT_EQ(Cell(Grid(list), 0, 1), yes ? QString() : QStringLiteral("0.7"));
        ClosePointsList(list);
    }

    // The statuses the points list gives rows typed on a tab of it (0 "Points":
    // x, y; 1 "Lines": x1, y1, x2, y2).
    std::vector<std::string> ApplyRows(int tab, const std::vector<std::vector<double>> &rows) {
        QWidget *list = OpenPointsList();
        std::vector<std::string> statuses;
        if (!list) return statuses;
        auto *tabs = Find<QTabBar>(list, "TabControlMode");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QTableWidget *grid = Grid(list);
        for (int row = 0; row < int(rows.size()); ++row)
            for (int column = 1; column <= int(rows[row].size()); ++column)
                TypeCell(grid, row, column, QString::number(rows[row][column - 1], 'f', 4));
        Press(list, "ButtonApply");
        for (int row = 0; row < int(rows.size()); ++row) statuses.push_back(Cell(grid, row, 0).toStdString());
        ClosePointsList(list);
        return statuses;
    }

    // A click on a point once it lights up under the mouse (the read-out shows
    // its coordinates): the point, not a line through it, is selected.
    void ClickLitPoint(QWidget *drawing, const DrawingView &view, double x, double y) {
        const QPoint at = view.At(x, y);
        QCursor::setPos(drawing->mapToGlobal(at));
        SendMouse(drawing, QEvent::MouseMove, at, Qt::NoButton);
        auto *readOut = Find<QLabel>(editor, "LabelXY");
        const QString shown = QStringLiteral("X=%1").arg(x, 0, 'f', 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return readOut->text().contains(shown); })) << readOut->text().toStdString();
        SendMouse(drawing, QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
    }

    // Merge points: the lower ends of two upright lines 60 px apart, selected by
    // clicks, merged with the tool asks first; Yes joins them in the first.
    void FarPointsMerged(bool yes, std::string *shown) {
        QWidget *drawing = EditorPageByClick(editor, 0);
        const DrawingView view(editor, drawing);
        const double y = yes ? 0.5 : 0.7, x1 = 0.1, x2 = x1 + 60 / view.Scale();
        ASSERT_EQ(ApplyRows(1, {{x1, y, x1, y + 0.1}, {x2, y, x2, y + 0.1}}), (std::vector<std::string>{"Y", "Y"}));
        Press(editor, "SpeedButtonUnselect");
        ClickLitPoint(drawing, view, x1, y);
        ClickLitPoint(drawing, view, x2, y);
        AnswerBox(Button(yes), shown);
        Press(editor, "SpeedButtonLink");
        // Joined in the first: only the second end is gone.
        EXPECT_EQ(ApplyRows(0, {{x1, y}, {x2, y}}), (std::vector<std::string>{"N", yes ? "Y" : "N"}));
    }

    // The fill square the Blocks page's materials list shows for a material.
    QRgb MaterialSquare(const QString &material) {
        auto *list = Find<QListWidget>(editor, "ListBoxMaterials");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(material)) {
                const QRect item = list->visualItemRect(list->item(i));
                return list->viewport()->grab().toImage().pixel(item.left() + item.height() / 2, item.center().y());
            }
        ADD_FAILURE() << "no material " << material.toStdString();
        return 0;
    }
    // The first palette cell that changes the choice (OK becomes enabled).
    static void ChangeInPalette(QWidget *box, const char *palette, int columns, int rows) {
        auto *cells = Find<QWidget>(box, palette);
        auto *ok = Find<QPushButton>(box, "BitBtnSave");
        for (int cell = 0; cell < columns * rows && !ok->isEnabled(); ++cell)
            QTest::mouseClick(cells, Qt::LeftButton, {},
                              QPoint(cells->width() * (2 * (cell % columns) + 1) / (2 * columns),
                                     cells->height() * (2 * (cell / columns) + 1) / (2 * rows)));
        ASSERT_TRUE(ok->isEnabled());
    }

    // Colors: a material's colour changed, then Close asks whether to apply it.
    void ColourChangeClosed(bool yes, std::string *shown) {
        EditorPageByClick(editor, 1);
        PickItem(editor, "ListBoxMaterials", "PMMA");
        const QRgb before = MaterialSquare("PMMA");
        const int changes = libraries.getNChanges();
        WhenModal([&](QWidget *box) {
            ChangeInPalette(box, "PaintBoxColors", 8, 6);
            AnswerBox(Button(yes), shown);
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnClose"), Qt::LeftButton);
        });
        Press(editor, "BitBtnColors");
        EXPECT_EQ(libraries.getNChanges(), changes + (yes ? 1 : 0));
        EXPECT_EQ(MaterialSquare("PMMA") != before, yes);
    }

    void ShowFeaturesTab() {
        EditorPageByClick(editor, 1);
        auto *tabs = Find<QTabWidget>(editor, "PageControlMode");
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        ASSERT_EQ(tabs->currentIndex(), 1);
        PickItem(editor, "ListBoxFeatures", QString());
    }

    // Shading: a feature's pattern changed, then Close asks whether to apply it.
    void PatternChangeClosed(bool yes, std::string *shown) {
        ASSERT_NO_FATAL_FAILURE(ShowFeaturesTab());
        const int changes = libraries.getNChanges();
        WhenModal([&](QWidget *box) {
            ChangeInPalette(box, "PaintBoxShading", 7, 5);
            AnswerBox(Button(yes), shown);
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnClose"), Qt::LeftButton);
        });
        Press(editor, "BitBtnSelectShading");
        EXPECT_EQ(libraries.getNChanges(), changes + (yes ? 1 : 0));
    }

    // The editor's settings file, where the colour defaults live.
    static std::string SettingsPath() {
        SetHostExePath(QString::fromStdString(platform::ExecutablePath()));
        return SettingsFileName.toStdString();
    }
    // "Save As Default" of the Colors or the Shading window asks first; the
    // defaults are the materials' colours, in section "MatColors".
    void DefaultsSaved(bool yes, std::string *shown, const char *opener) {
        const std::string path = SettingsPath();
        const std::string before = ReadFile(path);
        WhenModal([&](QWidget *box) {
            AnswerBox(Button(yes), shown);
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnSaveAsDefault"), Qt::LeftButton);
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnClose"), Qt::LeftButton);
        });
        Press(editor, opener);
        if (!yes) {
            EXPECT_EQ(ReadFile(path), before);
            return;
        }
        platform::IniFile saved;
        std::string error;
        ASSERT_TRUE(saved.Open(path, &error)) << error;
        EXPECT_EQ(saved.ReadInteger("MatColors", "NColors", 0), 3);
        EXPECT_EQ(saved.ReadString("MatColors", "Color3", "").substr(0, 5), "PMMA;");
    }
    void ColoursSavedAsDefault(bool yes, std::string *shown) {
        EditorPageByClick(editor, 1);
        DefaultsSaved(yes, shown, "BitBtnColors");
    }
    void ShadingSavedAsDefault(bool yes, std::string *shown) {
        ASSERT_NO_FATAL_FAILURE(ShowFeaturesTab());
        DefaultsSaved(yes, shown, "BitBtnSelectShading");
    }
};

// Every question of the geometry library, and one of the hub's, one after
// another in one window, each answered No and then Yes.
TEST_F(LibraryQuestions, EachQuestionIsAskedInABoxAndItsAnswerActs) {
    using Round = void (LibraryQuestions::*)(bool, std::string *);
    const struct {
        const char *name;
        Round round;
        std::string box;  // caption|text
    } questions[] = {
        // The hub's question, through the Dialog library, before anything is edited.
        {"changed on disk", &LibraryQuestions::SaveOverAChangedFile,
         "Casedeck|" + project +
             " was changed on disk since this project was opened or last saved, by another program or another "
             "casedeck.\n\nReplace it with this project?"},
        {"colours", &LibraryQuestions::ColourChangeClosed, "Colors|Apply changes ?"},
        {"shading", &LibraryQuestions::PatternChangeClosed, "Shading|Apply changes ?"},
        {"colour defaults", &LibraryQuestions::ColoursSavedAsDefault, "Colors|Save colors as default?"},
        {"shading defaults", &LibraryQuestions::ShadingSavedAsDefault, "Colors|Save colors as default?"},
        {"notes", &LibraryQuestions::NotesClosedAfterAnEdit, "Notes|Text modified. Save ?"},
        {"points list", &LibraryQuestions::PointsListCleared, "Points|Clear list?"},
        // Last: its lines fail the drawing's check, which a page change would show.
        {"merge", &LibraryQuestions::FarPointsMerged,
         "Geom|Points selected are rather far form each other.\nStill merge ?"},
    };
    for (const auto &q : questions)
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(q.name) + (yes ? ", Yes" : ", No"));
            std::string shown;
            ASSERT_NO_FATAL_FAILURE((this->*q.round)(yes, &shown));
            EXPECT_EQ(shown, q.box);
        }
}

// A closed points list is gone: reopened, after New or after Open, it is empty,
// so its Apply cannot add the rows typed before.
TEST_F(LibraryQuestions, AClosedPointsListReopensEmpty) {
    const struct {
        const char *name;
        std::function<bool()> between;  // none: the list is closed
    } cases[] = {
        {"closed", nullptr},
        {"New", [&] { return window.NewProject(); }},
        {"Open", [&] { return window.OpenProjectFile(QString::fromStdString(project)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorPageByClick(editor, 0);
        QWidget *list = OpenPointsList();
        ASSERT_NE(list, nullptr);
        // A point of its own in each case.
        const QString x = QString::number(0.7 + 0.1 * int(&c - cases));
        ASSERT_NO_FATAL_FAILURE(TypeCell(Grid(list), 0, 1, x));
        ASSERT_NO_FATAL_FAILURE(TypeCell(Grid(list), 0, 2, QStringLiteral("0.6")));
        Press(list, "ButtonApply");
        EXPECT_EQ(Cell(Grid(list), 0, 0), "Y");
        if (!c.between) {
            ClosePointsList(list);
        } else {
            QPointer<QWidget> open(list);
            // The point typed is a change of the drawing: it is not to be saved.
            std::string asked;
            AnswerBox("BitBtnNo", &asked);
            ASSERT_TRUE(c.between());
            EXPECT_NE(asked, "");
            EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); })) << "the list is closed and freed";
            editor = ShowPage(window, 1, "FormGeomMain");
            EditorPageByClick(editor, 0);
        }
        list = OpenPointsList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Grid(list)->rowCount(), 1);
        EXPECT_EQ(Cell(Grid(list), 0, 0), "");
        EXPECT_EQ(Cell(Grid(list), 0, 1), "");
        ClosePointsList(list);
    }
}

// The Grids page picks no points; the drawing gets them back on the way out of
// it, and every project opened picks as the filter buttons say, even after a
// window closed on the Grids page (an earlier test's) never left it: going back
// to the drawing, or opening the example, a click picks a point and the link
// tool merges two.
TEST_F(LibraryQuestions, PointsArePickedAgainAfterTheGridsPage) {
    QTabBar *hostTabs = window.Tabs()->tabBar();
    const auto clickHostTab = [&](int index) {
        QTest::mouseClick(hostTabs, Qt::LeftButton, {}, hostTabs->tabRect(index).center());
        QApplication::processEvents();
        ASSERT_EQ(window.Tabs()->currentIndex(), index);
    };
    // The example opened afresh, its merged lines dropped by No.
    const auto open = [&] {
        std::string asked;
        if (window.IsModified()) AnswerBox("BitBtnNo", &asked);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        editor = ShowPage(window, 1, "FormGeomMain");
    };
    const struct {
        const char *name;
        std::function<void()> road;
    } roads[] = {
        {"back to the drawing", [&] { EditorPageByClick(editor, 0); }},
        {"Open", open},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(open());
        EditorPageByClick(editor, 2);
        ASSERT_NO_FATAL_FAILURE(clickHostTab(1));
        ASSERT_NO_FATAL_FAILURE(clickHostTab(0));
        ASSERT_NO_FATAL_FAILURE(r.road());
        std::string shown;
        ASSERT_NO_FATAL_FAILURE(FarPointsMerged(true, &shown));
        EXPECT_EQ(shown, "Geom|Points selected are rather far form each other.\nStill merge ?");
    }
}

// The points list is typed with the keys alone: Enter goes from cell to cell and
// on from the last cell of the last row into a new row, Down on the last row
// opens one too, Insert puts an empty row before the current one and Delete
// takes an empty row away again. The rows typed so become the drawing's points.
TEST_F(LibraryQuestions, ThePointsListIsTypedWithTheKeysAlone) {
    EditorPageByClick(editor, 0);
    const auto points = [&] {
        EXPECT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(project);
        const std::string key = "Number of points=";
        return std::stoi(saved.substr(saved.find(key) + key.size()));
    };
    const int before = points();
    QWidget *list = OpenPointsList();
    ASSERT_NE(list, nullptr);
    QTableWidget *grid = Grid(list);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(grid->window()));
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    // Typed as a user types: each key to whatever has the keyboard (a key on
    // the grid opens the current cell's editor with it).
    const auto type = [&](const QString &text) {
        for (const QChar c : text) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus == grid || (focus && grid->viewport()->isAncestorOf(focus)));
            QTest::keyClick(focus, c.toLatin1());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    for (const char *value : {"2.1", "0.3", "2.2", "0.4"}) ASSERT_NO_FATAL_FAILURE(type(QString::fromLatin1(value)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(grid, 1, 2) == QLatin1String("0.4"); }));
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 2);
    if (QWidget *edit = QApplication::focusWidget(); edit && grid->viewport()->isAncestorOf(edit))
        QTest::keyClick(edit, Qt::Key_Escape);
    grid->setFocus();
    // Down on the last row: one row more; Delete takes the empty rows away.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->rowCount(), 4);
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rowCount(), 2);
    // Insert before the first row, then Delete on it.
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Cell(grid, 0, 1), QString());
    EXPECT_EQ(Cell(grid, 1, 1), QLatin1String("2.1"));
    EXPECT_EQ(Cell(grid, 2, 1), QLatin1String("2.2"));
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, 1), QLatin1String("2.1"));
    EXPECT_EQ(Cell(grid, 1, 1), QLatin1String("2.2"));
    Press(list, "ButtonApply");
    EXPECT_EQ(Cell(grid, 0, 0), "Y");
    EXPECT_EQ(Cell(grid, 1, 0), "Y");
    ClosePointsList(list);
    EXPECT_EQ(points(), before + 2);
}

}  // namespace

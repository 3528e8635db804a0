// The drawing page in the real casedeck beside the example lamp: the point-to-grid
// and font-size tools as a user takes them (the saved drawing changes as the tool
// says, Undo gives it back), and File > Save, which changes nothing the user sees
// but the title's change mark.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

using Xy = std::pair<double, double>;

class DrawingSave : public ExampleCasedeck {
  protected:
    void SetUp() override {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        drawing = EditorPageByClick(editor, 0);
        ASSERT_NE(drawing, nullptr);
    }
    void TearDown() override {
        messages.Stop();
        dialogs.answer = MrNo;
        dialogs.buttonAnswer = 2;  // Discard
        window.close();
    }

    // File > Save, as the menu gives it.
    std::string MenuSave() {
        auto *save = window.findChild<QAction *>("ActionSave");
        EXPECT_NE(save, nullptr);
        if (save) save->trigger();
        EXPECT_FALSE(window.IsModified()) << ::testing::PrintToString(dialogs.boxes);
        return ReadFile(window.FileName().toStdString());
    }
    void DrawingKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(key, modifiers);
    }
    QImage Grab(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // What the coordinate box shows of the selection: the kind and its coordinates.
    std::string SelectionShown() {
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        auto *xy = Find<QLineEdit>(editor, "EditXY");
        return std::to_string(kinds->currentIndex()) + "|" + Find<QComboBox>(editor, "ComboBoxEdit")->currentText().toStdString() +
               "|" + (xy->isEnabled() ? xy->text().toStdString() : std::string("-"));
    }

    QWidget *editor = nullptr;
    QWidget *drawing = nullptr;
};

// The fields after "=" of every saved record of a key ("Text#").
std::vector<std::vector<double>> SavedRecords(const std::string &saved, const std::string &key) {
    std::vector<std::vector<double>> records;
    const std::size_t end = saved.find("%END");
    for (std::size_t at = saved.find("\n" + key); at < end; at = saved.find("\n" + key, at + 1)) {
        const std::size_t from = saved.find('=', at) + 1;
        std::istringstream fields(saved.substr(from, saved.find('\n', from) - from));
        std::vector<double> values;
        for (std::string v; fields >> v;) {
            try {
                values.push_back(std::stod(v));
            } catch (...) {
                values.push_back(NAN);
            }
        }
        records.push_back(values);
    }
    return records;
}

bool HasPoint(const std::vector<Xy> &points, Xy p, double tol) {
    for (const Xy &q : points)
        if (std::hypot(q.first - p.first, q.second - p.second) <= tol) return true;
    return false;
}

}  // namespace

// A lone point off the grid, picked with "Align Selected Point To Grid": the saved
// point lies on the grid the status line names; Undo puts it back.
TEST_F(DrawingSave, PointToGridPutsThePickedPointOnTheGridAndUndoGivesItBack) {
    Press(editor, "SpeedButtonGrid");
    // Down to a step finer than the lamp, read where the status line gives it.
    auto *label = Find<QLabel>(editor, "LabelGrid");
    for (int i = 0; i < 4; ++i) Press(editor, "SpeedButtonGridMinus");
    static const QRegularExpression gridText(QStringLiteral("Grid: ([0-9.eE+-]+)"));
    const QRegularExpressionMatch shown = gridText.match(label->text());
    ASSERT_TRUE(shown.hasMatch()) << label->text().toStdString();
    const double step = shown.captured(1).toDouble();
    ASSERT_GT(step, 0.01);
    ASSERT_LT(step, 1);
    const Xy off{2.5 + 0.37 * step, 0.5 - 0.41 * step};
    const Xy on{std::nearbyint(off.first / step) * step, std::nearbyint(off.second / step) * step};
    const std::string typed = "X=" + std::to_string(off.first) + " Y=" + std::to_string(off.second);
    ASSERT_NO_FATAL_FAILURE(TypeNewObject(&window, editor, "Point", typed.c_str()));
    drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const std::string before = MenuSave();
    ASSERT_TRUE(HasPoint(SavedPoints(before), off, 1e-6));

    Press(editor, "SpeedButtonPointToGrid");
    EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonPointToGrid")->isChecked());
    view.Click(off.first, off.second);
    DrawingKey(Qt::Key_Escape);
    EXPECT_FALSE(Find<QAbstractButton>(editor, "SpeedButtonPointToGrid")->isChecked());
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(window.IsModified());
    const std::string after = MenuSave();
    const std::vector<Xy> points = SavedPoints(after);
    EXPECT_EQ(points.size(), SavedPoints(before).size());
    EXPECT_TRUE(HasPoint(points, on, 1e-6)) << "no point at " << on.first << ", " << on.second;
    EXPECT_FALSE(HasPoint(points, off, 1e-6));

    // Picked again on the grid: nothing changes, so nothing is marked and Undo
    // has no step of it (its one step gives the point off the grid back).
    Press(editor, "SpeedButtonPointToGrid");
    view.Click(on.first, on.second);
    DrawingKey(Qt::Key_Escape);
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(window.IsModified());
    EXPECT_EQ(MenuSave(), after);

    DrawingKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(MenuSave(), before);
}

// A text shrunk by "Decrease Font Size" (and grown back by "Increase Font Size"):
// the saved height follows by the factor 1.1; Undo gives the height back; with no
// text selected the tool says so and changes nothing.
TEST_F(DrawingSave, DecreaseFontSizeShrinksTheSelectedTextAndUndoGivesItBack) {
    const DrawingView view(editor, drawing);
    WhenModal([](QWidget *box) {
        QApplication::setActiveWindow(box);
        auto *input = Find<QLineEdit>(box, "EditInput");
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("Lens"));
        QTest::mouseClick(Find<QAbstractButton>(box, "BitBtnAccept"), Qt::LeftButton);
    });
    Press(editor, "SpeedButtonText");
    view.Click(1.2, 0.4);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Escape);
    Press(editor, "SpeedButtonSelect");
    const std::string before = MenuSave();
    ASSERT_EQ(NumberOf(before, "texts"), 1);
    const double height = SavedRecords(before, "Text#").at(0).at(2);

    // Nothing selected: said, nothing changed.
    DrawingKey(Qt::Key_Space);
    messages.boxes.clear();
    Press(editor, "SpeedButtonScaleTextsMinus");
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"No text selected."});
    EXPECT_FALSE(window.IsModified());

    // The text picked where it stands, just right of and above its anchor.
    messages.boxes.clear();
    const QPoint anchor = view.At(1.2, 0.4);
    SendMouse(drawing, QEvent::MouseMove, anchor + QPoint(6, -4), Qt::NoButton);
    SendMouse(drawing, QEvent::MouseButtonPress, anchor + QPoint(6, -4), Qt::LeftButton);
    SendMouse(drawing, QEvent::MouseButtonRelease, anchor + QPoint(6, -4), Qt::NoButton);
    QApplication::processEvents();
    Press(editor, "SpeedButtonScaleTextsMinus");
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(window.IsModified());
    const std::string smaller = MenuSave();
    EXPECT_NEAR(SavedRecords(smaller, "Text#").at(0).at(2), height / 1.1, 1e-6 * height);
    EXPECT_EQ(SavedPoints(smaller), SavedPoints(before));

    Press(editor, "SpeedButtonScaleTextsPlus");
    EXPECT_NEAR(SavedRecords(MenuSave(), "Text#").at(0).at(2), height, 1e-5 * height);

    DrawingKey(Qt::Key_Z, Qt::ControlModifier);
    DrawingKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(MenuSave(), before);
}

// Each page of the editor, and on the Geometry page a selection, a zoom and a
// Save that first asks about the grids it cannot make: File > Save leaves the
// picture, the coordinate box and the page as they were, and the selection
// still acts (Delete takes what was selected before the save).
TEST_F(DrawingSave, ASaveChangesNothingTheUserSeesButTheChangeMark) {
    // Saved twice in a row on the Blocks and Grids pages: nothing moves either.
    auto *tabs = Find<QTabWidget>(editor, "PageControl");
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        ASSERT_EQ(tabs->currentIndex(), index);
        const char *boxes[] = {"PaintBoxGeom", "PaintBoxTransport", "PaintBoxGrid"};
        QWidget *box = Find<QWidget>(editor, boxes[index]);
        const QImage shown = Grab(box);
        const std::string kept = SelectionShown();
        MenuSave();
        MenuSave();
        EXPECT_EQ(tabs->currentIndex(), index);
        EXPECT_EQ(SelectionShown(), kept);
        EXPECT_TRUE(Grab(box) == shown) << "the page's drawing changed on Save";
    }
    EditorPageByClick(editor, 0);

    TypeNewObject(&window, editor, "Line", "X1=2.5 Y1=0.5 X2=3 Y2=0.5");
    TypeNewObject(&window, editor, "Line", "X1=2.5 Y1=0.8 X2=3 Y2=0.9");
    drawing = EditorPageByClick(editor, 0);
    MenuSave();
    const DrawingView fitted(editor, drawing);
    // The lens's outer edge moved off its outline, so that Save has a change to
    // write and asks whether to go on without the grids it cannot make.
    DrawingKey(Qt::Key_Space);
    fitted.Click(1.5, 1.1);
    ASSERT_NE(SelectionShown().find("Line"), std::string::npos) << SelectionShown();
    WhenModal([](QWidget *box) {
        TypeInto(box, "EditDx", "0.01");
        TypeInto(box, "EditDy", "0");
        QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton);
    });
    Press(editor, "SpeedButtonMoveDxDy");
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Space);
    fitted.Click(2.75, 0.5);
    ASSERT_NE(SelectionShown().find("Line"), std::string::npos) << SelectionShown();
    // Zoomed by the wheel over the drawing.
    for (int turn = 0; turn < 3; ++turn) {
        const QPoint at = fitted.At(2.7, 0.6);
        QWheelEvent wheel(QPointF(at), QPointF(drawing->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(drawing, &wheel);
        QApplication::processEvents();
    }
    const DrawingView zoomed(editor, drawing);
    ASSERT_GT(std::fabs(zoomed.Scale() - fitted.Scale()), 0.05 * std::fabs(fitted.Scale()));
    ASSERT_TRUE(window.IsModified());

    const std::string selected = SelectionShown();
    const QImage picture = Grab(drawing);
    const QImage whole = Grab(editor);
    const int page = tabs->currentIndex();
    dialogs.buttonAnswer = 1;  // Save
    const std::string saved = MenuSave();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].rfind("Save without the grids of 2 blocks?", 0), 0u) << dialogs.boxes[0];
    EXPECT_EQ(SelectionShown(), selected);
    EXPECT_EQ(tabs->currentIndex(), page);
    EXPECT_TRUE(Grab(drawing) == picture) << "the drawing changed on Save";
    EXPECT_TRUE(Grab(editor) == whole) << "the editor changed on Save";
    const DrawingView after(editor, drawing);
    EXPECT_NEAR(after.Scale(), zoomed.Scale(), 1e-9 * std::fabs(zoomed.Scale()));
    EXPECT_EQ(after.At(2.7, 0.6), zoomed.At(2.7, 0.6));

    // The selection kept acts: Delete takes line A.
    Press(editor, "SpeedButtonDelete");
    const std::string deleted = MenuSave();
    EXPECT_EQ(NumberOf(deleted, "lines"), NumberOf(saved, "lines") - 1) ;
    EXPECT_FALSE(HasPoint(SavedPoints(deleted), {2.5, 0.5}, 1e-6));
    EXPECT_TRUE(HasPoint(SavedPoints(deleted), {1.51, 1.2}, 1e-6));
    EXPECT_TRUE(HasPoint(SavedPoints(deleted), {2.5, 0.8}, 1e-6));
}

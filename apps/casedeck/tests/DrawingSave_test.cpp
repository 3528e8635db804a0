// The drawing page in the real casedeck beside the example lamp: File > Save,
// which changes nothing the user sees but the title's change mark.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace shell_testing;

namespace {

// The example open on the Lamp page's drawing (box), closed discarding its changes.
class DrawingSave : public ExampleOnLampEditor<> {
  protected:
    DrawingSave() : ExampleOnLampEditor(0) {}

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

    QWidget *&drawing = box;
};

bool HasPoint(const std::vector<std::pair<double, double>> &points, std::pair<double, double> p, double tol) {
    for (const auto &q : points)
        if (std::hypot(q.first - p.first, q.second - p.second) <= tol) return true;
    return false;
}

}  // namespace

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
    for (int turn = 0; turn < 3; ++turn) WheelAt(drawing, fitted.At(2.7, 0.6), 120);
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

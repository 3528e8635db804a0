// The drawing page's tools, each used once as a user does in the real casedeck
// beside the example lamp: the tool's button, clicks on the picture, its
// window's fields typed and confirmed. Each row checks the saved drawing and the
// change mark, and Undo gives back the drawing as it was.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

using Xy = std::pair<double, double>;

// Two lone lines right of the lamp (mm, y up): A level, B slanting up.
const Xy A1{2.5, 0.5}, A2{3, 0.5}, B1{2.5, 0.8}, B2{3, 0.9};

class DrawingTools : public ExampleOnLampEditor<> {
  protected:
    DrawingTools() : ExampleOnLampEditor(0) {}

    std::string Saved() {
        EXPECT_TRUE(window.SaveProject());
        return ReadFile(window.FileName().toStdString());
    }
    void DrawingKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        KeyToFocus(key, modifiers);
    }
    // Nothing selected, then the object under the click.
    void Select(Xy at) {
        DrawingKey(Qt::Key_Space);
        view->Click(at.first, at.second);
    }
    // Points picked one after another: the mouse rests on each until it lights up.
    void SelectPoints(std::initializer_list<Xy> points) {
        DrawingKey(Qt::Key_Space);
        for (const Xy &p : points) {
            const QPoint at = view->At(p.first, p.second) + QPoint(2, -1);
            const std::string shown = "Y=" + QString::number(p.second, 'f', 4).toStdString();
            ASSERT_NO_FATAL_FAILURE(HoverPoint(editor, drawing, at, shown.c_str()));
            SendMouse(drawing, QEvent::MouseButtonPress, at, Qt::LeftButton);
            SendMouse(drawing, QEvent::MouseButtonRelease, at, Qt::NoButton);
            QApplication::processEvents();
        }
    }
    void Drag(Xy from, QPoint by) {
        const QPoint p = view->At(from.first, from.second);
        SendMouse(drawing, QEvent::MouseMove, p, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, p, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            SendMouse(drawing, QEvent::MouseMove, p + by * step / 4, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, p + by, Qt::NoButton);
        QApplication::processEvents();
    }

    // The copy window on a page (0 Copy, 1 Rotate, 2 Flip): the object picked,
    // the centre clicked, the page's fields set, Execute and Close.
    void CopyWindow(int page, Xy object, Xy centre, const std::function<void(QWidget *)> &fields) {
        DrawingKey(Qt::Key_Space);
        Press(editor, "SpeedButtonCopySelected");
        QWidget *copy = ShownTopLevel("FormCopyRotate");
        ASSERT_NE(copy, nullptr);
        auto *pages = Find<QTabWidget>(copy, "PageControlCopy");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(page).center());
        ASSERT_EQ(pages->currentIndex(), page);
        view->Click(object.first, object.second);
        if (page != 0) {
            ClickButton(copy, "ButtonSelectCenter");
            view->Click(centre.first, centre.second);
        }
        ClickButton(copy, "ButtonEnterParam");
        fields(copy);
        ClickButton(copy, "ButtonExecute");
        ClickButton(copy, "ButtonClose");
        EXPECT_EQ(ShownTopLevel("FormCopyRotate"), nullptr);
    }

    QWidget *drawing = nullptr;
    const DrawingView *view = nullptr;
};

// The saved points as a sorted list, to compare drawings whatever the numbering.
std::vector<Xy> Sorted(std::vector<Xy> points) {
    std::sort(points.begin(), points.end());
    return points;
}

// Every point of want has one of got within tol, and the counts agree.
void ExpectSamePoints(const std::vector<Xy> &got, const std::vector<Xy> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> used(got.size());
    for (const Xy &w : want) {
        bool found = false;
        for (std::size_t i = 0; i < got.size() && !found; ++i)
            if (!used[i] && std::hypot(got[i].first - w.first, got[i].second - w.second) <= tol) used[i] = found = true;
        EXPECT_TRUE(found) << "no point at " << w.first << ", " << w.second;
    }
}

}  // namespace

TEST_F(DrawingTools, EachToolChangesTheSavedDrawingAndUndoGivesItBack) {
    TypeNewObject(&window, editor, "Line", "X1=2.5 Y1=0.5 X2=3 Y2=0.5");
    TypeNewObject(&window, editor, "Line", "X1=2.5 Y1=0.8 X2=3 Y2=0.9");
    // The grid a step finer than the lamp, read where the status line gives it,
    // and hidden again until a row shows it.
    Press(editor, "SpeedButtonGrid");
    for (int i = 0; i < 4; ++i) Press(editor, "SpeedButtonGridMinus");
    static const QRegularExpression gridText(QStringLiteral("Grid: ([0-9.eE+-]+)"));
    const QRegularExpressionMatch shownStep = gridText.match(Find<QLabel>(editor, "LabelGrid")->text());
    ASSERT_TRUE(shownStep.hasMatch()) << Find<QLabel>(editor, "LabelGrid")->text().toStdString();
    const double step = shownStep.captured(1).toDouble();
    ASSERT_GT(step, 0.01);
    ASSERT_LT(step, 1);
    Press(editor, "SpeedButtonGrid");
    // Two lone points below the lines: one off the grid, one on it.
    const auto onGrid = [step](Xy p) { return Xy{std::nearbyint(p.first / step) * step, std::nearbyint(p.second / step) * step}; };
    const Xy on = onGrid({2.3, 0.3}), off{on.first + 0.37 * step, on.second - 0.41 * step};
    const Xy grid = onGrid({2.3, 0.3 - 4 * step});
    for (const Xy &p : {off, grid}) {
        const std::string xy = "X=" + std::to_string(p.first) + " Y=" + std::to_string(p.second);
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(&window, editor, "Point", xy.c_str()));
    }
    drawing = EditorPageByClick(editor, 0);
    const DrawingView fitted(editor, drawing);
    view = &fitted;
    const double px = 1 / fitted.Scale();  // one pixel in mm
    // A text beside the lines, picked just right of and above its anchor.
    const Xy text{2.2, 0.65};
    AnswerTextInput(QStringLiteral("Lens"));
    Press(editor, "SpeedButtonText");
    view->Click(text.first, text.second);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Escape);
    Press(editor, "SpeedButtonSelect");
    const auto pickText = [&] {
        DrawingKey(Qt::Key_Space);
        const QPoint at = view->At(text.first, text.second) + QPoint(6, -4);
        SendMouse(drawing, QEvent::MouseMove, at, Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
    };
    const std::string start = Saved();
    ASSERT_EQ(NumberOf(start, "texts"), 1);
    const std::vector<Xy> typed = SavedPoints(start);
    // The tool's button down while it is in use, up after Esc.
    const auto pointToGrid = [&](Xy at) {
        Press(editor, "SpeedButtonGrid");
        Press(editor, "SpeedButtonPointToGrid");
        EXPECT_TRUE(Find<QAbstractButton>(editor, "SpeedButtonPointToGrid")->isChecked());
        view->Click(at.first, at.second);
        DrawingKey(Qt::Key_Escape);
        EXPECT_FALSE(Find<QAbstractButton>(editor, "SpeedButtonPointToGrid")->isChecked());
        Press(editor, "SpeedButtonGrid");
    };

    struct Row {
        const char *name;
        std::function<void()> use;
        // The points the saved drawing holds afterwards, from those before.
        std::function<std::vector<Xy>(std::vector<Xy>)> expect;
        double tol;
        const char *box;         // what the tool says, if anything
        double textHeight = 1;  // the saved text's height afterwards, by that before
        // A further use after a Save: one more Undo step (thenHeight, the text's
        // height by that at the start), or none (0: nothing changes).
        std::function<void()> then = nullptr;
        double thenHeight = 0;
    };
    const auto shifted = [](std::vector<Xy> points, std::initializer_list<Xy> which, Xy by, bool copy) {
        for (const Xy &w : which) {
            auto it = std::find_if(points.begin(), points.end(), [&](const Xy &p) {
                return std::hypot(p.first - w.first, p.second - w.second) < 1e-6;
            });
            EXPECT_NE(it, points.end());
            if (it == points.end()) continue;
            const Xy moved{w.first + by.first, w.second + by.second};
            if (copy)
                points.push_back(moved);
            else
                *it = moved;
        }
        return points;
    };
    const Xy mid{(A1.first + A2.first) / 2, A1.second};
    const std::vector<Row> rows = {
        {"Move Selected Objects by Mouse",
         [&] {
             Select(mid);
             Press(editor, "SpeedButtonMoveXY");
             Drag(mid, QPoint(30, -20));
             DrawingKey(Qt::Key_Escape);
             DrawingKey(Qt::Key_Escape);
         },
         [&](std::vector<Xy> p) { return shifted(p, {A1, A2}, {30 * px, 20 * px}, false); }, 1.5 * px, nullptr},
        {"Move Horizontally by Mouse",
         [&] {
             Select(mid);
             Press(editor, "SpeedButtonMoveX");
             Drag(mid, QPoint(25, -20));
             DrawingKey(Qt::Key_Escape);
             DrawingKey(Qt::Key_Escape);
         },
         [&](std::vector<Xy> p) { return shifted(p, {A1, A2}, {25 * px, 0}, false); }, 1.5 * px, nullptr},
        {"Move Selected Objects by Explicit Shift",
         [&] {
             Select(mid);
             WhenModal([](QWidget *box) {
                 TypeInto(box, "EditDx", "0.2");
                 TypeInto(box, "EditDy", "-0,1");
                 QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton);
             });
             Press(editor, "SpeedButtonMoveDxDy");
         },
         [&](std::vector<Xy> p) { return shifted(p, {A1, A2}, {0.2, -0.1}, false); }, 1e-6, nullptr},
        {"Align Selected Points Horizontally",
         [&] {
             SelectPoints({A1, B2});
             Press(editor, "SpeedButtonAlignH");
         },
         // The X of the point picked first.
         [&](std::vector<Xy> p) { return shifted(p, {B2}, {A1.first - B2.first, 0}, false); }, 1e-6, nullptr},
        {"Align Selected Points Vertically",
         [&] {
             SelectPoints({B2, A1});
             Press(editor, "SpeedButtonAlignV");
         },
         // The Y of the point picked first.
         [&](std::vector<Xy> p) { return shifted(p, {A1}, {0, B2.second - A1.second}, false); }, 1e-6, nullptr},
        {"Duplicate Selected Objects at Specified Shift",
         [&] {
             Select(mid);
             Press(editor, "SpeedButtonCopyToPoint");
             view->Click(2.6, 0.2);
             view->Click(2.9, 0.0);
             DrawingKey(Qt::Key_Escape);
             DrawingKey(Qt::Key_Escape);
         },
         [&](std::vector<Xy> p) { return shifted(p, {A1, A2}, {0.3, -0.2}, true); }, 1.5 * px, nullptr},
        {"Duplicate at Preset Shift Horizontally",
         [&] {
             Select(mid);
             Press(editor, "SpeedButtonCopyMoveX");
             DrawingKey(Qt::Key_Escape);
         },
         [&](std::vector<Xy> p) { return shifted(p, {A1, A2}, {50 * px, 0}, true); }, 1.5 * px, nullptr},
        {"Multiply Selected Objects: two copies 0.4 mm apart along +X",
         [&] {
             DrawingKey(Qt::Key_Space);
             Press(editor, "SpeedButtonCopySelected");
             QWidget *copy = ShownTopLevel("FormCopyRotate");
             ASSERT_NE(copy, nullptr);
             view->Click(mid.first, mid.second);
             ClickButton(copy, "ButtonEnterParam");
             TypeInto(copy, "EditRepeatCopy", "2");
             TypeInto(copy, "EditStepCopy", "0.4");
             for (const char *box : {"CheckBoxUp", "CheckBoxDown", "CheckBoxLeft", "CheckBoxRight"}) {
                 auto *check = Find<QCheckBox>(copy, box);
                 if (check->isChecked() != (box == std::string("CheckBoxRight")))
                     QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
             }
             ClickButton(copy, "ButtonExecute");
             ClickButton(copy, "ButtonClose");
             EXPECT_EQ(ShownTopLevel("FormCopyRotate"), nullptr);
         },
         [&](std::vector<Xy> p) {
             p = shifted(p, {A1, A2}, {0.4, 0}, true);
             return shifted(p, {A1, A2}, {0.8, 0}, true);
         },
         1e-5, nullptr},
        // A positive angle turns clockwise on the screen; the copy shares the centre.
        {"Multiply Selected Objects: one copy turned 90 degrees about A's left end",
         [&] { ASSERT_NO_FATAL_FAILURE(CopyWindow(1, mid, A1, [](QWidget *copy) {
                   TypeInto(copy, "EditRepeatRotate", "1");
                   TypeInto(copy, "EditAngleRotate", "90");
               })); },
         [&](std::vector<Xy> p) { return shifted(p, {A2}, {A1.first - A2.first, -(A2.first - A1.first) - A2.second + A1.second}, true); },
         1e-5, nullptr},
        {"Multiply Selected Objects: B flipped upside down about A's left end",
         [&] { ASSERT_NO_FATAL_FAILURE(CopyWindow(2, {2.75, 0.85}, A1, [](QWidget *copy) {
                   QTest::mouseClick(Find<QRadioButton>(copy, "RadioFlipVertical"), Qt::LeftButton, {}, QPoint(6, 6));
               })); },
         [&](std::vector<Xy> p) {
             p = shifted(p, {B1}, {0, 2 * (A1.second - B1.second)}, true);
             return shifted(p, {B2}, {0, 2 * (A1.second - B2.second)}, true);
         },
         1e-5, nullptr},
        {"Measure Distances and Orientation",
         [&] {
             Press(editor, "SpeedButtonMeasure");
             view->Click(A1.first, A1.second);
             view->Click(B2.first, B2.second);
             QWidget *measure = ShownTopLevel("FormMeasure");
             ASSERT_NE(measure, nullptr);
             EXPECT_TRUE(Find<QLabel>(measure, "LabelMeasure")->text().contains("Distance=0.6403 mm"))
                 << Find<QLabel>(measure, "LabelMeasure")->text().toStdString();
             DrawingKey(Qt::Key_Escape);
             DrawingKey(Qt::Key_Escape);
         },
         nullptr, 0, nullptr},
        {"Analyze for Dangling Lines",
         [&] { Press(editor, "SpeedButton1Contact"); },
         nullptr, 0, "2 objects with one contact found."},
        // Picked while another point is selected: the picked point moves. Then a
        // point on the grid already: no change, and no Undo step of it, so the
        // one Undo gives back the first point off the grid.
        {"Align Selected Point To Grid, then a point on the grid",
         [&] {
             ASSERT_NO_FATAL_FAILURE(SelectPoints({A1}));
             pointToGrid(off);
         },
         [&](std::vector<Xy> p) { return shifted(p, {off}, {on.first - off.first, on.second - off.second}, false); },
         1e-6, nullptr, 1, [&] { pointToGrid(grid); }},
        {"Align Selected Point To Grid, a point on the grid", [&] { pointToGrid(grid); }, nullptr, 0, nullptr},
        {"Decrease Font Size with no text selected",
         [&] {
             DrawingKey(Qt::Key_Space);
             Press(editor, "SpeedButtonScaleTextsMinus");
         },
         nullptr, 0, "No text selected."},
        // Smaller, then larger again: two Undo steps back to the start.
        {"Decrease Font Size, then Increase Font Size",
         [&] {
             pickText();
             Press(editor, "SpeedButtonScaleTextsMinus");
         },
         [](std::vector<Xy> p) { return p; }, 0, nullptr, 1 / 1.1,
         [&] {
             pickText();
             Press(editor, "SpeedButtonScaleTextsPlus");
         },
         1},
        {"Increase Font Size",
         [&] {
             pickText();
             Press(editor, "SpeedButtonScaleTextsPlus");
         },
         [](std::vector<Xy> p) { return p; }, 0, nullptr, 1.1},
    };

    const auto textHeight = [](const std::string &saved) { return SavedRecords(saved, "Text#").at(0).at(2); };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = Saved();
        const std::vector<Xy> points = SavedPoints(before);
        ASSERT_FALSE(window.IsModified());
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(row.use());
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        EXPECT_EQ(messages.boxes, row.box ? std::vector<std::string>{row.box} : std::vector<std::string>{});
        if (!row.expect) {
            // Looking, or a refused or empty use, changes nothing.
            EXPECT_FALSE(window.IsModified());
            EXPECT_EQ(Saved(), before);
            continue;
        }
        EXPECT_TRUE(window.IsModified());
        const std::string after = Saved();
        ExpectSamePoints(SavedPoints(after), row.expect(points), row.tol);
        EXPECT_NEAR(textHeight(after), textHeight(before) * row.textHeight, 1e-6 * textHeight(before));
        int steps = 1;
        if (row.then) {
            messages.boxes.clear();
            ASSERT_NO_FATAL_FAILURE(row.then());
            ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
            EXPECT_EQ(messages.boxes, std::vector<std::string>{});
            EXPECT_EQ(window.IsModified(), row.thenHeight != 0);
            const std::string next = Saved();
            if (row.thenHeight == 0) {
                EXPECT_EQ(next, after);
            } else {
                ++steps;
                EXPECT_EQ(SavedPoints(next), SavedPoints(after));
                EXPECT_NEAR(textHeight(next), textHeight(before) * row.thenHeight, 1e-5 * textHeight(before));
            }
        }
        // Its Undo steps give back the drawing exactly as it was saved before.
        for (int i = 0; i < steps; ++i) DrawingKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(Saved(), before);
    }
    EXPECT_EQ(Saved(), start);
    EXPECT_EQ(Sorted(SavedPoints(Saved())), Sorted(typed));
}

// The tools that draw or reshape, each once beside the lamp: what it adds to the
// saved drawing (objects and where their points lie), the change mark, and Undo.
TEST_F(DrawingTools, EachDrawingToolAddsWhatItNamesAndUndoTakesItBack) {
    TypeNewObject(&window, editor, "Line", "X1=2.5 Y1=0.5 X2=3 Y2=0.5");
    TypeNewObject(&window, editor, "Line", "X1=2.5 Y1=0.8 X2=3 Y2=0.9");
    drawing = EditorPageByClick(editor, 0);
    const DrawingView fitted(editor, drawing);
    view = &fitted;
    const double px = 1 / fitted.Scale();
    // A polyline between A and B, and a line ending 4 px left of A's left end.
    TypeNewObject(&window, editor, "PoliLine", "X1=2.55 Y1=0.65 X2=2.75 Y2=0.7 X3=2.95 Y3=0.65");
    const std::string c = "X1=" + std::to_string(A1.first - 4 * px) + " Y1=0.5 X2=2.3 Y2=0.65";
    TypeNewObject(&window, editor, "Line", c.c_str());
    const auto clicks = [&](std::initializer_list<Xy> at) {
        for (const Xy &p : at) view->Click(p.first, p.second);
    };
    const auto escape = [&](int times) {
        for (int i = 0; i < times; ++i) DrawingKey(Qt::Key_Escape);
    };
    struct Row {
        const char *name;
        std::function<void()> use;
        int points, lines, splains, texts;  // added
        std::vector<Xy> at;                 // new points, within 1.5 px
        const char *kinds = nullptr;        // of the saved curves afterwards: Y polyline, N spline
    };
    // The kind letter of each saved curve, in order.
    const auto kinds = [](const std::string &saved) {
        std::string letters;
        for (std::size_t at = saved.find("\nSplain#"); at < saved.find("%END"); at = saved.find("\nSplain#", at + 1))
            letters += saved.at(saved.find(' ', at) + 1);
        return letters;
    };
    const std::vector<Row> rows = {
        {"Add Point", [&] { Press(editor, "SpeedButtonToolPoint"); clicks({{2.7, 0.2}}); escape(1); }, 1, 0, 0, 0,
         {{2.7, 0.2}}},
        {"Add Line", [&] { Press(editor, "SpeedButtonLineFree"); view->Click(2.55, 0.1); view->Move(2.75, 0.3); view->Click(2.95, 0.35); escape(1); },
         2, 1, 0, 0, {{2.55, 0.1}, {2.95, 0.35}}},
        {"Add Vertical or Horizontal Line",
         [&] { Press(editor, "SpeedButtonLineFixed"); view->Click(2.55, 0.1); view->Move(2.75, 0.15); view->Click(2.95, 0.15); escape(1); },
         2, 1, 0, 0, {{2.55, 0.1}, {2.95, 0.1}}},
        {"Add Rectangle", [&] { Press(editor, "SpeedButtonRect"); view->Click(2.55, 0.4); view->Move(2.75, 0.2); view->Click(2.95, 0.1); escape(1); },
         4, 4, 0, 0, {{2.55, 0.4}, {2.95, 0.4}, {2.95, 0.1}, {2.55, 0.1}}},
        {"Polyline", [&] { Press(editor, "SpeedButtonPolyline"); clicks({{2.55, 0.1}, {2.75, 0.3}, {2.95, 0.1}}); escape(2); },
         3, 0, 1, 0, {{2.55, 0.1}, {2.75, 0.3}, {2.95, 0.1}}},
        {"Spline", [&] { Press(editor, "SpeedButtonSplain"); clicks({{2.55, 0.1}, {2.75, 0.3}, {2.95, 0.1}}); escape(2); },
         3, 0, 1, 0, {{2.55, 0.1}, {2.75, 0.3}, {2.95, 0.1}}},
        // From (2.75, 0.2) onto line A: a normal to its foot, and A split there.
        {"Add Normal Splitting an Existing Line", [&] { Press(editor, "SpeedButtonPerpLineBreak"); clicks({{2.6, 0.5}, {2.75, 0.2}}); escape(2); },
         2, 2, 0, 0, {{2.75, 0.2}, {2.75, 0.5}}},
        {"Split Line by Normal Projection", [&] { Press(editor, "SpeedButtonPerpBreakOnly"); clicks({{2.6, 0.5}, {2.75, 0.2}}); escape(2); },
         1, 1, 0, 0, {{2.75, 0.5}}},
        {"Merge All Points in the Rectangle", [&] { Press(editor, "SpeedButtonLinkRect"); clicks({{A1.first - 2 * px, A1.second}}); escape(1); },
         -1, 0, 0, 0, {}},
        {"Add point to spline or Polyline", [&] { Press(editor, "SpeedButtonInsSplainPoint"); clicks({{2.65, 0.675}}); escape(1); },
         1, 0, 0, 0, {{2.65, 0.675}}},
        {"Continue spline", [&] { Press(editor, "SpeedButtonProlongSplain"); clicks({{2.85, 0.675}, {2.95, 0.75}}); escape(2); },
         1, 0, 0, 0, {{2.95, 0.75}}},
        {"Convert: spline <-> polyline",
         [&] {
             Press(editor, "SpeedButtonSplainPolyline");
             clicks({{2.65, 0.675}});
             auto *menu = Find<QMenu>(editor, "PopupMenuSplainPolyline");
             ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
             QAction *spline = nullptr;
             for (QAction *a : menu->actions())
                 if (a->objectName() == QLatin1String("PopUpMenuSpline")) spline = a;
             ASSERT_NE(spline, nullptr);
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(spline).center());
             escape(1);
         },
         0, 0, 0, 0, {}, "N"},
        // A rectangle drawn around B from its top-left corner, applied with a
        // double click; Delete takes what it selected.
        {"Select Objects in The Rectangle",
         [&] {
             Press(editor, "SpeedButtonSelectRect");
             const QPoint topLeft = view->At(B1.first, B2.second) + QPoint(-6, -6);
             const QPoint bottomRight = view->At(B2.first, B1.second) + QPoint(6, 6);
             SendMouse(drawing, QEvent::MouseMove, topLeft + QPoint(35, 35), Qt::NoButton);
             SendMouse(drawing, QEvent::MouseButtonPress, topLeft + QPoint(35, 35), Qt::LeftButton);
             SendMouse(drawing, QEvent::MouseMove, bottomRight, Qt::LeftButton);
             SendMouse(drawing, QEvent::MouseButtonRelease, bottomRight, Qt::NoButton);
             SendMouse(drawing, QEvent::MouseButtonDblClick, bottomRight, Qt::LeftButton);
             SendMouse(drawing, QEvent::MouseButtonRelease, bottomRight, Qt::NoButton);
             QApplication::processEvents();
             escape(1);
             Press(editor, "SpeedButtonDelete");
         },
         -2, -1, 0, 0, {}},
        {"Callout",
         [&] {
             AnswerTextInput(QStringLiteral("Cap"));
             Press(editor, "SpeedButtonTextCallOut");
             view->Click(2.7, 0.2);
             ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
             escape(1);
         },
         0, 0, 0, 1, {}},
        // The polyline picked and laid again 0.6 mm right of itself.
        {"Duplicate Selected Objects at Specified Shift: a polyline",
         [&] {
             Press(editor, "SpeedButtonSelect");
             DrawingKey(Qt::Key_Space);
             clicks({{2.65, 0.675}});
             Press(editor, "SpeedButtonCopyToPoint");
             clicks({{2.55, 0.65}, {3.15, 0.65}});
             escape(2);
         },
         3, 0, 1, 0, {{3.15, 0.65}, {3.35, 0.7}, {3.55, 0.65}}, "YY"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = Saved();
        const std::vector<Xy> points = SavedPoints(before);
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(row.use());
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        Press(editor, "SpeedButtonSelect");
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_TRUE(window.IsModified());
        const std::string after = Saved();
        EXPECT_EQ(NumberOf(after, "points"), NumberOf(before, "points") + row.points);
        EXPECT_EQ(NumberOf(after, "lines"), NumberOf(before, "lines") + row.lines);
        EXPECT_EQ(NumberOf(after, "splains"), NumberOf(before, "splains") + row.splains);
        EXPECT_EQ(NumberOf(after, "texts"), NumberOf(before, "texts") + row.texts);
        if (row.kinds) {
            EXPECT_EQ(kinds(after), row.kinds);
        }
        const std::vector<Xy> now = SavedPoints(after);
        for (const Xy &w : row.at) {
            bool found = false;
            for (const Xy &p : now) found |= std::hypot(p.first - w.first, p.second - w.second) <= 1.5 * px;
            EXPECT_TRUE(found) << "no point at " << w.first << ", " << w.second;
        }
        // One step takes the whole object back, a curve too: no curve of one
        // point is left to be saved.
        DrawingKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(window.IsModified());
        const std::string undone = Saved();
        EXPECT_EQ(Sorted(SavedPoints(undone)), Sorted(points));
        EXPECT_EQ(NumberOf(undone, "lines"), NumberOf(before, "lines"));
        EXPECT_EQ(NumberOf(undone, "splains"), NumberOf(before, "splains"));
        EXPECT_EQ(kinds(undone), kinds(before));
        EXPECT_EQ(NumberOf(undone, "texts"), NumberOf(before, "texts"));
    }
}

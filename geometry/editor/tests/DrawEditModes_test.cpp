#include "geometry/editor/tests/DrawingHost.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

// The modes that change what is drawn: splitting, normals, merging, snapping a
// point, curve points, text editing and the arc tools.
class EditModesTest : public DrawingTest {
  protected:
    // A line in user coordinates.
    void Line(double x1, double y1, double x2, double y2) {
        QString error;
        doc->AddLineByCoords(error, float(x1), float(-y1), float(x2), float(-y2));
        ASSERT_TRUE(error.isEmpty());
    }
    // An arc through three user points.
    void Arc(double x1, double y1, double xm, double ym, double x2, double y2) {
        QString error;
        doc->AddArcBy3Points(error, float(x1), float(-y1), float(xm), float(-ym), float(x2), float(-y2));
        ASSERT_TRUE(error.isEmpty());
    }
    QPointF Centre(int arc) {
        doc->InvalidateArcGeometry();
        doc->ComputeArcGeometry(arc);
        return QPointF(doc->Arcs[arc].CentreX, -doc->Arcs[arc].CentreY);
    }
};

TEST_F(EditModesTest, SplitNormalAndMerge) {
    Line(0, 0, 10, 0);
    doc->Redraw();
    Tool("SpeedButtonBreak");
    Click(At(4, 0));
    ASSERT_EQ(doc->LineCount, 2);
    EXPECT_TRUE(boxes.boxes.empty());

    // A normal from (7, 3) onto the line: a new line to the foot, the line split there.
    Tool("SpeedButtonPerpLineBreak");
    Click(At(7, 0));
    EXPECT_EQ(CurrentStage(), 2);
    Click(At(7, 3));
    ASSERT_EQ(doc->LineCount, 4);
    int normals = 0, endingAtFoot = 0;
    for (int i = 1; i <= doc->LineCount; ++i) {
        const QPointF a = LineEnd(i, 1), b = LineEnd(i, 2);
        normals += std::fabs(a.x() - 7) < 1e-4 && std::fabs(b.x() - 7) < 1e-4 &&
                   std::fabs(std::fabs(a.y() - b.y()) - 3) < 1e-4;
        endingAtFoot += (std::fabs(a.x() - 7) < 1e-4 && std::fabs(a.y()) < 1e-4) ||
                        (std::fabs(b.x() - 7) < 1e-4 && std::fabs(b.y()) < 1e-4);
    }
    EXPECT_EQ(normals, 1);
    EXPECT_EQ(endingAtFoot, 3);  // the normal and both halves of the split line

    // Two free points within 12 pixels of the click merge into one.
    QString error;
    doc->AddFreePoint(error, 20, -20);
    doc->AddFreePoint(error, 20.5f, -20);
    const int before = doc->PointCount;
    Tool("SpeedButtonLinkRect");
    Click(At(20.2, 20));
    EXPECT_EQ(doc->PointCount, before - 1);
}

// A click on a line 4 px from another line's end snaps to that end, which the
// clicked line does not pass through: nothing is split, and the status line says why.
TEST_F(EditModesTest, ASplitThatSnapsAwaySaysWhy) {
    Line(0, 0, 10, 0);
    Line(5, 0.4, 5, 5);
    doc->Redraw();
    Tool("SpeedButtonBreak");
    Click(At(5, 0));
    EXPECT_EQ(doc->LineCount, 2);
    EXPECT_TRUE(boxes.boxes.empty());
    const std::string said = page->PanelStatus()->text().trimmed().toStdString();
    EXPECT_EQ(said.rfind("Nothing split: the click snapped to the end of line Id=", 0), 0u) << said;
    EXPECT_NE(said.find(" at X=5"), std::string::npos) << said;
    EXPECT_NE(said.find("Y=0.4"), std::string::npos) << said;
    // Away from that end the line splits, and says where.
    Click(At(2, 0));
    EXPECT_EQ(doc->LineCount, 3);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(page->PanelStatus()->text().trimmed().left(19).toStdString(), "Split 1 object at X");
}

TEST_F(EditModesTest, PointToGridCurvePointsAndTextEditing) {
    doc->GridStep = 1;
    doc->GridShown = true;
    doc->AlignToGrid = true;
    QString error;
    doc->AddFreePoint(error, 1.3f, -2.2f);
    doc->Redraw();
    Tool("SpeedButtonPointToGrid");
    Click(At(1.3, 2.2));
    EXPECT_NEAR(UserPoint(1).x(), 1, 1e-5);
    EXPECT_NEAR(UserPoint(1).y(), 2, 1e-5);

    doc->AlignToGrid = false;
    Tool("SpeedButtonPolyline");
    Click(At(10, 10));
    Click(At(20, 10));
    SendModeEvent(MeEsc);
    SendModeEvent(MeEsc);
    ASSERT_EQ(doc->SplineCount, 1);
    EXPECT_TRUE(doc->Splines[1].IsPolyline);
    Tool("SpeedButtonInsSplainPoint");
    Click(At(15, 10.2));
    EXPECT_EQ(doc->Splines[1].NPoints(), 3);
    Tool("SpeedButtonProlongSplain");
    Click(At(15, 10));
    EXPECT_EQ(CurrentStage(), 2);
    Click(At(25, 12));
    EXPECT_EQ(doc->Splines[1].NPoints(), 4);
    SendModeEvent(MeEsc);
    SendModeEvent(MeEsc);

    doc->AddText(1, At(30, 5).x(), At(30, 5).y(), error, QStringLiteral("Old"), false);
    doc->Redraw();
    boxes.inputs = {QStringLiteral("New")};
    Tool("SpeedButtonEditText");
    Click(At(30.5, 4.5));
    ASSERT_EQ(doc->TextCount, 1);
    EXPECT_EQ(doc->Texts[1].Text, QStringLiteral("New"));
    Tool("SpeedButtonUndo");
    EXPECT_EQ(doc->Texts[1].Text, QStringLiteral("Old"));
}

TEST_F(EditModesTest, ArcTools) {
    Arc(0, 0, 5, 5, 10, 0);        // centre (5, 0), radius 5
    Arc(20, 0, 23, 3, 26, 0);      // centre (23, 0), radius 3
    doc->Redraw();
    // The second arc takes the first one's centre.
    Tool("SpeedButtonTwoArcs");
    Click(At(23, 3));
    EXPECT_EQ(CurrentStage(), 2);
    Click(At(5, 5));
    const QPointF moved = Centre(2);
    EXPECT_NEAR(moved.x(), 5, 1e-3);
    EXPECT_NEAR(moved.y(), 0, 1e-3);
    Tool("SpeedButtonUndo");
    EXPECT_NEAR(Centre(2).x(), 23, 1e-3);

    // Dragging the first arc outwards by 2 units grows its radius by 2.
    Tool("SpeedButtonDeltaRadius");
    Click(At(5, 5));
    EXPECT_EQ(CurrentStage(), 2);
    Move(At(5, 5));
    Press(At(5, 5));
    Move(At(5, 6));
    Move(At(5, 7));
    Release(At(5, 7));
    doc->InvalidateArcGeometry();
    EXPECT_NEAR(std::hypot(UserPoint(doc->Arcs[1].MiddlePoint).x() - 5, UserPoint(doc->Arcs[1].MiddlePoint).y()), 7,
                1e-3);
    SendModeEvent(MeEsc);
    SendModeEvent(MeEsc);
    EXPECT_EQ(ModeProcedure, SelectMode);
}

}  // namespace

namespace {

TEST_F(EditModesTest, ExplicitShiftMovesUpAndArcPointsSlide) {
    Line(0, 0, 5, 0);
    doc->Redraw();
    Tool("SpeedButtonMoveDxDy");
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"No object selected.|Geom"});
    Click(At(2.5, 0));
    // Answer the translation dialog once it is up: dx 1, dy 2 (user Y up).
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("EditDx"))->setText(QStringLiteral("1"));
        dialog->findChild<QLineEdit *>(QStringLiteral("EditDy"))->setText(QStringLiteral("2"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BitBtnOk")), Qt::LeftButton);
    });
    Tool("SpeedButtonMoveDxDy");
    EXPECT_NEAR(LineEnd(1, 1).x(), 1, 1e-5);
    EXPECT_NEAR(LineEnd(1, 1).y(), 2, 1e-5);
    EXPECT_EQ(ModeProcedure, SelectMode);

    // The end of an arc slides along its circle.
    Arc(20, 0, 25, 5, 30, 0);  // centre (25, 0), radius 5
    doc->Redraw();
    Tool("SpeedButtonMoveByArc");
    Click(At(30, 0));
    ASSERT_EQ(CurrentStage(), 2);
    Move(At(30, 0));
    Press(At(30, 0));
    Move(At(30, 2));
    Move(At(30, 3));
    Release(At(30, 3));
    const QPointF end = UserPoint(doc->Arcs[1].EndPoint);
    EXPECT_GT(end.y(), 0.5);
    EXPECT_NEAR(std::hypot(end.x() - 25, end.y()), 5, 1e-3);
}

}  // namespace

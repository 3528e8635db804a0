// The geometry check over a document with a test editor: the fault's frame made
// current with the Geometry page in front, a passed geometry not checked again.
#include "geometry/editor/AnalyzeGeom.h"

#include "foundation/ClrScheme.h"
#include "foundation/Utils.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"

#include <gtest/gtest.h>

namespace {

class AnalyzeGeom : public ::testing::Test {
  public:
    void SetUp() override {
        HostEditorName = QStringLiteral("Geometry");
        SetColorScheme(1);
        doc.Clear(1);
        doc.AxisSym = false;
    }
    // A closed square (or an open chain) of lines in the current frame.
    void Square(float x, float y, float side, bool closed = true) {
        QString error;
        const int first = doc.PointCount + 1;
        for (const auto &[dx, dy] : {std::pair{0.f, 0.f}, {side, 0.f}, {side, -side}, {0.f, -side}})
            doc.AddPoint(error, x + dx, y + dy);
        for (int i = 0; i < (closed ? 4 : 3); ++i) doc.AddLine(first + i, first + (i + 1) % 4, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    bool Check(int mode) {
        return CheckGeometry(mode, doc, editor, [this] { ++geometryPageShown; });
    }

    TestEditor editor;
    TestHub hub;
    DwgComplete doc{&editor, &hub};
    ScriptedBoxes boxes;
    int geometryPageShown = 0;
};

}  // namespace

TEST_F(AnalyzeGeom, AFaultOnAnotherFrameMakesItCurrentOnTheGeometryPage) {
    Square(0, 0, 10);
    doc.CurrentFrame = 2;
    Square(20, 0, 10, false);
    doc.CurrentFrame = 1;
    editor.mainWindowEnabled = true;
    EXPECT_FALSE(Check(1));
    EXPECT_EQ(doc.CurrentFrame, 2);
    EXPECT_EQ(geometryPageShown, 1);
    EXPECT_EQ(editor.waitPanelText, "Analyzing...");
    EXPECT_FALSE(editor.waitPanel);
    EXPECT_TRUE(editor.mainWindowEnabled);
    // The box names the open square's three lines, on the other frame, and what to
    // do with the first.
    std::string marked;
    for (int i = 5; i <= 7; ++i) marked += (i > 5 ? ", line Id=" : "line Id=") + std::to_string(doc.Lines[i].Id);
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"Objects out of contours found.\nSee the marked objects: " +
                                                     marked + ".\nLine Id=" + std::to_string(doc.Lines[5].Id) +
                                                     " closes no contour: join its ends to other objects or delete "
                                                     "it.|Geometry"}));
    // Still faulty: checked again, not passed.
    EXPECT_FALSE(Check(1));
}

TEST_F(AnalyzeGeom, APassedGeometryIsNotCheckedAgainUntilItChanges) {
    Square(0, 0, 10);
    EXPECT_TRUE(Check(0));
    editor.waitPanelText.clear();
    EXPECT_TRUE(Check(0));  // mode 0 never marks the geometry as passed
    EXPECT_EQ(editor.waitPanelText, "Analyzing...");
    EXPECT_TRUE(Check(1));
    editor.waitPanelText.clear();
    EXPECT_TRUE(Check(1));
    EXPECT_TRUE(Check(0));
    EXPECT_TRUE(editor.waitPanelText.isEmpty());
    EXPECT_EQ(geometryPageShown, 0);
    EXPECT_TRUE(boxes.boxes.empty());

    Square(20, 0, 10, false);
    EXPECT_FALSE(Check(1));
    EXPECT_EQ(editor.waitPanelText, "Analyzing...");
}

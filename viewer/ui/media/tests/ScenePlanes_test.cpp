/*
 * Checks the arithmetic behind the 3D scene without opening a window. A ScenePlanes is filled by
 * running the same items through two passes: the first measures and counts them, the second stores
 * them scaled and centred. ViewTransform3d turns successive mouse positions and buttons into
 * angles, shift and zoom. The height functions then place solids by the centre and scale held in a
 * View3d.
 */
#include "viewer/model/Vv3d.h"
#include "viewer/ui/media/ScenePlanes.h"
#include "viewer/ui/media/SceneDrawing.h"
#include "viewer/ui/media/ViewTransform3d.h"

#include <gtest/gtest.h>

#include <functional>

namespace viewer {
namespace {

// Runs both passes over the same items, as the windows do.
void Build(ScenePlanes &scene, bool normalise, const std::function<void()> &items) {
    // The second pass relies on the counts and extents of the first, so items must add the same
    // things each time it is called.
    for (int pass = 1; pass <= 2; ++pass) {
        scene.BeginScenePass(pass, normalise);
        items();
        scene.EndScenePass();
    }
}

TEST(ScenePlanes, FitsTheLargestExtentIntoTheUnitCube) {
    ScenePlanes scene;
    Build(scene, true, [&] {
        scene.AddSceneTriangleVertex(0x0000FF, 0, 0, 0);
        scene.AddSceneTriangleVertex(0x0000FF, 4, 0, 0);
        scene.AddSceneTriangleVertex(0x0000FF, 4, 2, 0);
        scene.AddSceneLine(0, 0, 0, 4, 2, 0);
    });
    // The extents are 4 in x and 2 in y, so the scale is 2 / 4 = 0.5 about the centre (2, 1). Thus
    // x = 0 goes to (0 - 2) * 0.5 = -1 and y = 2 to (2 - 1) * 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(scene.Scale(), 0.5);
    ASSERT_EQ(scene.Triangles().size(), 3u);
    EXPECT_DOUBLE_EQ(scene.Triangles()[0].x, -1);
    EXPECT_DOUBLE_EQ(scene.Triangles()[2].x, 1);
    EXPECT_DOUBLE_EQ(scene.Triangles()[2].y, 0.5);
    // The colour's low byte is red: 0x0000FF gives red 1 and blue 0.
    EXPECT_DOUBLE_EQ(scene.Triangles()[0].red, 1);
    EXPECT_DOUBLE_EQ(scene.Triangles()[0].blue, 0);
    ASSERT_EQ(scene.Lines().size(), 1u);
    EXPECT_DOUBLE_EQ(scene.Lines()[0].x2, 1);
}

TEST(ScenePlanes, HeightsCountOnlyAboveAUnitAndNothingIsMirrored) {
    struct Case {
        const char *name;
        std::vector<std::array<double, 3>> points;
        double scale;
    };
    // The scale is 2 over the largest extent that counts: 2 / 10 = 0.2, or 2 / 40 = 0.05 once the
    // height leads. With no extent at all it stays 1.
    const Case cases[] = {
        {"flat: x and y only", {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}}, 0.2},
        {"height 0.5 does not count", {{0, 0, 0}, {10, 0, 0.5}, {0, 5, 0}}, 0.2},
        {"height 40 counts", {{0, 0, 0}, {10, 0, 40}, {0, 5, 0}}, 0.05},
        {"empty", {}, 1},
        {"one point", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScenePlanes scene;
        Build(scene, true, [&] {
            for (const auto &p : c.points)
                scene.AddSceneQuadVertex(0, p[0], p[1], p[2]);
        });
        EXPECT_DOUBLE_EQ(scene.Scale(), c.scale);
    }
}

TEST(ScenePlanes, SecondPassCannotAddMoreThanTheFirstCounted) {
    ScenePlanes scene;
    scene.BeginScenePass(1, true);
    scene.AddSceneTriangleVertex(0, 0, 0, 0);
    scene.AddSceneLine(0, 0, 0, 1, 1, 0);
    scene.EndScenePass();
    scene.BeginScenePass(2, true);
    // Five of each are offered, but the first pass saw one triangle vertex, no quad vertex and one
    // line, so just that many are kept.
    for (int i = 0; i < 5; ++i) {
        scene.AddSceneTriangleVertex(0, i, 0, 0);
        scene.AddSceneQuadVertex(0, i, 0, 0);
        scene.AddSceneLine(0, 0, 0, i, 1, 0);
    }
    scene.EndScenePass();
    EXPECT_EQ(scene.Triangles().size(), 1u);
    EXPECT_EQ(scene.Quads().size(), 0u);
    EXPECT_EQ(scene.Lines().size(), 1u);
    // A rebuild without normalising keeps the first fit.
    Build(scene, false, [&] { scene.AddSceneTriangleVertex(0, 1, 1, 0); });
    // The first pass spanned one unit, hence 2 / 1 = 2. The wider x values of the second pass did
    // not alter it.
    EXPECT_DOUBLE_EQ(scene.Scale(), 2);
    scene.ClearScene();
    EXPECT_TRUE(scene.Triangles().empty());
}

TEST(ViewTransform3d, DragsTurnShiftAndZoom) {
    ViewTransform3d t;
    EXPECT_FLOAT_EQ(t.angle[0], 45);
    EXPECT_FLOAT_EQ(t.angle[2], -15);

    // Without a button nothing changes and the result is false. The next call, the press, sets the
    // point from which later moves are measured.
    EXPECT_FALSE(t.DragView3d(false, 100, 100, 0));
    t.DragView3d(false, 100, 100, DragLeft);
    EXPECT_TRUE(t.DragView3d(false, 110, 100, DragLeft));
    EXPECT_FLOAT_EQ(t.angle[2], -14);  // 10 pixels right: 1 degree about z
    EXPECT_TRUE(t.DragView3d(false, 110, 120, DragLeft));
    // 20 pixels down take 2 degrees off the 45 about x.
    EXPECT_FLOAT_EQ(t.angle[0], 43);

    // The right button joining the left one zooms.
    EXPECT_TRUE(t.DragView3d(false, 110, 125, DragLeft | DragRight));
    // Each pixel down adds 0.01 to the scale, so 5 pixels give 1.05 and the same way back gives 1
    // again.
    EXPECT_FLOAT_EQ(t.scale, 1.05f);
    EXPECT_TRUE(t.DragView3d(false, 110, 120, DragLeft | DragRight));
    EXPECT_FLOAT_EQ(t.scale, 1.0f);

    t.DragView3d(false, 0, 0, DragRight);
    EXPECT_TRUE(t.DragView3d(false, 50, -20, DragRight));
    // A hundredth per pixel: 50 to the right give 0.5. Moving 20 up gives +0.2, since mouse y
    // grows downwards and the shift upwards.
    EXPECT_FLOAT_EQ(t.shift[0], 0.5f);
    EXPECT_FLOAT_EQ(t.shift[1], 0.2f);
    // While painting the mouse is followed but nothing changes the picture.
    EXPECT_FALSE(t.DragView3d(true, 60, -20, DragRight));

    t.ResetView3d();
    EXPECT_FLOAT_EQ(t.shift[0], 0);
    EXPECT_FLOAT_EQ(t.scale, 1);
}

TEST(SceneDrawing, PrismAndFrustumHeightsTakeTheZFactorDifferently) {
    View3d view;
    view.cx = 1;
    view.cy = 2;
    view.cz = 1;
    view.sceneScale = 0.5;
    view.zFactor = 2;
    EXPECT_DOUBLE_EQ(PlacedX(view, 3), 1);
    EXPECT_DOUBLE_EQ(PlacedY(view, 0), -1);
    // The prism's factor stretches the distance from the centre: (3 - 1) * 0.5 * 2 = 2. The
    // frustum's multiplies the height before the centre is taken off: (6 - 1) * 0.5 = 2.5. With a
    // factor of 1 both would give 1.
    EXPECT_DOUBLE_EQ(PrismHeight(view, 3), (3 - 1) * 0.5 * 2);
    EXPECT_DOUBLE_EQ(FrustumHeight(view, 3), (3 * 2 - 1) * 0.5);
}

}  // namespace
}  // namespace viewer

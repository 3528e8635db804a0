/*
 * Checks the grid model's basic parts on hand-made values: point angles, projection and inside
 * tests, parameter records and block copying. Each test builds its own objects and calls the model
 * directly, without reading a file. Node, cell and bound numbers start at 1, so the arrays filled
 * here carry a padding 0 in slot 0.
 */
#include "solver/model/GridModel.h"

#include "solver/model/tests/SolverTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace solver_testing;

namespace {

TPoint Point(double x, double y, double z = 0) {
    TPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

TEST(GridModel, PointAngles) {
    TPoint p = Point(0, -1);
    p.UpdatePolar();
    EXPECT_DOUBLE_EQ(p.length, 1);
    // The angle runs from 0 to 2 pi, so straight down gives 1.5 pi and not -pi/2.
    EXPECT_DOUBLE_EQ(p.phi, 1.5 * std::numbers::pi);
    p = Point(0, 0);
    p.phi = 7;
    p.UpdatePolar();
    EXPECT_EQ(p.phi, 0);

    // Here theta is measured from the z axis and phi around it. On the axis phi comes out as pi/2,
    // but at the origin both angles become 0. For (-1, -1, -sqrt 2) the length is 2, so theta =
    // acos(-sqrt 2 / 2) = 0.75 pi.
    p = Point(0, 0, 2);
    p.UpdateSpherical();
    EXPECT_DOUBLE_EQ(p.length, 2);
    EXPECT_EQ(p.theta, 0);
    EXPECT_DOUBLE_EQ(p.phi, std::numbers::pi / 2);
    p = Point(0, 0, 0);
    p.theta = p.phi = 3;
    p.UpdateSpherical();
    EXPECT_EQ(p.length, 0);
    EXPECT_EQ(p.theta, 0);
    EXPECT_EQ(p.phi, 0);
    p = Point(-1, -1, -std::sqrt(2.0));
    p.UpdateSpherical();
    EXPECT_NEAR(p.theta, 0.75 * std::numbers::pi, 1e-15);
    EXPECT_NEAR(p.phi, 1.25 * std::numbers::pi, 1e-15);

    // A vector this short is not divided, though its length is stored. Otherwise length keeps the
    // size from before the division: 5 for (3, 4).
    p = Point(1e-11, 0);
    p.Normalize();
    EXPECT_EQ(p.x, 1e-11);
    EXPECT_EQ(p.length, 1e-11);
    p = Point(3, 4);
    p.Normalize();
    EXPECT_DOUBLE_EQ(p.x, 0.6);
    EXPECT_DOUBLE_EQ(p.length, 5);
}

TEST(GridModel, SegmentsAndCells) {
    TPoint p = Point(0.5, 3, 7);
    EXPECT_TRUE(ProjectOnSegment(Point(0, 0), p, Point(1, 0)));
    EXPECT_DOUBLE_EQ(p.x, 0.5);
    EXPECT_DOUBLE_EQ(p.y, 0);
    EXPECT_EQ(p.z, 7);
    // The foot would lie at x = 3, outside the segment. The call returns false yet still
    // overwrites the point, here with the middle, 0.5.
    p = Point(3, 1);
    EXPECT_FALSE(ProjectOnSegment(Point(0, 0), p, Point(1, 0)));
    EXPECT_DOUBLE_EQ(p.x, 0.5);

    TGridBlock block;
    block.SetNodeCount(4);
    block.NodeAt(2) = Point(1, 0);
    block.NodeAt(3) = Point(1, 1);
    block.NodeAt(4) = Point(0, 1);
    block.SetCellCount(1);
    block.CellAt(1).SetNodeCount(4);
    block.CellAt(1).nodes = {0, 1, 2, 3, 4};
    block.ComputeCellGeometry();
    EXPECT_TRUE(PointInCell(block.NodeAt(3), block.CellAt(1), block));
    EXPECT_TRUE(PointInCell(Point(0.5, 0.5), block.CellAt(1), block));
    EXPECT_FALSE(PointInCell(Point(1.001, 0.5), block.CellAt(1), block));

    MessageCapture messages;
    EXPECT_EQ(Distance(nullptr, &block.NodeAt(1)), 0);
    EXPECT_EQ(messages.Take(), (std::vector<std::string>{"Warning: NULL pointer."}));
    EXPECT_DOUBLE_EQ(Distance(Point(1, 2, 3), Point(1, 2, 5)), 2);
}

TEST(GridModel, ParameterRecords) {
    TParameter record;
    EXPECT_FALSE(record.AddId(5));  // capacity 0
    record.SetCapacity(2);
    EXPECT_TRUE(record.AddId(5));
    EXPECT_TRUE(record.AddId(6));
    EXPECT_FALSE(record.AddId(7));
    EXPECT_EQ(record.Count(), 2);

    std::u16string value;
    record.text = u"HEAT=1;OPTIC=Active;";
    EXPECT_TRUE(FindParamValue(value, record, u"OPTIC"));
    EXPECT_EQ(value, u"Active");
    record.text = u"XOPTIC=1;";
    // XOPTIC merely ends in the name, which is no match, and a miss empties the value left by the
    // earlier call.
    EXPECT_FALSE(FindParamValue(value, record, u"OPTIC"));
    EXPECT_EQ(value, u"");
    record.text = u"A=1;OPTIC=Active";  // a last pair without ";" is no pair
    EXPECT_FALSE(FindParamValue(value, record, u"OPTIC"));
}

TEST(GridModel, BlockCopyAndExtraNodes) {
    TGridBlock source;
    source.name = u"kept out";
    source.label = u"%GRID3";
    source.material = u"Copper";
    source.SetNodeCount(3);
    source.NodeAt(2) = Point(1, 0);
    source.NodeAt(3) = Point(0, 1);
    source.SetCellCount(1);
    source.CellAt(1).SetNodeCount(3);
    source.CellAt(1).nodes = {0, 1, 2, 3};
    source.SetBoundCount(1);
    source.BoundAt(1).m = 1;
    source.BoundAt(1).cells = {0, 1};
    source.BoundAt(1).codes = {0, -1};
    source.lineIds[1] = 9;
    // Extra nodes are numbered on from the 3 real ones. The second argument is the node each
    // refers back to, so extra node 2 gives 3.
    EXPECT_EQ(source.AddExtraNode(0, 2), 4);
    EXPECT_EQ(source.AddExtraNode(0, 3), 5);
    EXPECT_EQ(source.NExtra(), 2);

    TGridBlock target;
    target.name = u"target";
    target.CopyFrom(source);
    EXPECT_EQ(target.name, u"target");
    EXPECT_EQ(target.label, u"%GRID3");
    EXPECT_EQ(target.material, u"Copper");
    EXPECT_EQ(target.CellAt(1).id, 1);
    EXPECT_EQ(target.lineIds[1], 9);
    EXPECT_TRUE(target.BoundAt(1).nodes.empty());  // no chain in the source, none in the copy
    EXPECT_EQ(target.ExtraNode(2), 3);
    EXPECT_EQ(target.extraCapacity, 2);
}

}  // namespace

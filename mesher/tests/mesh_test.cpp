// The whole generation over a corpus of regions, each mesh checked the way a
// consumer of the mesh file relies on it.

#include "mesh_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {

using namespace trimora;
using trimora::testing::ExpectValidCells;
using trimora::testing::MeshArea;
using trimora::testing::MeshFile;
using trimora::testing::MeshFromText;
using trimora::testing::SurfaceOf;

constexpr double Pi = std::numbers::pi;

struct Region {
    const char *name;
    std::string text;
    // Zero switches this comparison off, as for the lamp profile; the area is then checked only
    // against the mesh's own boundary.
    double area;           // of the region itself; arcs make the mesh's a little different
    double areaTolerance;  // relative
    std::vector<int> oneSided, twoSided;
    double minAngle;  // degrees, the smallest angle of any cell at least
};

const std::string SquareOf10 = "0 0 1 0 0 10 1 1\n1 0 1 1 0 10 2 1\n1 1 0 1 0 10 3 1\n0 1 0 0 0 10 4 1\n";

// The tolerance of 1 % leaves room for chords: a disk cut into 32 equal sides has area 16
// sin(11.25 degrees) = 3.121, about 0.6 % below pi. In the mixed region the lower arc takes away
// what the upper one adds, so the exact area is 4. The wedge has the area pi / 18 of its 20 degree
// sector, and its angle limit is only 15 because no mesh can avoid the 20 degree corner.
const Region Corpus[] = {
    {"square", SquareOf10, 1, 1e-12, {1, 2, 3, 4}, {}, 30},
    {"disk", "0 0 0 360 1 32 1 2\n", Pi, 0.01, {1}, {}, 30},
    {"annulus", "0 0 0 360 2 48 1 2\n0 0 0 360 1 24 2 2\n", 3 * Pi, 0.01, {1, 2}, {}, 30},
    {"L-shape", "0 0 2 0 0 8 1 1\n2 0 2 1 0 4 2 1\n2 1 1 1 0 4 3 1\n1 1 1 2 0 4 4 1\n1 2 0 2 0 4 5 1\n0 2 0 0 0 8 6 1\n",
     3, 1e-12, {1, 2, 3, 4, 5, 6}, {}, 30},
    {"20 degree wedge", "0 0 1 0 0 10 1 1\n0 0 0 20 1 4 2 2\n0.939692620786 0.342020143326 0 0 0 10 3 1\n", Pi / 18,
     0.01, {1, 2, 3}, {}, 15},
    {"100:1 strip", "0 0 100 0 0 100 1 1\n100 0 100 1 0 1 2 1\n100 1 0 1 0 100 3 1\n0 1 0 0 0 1 4 1\n", 100, 1e-12,
     {1, 2, 3, 4}, {}, 30},
    {"mixed arcs and lines",
     "1 -1 135 45 1.41421356237 8 1 2\n2 0 2 2 0 6 2 1\n1 1 45 135 1.41421356237 8 3 2\n0 2 0 0 0 6 4 1\n", 4, 0.01,
     {1, 2, 3, 4}, {}, 25},
    {"square around a circular hole with a two-sided line",
     "-2 -2 2 -2 0 8 1 10\n2 -2 2 2 0 8 2 1\n2 2 -2 2 0 8 3 1\n-2 2 -2 -2 0 8 4 1\n0 0 0 360 1 16 5 2\n"
     "-1.8 0 -1.2 0 0 3 6 -1\n",
     16 - Pi, 0.01, {1, 2, 3, 4, 5}, {6}, 25},
    {"two-sided internal line", SquareOf10 + "0.25 0.5 0.75 0.5 0 5 9 -1\n", 1, 1e-12, {1, 2, 3, 4}, {9}, 30},
    {"graded sides", "0 0 1 0 0 40 1 1\n1 0 1 1 0 10 2 1\n1 1 0 1 0 4 3 1\n0 1 0 0 0 10 4 1\n", 1, 1e-12,
     {1, 2, 3, 4}, {}, 25},
    {"fixed coarse side", "0 0 1 0 0 3 1 10\n1 0 1 1 0 10 2 1\n1 1 0 1 0 10 3 1\n0 1 0 0 0 10 4 1\n", 1, 1e-12,
     {1, 2, 3, 4}, {}, 20},
    {"island in a hole and a second piece",
     "0 0 4 0 0 8 1 1\n4 0 4 4 0 8 2 1\n4 4 0 4 0 8 3 1\n0 4 0 0 0 8 4 1\n2 2 0 360 1.5 24 5 2\n"
     "2 2 0 360 0.7 12 6 2\n10 0 12 0 0 4 7 1\n12 0 11 2 0 4 8 1\n11 2 10 0 0 4 9 1\n",
     16 - Pi * (2.25 - 0.49) + 2, 0.01, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 30},
    {"lamp profile", "0 0 5 0 0 5 1 1\n5 0 5 3 0 3 2 1\n5 3 4 5 0 2 3 1\n0 8 -36.86989764584402 90 5 11 4 2\n"
                     "0 13 0 0 0 13 5 1\n",
     0, 0, {1, 2, 3, 4, 5}, {}, 25},
};

// Area enclosed by the one-sided chains, each segment counted on the side of its
// cell (Green's theorem): equals the mesh's area only when the cells cover the
// region once.
double BoundaryArea(const Mesh &mesh) {
    double twice = 0;
    for (const auto &c : mesh.contours()) {
        if (c->is_two_sided())
            continue;
        for (const Segment *s = c->first_segment(); s; s = s->next()) {
            auto [cell, f] = s->find_edge();
            // A segment without a cell gives -1, which cannot agree with a positive mesh area, so
            // the comparison in the test fails.
            if (!cell)
                return -1;
            const Vec3 &a = s->get_v(0)->get_coor(), &b = s->get_v(1)->get_coor();
            const Vec3 &o = cell->get_v(f)->get_coor();
            const double side = cross(b - a, o - a).z > 0 ? 1 : -1;
            // cross(a, b).z is twice the signed area of the triangle with the origin. The sign
            // turns the segment so that its cell lies on the left, which makes outer chains add
            // and holes subtract whatever direction they were given in.
            twice += side * cross(a, b).z;
        }
    }
    return twice / 2;
}

// Even-odd test against the one-sided chains.
bool InsideRegion(const Mesh &mesh, const Vec3 &p) {
    bool inside = false;
    for (const auto &c : mesh.contours()) {
        // Both sides of a two-sided line belong to the region, so crossing it must not change the
        // result.
        if (c->is_two_sided())
            continue;
        for (const Segment *s = c->first_segment(); s; s = s->next()) {
            const Vec3 &a = s->get_v(0)->get_coor(), &b = s->get_v(1)->get_coor();
            // Counts crossings of the ray towards larger x. A node exactly at the height of p
            // counts as below it for both of its segments, which keeps the parity right, and
            // horizontal segments are passed over, so the division never meets zero. A point on
            // the island in the hole has three rings around it, an odd number, and is inside.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
    }
    return inside;
}

double SmallestAngle(const Surface &s) {
    double smallest = 180;
    for (const auto &c : s.cells())
        for (int k = 0; k < 3; ++k) {
            const Vec3 &a = c->get_v(k)->get_coor(), &b = c->get_v(mod3[k + 1])->get_coor(),
                       &d = c->get_v(mod3[k + 2])->get_coor();
            const double cosine = dot(unit(b - a), unit(d - a));
            // Rounding can push the cosine slightly past 1, where acos returns NaN.
            smallest = std::min(smallest, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / Pi);
        }
    return smallest;
}

std::string MeshText(const Mesh &mesh) {
    std::ostringstream os;
    mesh.write(os);
    return os.str();
}

TEST(Mesh, CorpusMeshesAreValid) {
    for (const Region &r : Corpus) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<Mesh> mesh;
        ASSERT_NO_THROW(mesh = MeshFromText(r.text, 0xF2));
        const Surface &s = SurfaceOf(*mesh);
        ExpectValidCells(s);

        const double area = MeshArea(s);
        // The tight tolerance holds for curved regions too, since both areas come from the same
        // chords; gaps or overlaps between cells would show here.
        EXPECT_NEAR(area, BoundaryArea(*mesh), 1e-12 * area);
        if (r.area > 0) {
            EXPECT_NEAR(area, r.area, r.areaTolerance * r.area);
        }

        // The file: mutual neighbours, every boundary segment once (twice for a
        // two-sided one) with minus its contour's identifier.
        const std::string text = MeshText(*mesh);
        MeshFile file(text);
        EXPECT_NEAR(file.validate(r.oneSided, r.twoSided), area, 1e-9 * area);
        // Summed by identifier because a full circle is read as two contours with the same one. A
        // two-sided contour of 5 segments counts 10, as a cell on either side has a face on it.
        std::map<int, int> segments, faces;
        for (const auto &c : mesh->contours())
            segments[c->get_id()] += c->n_segments() * (c->is_two_sided() ? 2 : 1);
        for (const auto &t : file.triangles)
            for (int f = 3; f < 6; ++f) {
                if (t[std::size_t(f)] < 0)
                    ++faces[-t[std::size_t(f)]];
            }
        EXPECT_EQ(faces, segments);

        // The same input gives the same file.
        EXPECT_EQ(MeshText(*MeshFromText(r.text, 0xF2)), text);

        // Fixed contours keep the nodes of their discretisation.
        auto discretised = MeshFromText(r.text, 0x02);
        // The second mesh comes from the same text, so position k is the same contour in both; a
        // fixed one must have gained no segments during meshing.
        for (std::size_t k = 0; k < mesh->contours().size(); ++k) {
            if (mesh->contours()[k]->is_fixed()) {
                EXPECT_EQ(mesh->contours()[k]->n_segments(), discretised->contours()[k]->n_segments());
            }
        }

        for (const auto &v : s.own_nodes())
            EXPECT_TRUE(InsideRegion(*mesh, v->get_coor())) << point_text(v->get_coor());
        EXPECT_GE(SmallestAngle(s), r.minAngle);
    }
}

}  // namespace

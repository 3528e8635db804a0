#include "solver/rays/Scene.h"

#include "phosphor/model/Convers.h"
#include "solver/model/SolverUtils.h"
#include "solver/rays/Optics.h"
#include "solver/rays/RayRandom.h"
#include "solver/rays/tests/LampFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

using namespace solver_testing;

namespace {

// A surface of two profile nodes (radius, height) with p = 3 divisions.
TSurface Profile(double r1, double z1, double r2, double z2) {
    TSurface surface;
    surface.Allocate(2, 1);
    surface.nodes[1].x = r1;
    surface.nodes[1].y = z1;
    surface.nodes[2].x = r2;
    surface.nodes[2].y = z2;
    surface.BuildGrid(3, 1);
    surface.Classify();
    return surface;
}

TRayState Ray(double px, double py, double pz, double dx, double dy, double dz) {
    TRayState ray;
    ray.position.x = px;
    ray.position.y = py;
    ray.position.z = pz;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    ray.direction.x = dx / length;
    ray.direction.y = dy / length;
    ray.direction.z = dz / length;
    return ray;
}

TEST(Scene, SegmentIntersections) {
    struct Case {
        const char *name;
        TSurface surface;
        TRayState ray;
        bool hit;
        double t;
    };
    const TSurface cone = Profile(1, 0, 2, 1);  // rho = z + 1 for z in [0, 1]
    const TSurface cylinder = Profile(1, 0, 1, 1);
    const TSurface annulus = Profile(1, 2, 3, 2);
    const Case cases[] = {
        {"cone, both roots ahead and inside", cone, Ray(-5, 0, 0.5, 1, 0, 0), true, 3.5},
        {"cone from the axis, one root ahead", cone, Ray(0, 0, 0.5, 1, 0, 0), true, 1.5},
        {"cone, only the near root inside", cone, Ray(1.5, 0, 5, 0, 0, -1), true, 4.5},
        {"cone, only the far root inside", cone, Ray(1.5, 0, -5, 0, 0, 1), true, 5.5},
        {"cone, both roots outside its heights", cone, Ray(0.5, 0, -5, 0, 0, 1), false, 0},
        {"flat annulus", annulus, Ray(2, 0, 5, 0, 0, -1), true, 3},
        {"flat annulus from below", annulus, Ray(0, 2, 0, 0, 0, 1), true, 2},
        {"inside the annulus' hole", annulus, Ray(0.5, 0, 5, 0, 0, -1), false, 0},
        {"parallel to the annulus", annulus, Ray(-5, 0, 2, 1, 0, 0), false, 0},
        {"annulus behind the ray", annulus, Ray(2, 0, 5, 0, 0, 1), false, 0},
        {"segment on the axis", Profile(0, 0, 0, 1), Ray(-1, 0, 0.5, 1, 0, 0), false, 0},
        {"within rounding of its end", cylinder, Ray(-5, 0, 1 + 1e-12, 1, 0, 0), true, 4},
        // Past a corner no neighbour of the surface takes the hit.
        {"0.04 % past its end", cylinder, Ray(-5, 0, 1.0004, 1, 0, 0), false, 0},
        {"0.04 % before its start", cylinder, Ray(-5, 0, -0.0004, 1, 0, 0), false, 0},
        {"on the surface, outward", cylinder, Ray(1, 0, 0.5, 1, 0, 0), false, 0},
        {"on the surface, inward: the far side", cylinder, Ray(1, 0, 0.5, -1, 0, 0), true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double t = -1;
        EXPECT_EQ(IntersectSegment(c.surface.Segment(1), c.ray, t), c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-12);
        }
        TRayState ray = c.ray;
        double best = -1;
        EXPECT_EQ(c.surface.Intersect(ray, 1e-7, best), c.hit);
        EXPECT_EQ(ray.hitSegment, c.hit ? 1 : -1);
    }
    // A cell edge keeps a window of 0.1 % of its height at both ends, so that
    // a ray through a node leaves its cell by one of the two edges.
    TSurfaceSegment edge = cylinder.Segment(1);
    edge.slack = 0.001;
    double t = -1;
    EXPECT_TRUE(IntersectSegment(edge, Ray(-5, 0, 1.0004, 1, 0, 0), t));
    EXPECT_TRUE(IntersectSegment(edge, Ray(-5, 0, -0.0004, 1, 0, 0), t));
    EXPECT_FALSE(IntersectSegment(edge, Ray(-5, 0, 1.0006, 1, 0, 0), t));
}

// The quick rejection of cones must never drop a hit: over random rays and
// cones, every hit the roots give (worked out here from the geometry alone)
// is found at its distance, a miss leaves no root in the window ahead, and a
// hit that says the ray meets the segment no more has no second root there.
TEST(Scene, SegmentHitsAgreeWithTheRootsOfTheCone) {
    TRandomStream random(77);
    int hits = 0, misses = 0;
    for (int n = 0; n < 20000; ++n) {
        TSurfaceSegment segment;
        segment.r1 = 2 * random.Next();
        segment.r2 = 2 * random.Next();
        segment.z1 = 2 * random.Next() - 1;
        segment.z2 = n % 7 == 0 ? segment.z1 + 1e-3 : 2 * random.Next() - 1;
        segment.dr = std::fabs(segment.r1 - segment.r2);
        segment.dz = std::fabs(segment.z1 - segment.z2);
        segment.slope = (segment.r1 - segment.r2) / (segment.z1 - segment.z2);
        const TRayState ray =
            Ray(4 * random.Next() - 2, 4 * random.Next() - 2, 4 * random.Next() - 2, 2 * random.Next() - 1,
                2 * random.Next() - 1, n % 5 == 0 ? 1e-3 * random.Next() : 2 * random.Next() - 1);
        // Roots of |p + t d|_xy = r2 + slope (z(t) - z2), in long double.
        const long double s = segment.slope, dz = ray.direction.z;
        const long double px = ray.position.x, py = ray.position.y, pz = ray.position.z - segment.z2;
        const long double dx = ray.direction.x, dy = ray.direction.y;
        const long double a = dx * dx + dy * dy - s * s * dz * dz;
        const long double b = px * dx + py * dy - s * dz * (segment.r2 + s * pz);
        const long double c = px * px + py * py - (segment.r2 + s * pz) * (segment.r2 + s * pz);
        const long double disc = b * b - a * c;
        if (std::fabs(static_cast<double>(a)) < 1e-6 || disc < 0)
            continue;
        std::vector<double> inside;  // roots well ahead and well within the heights
        for (const long double root : {(-b - std::sqrt(disc)) / a, (-b + std::sqrt(disc)) / a}) {
            const double t = static_cast<double>(root);
            const double z = ray.position.z + t * ray.direction.z;
            const double margin = 1e-6 * (1 + std::fabs(t));
            if (t > margin && z > std::min(segment.z1, segment.z2) + margin &&
                z < std::max(segment.z1, segment.z2) - margin)
                inside.push_back(t);
        }
        std::sort(inside.begin(), inside.end());
        double t = -1;
        bool ahead = true;
        const bool hit = IntersectSegment(segment, TRayLine(ray), t, ahead);
        SCOPED_TRACE(n);
        if (!inside.empty()) {
            ++hits;
            ASSERT_TRUE(hit);
            EXPECT_NEAR(t, inside.front(), 1e-6 * (1 + t));
            if (inside.size() == 2) {
                EXPECT_TRUE(ahead);
            }
        } else if (!hit) {
            ++misses;
        }
    }
    // Both kinds well represented.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
}

// A surface skips its segments for a ray that stays out of its reach: over
// random profiles and rays (from inside, outside and on the way past), the
// nearest hit is the one the segments give one by one.
TEST(Scene, SurfaceReachDropsNoHit) {
    TRandomStream random(91);
    int hits = 0, misses = 0;
    for (int n = 0; n < 4000; ++n) {
        const int count = 2 + n % 5;
        TSurface surface;
        surface.Allocate(count, 1);
        for (int i = 1; i <= count; ++i) {
            surface.nodes[static_cast<std::size_t>(i)].x = n % 3 == 0 && i == 1 ? 0 : 2 * random.Next();
            // Every fourth profile has a flat step.
            surface.nodes[static_cast<std::size_t>(i)].y =
                n % 4 == 0 && i > 1 ? surface.nodes[static_cast<std::size_t>(i) - 1].y : 2 * random.Next() - 1;
        }
        surface.BuildGrid(3, 1);
        TRayState ray = Ray(6 * random.Next() - 3, 6 * random.Next() - 3, 6 * random.Next() - 3,
                            2 * random.Next() - 1, 2 * random.Next() - 1,
                            n % 5 == 0 ? 1e-13 : 2 * random.Next() - 1);
        int winner = -1;
        double best = 0;
        for (int s = 1; s < count; ++s) {
            double t = 0;
            if (IntersectSegment(surface.Segment(s), ray, t) && t >= 1e-7 && (winner < 0 || t < best)) {
                winner = s;
                best = t;
            }
        }
        double t = -1;
        SCOPED_TRACE(n);
        EXPECT_EQ(surface.Intersect(ray, 1e-7, t), winner > 0 && best > 0);
        EXPECT_EQ(ray.hitSegment, winner);
        EXPECT_EQ(t, best);
        (winner > 0 ? hits : misses) += 1;
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

TEST(Scene, FacetIntersections) {
    BuildLensTable(4);
    const TSurface cylinder = Profile(1, 0, 1, 1);
    struct Case {
        const char *name;
        TRayState ray;
        bool hit;
        double t;
    };
    // Four facets: corners at 0, 90, 180 and 270 degrees on the unit circle.
    const double diagonal = 3 * std::sqrt(2.0) - std::sqrt(0.5);
    const Case cases[] = {
        {"off the corner", Ray(5, 0.2, 0.5, -1, 0, 0), true, 4.2},
        {"to the facet's centre", Ray(3, 3, 0.5, -1, -1, 0), true, diagonal},
        {"above the surface", Ray(5, 0.2, 1.5, -1, 0, 0), false, 0},
        {"away from the surface", Ray(5, 0.2, 0.5, 1, 0, 0), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double t = -1;
        EXPECT_EQ(IntersectFacets(cylinder.Segment(1), c.ray, 4, t), c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-9);
        }
        TRayState ray = c.ray;
        EXPECT_EQ(cylinder.IntersectFaceted(ray, 4, 1e-20, t), c.hit);
    }
    // The round surface is met earlier on the diagonal than its facet.
    TRayState ray = Ray(3, 3, 0.5, -1, -1, 0);
    double t = 0;
    ASSERT_TRUE(cylinder.Intersect(ray, 1e-20, t));
    EXPECT_NEAR(t, 3 * std::sqrt(2.0) - 1, 1e-12);
}

TEST(Scene, NormalsAndSides) {
    const TSurface cone = Profile(1, 0, 2, 1);
    TPoint p;
    p.x = 0;
    p.y = 1.5;
    p.z = 0.5;
    const TPoint n = cone.SegmentNormal(1, p);
    EXPECT_NEAR(n.x, 0, 1e-12);
    EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(n.z, -std::sqrt(0.5), 1e-12);
    const TPoint flat = Profile(1, 2, 3, 2).SegmentNormal(1, p);
    EXPECT_EQ(flat.z, 1);
    MessageCapture messages;
    cone.SegmentNormal(5, p);
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Warning: Surface segment No. 5 out of range; the last one is used."});

    EXPECT_EQ(Profile(0, 0, 0, 1).side, 'A');
    EXPECT_EQ(cone.side, 'E');
    TSurface inner = Profile(1, 0, 2, 1);
    inner.block2 = 2;
    inner.side = 'N';
    inner.Classify();
    EXPECT_EQ(inner.side, 'N');
    EXPECT_NEAR(inner.edges[1].length, std::sqrt(2.0), 1e-12);
}

// The lamp fixture with its grid's sectors: 12 sectors make 48 divisions, and a
// lens of 5 facets 240 (5 facets of 48).
TEST(Scene, DivisionsOfTheSurfaces) {
    struct Case {
        const char *name;
        int sectors;
        int facets;
        int divisions;
    };
    const Case cases[] = {{"12 sectors", 12, 0, 48}, {"1 sector", 1, 0, 48}, {"60 sectors", 60, 0, 60},
                          {"5 facets", 12, 5, 240}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LampProject project;
        project.domeFeatures = c.facets ? "slvLENS" : "-";
        TGrid grid;
        ASSERT_TRUE(BuildLampGrid(grid, project));
        grid.sectors = c.sectors;
        ASSERT_EQ(CheckLensBlocks(grid), u"");
        if (c.facets)
            BuildLensTable(c.facets);
        TScene scene;
        TConversList media;
        MessageCapture messages;
        ASSERT_EQ(SetupOptics(&grid, scene, media, {1.0, c.facets}), u"");
        ASSERT_EQ(scene.NSurfaces(), 7);
        for (int i = 1; i <= 7; ++i) {
            const TSurface &surface = scene.Surface(i);
            EXPECT_EQ(surface.p, c.divisions);
            EXPECT_EQ(surface.grid.NCells(), (surface.NNodes() - 1) * c.divisions);
            EXPECT_EQ(surface.absorbed.size(), static_cast<std::size_t>((surface.NNodes() - 1) * c.sectors) + 1);
        }
        if (c.facets) {
            const TSurface &top = scene.Surface(BoundIndex(grid, 6));
            EXPECT_EQ(top.kind, SurfaceFaceted);
            EXPECT_EQ(scene.Surface(BoundIndex(grid, 3)).kind, SurfaceFlatTransition);
            // The nodes of the top lie on the pentagon of the dome's radius.
            const double a = std::numbers::pi / 5;
            for (int j = 1; j <= top.grid.NNodes(); ++j) {
                const TPoint &node = top.grid.NodeAt(j);
                const double rho = std::hypot(node.x, node.y);
                const double radius = top.nodes[static_cast<std::size_t>(1 + (j - 1) / 240)].x;
                const double phi = std::atan2(node.y, node.x) + 2 * std::numbers::pi;
                const double offset = std::fmod(phi, 2 * a) - a;
                EXPECT_NEAR(rho, radius * std::cos(a) / std::cos(offset), 1e-9) << j;
            }
        } else {
            // Round surfaces: their area is the lateral area of the frusta,
            // up to the polygon of 48 or more sides.
            const TSurface &side = scene.Surface(BoundIndex(grid, 5));
            const double exact = 2 * std::numbers::pi * 1 * 2;
            EXPECT_NEAR(side.area, exact, exact * 0.003);
        }
    }
}

TEST(Scene, NearestSurface) {
    LampProject project;
    TGrid grid;
    ASSERT_TRUE(BuildLampGrid(grid, project));
    TScene scene;
    TConversList media;
    MessageCapture messages;
    ASSERT_EQ(SetupOptics(&grid, scene, media, {}), u"");
    const int heterostructure = BoundIndex(grid, 3), top = BoundIndex(grid, 6);

    // Up from inside the die to the heterostructure.
    TRayState ray = Ray(0.3, 0, 0.25, 0, 0, 1);
    ray.block = 1;
    ASSERT_EQ(scene.NearestSurface(ray, 0, 1000), heterostructure);
    EXPECT_NEAR(ray.position.z, 0.5, 1e-12);
    ASSERT_GE(ray.hitSegment, 1);
    const TSurfaceSegment &segment = scene.Surface(heterostructure).Segment(ray.hitSegment);
    EXPECT_LE(std::min(segment.r1, segment.r2), 0.3);
    EXPECT_GE(std::max(segment.r1, segment.r2), 0.3);

    // On into the dome: the surface just left is not met again.
    ray.block = 2;
    ASSERT_EQ(scene.NearestSurface(ray, heterostructure, 1000), top);
    EXPECT_NEAR(ray.position.z, 2.5, 1e-12);

    // Outside, away from the lamp: nothing within three far-field radii.
    ray = Ray(0, 0, 10, 0, 0, 1);
    ray.block = 0;
    EXPECT_EQ(scene.NearestSurface(ray, 0, 1000), -2);
    EXPECT_EQ(ray.hitSegment, -1);
    EXPECT_NEAR(ray.position.z, 10, 1e-12);
    // Towards the lamp, but the far field is nearer than the lamp.
    ray = Ray(0.3, 0, 10, 0, 0, -1);
    EXPECT_EQ(scene.NearestSurface(ray, 0, 2), -2);
    EXPECT_EQ(scene.NearestSurface(ray, 0, 1000), top);

    TScene empty;
    EXPECT_EQ(empty.NearestSurface(ray, 0, 1000), -2);
}

TEST(Scene, TalliesAndIntensity) {
    TSurface surface = Profile(1, 0, 1, 1);
    surface.Allocate(3, 2);
    surface.nodes[1].x = 1;
    surface.nodes[2].x = 1;
    surface.nodes[2].y = 1;
    surface.nodes[3].x = 1;
    surface.nodes[3].y = 2;
    surface.BuildGrid(4, 1);
    surface.CreateValues();
    ASSERT_NE(surface.w, nullptr);
    ASSERT_EQ(surface.grid.NCells(), 8);

    // A ray of 500 nm at 100 degrees on segment 2: cell 4 + 2 = 6.
    TRayState ray;
    const double phi = 100 * std::numbers::pi / 180;
    ray.position.x = std::cos(phi);
    ray.position.y = std::sin(phi);
    ray.weight = 0.5;
    ray.wavelength = 500;
    surface.TallyCell(ray, 2, 2.0);
    EXPECT_DOUBLE_EQ(surface.w->data[6], 2.0 * 0.5 * 1239 / 500);
    ray.wavelength = 5;  // no photon energy below 10 nm
    surface.TallyCell(ray, 2, 2.0);
    EXPECT_DOUBLE_EQ(surface.w->data[6], 2.0 * 0.5 * 1239 / 500);

    surface.FinishIntensity(0.25);
    EXPECT_DOUBLE_EQ(surface.intensity, 0.25 * 2.0 * 0.5 * 1239 / 500);
    const TValue &intensity = surface.values.Item(surface.values.IndexOf(u"I"));
    EXPECT_NEAR(intensity.data[6], surface.intensity / surface.grid.CellAt(6).area, 1e-12);

    // Absorbed energy per segment and sector, flat index s + (n - 1)(k - 1).
    surface.AddAbsorbed(1, 2, 3.0);
    surface.AddAbsorbed(2, 1, 1e-13);
    surface.AddAbsorbed(3, 1, 7.0);  // no segment 3: dropped
    TValue target;
    target.Resize(5);
    surface.TransferAbsorbed(2.0, 2, target);
    EXPECT_EQ(target.data, (std::vector<double>{0, 0, 0, 6.0, 0}));
    EXPECT_DOUBLE_EQ(surface.absorption, 6.0);

    TScene scene;
    scene.surfaces.push_back(surface);
    scene.CreateValues();
    scene.ClearTallies();
    EXPECT_EQ(scene.Surface(1).absorbed[3], 0);
    scene.Surface(1).values.Item(scene.Surface(1).values.IndexOf(u"W")).data[2] = 4;
    scene.ScaleSurfaceW(0.5);
    EXPECT_EQ(scene.Surface(1).w->data[2], 2);
    scene.ClearOutputMarks();
    EXPECT_EQ(scene.Surface(1).values.Item(scene.Surface(1).values.IndexOf(u"S")).outputFlag, 0);

    MessageCapture messages;
    TSurface bare;
    bare.FinishIntensity(1);
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Warning: Value in contur not found."});
}

TEST(Scene, SurfaceFrameAndReport) {
    TSurface surface = Profile(1, 0, 1.5, 1);
    surface.boundId = 5;
    surface.index = 2;
    surface.CreateValues();
    for (int j = 1; j <= 3; ++j)
        surface.w->data[static_cast<std::size_t>(j)] = j;
    surface.FinishIntensity(0.5);
    surface.values.MarkForOutput(u"I", 1);
    TempFolder folder;
    const std::string file = folder.File("lamp_rtr.cgs");
    ASSERT_TRUE(WriteSurfaceGrid(file, surface, u"ID =  5; External;", u"{B+}{10}Report{B-}"));
    EXPECT_EQ(ReadBytes(file), ReadBytes(std::string(SOLVER_RUN_TEST_GOLDEN) + "/surface_frame.cgs"));

    // A surface on the axis writes no frame.
    TSurface axis = Profile(0, 0, 0, 1);
    axis.CreateValues();
    ASSERT_TRUE(WriteSurfaceGrid(folder.File("axis.cgs"), axis, u"ID = 4;", u""));
    EXPECT_FALSE(std::filesystem::exists(folder.File("axis.cgs")));

    surface.flow = 0.25;
    surface.power = 2;
    std::u16string report;
    WriteSurfaceReport(report, surface, 3);
    EXPECT_EQ(platform::Utf16ToUtf8(report),
              "{B+CN}{10}ID=5,  number=2;{B-CB}\n{9} External Surface;{}\n{9} Area=" +
                  platform::Utf16ToUtf8(FormatNumber(surface.area)) +
                  ", [mm^2];\n{9} Flow=0.25, [W];\n{9} Intensity=3, [W];\n{9} Absorptoin=0, [W];\n{9} Power=2, [W];\n");
    report.clear();
    axis.boundId = 4;
    axis.index = 1;
    WriteSurfaceReport(report, axis, 7);
    EXPECT_EQ(platform::Utf16ToUtf8(report), "{B+CN}{10}ID=4,  number=1;{B-CB}\n{9} Z Axix{}\n{9} Area=0, "
                                             "[mm^2];\n{9} Intensity=0, [W];\n{9} Absorptoin=0, [W];\n");
}

}  // namespace

/*
 * Checks the far field from grid to result files. The tests build a grid, turn ray directions into
 * cell numbers, add energy to the columns or tallies under those numbers, derive intensities with
 * one over the ray count, and compare the results with closed formulas, golden files or a file
 * read back. The order matters: the grid comes before any cell lookup, and derived columns and
 * colour results are computed only after the tallies are filled. Cells, columns and the lookup
 * table count from 1, while polar bins and sectors count from 0.
 */
#include "solver/photometry/FarField.h"

#include "platform/Utf16.h"
#include "solver/model/FarFieldSphere.h"
#include "solver/photometry/ColourStep.h"
#include "solver/photometry/Colorimetry.h"
#include "solver/photometry/tests/IesReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

namespace {

constexpr double Pi = std::numbers::pi;
// The macro has to expand to a string literal, because the path is joined to it by literal
// concatenation.
const std::string Golden = LUCIDRA_SOURCE_DIR "/solver/photometry/tests/golden/";

// Binary mode keeps CR LF pairs as they are, which the byte comparisons need. A file that cannot
// be opened gives an empty string.
std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The golden file's bytes; a missing golden is written from the output for
// review, and the test fails.
std::string GoldenBytes(const std::string &name, const std::string &output) {
    const std::string path = Golden + name;
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary) << output;
        // Once the golden is written, the caller compares the output with its own bytes and finds
        // them equal, so this line is what makes the test fail.
        ADD_FAILURE() << "golden written, review it: " << path;
    }
    return ReadBytes(path);
}

// The process id in the name keeps test processes that run at the same time from writing to each
// other's files.
std::string TempFile(const std::string &name) {
    return (std::filesystem::temp_directory_path() /
            ("farfield_test_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// The cell number c indexes the data directly, since a column has one entry more than there are
// cells. The named column must exist, as the index is used without a check.
double Column(TValueGroup &group, const char16_t *name, int c) {
    return group.Item(group.IndexOf(name)).data[static_cast<std::size_t>(c)];
}

TPoint Vector(double x, double y, double z) {
    TPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Directions uniform over the sphere (uniform in cos theta and in phi),
// stratified, with their polar and azimuthal angles in degrees.
template <typename Fn>
void ForEachIsotropicDirection(int nCos, int nPhi, Fn &&fn) {
    for (int i = 0; i < nCos; ++i) {
        // Bands of equal height in z have equal area on the sphere, so each direction stands for
        // the same solid angle and needs no weight. The midpoints keep z off the poles: with 800
        // bands it runs from -0.99875 to 0.99875.
        const double z = -1 + (i + 0.5) * 2.0 / nCos;
        const double r = std::sqrt(1 - z * z);
        for (int j = 0; j < nPhi; ++j) {
            const double phi = (j + 0.5) * 2 * Pi / nPhi;
            fn(Vector(r * std::cos(phi), r * std::sin(phi), z), std::acos(z) * 180 / Pi, phi * 180 / Pi);
        }
    }
}

}  // namespace

TEST(FarField, GridSizeAndColumns) {
    TFarField small;
    ASSERT_TRUE(BuildFarFieldGrid(5, 1000, small));
    EXPECT_EQ(small.n, 20);
    // 20 x 20 squares plus the unused entry 0.
    EXPECT_EQ(small.table.size(), 401u);
    const char16_t *names[] = {u"W", u"L",  u"I", u"Radiant_Intensity", u"Luminous_Intensity", u"W0", u"I0", u"Polariz",
                               u"S", u"x", u"y", u"CRI", u"T", u"phi", u"theta"};
    for (TValueGroup *group : {&small.top, &small.bottom}) {
        ASSERT_EQ(group->Count(), 15);
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(group->Item(i).name, names[i]);
            EXPECT_EQ(group->Item(i).Count(), small.NCells() + 1);
        }
        EXPECT_EQ(group->Item(group->IndexOf(u"T")).defineName, u"Color_Temperature");
        EXPECT_EQ(group->Item(group->IndexOf(u"phi")).outputFlag, 1);
        EXPECT_EQ(group->Item(group->IndexOf(u"W")).outputFlag, 0);
    }
    EXPECT_EQ(small.nodeValues.Count(), 8);
    EXPECT_EQ(small.cellBins.size(), static_cast<std::size_t>(small.NCells()) + 1);

    TFarField large;
    ASSERT_TRUE(BuildFarFieldGrid(5000, 1000, large));
    EXPECT_EQ(large.n, 1000);

    // An odd size has a cell around the pole: phi 0, theta 0.
    TFarField odd;
    ASSERT_TRUE(BuildFarFieldGrid(21, 1000, odd));
    // Square 10 of 0..20 in both directions is the middle one: 10 + 21 x 10 + 1 = 221, the centre
    // of 1..441.
    const int pole = odd.table[static_cast<std::size_t>(10 + 21 * 10 + 1)];
    ASSERT_GT(pole, 0);
    EXPECT_EQ(Column(odd.top, u"phi", pole), 0);
    EXPECT_EQ(Column(odd.top, u"theta", pole), 0);
    // In the lower hemisphere theta counts from that hemisphere's own pole, so it is 0 here and
    // not 180.
    EXPECT_EQ(Column(odd.bottom, u"theta", pole), 0);
}

TEST(FarField, CellOfARay) {
    TFarField farField;
    ASSERT_TRUE(BuildFarFieldGrid(21, 1000, farField));
    const int pole = farField.table[static_cast<std::size_t>(10 + 21 * 10 + 1)];
    EXPECT_EQ(FarFieldCell(Vector(0, 0, 0), Vector(0, 0, 1), farField), pole);
    // The lower hemisphere maps onto the same disc.
    EXPECT_EQ(FarFieldCell(Vector(0, 0, 0), Vector(0, 0, -1), farField), pole);
    // From off the centre, the ray still reaches the sphere ahead of it.
    const int c = FarFieldCell(Vector(3, -2, 1), Vector(0.6, 0, 0.8), farField);
    // The start is only a few millimetres from the centre of a 1000 mm sphere, so the cell's
    // angles stay close to those of the direction itself: phi 0 and theta = asin 0.6, about 36.9
    // degrees.
    ASSERT_GT(c, 0);
    EXPECT_NEAR(Column(farField.top, u"phi", c), 0, 5);
    EXPECT_NEAR(Column(farField.top, u"theta", c), std::asin(0.6) * 180 / Pi, 3);
    // Along the rim: the edge of the lookup square stays inside the table.
    const int rim = FarFieldCell(Vector(0, 0, 0), Vector(1, 0, 0), farField);
    // A cell number or -1 are both acceptable here. 0 is the table's own mark for an empty square
    // and must not reach the caller.
    EXPECT_NE(rim, 0);
    // A corner square without a cell.
    TFarField even;
    ASSERT_TRUE(BuildFarFieldGrid(20, 1000, even));
    // 990 mm is inside the square of +-1000 mm in x and in y, but the point is 1400 mm from the
    // axis and so outside the disc.
    EXPECT_EQ(FarFieldCell(Vector(990, 990, 0), Vector(0, 0, 1), even), -1);
}

TEST(FarField, AngularTallies) {
    TAngularTallies tallies;
    EXPECT_EQ(tallies.edges[0], 0);
    EXPECT_EQ(tallies.edges[180], 180);
    tallies.AddDirection(1, 1, 500);
    tallies.AddDirection(-1, 1, 500);
    // The arccosine of a value below -1 is NaN, so the direction has to be limited before its bin
    // is found; it then joins the ray at exactly -1 in the last bin.
    tallies.AddDirection(-1.0000001, 1, 500);  // rounding past -1
    // 45.5 degrees is the middle of bin 45, where rounding in the cosine cannot move the ray to a
    // neighbour.
    tallies.AddDirection(std::cos(45.5 * Pi / 180), 2, 600);
    EXPECT_DOUBLE_EQ(tallies.polar[0].total, 1239.0 / 500);
    EXPECT_DOUBLE_EQ(tallies.polar[179].total, 2 * 1239.0 / 500);
    EXPECT_DOUBLE_EQ(tallies.polar[45].total, 2 * 1239.0 / 600);

    TAngularTallies more;
    more.pass.absorbed = 0.5;
    more.AddDirection(1, 1, 500);
    tallies.pass.absorbed = 0.25;
    tallies.Merge(more);
    EXPECT_DOUBLE_EQ(tallies.pass.absorbed, 0.75);
    EXPECT_DOUBLE_EQ(tallies.polar[0].total, 2 * 1239.0 / 500);
    tallies.Clear();
    EXPECT_EQ(tallies.pass.absorbed, 0);
    EXPECT_EQ(tallies.polar[0].NSamples(), 0);
}

TEST(FarField, PhotometricTalliesEdges) {
    TIesTallies ies;
    ies.Init();
    EXPECT_FALSE(ies.Add(10, 10, 1));  // inactive
    // The azimuth limits are given in reverse on purpose: Setup orders them, so the sectors are
    // still (360 - 0) / 36 = 10 degrees wide.
    ies.Setup(360, 0, 0, 180);
    ASSERT_EQ(ies.sectors.size(), 36u);
    EXPECT_DOUBLE_EQ(ies.sectorWidth, 10);
    EXPECT_DOUBLE_EQ(ies.sectors[0].width, 4);
    EXPECT_NE(ies.sectors[0].id, ies.sectors[1].id);

    // 360 / 10 = 36 and 180 / 4 = 45 both point one past the end when counted from 0, so the upper
    // limits have to be taken into the last sector and bin.
    EXPECT_TRUE(ies.Add(360, 180, 1));  // last sector, last bin
    EXPECT_EQ(ies.sectors[35].bins[45], 1);
    EXPECT_TRUE(ies.Add(0, 0, 2));
    EXPECT_EQ(ies.sectors[0].bins[1], 2);
    // 15 / 10 gives sector 1, and 90 / 4 = 22.5 gives bin 23, as these bins count from 1.
    EXPECT_TRUE(ies.Add(15, 90, 4));
    EXPECT_EQ(ies.sectors[1].bins[23], 4);
    // Azimuths are not wrapped: 370 is refused and not counted as 10.
    EXPECT_FALSE(ies.Add(370, 90, 1));
    EXPECT_FALSE(ies.Add(-10, 90, 1));
    EXPECT_FALSE(ies.Add(std::nan(""), 90, 1));
    // 1 + 2 + 4: the refused calls left the total alone.
    EXPECT_DOUBLE_EQ(ies.total, 7);
    EXPECT_DOUBLE_EQ(ies.sectors[1].total, 4);

    TIesTallies other = ies;
    ies.Merge(other);
    EXPECT_DOUBLE_EQ(ies.total, 14);
    EXPECT_EQ(ies.sectors[1].bins[23], 8);

    // Inactive tallies write no file.
    TIesTallies off;
    off.Init();
    const std::string file = TempFile("off.ies");
    // A file left by an earlier run would make the existence check below fail for the wrong
    // reason.
    std::filesystem::remove(file);
    // Having nothing to write counts as success; false is kept for a file that cannot be written.
    EXPECT_TRUE(WriteIes(off, file, 100));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// An isotropic source of P watts at 555 nm: 683 P lumens and 683 P / 4 pi cd
// in every direction, in the far-field columns and in the photometric file,
// whose lumens equal its candela table integrated over the sphere.
TEST(FarField, IsotropicSourcePhotometry) {
    const double watts = 2.0;
    const double wavelength = 555.0;
    const double energy = PhotonEnergyEv(wavelength);
    const double powerScale = watts / energy;  // watts per unit weight x eV
    const double v = PhotopicEfficiency(wavelength);
    // With V = 1 the luminous values are exactly 683 times the radiant ones, so one expected
    // number serves both.
    ASSERT_EQ(v, 1.0);

    TFarField farField;
    ASSERT_TRUE(BuildFarFieldGrid(20, 1000, farField));
    TIesTallies ies;
    ies.Init();
    ies.Setup(0, 360, 0, 180);
    double rays = 0;
    double luminousOut = 0;
    // Indexed by the truth value of z >= 0: 0 is the lower hemisphere, 1 the upper. A ray with z =
    // 0 belongs to the upper one.
    TValueGroup *groups[2] = {&farField.bottom, &farField.top};
    ForEachIsotropicDirection(800, 720, [&](const TPoint &d, double, double) {
        rays += 1;
        const double p = powerScale * 1.0;
        const int m = FarFieldCell(Vector(0, 0, 0), d, farField);
        // In a lambda a fatal assertion leaves only the current call. It still keeps a result of
        // -1 from being used as a column index.
        ASSERT_GT(m, 0);
        TValueGroup &group = *groups[d.z >= 0];
        group.Item(group.IndexOf(u"W")).data[static_cast<std::size_t>(m)] += energy * p;
        group.Item(group.IndexOf(u"L")).data[static_cast<std::size_t>(m)] += v * energy * p;
        // Summed without the power scale, like the pass tallies; the scale enters once, where the
        // lumens are computed.
        luminousOut += v * energy;
    });
    // The photometric bins of 4 x 10 degrees need finer strata in cos theta.
    double iesRays = 0;
    // The polar cap of 4 degrees spans only 0.0024 in cos theta. 800 strata of 0.0025 would put
    // about one of them there, 160000 strata put about 195. The 36 azimuths fall on the sector
    // centres 5, 15, ... 355.
    ForEachIsotropicDirection(160000, 36, [&](const TPoint &, double thetaDeg, double phiDeg) {
        iesRays += 1;
        ies.Add(phiDeg, thetaDeg, v * energy * powerScale);
    });
    // This runs after the last ray, because the derived columns are computed from the sums in "W"
    // and "L". The photometric tallies have their own ray count, 5760000 against 576000 here.
    FarFieldValues(1 / rays, farField);

    const double lumens = LuminousEfficacyMax * powerScale * luminousOut / rays;
    EXPECT_NEAR(lumens, 683 * watts, 1e-9 * lumens);
    const double candela = 683 * watts / (4 * Pi);
    double radiantSum = 0;
    for (TValueGroup *group : groups) {
        double sum = 0, count = 0;
        for (int c = 1; c <= farField.NCells(); ++c) {
            const double theta = Column(*group, u"theta", c);
            const double omega = FarFieldCellSolidAngle(Column(*group, u"S", c));
            // Added before the rim cells are skipped, so that the sum covers all the power and
            // shows that no ray was lost.
            radiantSum += Column(*group, u"W", c) / rays;
            if (theta > 50)
                continue;  // cut cells at the rim carry the weight of whole squares
            sum += Column(*group, u"Luminous_Intensity", c);
            count += 1;
            EXPECT_NEAR(Column(*group, u"Luminous_Intensity", c), candela, 0.05 * candela) << c;
            EXPECT_NEAR(Column(*group, u"Radiant_Intensity", c), watts / (4 * Pi), 0.05 * watts / (4 * Pi));
            // On a sphere of radius 1000 mm one steradian covers 1e6 mm^2, hence the factor
            // between W/sr and W/mm^2.
            EXPECT_NEAR(Column(*group, u"I", c), watts / (4 * Pi) / 1e6, 0.05 * watts / (4 * Pi) / 1e6);
            (void)omega;
        }
        // Single cells scatter because few directions hit each one; the mean evens this out and
        // can be held to 1 %.
        EXPECT_NEAR(sum / count, candela, 0.01 * candela);
    }
    EXPECT_NEAR(radiantSum, watts, 1e-9);

    ies.header = IesHeaderText(0.02, 3.5, lumens, u"Isotropic");
    const std::string file = TempFile("isotropic.ies");
    ASSERT_TRUE(WriteIes(ies, file, iesRays));
    IesPhotometry read;
    ASSERT_EQ(read.Read(file), "");
    EXPECT_TRUE(read.lineEndsCrLf);
    EXPECT_EQ(read.keywords["LAMP"], "Isotropic");
    EXPECT_EQ(read.lamps, 1);
    EXPECT_EQ(read.multiplier, 1);
    EXPECT_EQ(read.nVertical, 45);
    // 36 sectors plus the one at 360 degrees, which repeats the first to close the circle.
    EXPECT_EQ(read.nHorizontal, 37);
    EXPECT_EQ(read.photometricType, 1);
    EXPECT_EQ(read.unitsType, 2);
    // In the IES format a negative width means a round opening with that diameter.
    EXPECT_DOUBLE_EQ(read.width, -0.02);
    EXPECT_DOUBLE_EQ(read.inputWatts, 3.5);
    EXPECT_EQ(read.vertical.front(), 0);
    EXPECT_EQ(read.vertical.back(), 180);
    EXPECT_EQ(read.horizontal.back(), 360);
    EXPECT_NEAR(read.lumensPerLamp, 683 * watts, 0.01);
    for (const auto &column : read.candela)
        for (double c : column)
            EXPECT_NEAR(c, candela, 0.01 * candela);
    // Ties the candela table to the stated lumens without using the expected intensity, so a wrong
    // solid angle in the writer would show here.
    EXPECT_NEAR(read.SphereIntegral(), read.lumensPerLamp, 0.01 * read.lumensPerLamp);
    std::filesystem::remove(file);
}

// Hand-filled tallies on a 4 x 4 far field, written and compared byte for byte.
TEST(FarField, FarFieldResultGolden) {
    TFarField farField;
    farField.Init();
    // The size is set and the sphere built directly, because BuildFarFieldGrid would raise 4 to 20
    // and make the golden file large.
    farField.n = 4;
    BuildFarFieldSphere(farField.table, farField.grid, 4);
    const int nCells = farField.NCells();
    ASSERT_EQ(nCells, 16);
    farField.top.AddConst(u"I", 0, u"W/mm^2", nCells);
    farField.cellBins.assign(static_cast<std::size_t>(nCells) + 1, TAngularBin());
    for (int c = 1; c <= nCells; ++c) {
        farField.top.SetAt(u"I", c, 0.001 * c);
        TAngularBin &bin = farField.cellBins[static_cast<std::size_t>(c)];
        // The first line shifts from 451 to 466 nm and the second grows with c, so each cell has
        // its own spectrum and a swapped cell changes the file.
        bin.Add(450 + c, 1.0);
        bin.Add(560, 0.5 * c);
        ComputeCri(bin, true);
    }
    farField.output.Add(450, 2);
    farField.output.Add(600, 1);
    ComputeCri(farField.output, true);
    farField.tallies.polar[0].Add(500, 1);
    // A wavelength of 0.5 nm leaves a sample without energy, so the file also covers a bin that is
    // occupied but dark.
    farField.tallies.polar[90].Add(0.5, 1);

    const std::string file = TempFile("golden.ffr");
    ASSERT_TRUE(WriteFarFieldResult(file, farField));
    const std::string written = ReadBytes(file);
    EXPECT_EQ(written, GoldenBytes("farfield.ffr", written));
    std::filesystem::remove(file);
    EXPECT_FALSE(WriteFarFieldResult("/nonexistent-folder/x.ffr", farField));
}

TEST(FarField, PhotometricFileGolden) {
    TIesTallies ies;
    ies.Init();
    ies.Setup(0, 360, 0, 180);
    ies.header = u"Diam=0.02;Po=1.5;Flux=12.3;LAMP=lamp;DATE=2024-01-01;";
    ies.Add(5, 2, 1.0);
    ies.Add(5, 178, 2.0);
    ies.Add(355, 90, 3.0);
    const std::string file = TempFile("golden.ies");
    // 683 rays cancel the 683 lm/W, so the tallied values appear in the file divided by solid
    // angle alone.
    ASSERT_TRUE(WriteIes(ies, file, 683));
    const std::string written = ReadBytes(file);
    EXPECT_EQ(written, GoldenBytes("photometry.ies", written));
    IesPhotometry read;
    EXPECT_EQ(read.Read(file), "");
    EXPECT_EQ(read.keywords["DATE"], "2024-01-01");
    // Candela of the bin at the lower pole of sector 0: 1 lm/W x 2 W / omega.
    const double omega = (1 - std::cos(4 * Pi / 180)) * 10 * Pi / 180;
    // The expected 2.0 is the value added at theta 178, so vertical angle 0 in the file is the
    // lower pole. Omega is about 4.25e-4 sr, which gives about 4700 cd.
    EXPECT_NEAR(read.candela[0][0], 2.0 / omega, 1e-3 * 2.0 / omega);
    EXPECT_NEAR(read.candela[36][0], read.candela[0][0], 1e-9);
    EXPECT_FALSE(WriteIes(ies, "/nonexistent-folder/x.ies", 683));
    std::filesystem::remove(file);
}

TEST(FarField, RegionFrame) {
    TFarField farField;
    ASSERT_TRUE(BuildFarFieldGrid(20, 1000, farField));
    farField.textLines = {u" Total rays:            10"};
    const std::string file = TempFile("region.cgs");
    // The writer appends, so leftovers would come before the first frame and break the check on
    // the start of the text.
    std::filesystem::remove(file);
    ASSERT_TRUE(WriteFarFieldRegion(file, farField, u"top", farField.top));
    ASSERT_TRUE(WriteFarFieldRegion(file, farField, u"bot", farField.bottom));
    const std::string text = ReadBytes(file);
    EXPECT_EQ(text.rfind("#version 50 \r\n P top \r\n Far-Field Region  \r\n", 0), 0u);
    EXPECT_NE(text.find("#version 50 \r\n P bot"), std::string::npos);
    // No light was tallied, so the frame has no colour columns and only the two angles are listed.
    EXPECT_NE(text.find("#cells_values \r\n 2 phi,degree theta,degree \r\n"), std::string::npos);
    EXPECT_NE(text.find(" #TEXT \r\n Total rays:            10\r\n #end \r\n "), std::string::npos);
    std::filesystem::remove(file);
}

// The colour step works on copies: run twice, it gives the same results, and
// the tallies keep their raw values.
TEST(FarField, ColourStepFromCopies) {
    TFarField farField;
    ASSERT_TRUE(BuildFarFieldGrid(20, 1000, farField));
    // On an even grid no cell is centred on the pole; this is one of the four squares that meet
    // there.
    const int c = farField.table[static_cast<std::size_t>(10 + 20 * 10 + 1)];
    for (int k = 360; k < 830; ++k) {
        farField.cellBins[static_cast<std::size_t>(c)].AddSample(k, PlanckRadiance(k + 0.5, 3000));
        farField.output.AddSample(k, PlanckRadiance(k + 0.5, 3000));
        // Only the 40 samples from 360 to 399 are lit, with a sum of 80, so normalising turns each
        // 2 into 1 / 40.
        farField.emitted.AddSample(k, 2.0 * (k < 400));
    }
    farField.tallies.AddDirection(std::cos(0.5 * Pi / 180), 1, 555);
    farField.tallies.AddDirection(std::cos(89.5 * Pi / 180), 1, 555);
    const double raw0 = farField.tallies.polar[0].total;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ComputeFarFieldColour(farField, 3, 10);
        EXPECT_EQ(farField.tallies.polar[0].total, raw0);
        ASSERT_EQ(farField.polarResult.size(), 180u);
        const double omega0 = 2 * Pi * (1 - std::cos(Pi / 180));
        const double omega89 = 2 * Pi * (std::cos(89 * Pi / 180) - std::cos(90 * Pi / 180));
        // Relative to the largest, which is the small cap at the pole.
        EXPECT_DOUBLE_EQ(farField.polarResult[0].total, 1.0);
        // Both bins hold the same energy, so their ratio is that of the solid angles, about
        // 0.0087.
        EXPECT_NEAR(farField.polarResult[89].total, omega0 / omega89, 1e-12);
        // Only the total is made relative to the largest bin; the samples stay in energy per solid
        // angle.
        EXPECT_NEAR(farField.polarResult[0].Sample(555), raw0 / omega0, 1e-9 * raw0 / omega0);
        EXPECT_EQ(farField.polarResult[1].total, 0);
        EXPECT_NEAR(farField.emittedResult.Sample(370), 1.0 / 40, 1e-12);
        EXPECT_EQ(farField.emitted.Sample(370), 2.0);
        EXPECT_NEAR(Column(farField.top, u"T", c), 3000, 5);
        EXPECT_GT(Column(farField.top, u"CRI", c), 99);
        // The cell spectra belong to the upper hemisphere, so the lower one gets no colour from
        // them.
        EXPECT_EQ(Column(farField.bottom, u"T", c), 0);
        EXPECT_EQ(Column(farField.bottom, u"CRI", c), 0);
        EXPECT_NEAR(farField.output.temperature, 3000, 5);
    }

    // No ray at all: the totals stay 0.
    TFarField dark;
    ASSERT_TRUE(BuildFarFieldGrid(20, 1000, dark));
    // The largest total is 0 here. Dividing by it would give NaN, which the comparison with 0
    // would reject.
    ComputeFarFieldColour(dark, 2, 0);
    for (const TAngularBin &bin : dark.polarResult)
        EXPECT_EQ(bin.total, 0);

    // The final pass starts from clear tallies.
    farField.top.SetAt(u"W", c, 5);
    farField.ClearTallies();
    EXPECT_EQ(Column(farField.top, u"W", c), 0);
    EXPECT_EQ(farField.cellBins[static_cast<std::size_t>(c)].NSamples(), 0);
    EXPECT_EQ(farField.tallies.polar[0].total, 0);
    EXPECT_TRUE(farField.polarResult.empty());
    // The area weight is geometry and survives, so the next pass can use the same grid without
    // building it again.
    EXPECT_GT(Column(farField.top, u"S", c), 0);
}

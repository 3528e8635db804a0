// The program run for real: trimoraw from the program folder, in a temporary
// folder of its own for each case.

#include "mesher/program.h"

#include "mesh_file.h"
#include "trimoraw_run.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/SealedFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using trimora::testing::Folder;
using trimora::testing::MeshFile;
using trimora::testing::RunTrimoraw;

const char *const Square = "0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n1 1 0 1 0 1 3 1\n0 1 0 0 0 1 4 1\n";

TEST(trimoraw, SquareWithPlotFile) {
    Folder f;
    f.write("Grid_In.$$$", Square);
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$", "-t"}), 0);
    EXPECT_FALSE(f.has("trimoraw_error.log"));
    MeshFile mesh(f.read("Grid_Out.$$$"));
    ASSERT_EQ(mesh.nodes.size(), 4u);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_DOUBLE_EQ(mesh.validate({1, 2, 3, 4}, {}), 1.0);
    EXPECT_EQ(f.read("trimoraw_output.plt"),
              "VARIABLES = \"X\", \"Y\", \"Z\", \"D\"\n"
              "ZONE N=4, E=2, F=FEPOINT, ET=TRIANGLE\n"
              "0 0 0 1\n1 0 0 1\n1 1 0 1\n0 1 0 1\n"
              "3 4 1\n2 3 1\n");
    // The last value of a node line is its spacing: here the side length.
    // Nodes first as the end points in order, triangles with neighbours or -identifiers.
    EXPECT_EQ(f.read("Grid_Out.$$$"), "4\n0 0\n1 0\n1 1\n0 1\n2\n3 4 1 -4 2 -3 \n2 3 1 1 -1 -2 \n"
                                      "4\n1\n2 \n1\n2 \n1\n1 \n1\n1 \n0\n");
    for (const auto &entry : fs::directory_iterator(f.path))
        EXPECT_TRUE(entry.path().filename() == "Grid_In.$$$" || entry.path().filename() == "Grid_Out.$$$" ||
                    entry.path().filename() == "trimoraw_output.plt")
            << entry.path() << " left behind";
}

// A plotting file that cannot be written: the mesh stands and the status with
// it, the earlier plotting file stays, and standard error names the file and
// the cause instead of nothing at all.
TEST(trimoraw, APlottingFileThatCannotBeWrittenIsSaid) {
    Folder f;
    f.write("Grid_In.$$$", Square);
    f.write("trimoraw_output.plt", "an earlier plot\n");
    fs::permissions(f.path / "trimoraw_output.plt", fs::perms::owner_read | fs::perms::group_read);
    f.write("errors.txt", "");
    const int errors = ::open((f.path / "errors.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(errors, 0);
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$", "-t"}, -1, errors), 0);
    ::close(errors);
    EXPECT_EQ(MeshFile(f.read("Grid_Out.$$$")).error, "");
    EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    EXPECT_EQ(f.read("trimoraw_output.plt"), "an earlier plot\n");
    EXPECT_EQ(f.read("errors.txt"), "trimoraw: Can not write file trimoraw_output.plt: Permission denied.\n");
}

TEST(trimoraw, FailuresGoToTheErrorLog) {
    struct Case {
        const char *name;
        const char *input;  // nullptr: no input file
        std::vector<std::string> words;
        std::string log;
    };
    const Case cases[] = {
        {"missing input", nullptr, {"Grid_In.$$$", "Grid_Out.$$$"}, "\ncannot open input file\nGrid_In.$$$"},
        {"nothing read", "no numbers here\n", {"Grid_In.$$$", "Grid_Out.$$$"}, "\nbad contour data - nothing read\n "},
        {"unknown kind", "0 0 1 0 0 1 1 30\n", {"Grid_In.$$$", "Grid_Out.$$$"}, "\nbad contour data - unknown type\n "},
        {"zero interval count", "0 0 1 0 0 0 1 1\n", {"Grid_In.$$$", "Grid_Out.$$$"},
         "\nassertion failed\ninterval_length > 0.0\nfile: linear.cpp, line: "},
        // Regions that bound nothing, or more than a region.
        {"a one-sided line across the region", "0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n1 1 0 1 0 1 3 1\n0 1 0 0 0 1 4 1\n"
                                                 "0 0 1 1 0 1 5 1\n",
         {"Grid_In.$$$", "Grid_Out.$$$"}, "\nbad contour data - open contour\ncontour 5"},
        {"a two-sided line beside the region", "0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n1 1 0 1 0 1 3 1\n0 1 0 0 0 1 4 1\n"
                                                 "2 2 3 2 0 1 5 -1\n",
         {"Grid_In.$$$", "Grid_Out.$$$"}, "\nbad contour data - contour outside the region\ncontour 5"},
        // Contours that enclose nothing at all.
        {"an open chain", "0 0 1 0 0 1 1 1\n1 0 1 1 0 1 2 1\n", {"Grid_In.$$$", "Grid_Out.$$$"},
         "\nbad contour data - open contour\ncontour 1"},
        {"a lone line", "0 0 1 0 0 3 1 1\n", {"Grid_In.$$$", "Grid_Out.$$$"},
         "\nbad contour data - open contour\ncontour 1"},
        {"a lone two-sided line", "0 0 1 0 0 3 1 -1\n", {"Grid_In.$$$", "Grid_Out.$$$"},
         "\nbad contour data - open contour\ncontour 1"},
        {"a lone fixed two-sided line", "0 0 1 0 0 3 1 -10\n", {"Grid_In.$$$", "Grid_Out.$$$"},
         "\nbad contour data - open contour\ncontour 1"},
        {"two-sided contours alone", "0 0 1 0 0 1 1 -1\n1 0 0 1 0 1 2 -1\n0 1 0 0 0 1 3 -1\n",
         {"Grid_In.$$$", "Grid_Out.$$$"}, "\nbad contour data - open contour\ncontour 1"},
        {"two-sided lines beside an open one", "0 0 1 0 0 1 1 -1\n1 0 0 1 0 1 2 1\n",
         {"Grid_In.$$$", "Grid_Out.$$$"}, "\nbad contour data - open contour\ncontour 2"},
        {"no output name", Square, {"Grid_In.$$$"},
         "\ncannot write output file\n\nCan not write file : No such file or directory."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        if (c.input)
            f.write("Grid_In.$$$", c.input);
        EXPECT_EQ(RunTrimoraw(f, c.words), 0);
        EXPECT_FALSE(f.has("Grid_Out.$$$"));
        std::string log = f.read("trimoraw_error.log");
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
        if (c.log.find("line: ") == std::string::npos) {
            EXPECT_EQ(log, c.log);
        }
        // No temporary file is left beside the output either.
        for (const auto &entry : fs::directory_iterator(f.path))
            EXPECT_EQ(entry.path().filename().string().find("Grid_Out"), std::string::npos);
    }
}

TEST(trimoraw, CrossingContoursEndInTheLog) {
    Folder f;
    f.write("Grid_In.$$$", std::string(Square) + "0.2 0.2 0.8 0.8 0 1 5 1\n0.2 0.8 0.8 0.2 0 1 6 1\n");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    EXPECT_FALSE(f.has("Grid_Out.$$$"));
    EXPECT_EQ(f.read("trimoraw_error.log").rfind("\nbad contour data - crossing contours\n", 0), 0u);
}

// Issue 8: the reported inputs, whose fixed arcs keep chords that cross another
// contour, end in the log as crossing contours.
TEST(trimoraw, Issue8CrossingChordsEndInTheLog) {
    const std::pair<const char *, const char *> cases[] = {
        {"issue8_fixed_arcs.in", "\nbad contour data - crossing contours\ncontour 3"},
        {"issue8_fixed_arc_and_line.in", "\nbad contour data - crossing contours\ncontour 4"},
        // An arc split during refinement would put its node beyond a fixed chord:
        // the initial chords do not cross, the refined boundary would.
        {"issue8_arc_midpoint_across_fixed_chord.in", "\nbad contour data - crossing contours\ncontour 1"},
        {"issue8_arc_midpoint_across_fixed_line.in", "\nbad contour data - crossing contours\ncontour 1"},
        // The arc of contour 4 runs nearly along line 3 to their common end: its
        // halves would pass beyond a node of the line.
        {"issue8_arc_halves_around_a_line_node.in", "\nbad contour data - crossing contours\ncontour 4"},
    };
    for (const auto &[name, log] : cases) {
        SCOPED_TRACE(name);
        Folder f;
        fs::copy_file(fs::path(MESHER_TEST_DATA_DIR) / name, f.path / "Grid_In.$$$");
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
        EXPECT_FALSE(f.has("Grid_Out.$$$"));
        EXPECT_EQ(f.read("trimoraw_error.log"), log);
    }
}

TEST(trimoraw, OptionWords) {
    struct Case {
        std::vector<std::string> words;
        bool switchFile;
        bool grow;
        double factor;
    };
    const Case cases[] = {
        {{"in", "out"}, false, false, 1.25},       {{"in", "out"}, true, true, 1.25},
        {{"in", "out", "-a", "1.6"}, false, true, 1.6}, {{"in", "out", "-a"}, false, true, 1.25},
        {{"in", "out", "-A", "1.6"}, false, false, 1.25}, {{"in", "out", "-a", "1,6"}, false, true, 1.0},
        {{"in", "out", "-a", "2x"}, false, true, 2.0},  {{"in", "out", "-a", "x2"}, false, true, 1.25},
        {{"in", "out", "-t"}, true, true, 1.25},        {{"in", "out", "-t", "1.6"}, false, false, 1.25},
        {{"in", "out", "-a", "nan"}, false, true, 1.25}, {{"in", "out", "-a", "-2"}, false, true, 1.25},
        {{"in", "out", "-a", "+1.5e0"}, false, true, 1.5}, {{"in", "out", "-a", "0.6"}, false, true, 1.0},
    };
    for (const Case &c : cases) {
        std::string text;
        for (const std::string &w : c.words)
            text += w + " ";
        SCOPED_TRACE(text + (c.switchFile ? "with pp" : ""));
        trimora::CommandLine cl = trimora::parse_command_line(c.words);
        trimora::GParam p = trimora::block_parameters(trimora::GParam(2), cl, c.switchFile);
        EXPECT_EQ(p.grow_sizes, c.grow);
        EXPECT_EQ(p.front_growth, c.factor);
    }
}

// The option words as the program reads them, by what they do to the mesh: a
// square of 20 intervals a side meshed with size growth has fewer nodes, the
// more so the larger the factor; a word the program ignores, or a factor of
// 1 (a comma ends the number), meshes as without it; the switch file grows as
// "-a" does.
TEST(trimoraw, OptionWordsReachTheMesh) {
    const char *const square = "0 0 1 0 0 20 1 1\n1 0 1 1 0 20 2 1\n1 1 0 1 0 20 3 1\n0 1 0 0 0 20 4 1\n";
    const auto nodes = [&](const std::vector<std::string> &words, bool switchFile) {
        Folder f;
        f.write("Grid_In.$$$", square);
        if (switchFile)
            f.write("pp", "");
        std::vector<std::string> all = {"Grid_In.$$$", "Grid_Out.$$$"};
        all.insert(all.end(), words.begin(), words.end());
        EXPECT_EQ(RunTrimoraw(f, all), 0);
        EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
        std::istringstream mesh(f.read("Grid_Out.$$$"));
        int n = 0;
        mesh >> n;
        return n;
    };
    const int plain = nodes({}, false), grown = nodes({"-a"}, false);
    EXPECT_GT(plain, 400);
    EXPECT_LT(grown, plain);
    struct Case {
        std::vector<std::string> words;
        bool switchFile;
        int expected;  // 0: fewer than "-a" gives
    };
    const Case cases[] = {
        {{"-a", "1.25"}, false, grown}, {{"-a", "1.6"}, false, 0},   {{"-A", "1.6"}, false, plain},
        {{"-a", "1,6"}, false, plain},  {{"-t", "1.6"}, false, plain}, {{}, true, grown},
        {{"-t"}, true, grown},
    };
    for (const Case &c : cases) {
        std::string text;
        for (const std::string &w : c.words)
            text += w + " ";
        SCOPED_TRACE(text + (c.switchFile ? "with pp" : ""));
        const int n = nodes(c.words, c.switchFile);
        if (c.expected > 0)
            EXPECT_EQ(n, c.expected);
        else
            EXPECT_LT(n, grown);
    }
    // A factor read up to its first character that cannot continue it.
    EXPECT_EQ(nodes({"-a", "2x"}, false), nodes({"-a", "2"}, false));
}

TEST(trimoraw, SwitchFileAndPlotTogether) {
    Folder f;
    f.write("Grid_In.$$$", Square);
    f.write("pp", "");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$", "-t"}), 0);
    EXPECT_TRUE(f.has("Grid_Out.$$$"));
    EXPECT_TRUE(f.has("trimoraw_output.plt"));
    EXPECT_FALSE(f.has("trimoraw_error.log"));
}

TEST(trimoraw, RegionsWithHolesAndTwoSidedContours) {
    Folder f;
    // A square frame of arcs and lines around a circular hole, with a two-sided
    // line between them.
    f.write("Grid_In.$$$", "-2 -2 2 -2 0 8 1 10\n2 -2 2 2 0 8 2 1\n2 2 -2 2 0 8 3 1\n-2 2 -2 -2 0 8 4 1\n"
                           "0 0 0 360 1 16 5 2\n-1.8 0 -1.2 0 0 3 6 -1\n");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    MeshFile mesh(f.read("Grid_Out.$$$"));
    double area = mesh.validate({1, 2, 3, 4, 5}, {6});
    // 16 - the area of the 16-gon in the unit circle.
    EXPECT_NEAR(area, 16 - 8 * std::sin(2 * M_PI / 16), 1e-9);
    std::string first = f.read("Grid_Out.$$$");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    EXPECT_EQ(f.read("Grid_Out.$$$"), first);
}

TEST(trimoraw, ShippedExamples) {
    for (const char *name : {"Grid_In.square", "Grid_In.lamp"}) {
        SCOPED_TRACE(name);
        Folder f;
        fs::copy_file(fs::path(MESHER_EXAMPLES_DIR) / name, f.path / name);
        EXPECT_EQ(RunTrimoraw(f, {name, "Grid_Out.$$$", "-t"}), 0);
        EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
        EXPECT_TRUE(f.has("trimoraw_output.plt"));
        MeshFile mesh(f.read("Grid_Out.$$$"));
        EXPECT_EQ(mesh.error, "");
        EXPECT_GT(mesh.triangles.size(), 10u);
    }
}

}  // namespace

TEST(trimoraw, Issue8RegionPinchedAtANodeMeshes) {
    // Contours 5 and 7 start at one node, where the region touches itself: the
    // node's cells make two fans, and a face of contour 7 lies in the fan that the
    // node does not point to.
    Folder f;
    fs::copy_file(fs::path(MESHER_TEST_DATA_DIR) / "issue8_region_pinched_at_a_node.in", f.path / "Grid_In.$$$");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    ASSERT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    MeshFile mesh(f.read("Grid_Out.$$$"));
    EXPECT_GT(mesh.validate({1, 2, 3, 4, 5, 6, 7, 8}, {}), 0);
}

// A ring round a die whose ends lie 2 from the die's corners (taken for the
// corners by the merged-ends rule) pinches the region at every corner, and the
// die's sides are one interval each: both ends of such a side pinch, and
// neither end's fan of cells holds the side (so rounded, at a hundredth of the
// size). It meshes at every size.
TEST(trimoraw, ASideOfOneIntervalBetweenTwoPinchedNodesIsFound) {
    std::ifstream in(fs::path(MESHER_TEST_DATA_DIR) / "side_of_one_interval_between_two_pinched_nodes.in");
    std::vector<std::array<double, 8>> records;
    for (std::array<double, 8> r; in >> r[0] >> r[1] >> r[2] >> r[3] >> r[4] >> r[5] >> r[6] >> r[7];)
        records.push_back(r);
    ASSERT_EQ(records.size(), 24u);
    for (const double size : {1e-2, 1.0, 1e-3, 1e3}) {
        SCOPED_TRACE(size);
        std::ostringstream text;
        text.precision(15);
        for (const auto &r : records)
            text << r[0] * size << ' ' << r[1] * size << ' ' << r[2] * size << ' ' << r[3] * size << " 0 " << r[5]
                 << ' ' << r[6] << ' ' << r[7] << '\n';
        Folder f;
        f.write("Grid_In.$$$", text.str());
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
        ASSERT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
        MeshFile mesh(f.read("Grid_Out.$$$"));
        EXPECT_GT(mesh.validate({1, 2, 3, 4, 5, 6, 7, 8}, {}), 0);
    }
}

TEST(trimoraw, Issue21HostileContoursEndInTheLogAtOnce) {
    struct Case {
        const char *file;
        bool switchFile;
        std::string log;
    };
    const Case cases[] = {
        {"issue21_almost_coincident_lines.in", false, "\nbad contour data - crossing contours\ncontour 7"},
        {"issue21_ends_merged_by_tolerance.in", false, "\nbad contour data - crossing contours\ncontour 3"},
        {"issue21_crossing_arcs_beside_fixed_lines.in", false, "\nbad contour data - crossing contours\ncontour 4"},
        {"issue21_crossing_arcs_beside_fixed_lines.in", true, "\nbad contour data - crossing contours\ncontour 4"},
        {"issue21_crossing_arcs_apart_beside_fixed_lines.in", false,
         "\nbad contour data - crossing contours\ncontour 5"},
        {"issue21_sliver_between_line_and_flat_arc.in", false,
         "\nbad contour data - boundary refinement does not end\ncontour 2"},
        // A circle of radius 7e7 around a line of length 0.35: the walk to a new
        // node runs in a circle of more than 100 cells.
        {"issue21_walk_in_a_long_circle.in", false,
         "\nassertion failed\ncbuf[c] != cur_cell\nfile: cell_templates.cpp, line: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Folder f;
        fs::copy_file(fs::path(MESHER_TEST_DATA_DIR) / c.file, f.path / "Grid_In.$$$");
        if (c.switchFile)
            f.write("pp", "");
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
        const std::string log = f.read("trimoraw_error.log");
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
        if (c.log.find("line: ") == std::string::npos) {
            EXPECT_EQ(log, c.log);
        }
        EXPECT_FALSE(f.has("Grid_Out.$$$"));
    }
}

// A hole whose side crosses a side of the outline: recovering the outline's
// side halved it towards the crossing until a split would leave a flat cell,
// and the run ended in "bad element found".
TEST(trimoraw, ASplitTowardsACrossingIsCrossingContours) {
    Folder f;
    f.write("Grid_In.$$$", "-91.824534 56.335273 -91.895991 56.154565 0 4 1 1\n"
                           "-91.895991 56.154565 -91.810328 56.109662 0 8 2 1\n"
                           "-91.810328 56.109662 -91.824534 56.335273 0 5 3 1\n"
                           "-91.815035 56.181478 -91.770291 56.181478 0 4 4 1\n"
                           "-91.770291 56.181478 -91.770291 56.226222 0 4 5 1\n"
                           "-91.770291 56.226222 -91.815035 56.226222 0 4 6 1\n"
                           "-91.815035 56.226222 -91.815035 56.181478 0 4 7 1\n");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    EXPECT_FALSE(f.has("Grid_Out.$$$"));
    EXPECT_EQ(f.read("trimoraw_error.log"), "\nbad contour data - crossing contours\ncontour 3");
}

TEST(trimoraw, ContourEndsMovedByTheToleranceStillMesh) {
    // Corners that miss each other by 1e-4 join; the contours stay apart.
    Folder f;
    f.write("Grid_In.$$$", "0 0 1 0 0 4 1 1\n1.0001 0 1 1 0 4 2 1\n1 1.0001 0 1 0 4 3 1\n0 1 0.0001 0 0 4 4 1\n");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    ASSERT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    MeshFile mesh(f.read("Grid_Out.$$$"));
    EXPECT_NEAR(mesh.validate({1, 2, 3, 4}, {}), 1.0, 1e-3);
}

TEST(trimoraw, EveryRegressionFileEndsInAnErrorOrAMesh) {
    int files = 0;
    for (const auto &entry : fs::directory_iterator(MESHER_TEST_DATA_DIR)) {
        if (entry.path().extension() != ".in")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        Folder f;
        fs::copy_file(entry.path(), f.path / "Grid_In.$$$");
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
        if (f.has("trimoraw_error.log")) {
            EXPECT_EQ(f.read("trimoraw_error.log").rfind("\n", 0), 0u);
            EXPECT_FALSE(f.has("Grid_Out.$$$"));
        } else {
            MeshFile mesh(f.read("Grid_Out.$$$"));
            EXPECT_EQ(mesh.error, "");
        }
    }
    EXPECT_GE(files, 12);
}

// The output named through a symbolic link (a mesh kept in a shared folder):
// the link stays a link and the file it names gets the mesh; a write the disk
// cuts short leaves that file as it was.
TEST(trimoraw, OutputThroughALinkStaysALink) {
    Folder f, shared;
    fs::copy_file(fs::path(MESHER_EXAMPLES_DIR) / "Grid_In.lamp", f.path / "Grid_In.$$$");
    shared.write("lens.mesh", "earlier mesh");
    fs::create_symlink(shared.path / "lens.mesh", f.path / "Grid_Out.$$$");
    {
        platform::testing::FileSizeLimit cut(100);
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    }
    EXPECT_EQ(f.read("trimoraw_error.log"),
              "\ncannot write output file\nGrid_Out.$$$\nCan not write file Grid_Out.$$$: File too large.");
    EXPECT_EQ(shared.read("lens.mesh"), "earlier mesh");
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.path), fs::directory_iterator()), 1);

    fs::remove(f.path / "trimoraw_error.log");
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    EXPECT_TRUE(fs::is_symlink(f.path / "Grid_Out.$$$"));
    EXPECT_EQ(MeshFile(shared.read("lens.mesh")).error, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.path), fs::directory_iterator()), 1);
}

// Everything read from a descriptor until its writers close it, on a thread
// of its own. A named pipe is open for reading from the start (a writer no
// longer waits for a reader), and the thread waits for its first bytes or a
// writer gone; a pipe replaced meanwhile still lets the reader end: Bytes()
// then reads nothing.
struct Reader {
    explicit Reader(int fd, const std::string &pipe = "")
        : from(pipe.empty() ? fd : ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), own(!pipe.empty()),
          thread([this] {
              struct pollfd wait {from, POLLIN, 0};
              while (own && from >= 0 && ::poll(&wait, 1, -1) < 0 && errno == EINTR) {
              }
              if (own && from >= 0)
                  ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) & ~O_NONBLOCK);
              char buffer[4096];
              for (ssize_t n; from >= 0 && (n = ::read(from, buffer, sizeof buffer)) > 0;)
                  bytes.append(buffer, std::size_t(n));
          }) {}
    std::string Bytes() {
        if (own && from >= 0) {
            // A reader still waiting for a writer gets none: it ends.
            const std::string self = "/proc/self/fd/" + std::to_string(from);
            const int writer = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        thread.join();
        if (own && from >= 0)
            ::close(from);
        return bytes;
    }
    int from;
    bool own;
    std::string bytes;
    std::thread thread;
};

mode_t KindOf(const fs::path &path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// A named pipe with a reader, a link to it, the program's own output piped
// (/dev/stdout) and a character device get the mesh in place and stay what
// they were: no file is renamed over them and no temporary is left.
TEST(trimoraw, PipesAndDevicesGetTheMeshInPlace) {
    Folder f;
    fs::copy_file(fs::path(MESHER_EXAMPLES_DIR) / "Grid_In.lamp", f.path / "Grid_In.$$$");
    ASSERT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    const std::string mesh = f.read("Grid_Out.$$$");
    ASSERT_EQ(MeshFile(mesh).error, "");
    ASSERT_EQ(::mkfifo((f.path / "pipe.mesh").c_str(), 0644), 0);
    fs::create_symlink("pipe.mesh", f.path / "link.mesh");
    for (const char *name : {"pipe.mesh", "link.mesh", "pipe.mesh"}) {
        SCOPED_TRACE(name);
        Reader reader(-1, (f.path / "pipe.mesh").string());
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", name}), 0);
        EXPECT_EQ(reader.Bytes(), mesh);
        EXPECT_EQ(KindOf(f.path / "pipe.mesh"), S_IFIFO);
        EXPECT_EQ(KindOf(f.path / "link.mesh"), S_IFLNK);
    }
    {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        Reader reader(fds[0]);
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "/dev/stdout"}, fds[1]), 0);
        ::close(fds[1]);
        EXPECT_EQ(reader.Bytes(), mesh);
    }
    // The null device's numbers, where this user may make a device.
    if (::mknod((f.path / "null.mesh").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "null.mesh"}), 0);
        EXPECT_EQ(KindOf(f.path / "null.mesh"), S_IFCHR);
    }
    EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(f.path))
        names.insert(entry.path().filename().string());
    names.erase("null.mesh");
    EXPECT_EQ(names, (std::set<std::string>{"Grid_In.$$$", "Grid_Out.$$$", "pipe.mesh", "link.mesh"}));
}

// The program's own output or errors sent to a log with ">>": the mesh is
// added after what the log held, through the descriptor the shell opened, and
// the log is never replaced (twice, and through /dev/stderr too).
TEST(trimoraw, OutputAppendedToALogKeepsTheLog) {
    Folder f;
    fs::copy_file(fs::path(MESHER_EXAMPLES_DIR) / "Grid_In.lamp", f.path / "Grid_In.$$$");
    ASSERT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "Grid_Out.$$$"}), 0);
    const std::string mesh = f.read("Grid_Out.$$$");
    f.write("log.txt", "first line of log\n");
    const int log = ::open((f.path / "log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "/dev/stdout"}, log), 0);
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "/dev/stdout"}, log), 0);
    EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", "/dev/stderr"}, -1, log), 0);
    ::close(log);
    EXPECT_FALSE(f.has("trimoraw_error.log")) << f.read("trimoraw_error.log");
    EXPECT_EQ(f.read("log.txt"), "first line of log\n" + mesh + mesh + mesh);
}

// A target that cannot take the mesh is refused with its cause on the log's
// third line, its first two as ever, the exit code 0 as for every logged
// failure; none is replaced and none waits: a pipe no process reads, a
// socket, a folder, a full device and a block device (where this user may
// make one).
TEST(trimoraw, RefusedTargetsSayTheirCause) {
    Folder f;
    fs::copy_file(fs::path(MESHER_EXAMPLES_DIR) / "Grid_In.lamp", f.path / "Grid_In.$$$");
    ASSERT_EQ(::mkfifo((f.path / "pipe.mesh").c_str(), 0644), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (f.path / "socket.mesh").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    fs::create_directory(f.path / "folder.mesh");
    struct Case {
        std::string name, kind, cause;
    };
    std::vector<Case> cases = {{"pipe.mesh", "fifo", "no process reads the pipe"},
                               {"socket.mesh", "socket", "No such device or address"},
                               {"folder.mesh", "folder", "Is a directory"}};
    if (fs::exists("/dev/full"))
        cases.push_back({"/dev/full", "full device", "No space left on device"});
    if (::mknod((f.path / "disk.mesh").c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0)
        cases.push_back({"disk.mesh", "block device", "Is a block device"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(RunTrimoraw(f, {"Grid_In.$$$", c.name}), 0);
        EXPECT_EQ(f.read("trimoraw_error.log"), "\ncannot write output file\n" + c.name + "\nCan not write file " +
                                                    c.name + ": " + c.cause + ".");
        fs::remove(f.path / "trimoraw_error.log");
    }
    ::close(socket);
    EXPECT_EQ(KindOf(f.path / "pipe.mesh"), S_IFIFO);
    EXPECT_EQ(KindOf(f.path / "socket.mesh"), S_IFSOCK);
    EXPECT_EQ(KindOf(f.path / "folder.mesh"), S_IFDIR);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.path), fs::directory_iterator()),
              fs::exists(f.path / "disk.mesh") ? 5 : 4);
}

// Where neither the mesh nor the log can be written (a folder that takes no
// new file, a write limit of 0 bytes), the failure and why the log is missing
// go to standard error and the exit code is 1; nothing is left in the folder.
// Where the log holds the failure, the exit code stays 0 and standard error
// stays empty.
TEST(trimoraw, AFailureTheLogCannotHoldIsSaidOnStandardError) {
    const fs::path lamp = fs::path(MESHER_EXAMPLES_DIR) / "Grid_In.lamp";
    struct Case {
        const char *name;
        bool input, sealed;
        long limit;  // -1: none
        std::string output;
        // The limit as a shell's "ulimit -f" sets it: SIGXFSZ at its default
        // action, which would end the program with its temporary left.
        bool signalAtDefault = false;
    };
    const Case cases[] = {
        {"sealed folder", true, true, -1, "Grid_Out.$$$"},
        {"sealed folder, no input", false, true, -1, "Grid_Out.$$$"},
        {"write limit", true, false, 0, "Grid_Out.$$$"},
        {"write limit, its signal at the default", true, false, 0, "Grid_Out.$$$", true},
        {"log written", true, false, -1, "sub.mesh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        if (c.input)
            fs::copy_file(lamp, f.path / "Grid_In.$$$");
        if (c.output == "sub.mesh")
            fs::create_directory(f.path / c.output);
        std::optional<platform::testing::SealedFolder> seal;
        if (c.sealed)
            seal.emplace(f.path.string());
        if (seal && !seal->Sealed()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << seal->Why() << "\n";
            continue;
        }
        if (c.limit == 0 && c.signalAtDefault && platform::testing::RuntimeWritesBeforeMain) {
            // Not gtest's skip mark: ctest would call the whole test skipped.
            std::cout << "Left out: " << c.name << ": ThreadSanitizer's runtime writes its own file before "
                      << "trimoraw's first line, and SIGXFSZ ends it there\n";
            continue;
        }
        const std::string cause = seal ? seal->Cause() : "File too large";
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        Reader errors(fds[0]);
        int status = 0;
        if (c.limit >= 0) {
            platform::testing::FileSizeLimit cut(rlim_t(c.limit));
            struct sigaction fallback {}, earlier {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            if (c.signalAtDefault) {
                ASSERT_EQ(::sigaction(SIGXFSZ, &fallback, &earlier), 0);
            }
            // Nothing is written here meanwhile: only the program meets the limit.
            status = RunTrimoraw(f, {"Grid_In.$$$", c.output}, -1, fds[1]);
            if (c.signalAtDefault)
                ::sigaction(SIGXFSZ, &earlier, nullptr);
        } else {
            status = RunTrimoraw(f, {"Grid_In.$$$", c.output}, -1, fds[1]);
        }
        ::close(fds[1]);
        const std::string said = errors.Bytes();
        ::close(fds[0]);
        if (seal)
            seal->Open();
        if (c.output == "sub.mesh") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(said, "");
            EXPECT_EQ(f.read("trimoraw_error.log").rfind("\ncannot write output file\nsub.mesh\n", 0), 0u);
            continue;
        }
        const std::string failure =
            c.input ? "cannot write output file\nGrid_Out.$$$\nCan not write file Grid_Out.$$$: " + cause + "."
                    : "cannot open input file\nGrid_In.$$$";
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, "trimoraw: " + failure + "\ntrimoraw: no error log: Can not write file trimoraw_error.log: " +
                            cause + ".\n");
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(f.path))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, c.input ? std::set<std::string>{"Grid_In.$$$"} : std::set<std::string>{});
    }
}

TEST(trimoraw, FileWrittenInPiecesReplacesOnlyWhenComplete) {
    Folder f;
    f.write("out.txt", "old");
    const std::string path = (f.path / "out.txt").string();
    auto inPieces = [](const trimora::TextSink &sink) {
        sink("12\n");
        sink("");
        sink("3 4\n");
    };
    ASSERT_TRUE(trimora::write_file_replacing(path, inPieces));
    EXPECT_EQ(f.read("out.txt"), "12\n3 4\n");

    // A writer that fails halfway leaves the old file and no temporary beside it.
    auto failing = [](const trimora::TextSink &sink) {
        sink("partial");
        throw std::bad_alloc();
    };
    EXPECT_THROW(trimora::write_file_replacing(path, failing), std::bad_alloc);
    EXPECT_EQ(f.read("out.txt"), "12\n3 4\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(f.path), fs::directory_iterator()), 1);
}

// The start of a job on the solver object of the static library: a small lamp
// project read and set up, and each start-up refusal from a broken copy of it.

#include "platform/DiceDrawing.h"
#include "platform/Utf16.h"
#include "solver/model/SolverUtils.h"
#include "solver/run/Solver.h"
#include "solver/rays/tests/LampFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace solver_testing;

namespace {

// A host folder of its own: links to the real outside libraries and, when
// given, a module options file.
class HostFolder {
  public:
    // Both links are made as soon as the object exists, because the solver looks for these
    // libraries in the folder of the host program. The library name is put straight after
    // ExecutableFolder(), which must therefore end in a separator. create_symlink throws when the
    // name is already there, so one TempFolder can carry only one HostFolder.
    explicit HostFolder(const TempFolder &folder, const std::string &options = "") : folder(folder) {
        for (const char *name : {"libSectext.so", "libCurvebank.so"})
            std::filesystem::create_symlink(platform::ExecutableFolder() + name, folder.File(name));
        // Empty options leave no options.mod at all, rather than an empty file, so the default
        // argument stands for a host without module options.
        if (!options.empty())
            WriteBytes(folder.File("options.mod"), options);
    }
    // Names a program file that this class does not create. What counts is its folder, where the
    // links and options.mod lie beside it.
    std::u16string Path() const { return platform::Utf8ToUtf16(folder.File("beamrun")); }

  private:
    // Held by reference and not owned, so the TempFolder has to be declared before the HostFolder
    // and outlive it, as in the tests below.
    const TempFolder &folder;
};

// The outcome of one start: the text StartSolver returned, empty on success, and the message lines
// sent meanwhile, both in UTF-8 so that they compare with plain literals.
struct Started {
    std::string result;
    std::vector<std::string> lines;
};

// Runs one start with a folder, host and message capture that end with the call. The solver
// belongs to the caller, so a test can go on to examine the model it holds, but should not count
// on the project file still being there.
Started Start(TSolver &solver, const std::string &projectText, const std::string &options = "",
              const std::string &name = "lamp.kvr") {
    TempFolder folder;
    HostFolder host(folder, options);
    const std::string project = folder.File(name);
    // With empty text the path is handed over without a file behind it, which is how MissingFiles
    // gets its refusal.
    if (!projectText.empty())
        WriteBytes(project, projectText);
    // Has to exist before StartSolver runs, since the lines are sent during that call and read
    // from the capture afterwards.
    MessageCapture messages;
    Started started;
    started.result = platform::Utf16ToUtf8(
        solver.StartSolver(host.Path(), platform::Utf8ToUtf16(project), MessageCallback(), 1, 300));
    started.lines = messages.Take();
    return started;
}

// Sets up its folder by hand instead of calling Start, because the expected messages and output
// names contain the project's path, and because it needs four sectors where Start passes one.
TEST(StartUp, SmallProjectStarts) {
    TSolver solver;
    TempFolder folder;
    HostFolder host(folder);
    const std::string project = folder.File("lamp.kvr");
    WriteBytes(project, LampProject().Text());
    MessageCapture messages;
    ASSERT_EQ(solver.StartSolver(host.Path(), platform::Utf8ToUtf16(project), MessageCallback(), 4, 310),
              u"");
    // The whole list is compared, so an extra message, a missing one or a changed order fails the
    // test, not just a changed text.
    EXPECT_EQ(messages.Take(), (std::vector<std::string>{"Project Filename: " + project, "Reading File:+", "+Ok.",
                                                         "Lamp Grid Generation:+", "+Ok.", "Dice Grid Generation:+",
                                                         "+Ok."}));
    EXPECT_EQ(GetStage(), StageSetup);
    EXPECT_TRUE(solver.jobReady);
    // Index 1 is the ray-tracing results file. The names come from the project's path with its
    // extension cut, so lamp.kvr gives lamp_rtr.cgs in the same folder.
    EXPECT_EQ(solver.outputNames[1], platform::Utf8ToUtf16(folder.File("lamp_rtr.cgs")));

    // The model: grids, materials, dice on the heterostructure, optics.
    EXPECT_EQ(solver.heterostructureId, 3);
    // An id is the edge number in the project and an index is the position in the bounds list, and
    // the two need not agree. At() takes the index; BoundIndex turns an id into one.
    EXPECT_EQ(solver.lampGrid.bounds.At(solver.heterostructureIndex).id, 3);
    EXPECT_EQ(solver.lampGrid.Block(2).materialIndex, 2);
    EXPECT_EQ(solver.lampGrid.sectors, 4);
    EXPECT_EQ(solver.leds.Count(), 1);
    EXPECT_EQ(solver.ledTypeNames, std::vector<std::u16string>{u"Blue"});
    ASSERT_EQ(solver.dice.Count(), 1);
    const TDie &die = solver.dice.Die(1);
    EXPECT_EQ(die.block, 1);
    // Compares addresses: the die points at the entry in the solver's own LED list and holds no
    // copy, so that list must stay in place while the dice are in use. Note that leds.Item counts
    // from 0 and dice.Die from 1.
    EXPECT_EQ(die.led, &solver.leds.Item(0));
    // The drawing is in thousandths of a millimetre and the model in millimetres, so 1200 by 1600
    // becomes 1.2 by 1.6 and the area 1.2 x 1.6 = 1.92. The die is also moved to centre on the
    // axis: its corners lie at 0.6 and 0.8 from it, at radius sqrt(0.36 + 0.64) = 1, exactly on
    // the rim of the heterostructure.
    EXPECT_NEAR(die.area, 1.92, 1e-12);
    EXPECT_NEAR(die.width, 1.2, 1e-12);
    EXPECT_NEAR(die.height, 1.6, 1e-12);
    EXPECT_NEAR(die.centreX, 0, 1e-12);
    EXPECT_NEAR(die.centreY, 0, 1e-12);
    EXPECT_NEAR(solver.diceGrid.whole.NodeAt(1).z, 0.5, 1e-12);
    // The fixture's c=15 and a=0 arrive unchanged, and the peak is already 15 at start-up, before
    // CheckDiceAndCircuit has judged whether the die is driven.
    EXPECT_EQ(die.waveform.c, 15);
    EXPECT_EQ(solver.peakCurrent, 15);
    EXPECT_NE(solver.diceGrid.cellValues.IndexOf(u"Radius"), -1);
    // The overlap table has one entry for each cell of the dice grid, which is what lets later
    // steps use a cell number as the entry number.
    EXPECT_EQ(solver.overlap.NCells(), solver.diceGrid.whole.NCells());
    EXPECT_EQ(solver.scene.NSurfaces(), 7);
    EXPECT_EQ(solver.scene.Surface(1).p, 48);
    EXPECT_EQ(solver.scene.Material(2).n, 1.41);
    EXPECT_NE(solver.lampGrid.cellValues.IndexOf(u"kapa"), -1);
    EXPECT_EQ(solver.lensFacets, 0);
    EXPECT_FALSE(solver.parameters.writeIes);

    // A DC die is driven at a: the fixture's (c=15, a=0) is switched off, and
    // with it every die of the lamp, which no run gets past.
    EXPECT_FALSE(solver.CheckDiceAndCircuit());
    // Changed in place without a new start: the check reads the waveform afresh on each call, so a
    // refusal does not stop a later call from passing.
    solver.dice.Die(1).waveform.a = 15;
    EXPECT_TRUE(solver.CheckDiceAndCircuit());
    // The answer is 300 although this job was started with 310. Die 2 does not exist, and a number
    // outside the list gives -1 rather than a failure.
    EXPECT_EQ(solver.GetLedTemperature(1), 300);
    EXPECT_EQ(solver.GetLedTemperature(2), -1);
}

// Each case changes one thing in a fresh project and compares the complete returned text. An empty
// result means that the start must succeed, so tolerated deviations stand beside the refusals and
// mark where the limit lies: a dice outline at 1.004 R passes and one at 1.006 R does not. The
// line numbers quoted in the messages count from the top of the project text, so adding or
// removing a line in the LampProject fixture shifts them.
TEST(StartUp, RefusedProjects) {
    struct Case {
        const char *name;
        std::function<void(LampProject &)> change;
        std::string result;
        std::string line;  // a message line sent on the way, when not empty
    };
    // Left open on purpose: it ends inside the second item, and a case adds the remaining keys,
    // the edge numbers and #END. Edge 3 keeps OPTIC=Active, since without a heterostructure the
    // start would be refused for that reason and not for the resistance layer.
    const std::string domeResistance = "#PARAMETER1\nOPTIC=Active;\n3\n#END\n#PARAMETER2\nHEAT=2;";
    const std::vector<Case> cases = {
        {"material \"-\"", [](LampProject &p) { p.domeMaterial = "-"; },
         "Error: Material of block \"Dome\" is not assigned.", ""},
        {"unknown material", [](LampProject &p) { p.domeMaterial = "Glass"; },
         "Error: Material \"Glass\" is not specified. Section %BLOCKS, line 52: block \"Dome\" (ID=2) has the material "
         "\"Glass\", which section %Materials does not hold (it holds \"Chip\", \"Silicone\"). Choose a material for "
         "the block on the Blocks page, or add \"Glass\" on the Materials page.",
         ""},
        {"empty materials section", [](LampProject &p) { p.materials.clear(); },
         "Error: Material \"Chip\" is not specified. Section %BLOCKS, line 46: block \"Die\" (ID=1) has the material "
         "\"Chip\", which section %Materials does not hold (it holds none). Choose a material for the block on the "
         "Blocks page, or add \"Chip\" on the Materials page.",
         ""},
        // The first section that cannot be read is named, not what follows from it.
        {"no materials section", [](LampProject &p) { p.materialsSection = "%Materialz"; },
         "Error: Section %Materials not found in file. Section %Materials is not in the file.", ""},
        {"no parameter sections", [](LampProject &p) { p.parameterSections = false; },
         "Error: Section %BLOCKSPARAMETERS not found in file. Section %Geometry: its %BLOCKSPARAMETERS section is not "
         "in the file.",
         ""},
        {"heterostructure 0.0002 off the axis", [](LampProject &p) { p.x0 = 0.0002; },
         "Error: Boundary with \"Heterostructure\" type must be adjacent to the symmetry axis.", ""},
        {"heterostructure 0.00005 off the axis", [](LampProject &p) { p.x0 = 0.00005; }, "", ""},
        {"dice outline at 1.004 R", [](LampProject &p) { p.diceRadius = 1.004; }, "", ""},
        // The rectangle cut along its diagonal, each half split at its centroid:
        // four cells neither hold nor touch the axis.
        {"dice of triangles", [](LampProject &p) {
             // Nodes 5 and 6 are the centroids of the halves: (0 + 1200 + 1200) / 3 = 800 and (0 +
             // 0 + 1600) / 3 = 533.33 for the first. The centre (600, 800) lies on the diagonal
             // from node 1 to node 3, so only the two cells on that diagonal touch the axis. A
             // cell row gives three nodes and then, side by side, the neighbouring cell or minus
             // the number of an outer side: "1 2 5 -1 2 3" has outer side 1 and neighbours 2 and
             // 3. The closing table gives the cell behind each outer side: 1, 2, 5 and 6.
             p.diceGrid = "%GRID1\npoints=6\ncells=6\ntype=triangle\n"
                          "0 0 1200 0 1200 1600 0 1600 800 533.333333 400 1066.666667 \n%\n"
                          "1 2 5 -1 2 3 2 3 5 -2 3 1 3 1 5 4 1 2 1 3 6 3 5 6 3 4 6 -3 6 4 4 1 6 -4 4 5 \n%\n"
                          "4\n1\n1 \n1\n2 \n1\n5 \n1\n6 \n0\n";
         }, "", ""},
        {"dice outline at 1.006 R", [](LampProject &p) { p.diceRadius = 1.006; },
         "    ID=11  Radius=1; point: N=1, x=-0.603600, y=-0.804800, r=1.006. " +
             platform::Utf16ToUtf8(platform::HeterostructureCircleCure()),
         "Error: Boundary with \"Heterostructure\" type must match the diameter of the circle assigned in Active "
         "Region tab."},
        {"HEAT=2 with COND 0", [&](LampProject &p) { p.boundParameters = domeResistance + "COND=0;THICK=1;\n6\n5\n#END\n"; },
         "Error: Invalid thermal conductivity of thermal resistance layer (Boundary ID 6): k = 0 \u2013 k must be "
         "greater than 1e-16.",
         ""},
        {"HEAT=2 without keys", [&](LampProject &p) { p.boundParameters = domeResistance + "\n6\n#END\n"; },
         "Error: Invalid thermal conductivity of thermal resistance layer (Boundary ID 6): k = 0 \u2013 k must be "
         "greater than 1e-16.",
         ""},
        {"HEAT=2 with THICK 0", [&](LampProject &p) { p.boundParameters = domeResistance + "COND=2;THICK=0;\n5\n#END\n"; },
         "Error: Invalid thickness of thermal resistance layer (Boundary ID 5): d = 0 \u2013 d must be greater than "
         "1e-16.",
         ""},
        {"more dice than LED blocks",
         [](LampProject &p) {
             // The new line goes in ahead of the fixture's own ID=1 line, so the linking holds two
             // dice while the dice geometry still holds one.
             p.linking = ReplaceFirst(p.linking, "Nblock=1\n", "Nblock=2\nID=2;Led=Blue;Name=B;N=0;C=0;|c=1;a=0;w=50;phi=0;r=50;type=0;abs=N;\n");
         },
         "Error: Different number of LEDs in \"Dice\" (1) and \"Circuit\" (2) sheets. Show the Circuit page: its die "
         "list follows the Dice page.",
         ""},
        {"more circuit LEDs than dice",
         [](LampProject &p) {
             // CurrentSettings=1 has the dice fed from the circuit, and N=9 links the die to
             // element 9 of the %Electric section set below. Without both changes the circuit's
             // LEDs would not be what is counted.
             p.linking = ReplaceFirst(ReplaceFirst(p.linking, "CurrentSettings=0;", "CurrentSettings=1;"), "N=0;C=0;",
                                      "N=9;C=1;");
             // An element row starts with its number and its two nodes. The last number before
             // "c=" is the count of LEDs in the chain: element 9 has 3 here against a single die,
             // where CircuitDrivenDice has 1 and starts.
             p.electric = "%Electric\nVersion=6\n3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n2\n7 1 3  6 1 1 0 1 c=\nA=5 W= F= R=\n"
                          "9 1 2  3 1 1 1 3 c=Blue\nA= W= F= R=\n1\n5 1 0 A=0 F=0 R=0 T=0\n%END\n";
         },
         "Error: Different number of LEDs in \"Dice\" (1) and \"Circuit\" (3) sheets. Section %LedLinking links 1 die, "
         "section %Electric holds 3 LEDs. Link every LED of the circuit to a die, or remove the LEDs no die stands for, "
         "on the Circuit page.",
         ""},
        {"die of another block", [](LampProject &p) { p.linking = ReplaceFirst(p.linking, "ID=1;", "ID=4;"); },
         "Error: LED for block ID=1 not found in circuit. Section %LedLinking holds no block line with ID=1, the die's "
         "block in section %ActiveGeometry. Give \"Die 1\" its current on the Circuit page.",
         ""},
        {"die of another LED type", [](LampProject &p) { p.linking = ReplaceFirst(p.linking, "Led=Blue", "Led=Red"); },
         "Error: Differnent LED for block ID=1 in \"Dice\" (1) and \"Circuit\". Section %LedLinking, line 184: its LED "
         "type is \"Red\", the die's block in section %ActiveGeometry is of type \"Blue\". Show the Circuit page, "
         "which gives the link the die's LED type, and link the die there again.",
         ""},
        {"die of another name", [](LampProject &p) { p.linking = ReplaceFirst(p.linking, "Name=Die 1", "Name=D"); }, "",
         "Warning: Differnent name for block ID=1 in \"Dice\" and \"Circuit\". Section %LedLinking, line 184: the "
         "die is named \"D\", its block in section %ActiveGeometry \"Die 1\"; the run takes the block's name."},
        {"current settings incomplete", [](LampProject &p) { p.linking = ReplaceFirst(p.linking, "a=0;", ""); },
         "Error: Invalid current parameters in block ID=1.", ""},
        {"duty cycle above 100 %",
         [](LampProject &p) { p.linking = ReplaceFirst(p.linking, "r=50;type=0", "r=150;type=2"); },
         "Error: Invalid duty cycle. Block ID=1.", ""},
        {"no heterostructure", [](LampProject &p) { p.boundParameters = "#PARAMETER1\nOPTIC=Smooth;\n3\n#END\n"; },
         "Error: Bound with \"Heterostructure\" type not found. Section %BOUNDSPARAMETERS holds no item with "
         "OPTIC=Active.",
         ""},
        {"heterostructure of two edges",
         [](LampProject &p) { p.boundParameters = "#PARAMETER1\nOPTIC=Active;\n3\n6\n#END\n"; },
         "Error: Bound with \"Heterostructure\" type not found. Section %BOUNDSPARAMETERS, line 60: the item with "
         "OPTIC=Active gives edges 3, 6; the heterostructure is one edge. Take the split of that line back (Undo "
         "on the Lamp page), or delete its pieces and draw it again as one line from the axis and give it "
         "OPTIC=Active; more nodes on it come from its intervals on the Grids page, not from splits.",
         ""},
        {"heterostructure on no edge",
         [](LampProject &p) { p.boundParameters = "#PARAMETER1\nOPTIC=Active;\n99\n#END\n"; },
         "Error: Bound with \"Heterostructure\" type not found. Section %BOUNDSPARAMETERS, line 60: edge 99 of "
         "the item with OPTIC=Active is no edge of a block.",
         ""},
        {"heterostructure outside", [](LampProject &p) { p.boundParameters = "#PARAMETER1\nOPTIC=Active;\n6\n#END\n"; },
         "Error: Boundary with \"Heterostructure\" type (ID 6) is assigned to external boundary.", ""},
        {"heterostructure away from LEDs", [](LampProject &p) { p.dieFeatures = "-"; },
         "Error: Boundary with  \"Heterostructure\" type(ID 3) is not adjacent to the block of LED type.", ""},
        {"no %LED", [](LampProject &p) { p.leds = ""; }, "Error: Failed to read section %LED. Section %LED is not in the file.", ""},
        {"no %Electric", [](LampProject &p) { p.electric = ""; }, "Error: Failed to read section %Electric. Section %Electric is not in the file.", ""},
        {"circuit node out of range",
         [](LampProject &p) { p.electric = "%Electric\nVersion=6\n1\n1 0 0 0\n1\n9 1 2  1 1 1 0 1 c=5\nA= W= F= R=\n0\n%END\n"; },
         "Error: Failed to read section %Electric. Section %Electric cannot be read: line 172: the element "
         "names node 2, but the section has 1 node.",
         ""},
        {"no %LedLinking", [](LampProject &p) { p.linking = ""; },
         "Error: Failed to read section %LedLinking. Section %Electric: its %LedLinking section is not in the file.", ""},
        {"no dice",
         [](LampProject &p) {
             // Everything from the Nblock line on is cut away, the closing %END included, so both
             // are written again. If the fixture no longer held "Nblock=1\n", find would give
             // npos, substr would keep the whole section, and the case would test something else.
             p.linking = p.linking.substr(0, p.linking.find("Nblock=1\n")) + "Nblock=0\n%END\n";
         },
         "Error: LED in 'Dice' not specified. Section %LedLinking links no die to the circuit: show the Circuit page, "
         "which takes the dice from the dice geometry, and link each die to its LED there.", ""},
        {"conductivity 0",
         [](LampProject &p) { p.materials = ReplaceFirst(p.materials, "COND=0.2;", "COND=0;"); },
         "Error: There are errors in material parameters.", "Error: Invalid parameter in material \"Silicone\"."},
        {"conductivity of no function",
         [](LampProject &p) { p.materials = ReplaceFirst(p.materials, "COND=0.2;", "COND=#nothing;"); },
         "Error: Material Silicone: Function with name #nothing not found.", ""},
        {"mirror of negative absorption",
         [](LampProject &p) { p.boundParameters += "#PARAMETER2\nOPTIC=Mirror;R=0.6;T=0.3;D=0.2;\n6\n#END\n"; },
         "Error: Invalid parameters for mirror surface on  boundary ID 6.", ""},
    };
    // Project and solver are made anew for every case, so neither a changed section nor the state
    // left by a refused start can reach the next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LampProject project;
        c.change(project);
        TSolver solver;
        const Started started = Start(solver, project.Text());
        EXPECT_EQ(started.result, c.result);
        // Searched for anywhere in the list, because progress lines such as "Reading File:+" come
        // around it.
        if (!c.line.empty()) {
            EXPECT_NE(std::find(started.lines.begin(), started.lines.end(), c.line), started.lines.end())
                << testing::PrintToString(started.lines);
        }
        // The flag has to agree with the returned text: a refused start must not leave a job that
        // looks ready to run.
        EXPECT_EQ(solver.jobReady, c.result.empty());
    }
}

// Two die blocks of one name: halves that share a side (a die cut in two on
// the Dice page) are refused with the cure, named or not; blocks apart of one
// name are refused too; unnamed dice apart, or halves named apart, are dice.
TEST(StartUp, DieBlocksOfOneName) {
    // Holds a single %s for the die's name, which is all that the helper below fills in, as it
    // replaces the first occurrence only.
    const std::string cut = "Error: Die \"%s\" is cut into two blocks (ID=1 and ID=2) on the Dice page: one die is "
                            "one block. Delete the cut, or give one of them a name of its own on the Blocks page to "
                            "make it a die of its own.";
    const auto with = [](std::string text, const std::string &name) {
        return ReplaceFirst(text, "%s", name);
    };
    struct Case {
        const char *name;
        bool shared;                // the halves share the diagonal, or each has a line of its own there
        const char *lower, *upper;  // the names of the dice
        std::string result;
    };
    // A name of "-" is how the project writes an unnamed block, and the message shows it as "No
    // Name". The unnamed pair is refused only when the halves share a line; apart, the missing
    // names do not count as one name.
    const std::vector<Case> cases = {
        {"cut, one name", true, "Die 1", "Die 1", with(cut, "Die 1")},
        {"cut, unnamed", true, "-", "-", with(cut, "No Name")},
        {"cut, named apart", true, "Die 1", "Die 2", ""},
        {"apart, one name", false, "Die 1", "Die 1",
         "Error: Die \"Die 1\" names two blocks (ID=1 and ID=2) on the Dice page: one die name belongs to one block. "
         "Give one of them a name of its own on the Blocks page."},
        {"apart, unnamed", false, "-", "-", ""},
    };
    // The dice drawing's rectangle cut along its diagonal: a triangle of one
    // cell on each side.
    const auto triangle = [](int number, const std::string &points) {
        // One cell whose three sides are all outer ones (-1 -2 -3), followed by the table that
        // puts cell 1 behind each of them. The points must come in the order in which the block's
        // lines run.
        return "%GRID" + std::to_string(number) + "\npoints=3\ncells=1\ntype=triangle\n" + points +
               "\n%\n1 2 3 -1 -2 -3 \n%\n3\n1\n 1\n1\n 1\n1\n 1\n0\n";
    };
    // Block and grid share one number, so triangle(n) has to be written into the same section as
    // item(n), or the block's #GRID entry points at nothing.
    const auto item = [](int number, const std::string &lines, const std::string &name) {
        return "#BLOCK_" + std::to_string(number) + "\n#LINES  " + lines + "\n#WHAT Blue\n#NAME " + name +
               "\n#FEATURES slvLED\n#GRID #GR" + std::to_string(number) + "\n";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LampProject project;
        const std::string dice = "%ActiveGeometry\nVersion=12;\n%END\n%GRIDS\n" +
                                 triangle(1, "0 0 1200 0 1200 1600") + triangle(2, "0 0 1200 1600 0 1600") +
                                 "%END\n%BLOCKS\n" + item(1, "11 12 15", c.lower) +
                                 item(2, c.shared ? "-15 13 14" : "18 13 14", c.upper) + "%END\n";
        // Works only while Dice() returns exactly the text that Text() contains, since the section
        // is found by a plain search.
        std::string text = ReplaceFirst(project.Text(), project.Dice(), dice);
        // The circuit side needs two dice as well, or the start would be refused for different
        // counts before the names matter. The replaced piece ends after the name, so the rest of
        // the fixture's line, with its current settings, now completes the ID=2 line, while the
        // ID=1 line is written out in full.
        text = ReplaceFirst(text, "Nblock=1\nID=1;Led=Blue;Name=Die 1;",
                            "Nblock=2\nID=1;Led=Blue;Name=" + std::string(c.lower) +
                                ";N=0;C=0;|c=15;a=0;w=50;phi=0;r=50;type=0;abs=N;\nID=2;Led=Blue;Name=" + c.upper +
                                ";");
        TSolver solver;
        const Started started = Start(solver, text);
        EXPECT_EQ(started.result, c.result) << ::testing::PrintToString(started.lines);
        EXPECT_EQ(solver.jobReady, c.result.empty());
        // The halves must have become two dice; a start that merged them into one would also
        // return an empty result.
        if (c.result.empty()) {
            EXPECT_EQ(solver.dice.Count(), 2);
        }
    }
}

// A project or circuit file that cannot be opened is refused before anything is read.
TEST(StartUp, MissingFiles) {
    TSolver solver;
    const Started started = Start(solver, "", "", "missing.kvr");
    EXPECT_EQ(started.result, "Error: File not found.");
    // One line only: the path is reported, but "Reading File:+" is never sent, which shows that
    // the refusal comes before any reading.
    ASSERT_EQ(started.lines.size(), 1u);
    EXPECT_EQ(started.lines[0].rfind("Project Filename: ", 0), 0u);

    TempFolder folder;
    HostFolder host(folder);
    // The same solver is used again after its refused start, this time with a null callback, so
    // the returned text is the only thing to check.
    EXPECT_EQ(solver.CircuitSolver(host.Path(), platform::Utf8ToUtf16(folder.File("circuit.in")), nullptr, 300, 1, 0.1),
              u"Error: File not found.");
}

TEST(StartUp, ModuleOptions) {
    struct Case {
        const char *options;
        int facets;
        bool ies;
    };
    // The facet count has limits: 20 is taken, while 2 and 21 leave it at 0 without failing the
    // start. A later ModLens line replaces an earlier one, so 6, then off, then 5 ends at 5. Lines
    // may end in \n or \r\n, the two options may come in either order, and a missing SaveIES
    // counts as off.
    const Case cases[] = {
        {"SaveIES=Y;\nModLens=Y;N=20;\n", 20, true},  {"ModLens=Y;N=2;\n", 0, false},
        {"ModLens=Y;N=21;\r\nSaveIES=N;\r\n", 0, false}, {"ModLens=Y;N=6;\nModLens=N;N=8;\nModLens=Y;N=5;\n", 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        LampProject project;
        project.domeFeatures = "slvLENS";
        // The die needs the lens feature too. With the dome alone marked, the start is refused, as
        // the end of this test shows.
        project.dieFeatures = "slvLED,slvLENS";
        TSolver solver;
        EXPECT_EQ(Start(solver, project.Text(), c.options).result, "");
        EXPECT_EQ(solver.lensFacets, c.facets);
        EXPECT_EQ(solver.parameters.writeIes, c.ies);
        if (c.facets) {
            // Edge 6 is an outer edge of the lamp, and the bound index also serves as the surface
            // number. With 0 facets there is no faceted surface to look for.
            EXPECT_EQ(solver.scene.Surface(BoundIndex(solver.lampGrid, 6)).kind, SurfaceFaceted);
        }
    }
    // A lens over the die makes the heterostructure a flat transition.
    LampProject project;
    project.domeFeatures = "slvLENS";
    TSolver solver;
    EXPECT_EQ(Start(solver, project.Text(), "ModLens=Y;N=5;\n").result, "Error: Invalid \"Heterostructure\" boundary.");
}

TEST(StartUp, HeatBounds) {
    LampProject project;
    // Holds two things the reader must tolerate: a decimal comma, as EPS=0,5 has to be read as
    // 0.5, and edge 99, which no block has. A heat item skips such an edge, whereas an
    // OPTIC=Active item on it is refused.
    project.boundParameters += "#PARAMETER2\nHEAT=1;T0=320;ALPHA=10;EPS=0,5;\n6\n99\n#END\n"
                               "#PARAMETER3\nHEAT=2;COND=2;THICK=100;\n5\n#END\n"
                               "#PARAMETER4\nHEAT=2;TR=Y;RES=0.25;COND=0;\n1\n#END\n";
    TSolver solver;
    ASSERT_EQ(Start(solver, project.Text()).result, "");
    // HEAT=1 in the project becomes heatKind 3, with T0, ALPHA and EPS in the three values in that
    // order. The numbers of the two scales differ, so they cannot be compared directly.
    const TBound &convective = solver.lampGrid.bounds.At(BoundIndex(solver.lampGrid, 6));
    EXPECT_EQ(convective.heatKind, 3);
    EXPECT_EQ(convective.heatValue1, 320);
    EXPECT_EQ(convective.heatValue2, 10);
    EXPECT_EQ(convective.heatValue3, 0.5);
    const TBound &layer = solver.lampGrid.bounds.At(BoundIndex(solver.lampGrid, 5));
    EXPECT_EQ(layer.heatKind, 4);
    // The resistance is thickness over conductivity, with THICK in micrometres: 100e-6 m / 2 =
    // 5e-5.
    EXPECT_DOUBLE_EQ(layer.heatValue1, 100e-6 / 2);
    // With TR=Y the resistance is given outright, so RES=0.25 is stored as it stands and COND=0 is
    // not refused, unlike in the HEAT=2 cases of RefusedProjects.
    EXPECT_EQ(solver.lampGrid.bounds.At(BoundIndex(solver.lampGrid, 1)).heatValue1, 0.25);
    // An edge that no heat item names keeps kind 0.
    EXPECT_EQ(solver.lampGrid.bounds.At(BoundIndex(solver.lampGrid, 2)).heatKind, 0);
}

TEST(StartUp, CircuitDrivenDice) {
    LampProject project;
    project.linking = ReplaceFirst(ReplaceFirst(project.linking, "CurrentSettings=0;", "CurrentSettings=1;"),
                                   "N=0;C=0;", "N=9;C=0;");
    // Elements 7, 4 and 9 join nodes 1-2, 2-3 and 3-1 into a closed loop, with the LED chain as
    // element 9. The die's N=9 refers to this number, not to the row.
    project.electric = "%Electric\nVersion=6\n3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n3\n7 1 2  6 1 1 0 1 c=\nA=3 W= F= R=\n"
                       "9 3 1  3 1 1 1 1 c=Blue\nA= W= F= R=\n4 2 3  0 1 1 0 1 c=\nA= W= F= R=\n1\n"
                       "5 1 0 A=0 F=0 R=0 T=0\n%END\n";
    TSolver solver;
    ASSERT_EQ(Start(solver, project.Text()).result, "");
    // Created after the start, so that it holds only the lines CheckDiceAndCircuit sends, and
    // there must be none.
    MessageCapture messages;
    ASSERT_TRUE(solver.CheckDiceAndCircuit());
    // Here the element goes by its row, so 2 is the one numbered 9. Its first diode must point at
    // the solver's own die, compared by address.
    EXPECT_EQ(solver.circuit.Element(2).Diode(1).die, &solver.dice.Die(1));
    EXPECT_TRUE(messages.Take().empty());

    // The die names an element that is no LED chain.
    project.linking = ReplaceFirst(project.linking, "N=9;", "N=7;");
    // Only the beginning is compared, by rfind at position 0, because a line number follows. The
    // solver is the one that has just started successfully, so this also covers a new start on a
    // used object.
    EXPECT_EQ(Start(solver, project.Text()).result.rfind("Error: Invalid LED in \"Circuit\" for block ID=1. Section "
                                                         "%LedLinking, line ",
                                                         0),
              0u);
    // N=0 stands for no element at all and has its own message, distinct from that for an element
    // of the wrong kind.
    project.linking = ReplaceFirst(project.linking, "N=7;", "N=0;");
    EXPECT_EQ(Start(solver, project.Text()).result.rfind("Error: No LED in \"Circuit\" for block ID=1. Section ", 0), 0u);
}

TEST(StartUp, OutputNamesCutOnlyTheFileName) {
    std::u16string names[6];
    MakeOutputNames(u"/data/my.dir/lamp", names);
    // The folder's name has a dot and the file's has none: a search for the last dot in the whole
    // path would cut at "my" and put the results elsewhere.
    EXPECT_EQ(names[0], u"/data/my.dir/lamp_ht.cgs");
    EXPECT_EQ(names[5], u"/data/my.dir/lamp.ies");
    // Only the last extension goes, so lamp.v2.kvr keeps "lamp.v2".
    MakeOutputNames(u"/data/my.dir/lamp.v2.kvr", names);
    EXPECT_EQ(names[3], u"/data/my.dir/lamp.v2.ffr");
    std::u16string shown = u"/data/my.dir/lamp";
    // With no extension in the file name the new one is added, again without touching the dot in
    // the folder; lamp.txt below has its own replaced.
    ReplaceExtension(shown, u"kvr");
    EXPECT_EQ(shown, u"/data/my.dir/lamp.kvr");
    shown = u"/data/my.dir/lamp.txt";
    ReplaceExtension(shown, u"kvr");
    EXPECT_EQ(shown, u"/data/my.dir/lamp.kvr");
}

}  // namespace

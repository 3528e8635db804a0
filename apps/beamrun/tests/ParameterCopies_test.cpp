// beamrun on copies of the example whose solver copy of the block or bound
// parameters was edited by hand: the drawing's copy in "%Geometry" is the
// project's, so every run gives the unedited project's figures at the same
// seed, and says which copy it took in the words the geometry editor's open
// uses. An edit of the drawing's own tables that cannot be read is refused,
// naming the section and the line.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "platform/SectionText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

std::string FiguresOf(const std::string &output) {
    const std::size_t start = output.find("Summary:");
    return start == std::string::npos ? std::string() : output.substr(start);
}

// The figures without the row that says which parameters were run.
std::string FiguresBesideParameters(const std::string &output, std::string *row) {
    std::string figures = FiguresOf(output);
    const std::size_t at = figures.find("\n Parameters:");
    if (at != std::string::npos) {
        const std::size_t end = figures.find('\n', at + 1);
        *row = figures.substr(at + 1, end - at - 1);
        figures.erase(at, end - at);
    }
    return figures;
}

// The text edited once at the first `from` after the line `after`; "" when
// either is not there.
std::string EditedAfter(const std::string &text, const std::string &after, const std::string &from,
                        const std::string &to) {
    const std::size_t section = text.find(after);
    const std::size_t at = section == std::string::npos ? section : text.find(from, section);
    return at == std::string::npos ? std::string() : std::string(text).replace(at, from.size(), to);
}

std::string LineOf(const std::string &text, const std::string &after, const std::string &what) {
    return std::to_string(platform::LineNumberAt(text, text.find(what, text.find(after))));
}

const std::string Taken = "the next save writes the drawing's parameters here.";

}  // namespace

class ParameterCopies : public beamrun_testing::BeamrunTest {};

TEST_F(ParameterCopies, HandEditedValuesGiveWayToTheDrawing) {
    const std::string example = beamrun_testing::ReadText(Example);
    const std::string project = File("lamp.kvr");
    const auto run = [&](const std::string &text) {
        beamrun_testing::WriteText(project, text);
        return beamrun_testing::RunBeamrun({"--no-progress", "--threads=1", "--Nray=2000", "--Nmesh=10", project});
    };
    const beamrun_testing::Run unedited = run(example);
    ASSERT_EQ(unedited.status, 0) << unedited.output;
    ASSERT_NE(FiguresOf(unedited.output), "") << unedited.output;
    EXPECT_EQ(unedited.output.find("Warning: Section %B"), std::string::npos) << unedited.output;

    const std::string blockItem = LineOf(example, "\n%BLOCKSPARAMETERS", "#PARAMETER1");
    const std::string mirrorItem = LineOf(example, "\n%BOUNDSPARAMETERS", "#PARAMETER2");
    const std::string activeItem = LineOf(example, "\n%BOUNDSPARAMETERS", "#PARAMETER1");
    const struct {
        const char *name;
        std::string text;
        int status;
        // Every line beamrun must print; none when the copies mean the same.
        std::vector<std::string> said;
    } cases[] = {
        {"bound value edited", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", "R=0.5;"), 0,
         {"Warning: Section %BOUNDSPARAMETERS, line " + mirrorItem +
          ": the item gives edges 14, 15, 18, 23, 28 \"OPTIC=Mirror;R=0.5;T=0;D=0;\", the drawing (%Geometry) "
          "\"OPTIC=Mirror;R=0.92;T=0;D=0;\"; %Geometry is taken over %BOUNDSPARAMETERS, and " + Taken}},
        {"block value edited", EditedAfter(example, "\n%BLOCKSPARAMETERS", "CM=Y;", "CM=N;"), 0,
         {"Warning: Section %BLOCKSPARAMETERS, line " + blockItem +
          ": the item gives block 8 \"CM=N;Conv=Warm white;\", the drawing (%Geometry) \"CM=Y;Conv=Warm white;\"; "
          "%Geometry is taken over %BLOCKSPARAMETERS, and " + Taken}},
        {"ID naming no block", EditedAfter(example, "\n%BLOCKSPARAMETERS", "white;\r\n8\r\n", "white;\r\n99\r\n"), 0,
         {"Warning: Section %BLOCKSPARAMETERS, line " + LineOf(example, "\n%BLOCKSPARAMETERS", "8\r\n#END") +
              ": ID 99 names no block; the next save writes the section from the drawing.",
          "Warning: Section %BLOCKSPARAMETERS, line " + LineOf(example, "\n%BLOCKSPARAMETERS", "%BLOCKSPARAMETERS") +
              ": no item gives block 8 the parameters the drawing (%Geometry) gives; %Geometry is taken over "
              "%BLOCKSPARAMETERS, and " + Taken}},
        // The heterostructure's edge listed beside another: the run would
        // refuse the item, but it is not the project's.
        {"edge moved to the heterostructure",
         EditedAfter(EditedAfter(example, "\n%BOUNDSPARAMETERS", "OPTIC=Active;\r\n19\r\n",
                                 "OPTIC=Active;\r\n19\r\n14\r\n"),
                     "\n%BOUNDSPARAMETERS", "D=0;\r\n14\r\n", "D=0;\r\n"),
         0,
         {"Warning: Section %BOUNDSPARAMETERS, line " + activeItem +
          ": the item gives edge 14 \"OPTIC=Active;\", the drawing (%Geometry) \"OPTIC=Mirror;R=0.92;T=0;D=0;\"; "
          "%Geometry is taken over %BOUNDSPARAMETERS, and " + Taken}},
        {"blanks and case", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", " r = 0.92 ;"), 0, {}},
        {"reordered", EditedAfter(example, "\n%BLOCKSPARAMETERS", "CM=Y;Conv=Warm white;", "Conv=Warm white;CM=Y;"),
         0, {}},
        {"reordered with an empty pair",
         EditedAfter(example, "\n%BOUNDSPARAMETERS", "OPTIC=Mirror;R=0.92;T=0;D=0;", "D=0; t=0;;R=0.92;OPTIC=Mirror;"),
         0, {}},
        // Numbers compare as numbers, as the run reads them.
        {"number in another notation", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", "R=9.2E-1;"), 0, {}},
        {"number with a decimal comma", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", "R=0,920;"), 0, {}},
        {"number against a text", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", "R=0.92x;"), 0,
         {"Warning: Section %BOUNDSPARAMETERS, line " + mirrorItem +
          ": the item gives edges 14, 15, 18, 23, 28 \"OPTIC=Mirror;R=0.92x;T=0;D=0;\", the drawing (%Geometry) "
          "\"OPTIC=Mirror;R=0.92;T=0;D=0;\"; %Geometry is taken over %BOUNDSPARAMETERS, and " + Taken}},
        // A drawing older than version 11 keeps no keys: its sections are the
        // parameters, run as they are without a word.
        {"drawing of version 10", beamrun_testing::WithDrawingOfVersion(example, 10), 0, {}},
        {"drawing of version 9", beamrun_testing::WithDrawingOfVersion(example, 9), 0, {}},
        // ... so an item naming nothing has no copy to keep its text.
        {"version 10 item naming no block",
         EditedAfter(beamrun_testing::WithDrawingOfVersion(example, 10), "\n%BLOCKSPARAMETERS", "white;\r\n8\r\n",
                     "white;\r\n99\r\n"),
         1,
         {"Error: Invalid project file. Section %BLOCKSPARAMETERS, line " +
          std::to_string(std::stoi(LineOf(example, "\n%BLOCKSPARAMETERS", "8\r\n#END")) - 6) +
          ": ID 99 names no block of the drawing (%Geometry), which is older than version 11 and keeps no "
          "parameters of its own."}},
        // Each version in its own layout, as the geometry editor reads it.
        {"version line edited alone", EditedAfter(example, "%Geometry", "Version=14", "Version=10"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "GeomZero=") +
          ": the record \"GeomZero\" is not part of a drawing of version 10 (line 2)."}},
        {"newer version", EditedAfter(example, "%Geometry", "Version=14", "Version=15"), 1,
         {"Error: Invalid project file. Section %Geometry, line 2: Invalid program version: the drawing is of "
          "version 15, and this program reads versions up to 14."}},
        // A key that is no 16-bit whole number is refused with its cause.
        {"table key beyond 16 bits", EditedAfter(example, "NBoundsParam=", "Param2=2 'OPTIC", "Param2=65536 'OPTIC"),
         1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "NBoundsParam=", "Param2=2") +
          ": the key \"65536\" is not a whole number from 1 to 65535."}},
        {"block key of a fraction", EditedAfter(example, "Contour#8=", "Phosphor;' 1", "Phosphor;' 2.5"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "Contour#8=") +
          ": the key \"2.5\" is not a whole number from 0 to 65535."}},
        {"edge key beyond 16 bits", EditedAfter(example, "Line#1=", "N 2\r", "N 65536\r"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "Line#1=") +
          ": the key \"65536\" is not a whole number from 0 to 65535."}},
        // A contour that is no block is in no item; its key is checked all the same.
        {"key on a contour that is no block names nothing", EditedAfter(example, "Contour#1=", "'' 0 1 Y", "'' 9 1 Y"),
         1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "Contour#1=") +
          ": key 9 names no parameter."}},
        {"key on a contour that is no block", EditedAfter(example, "Contour#1=", "'' 0 1 Y", "'' 1 1 Y"), 0, {}},
        // The drawing's own table: key 0 and a key given twice name no text.
        {"drawing key repeated", EditedAfter(example, "NBoundsParam=", "Param2=2 'OPTIC=Mirror", "Param2=1 'OPTIC=Mirror"),
         1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "NBoundsParam=", "Param2=2") +
          ": the key \"1\" is given twice, as 'OPTIC=Active;' and as 'OPTIC=Mirror;R=0.92;T=0;D=0;' (first on line " +
          LineOf(example, "NBoundsParam=", "Param1=1") + ")."}},
        {"drawing key 0", EditedAfter(example, "NBoundsParam=", "Param2=2 'OPTIC=Mirror", "Param2=0 'OPTIC=Mirror"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "NBoundsParam=", "Param2=2") +
          ": the key \"0\" is not a whole number from 1 to 65535."}},
        // A key that names no text would drop the parameters of its edge or block.
        {"edge key names nothing", EditedAfter(example, "Line#1=", "N 2\r", "N 9\r"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "Line#1=") +
          ": key 9 names no parameter."}},
        {"block key names nothing", EditedAfter(example, "Contour#8=", "Phosphor;' 1", "Phosphor;' 9"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "Contour#8=") +
          ": key 9 names no parameter."}},
        {"table key moved", EditedAfter(example, "NBoundsParam=", "Param2=2 'OPTIC=Mirror", "Param2=3 'OPTIC=Mirror"),
         1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "Line#1=") +
          ": key 2 names no parameter."}},
        // The dice's drawing is read alike.
        {"dice key 0",
         EditedAfter(example, "%ActiveGeometry", "NBlocksParam=0\r\n", "NBlocksParam=1\r\nParam1=0 'CM=Y;'\r\n"), 1,
         {"Error: Invalid project file. Section %ActiveGeometry, line " +
          std::to_string(std::stoi(LineOf(example, "%ActiveGeometry", "NBlocksParam=")) + 1) +
          ": the key \"0\" is not a whole number from 1 to 65535."}},
        {"dice item naming no block",
         EditedAfter(example, "%ActiveGeometry", "%BLOCKSPARAMETERS\r\n", "%BLOCKSPARAMETERS\r\n#PARAMETER1\r\nCM=Y;\r\n5\r\n#END\r\n"),
         0,
         {"Warning: Section %BLOCKSPARAMETERS, line " +
          std::to_string(std::stoi(LineOf(example, "%ActiveGeometry", "%BLOCKSPARAMETERS")) + 3) +
          ": ID 5 names no block; the next save writes the section from the drawing."}},
        // The dice's drawing is named as its own section.
        {"dice item the drawing does not give",
         EditedAfter(example, "%ActiveGeometry", "%BLOCKSPARAMETERS\r\n", "%BLOCKSPARAMETERS\r\n#PARAMETER1\r\nCM=Y;\r\n1\r\n#END\r\n"),
         0,
         {"Warning: Section %BLOCKSPARAMETERS, line " +
          std::to_string(std::stoi(LineOf(example, "%ActiveGeometry", "%BLOCKSPARAMETERS")) + 1) +
          ": the item gives block 1 \"CM=Y;\", the drawing (%ActiveGeometry) no parameters; %ActiveGeometry is taken "
          "over %BLOCKSPARAMETERS, and " + Taken}},
        {"drawing count one too high", EditedAfter(example, "%Geometry", "NBoundsParam=2", "NBoundsParam=3"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "", "NBoundsParam=") +
          ": the table counts 3 parameters, but holds 2."}},
        {"drawing count one too low", EditedAfter(example, "%Geometry", "NBoundsParam=2", "NBoundsParam=1"), 1,
         {"Error: Invalid project file. Section %Geometry, line " + LineOf(example, "NBoundsParam=", "Param2=2") +
          ": \"Param2\" does not follow the table of line " + LineOf(example, "", "NBoundsParam=") +
          ", which counts 1."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, "");
        const beamrun_testing::Run edited = run(c.text);
        EXPECT_EQ(edited.status, c.status) << edited.output;
        if (c.status == 0) {
            // Beside the figures, a pointer to each warning of a section the
            // drawing's copy was taken over; an ID naming nothing changes no copy.
            std::string row;
            EXPECT_EQ(FiguresBesideParameters(edited.output, &row), FiguresOf(unedited.output));
            bool takenOver = false;
            for (const std::string &line : c.said) {
                if (line.find(" is taken over ") == std::string::npos)
                    continue;
                takenOver = true;
                const std::size_t from = line.find("%B");
                const std::size_t drawing = line.find("; %") + 2;
                EXPECT_NE(row.find("the drawing's (" + line.substr(drawing, line.find(' ', drawing) - drawing) +
                                   "), not those of " + line.substr(from, line.find(':', from) - from)),
                          std::string::npos)
                    << row;
            }
            EXPECT_EQ(row.empty(), !takenOver) << row;
        }
        for (const std::string &line : c.said)
            EXPECT_NE(edited.output.find(line + "\n"), std::string::npos) << line << "\n" << edited.output;
        if (c.said.empty()) {
            EXPECT_EQ(edited.output.find("Warning: Section %B"), std::string::npos) << edited.output;
        }
    }
}

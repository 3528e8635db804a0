// The example project through the real libCasedeck.so and the editor libraries of
// the build's program folder, with libElectric.so absent or present as the build has it.
#include "outside/dialog/DialogExports.h"
#include "project_hub/CasedeckExports.h"
#include "project_hub/ProjectFile.h"
#include "project_hub/tests/HubTesting.h"
#include "platform/SharedLibrary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

using hub_testing::ReadBytes;
using hub_testing::TempFolder;

namespace {

std::vector<std::string> boxes;

std::int32_t Record(void *, const char16_t *, const char16_t *text, const char16_t *) {
    boxes.push_back(platform::Utf16ToUtf8(text));
    return DlgResultOk;
}

// The library section lines of a project, in file order.
std::vector<std::string> SectionLines(const std::string &text, const std::vector<std::string> &names) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::find(names.begin(), names.end(), line) != names.end())
            found.push_back(line);
    }
    return found;
}

}  // namespace

TEST(ExampleSave, SectionsInTheHubsOrderAndTheSameBytesOnTheSecondSave) {
    TempFolder folder;
    platform::SharedLibrary hub, dialog;
    std::string error;
    ASSERT_TRUE(hub.LoadFromFolder(LUCIDRA_BIN_DIR, "Casedeck", &error)) << error;
    ASSERT_TRUE(dialog.LoadFromFolder(LUCIDRA_BIN_DIR, "Dialog", &error)) << error;
    auto capture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture");
    ASSERT_NE(capture, nullptr);
    capture(&Record, nullptr);
    auto load = hub.Function<PrjCfgLoadFromFileFn>("PrjCfgLoadFromFile");
    auto save = hub.Function<PrjCfgSaveToFileFn>("PrjCfgSaveToFile");
    ASSERT_TRUE(load && save);

    const std::string example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";
    ASSERT_EQ(load(platform::Utf8ToUtf16(example).c_str()), 1);
    ASSERT_EQ(save(folder.File16("first.kvr").c_str()), 1);
    ASSERT_EQ(save(folder.File16("second.kvr").c_str()), 1);
    capture(nullptr, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const std::vector<std::string> names = {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry",
                                            "%LED",      "%Glowmix",   "%Electric",  "%Solver"};
    const std::string first = ReadBytes(folder.File("first.kvr"));
    EXPECT_EQ(SectionLines(first, names), names);
    EXPECT_EQ(ReadBytes(folder.File("second.kvr")), first);

    // Without libElectric.so the circuit's sections come over unchanged.
    const std::string original = ReadBytes(example);
    if (!std::filesystem::exists(LUCIDRA_BIN_DIR "/libElectric.so")) {
        const std::string electric = hub::SectionStretch(original, "%Electric", names);
        ASSERT_FALSE(electric.empty());
        EXPECT_EQ(hub::SectionStretch(first, "%Electric", names), electric);
    }
}

// A copy of the example cut at the start of any of its lines is never opened as
// a whole project: one question names the file and every section not in it,
// also when the cut falls exactly between two parts (the hub writes all of them
// in every save), and No opens nothing. The whole file opens without a box,
// also without its last line break.
TEST(ExampleSave, ACopyCutAtAnyLineStartIsNamedAndNotOpened) {
    TempFolder folder;
    platform::SharedLibrary hub, dialog;
    std::string error;
    ASSERT_TRUE(hub.LoadFromFolder(LUCIDRA_BIN_DIR, "Casedeck", &error)) << error;
    ASSERT_TRUE(dialog.LoadFromFolder(LUCIDRA_BIN_DIR, "Dialog", &error)) << error;
    auto capture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture");
    auto load = hub.Function<PrjCfgLoadFromFileFn>("PrjCfgLoadFromFile");
    ASSERT_TRUE(capture && load);
    // Every question answered No, every message recorded.
    capture(
        [](void *, const char16_t *, const char16_t *text, const char16_t *) -> std::int32_t {
            boxes.push_back(platform::Utf16ToUtf8(text));
            return DlgResultNo;
        },
        nullptr);

    const std::string text = ReadBytes(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    // The sections the hub names when a file lacks them, in file order, with where each starts.
    std::vector<std::pair<std::string, std::size_t>> starts;
    for (const char *name : {"%Functions", "%Materials", "%ActiveGeometry", "%LED", "%Glowmix", "%Conversion",
                             "%Electric", "%LedLinking", "%Solver"}) {
        // The libraries end their lines in CR LF or LF.
        std::size_t at = text.find(std::string("\n") + name + "\r\n");
        if (at == std::string::npos)
            at = text.find(std::string("\n") + name + "\n");
        ASSERT_NE(at, std::string::npos) << name;
        starts.emplace_back(name, at + 1);
    }
    const std::string cut = folder.File("cut.kvr");
    const std::u16string cut16 = folder.File16("cut.kvr");
    int betweenParts = 0;
    for (std::size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1) {
        SCOPED_TRACE("cut at " + std::to_string(at) + " before \"" + text.substr(at, 24) + "\"");
        std::string missing;
        for (const auto &[name, start] : starts)
            if (start >= at)
                missing += (missing.empty() ? "" : ", ") + name;
        betweenParts += std::any_of(starts.begin(), starts.end(), [at](const auto &s) { return s.second == at; });
        hub_testing::WriteBytes(cut, text.substr(0, at));
        boxes.clear();
        EXPECT_EQ(load(cut16.c_str()), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Parts of " + cut + " could not be read:\n", 0), 0u) << boxes[0];
        if (missing.empty())
            EXPECT_EQ(boxes[0].find("Not in the file"), std::string::npos) << boxes[0];
        else
            EXPECT_NE(boxes[0].find("\nNot in the file: " + missing + ".\n"), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(betweenParts, int(starts.size()));

    for (const std::string &whole : {text, text.substr(0, text.size() - 1)}) {
        hub_testing::WriteBytes(cut, whole);
        boxes.clear();
        EXPECT_EQ(load(cut16.c_str()), 1);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    capture(nullptr, nullptr);
}

// Each part left out alone (with what its library appends after it), the rest
// whole: the question names what is not in the file, and a drawing whose list
// of materials is gone keeps them by name.
TEST(ExampleSave, APartLeftOutIsNamedInTheQuestion) {
    TempFolder folder;
    platform::SharedLibrary hub, dialog;
    std::string error;
    ASSERT_TRUE(hub.LoadFromFolder(LUCIDRA_BIN_DIR, "Casedeck", &error)) << error;
    ASSERT_TRUE(dialog.LoadFromFolder(LUCIDRA_BIN_DIR, "Dialog", &error)) << error;
    auto capture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture");
    auto load = hub.Function<PrjCfgLoadFromFileFn>("PrjCfgLoadFromFile");
    ASSERT_TRUE(capture && load);
    capture(
        [](void *, const char16_t *, const char16_t *text, const char16_t *) -> std::int32_t {
            boxes.push_back(platform::Utf16ToUtf8(text));
            return DlgResultNo;
        },
        nullptr);

    const std::string text = ReadBytes(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    const std::vector<std::string> names = {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry",
                                            "%LED",      "%Glowmix",   "%Electric",  "%Solver"};
    const struct {
        const char *part, *notInFile, *kept;
    } cases[] = {
        {"%Geometry", "%Geometry", nullptr},
        {"%Functions", "%Functions", nullptr},
        {"%Materials", "%Materials",
         "\nThe lamp drawing's materials are kept by name, without their properties: Chip, Silicone, PMMA.\n"},
        {"%ActiveGeometry", "%ActiveGeometry", nullptr},
        {"%LED", "%LED", "\nThe dice drawing's LED types are kept by name, without their characteristics: RoyalBlue.\n"},
        {"%Glowmix", "%Glowmix, %Conversion", nullptr},
        {"%Electric", "%Electric, %LedLinking", nullptr},
        {"%Solver", "%Solver", nullptr},
    };
    const std::string file = folder.File("without.kvr");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        const std::string stretch = hub::SectionStretch(text, c.part, names);
        ASSERT_FALSE(stretch.empty());
        std::string without = text;
        without.erase(text.find(stretch), stretch.size());
        hub_testing::WriteBytes(file, without);
        boxes.clear();
        EXPECT_EQ(load(folder.File16("without.kvr").c_str()), 0);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string &box = boxes[0];
        EXPECT_EQ(box.rfind("Parts of " + file + " could not be read:\nNot in the file: " + c.notInFile + ".\n", 0),
                  0u)
            << box;
        EXPECT_EQ(box.find("kept by name") != std::string::npos, c.kept != nullptr) << box;
        if (c.kept) {
            EXPECT_NE(box.find(c.kept), std::string::npos) << box;
        }
    }

    // Each section left out alone, from its line to its end line, the sections a
    // part appends after its own included: the question names exactly what the
    // file lacks, and a section the file holds that is read only with the one
    // gone is said to be left out.
    const struct {
        const char *section;
        int occurrence;       // of the section's line in the file, from 1
        const char *notInFile;  // the "Not in the file" list; nullptr: no such line
        const char *said;       // a line the question holds besides
    } alone[] = {
        {"%Geometry", 1, "%Geometry", nullptr},
        {"%GRIDS", 1, nullptr, "\n%Geometry: its %GRIDS section is not in the file.\n"},
        {"%BLOCKS", 1, nullptr, "\n%Geometry: its %BLOCKS section is not in the file.\n"},
        {"%BLOCKSPARAMETERS", 1, nullptr, "\n%Geometry: its %BLOCKSPARAMETERS section is not in the file.\n"},
        {"%BOUNDSPARAMETERS", 1, nullptr, "\n%Geometry: its %BOUNDSPARAMETERS section is not in the file.\n"},
        {"%Functions", 1, "%Functions", nullptr},
        {"%Materials", 1, "%Materials", "\nThe lamp drawing's materials are kept by name"},
        {"%ActiveGeometry", 1, "%ActiveGeometry", nullptr},
        {"%GRIDS", 2, nullptr, "\n%ActiveGeometry: its %GRIDS section is not in the file.\n"},
        {"%BLOCKS", 2, nullptr, "\n%ActiveGeometry: its %BLOCKS section is not in the file.\n"},
        {"%BLOCKSPARAMETERS", 2, nullptr, "\n%ActiveGeometry: its %BLOCKSPARAMETERS section is not in the file.\n"},
        {"%BOUNDSPARAMETERS", 2, nullptr, "\n%ActiveGeometry: its %BOUNDSPARAMETERS section is not in the file.\n"},
        {"%LED", 1, "%LED", "\nThe dice drawing's LED types are kept by name"},
        {"%Glowmix", 1, "%Glowmix", "\n%Conversion is read only with %Glowmix: it is left out.\n"},
        {"%Conversion", 1, "%Conversion", "\n%Glowmix: its %Conversion section is not in the file.\n"},
        {"%Electric", 1, "%Electric", "\n%LedLinking is read only with %Electric: it is left out.\n"},
        {"%LedLinking", 1, "%LedLinking", nullptr},
        {"%Solver", 1, "%Solver", nullptr},
    };
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
    }
    const auto bare = [](std::string line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    };
    for (const auto &c : alone) {
        SCOPED_TRACE(std::string(c.section) + " #" + std::to_string(c.occurrence));
        std::size_t first = 0;
        for (int seen = 0; first < lines.size(); ++first)
            if (bare(lines[first]) == c.section && ++seen == c.occurrence)
                break;
        ASSERT_LT(first, lines.size());
        std::size_t last = first + 1;
        while (last < lines.size() && bare(lines[last]) != "%END")
            ++last;
        ASSERT_LT(last, lines.size());
        std::string without;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (i < first || i > last)
                without += lines[i];
        hub_testing::WriteBytes(file, without.substr(0, without.size() - (text.back() == '\n' ? 0 : 1)));
        boxes.clear();
        EXPECT_EQ(load(folder.File16("without.kvr").c_str()), 0);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string &box = boxes[0];
        EXPECT_EQ(box.rfind("Parts of " + file + " could not be read:\n", 0), 0u) << box;
        const std::size_t list = box.find("\nNot in the file: ");
        if (!c.notInFile) {
            EXPECT_EQ(list, std::string::npos) << box;
        } else {
            ASSERT_NE(list, std::string::npos) << box;
            const std::size_t from = list + std::strlen("\nNot in the file: ");
            EXPECT_EQ(box.substr(from, box.find('\n', from) - from), std::string(c.notInFile) + ".") << box;
        }
        if (c.said) {
            EXPECT_NE(box.find(c.said), std::string::npos) << box;
        }
    }
    capture(nullptr, nullptr);
}

namespace {

// A project's sections in file order: each from its name line to the line before
// the next name line, with where its end line ends (the line break left out).
struct FileSection {
    std::string name;
    std::size_t start, nameEnd, end, bodyEnd;
};

std::vector<FileSection> SplitSections(const std::string &text, const std::vector<std::string> &names) {
    std::vector<FileSection> sections;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = text.find('\n', at);
        next = next == std::string::npos ? text.size() : next + 1;
        std::string line = text.substr(at, next - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (std::find(names.begin(), names.end(), line) != names.end()) {
            if (!sections.empty())
                sections.back().end = at;
            sections.push_back({line, at, next, text.size(), 0});
        }
        if (line == "%END" && !sections.empty())
            sections.back().bodyEnd = at + 4;
        at = next;
    }
    return sections;
}

}  // namespace

// A project cut at every byte, opened with Yes and saved under a new name: every
// section the cut file holds whole, with its end line, is saved byte for byte,
// and the question names the section really cut: the one whose name line the
// cut ends in is not in the file, and the file ends inside the one it cuts after
// its name line. The project has a user function, materials with properties, an
// LED type with an I-V table, a phosphor and a circuit linked to the die.
TEST(ExampleSave, ACutAtAnyByteKeepsEverySectionHeldWhole) {
    TempFolder folder;
    platform::SharedLibrary hub, dialog;
    std::string error;
    ASSERT_TRUE(hub.LoadFromFolder(LUCIDRA_BIN_DIR, "Casedeck", &error)) << error;
    ASSERT_TRUE(dialog.LoadFromFolder(LUCIDRA_BIN_DIR, "Dialog", &error)) << error;
    auto capture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture");
    auto load = hub.Function<PrjCfgLoadFromFileFn>("PrjCfgLoadFromFile");
    auto save = hub.Function<PrjCfgSaveToFileFn>("PrjCfgSaveToFile");
    auto createNew = hub.Function<PrjCfgCreateNewFn>("PrjCfgCreateNew");
    ASSERT_TRUE(capture && load && save && createNew);
    // Every question answered Yes, every box recorded.
    capture(
        [](void *, const char16_t *, const char16_t *text, const char16_t *) -> std::int32_t {
            boxes.push_back(platform::Utf16ToUtf8(text));
            return DlgResultYes;
        },
        nullptr);

    // The example with a user function, as the libraries save it.
    std::string example = ReadBytes(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    const std::size_t group = example.find("Text=5;Temperature");
    ASSERT_NE(group, std::string::npos);
    const std::size_t count = example.find("Functions=0;", group);
    ASSERT_NE(count, std::string::npos);
    const std::string eol = example.compare(count + 12, 2, "\r\n") == 0 ? "\r\n" : "\n";
    example.replace(count, 12, "Functions=1;" + eol + "#FUNCTION" + eol + "Name=Tlin" + eol + "Body=400-0.1*T" + eol +
                                   "#END");
    hub_testing::WriteBytes(folder.File("with.kvr"), example);
    ASSERT_EQ(load(folder.File16("with.kvr").c_str()), 1);
    ASSERT_EQ(save(folder.File16("project.kvr").c_str()), 1);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    const std::string project = ReadBytes(folder.File("project.kvr"));
    for (const char *held : {"Name=Tlin", "COND=130", "2.95 200 206.5 0.35", "Name=Garnet", "Led=RoyalBlue"})
        ASSERT_NE(project.find(held), std::string::npos) << held;

    const std::vector<std::string> parts = {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry",
                                            "%LED",      "%Glowmix",   "%Electric",  "%Solver"};
    const std::vector<std::string> solver = {"%GRIDS", "%BLOCKS", "%BLOCKSPARAMETERS", "%BOUNDSPARAMETERS"};
    std::vector<std::string> names = parts;
    names.insert(names.end(), solver.begin(), solver.end());
    names.insert(names.end(), {"%Conversion", "%LedLinking"});
    const std::vector<FileSection> sections = SplitSections(project, names);
    ASSERT_EQ(sections.size(), 18u);
    // The part each section is read with.
    std::vector<std::string> owner;
    for (const FileSection &s : sections)
        owner.push_back(std::find(parts.begin(), parts.end(), s.name) != parts.end() ? s.name : owner.back());

    const std::string cut = folder.File("cut.kvr"), saved = folder.File("saved.kvr");
    const std::u16string cut16 = folder.File16("cut.kvr"), saved16 = folder.File16("saved.kvr");
    // Every byte from each end line into the line after the next name line,
    // where the section cut changes, and a byte of every two hundred between
    // (each one a cut inside a section as any other byte of it).
    std::vector<bool> cutHere(project.size(), false);
    for (std::size_t at = sections[0].nameEnd; at < project.size(); at += 211)
        cutHere[at] = true;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const std::size_t from = k == 0 ? sections[0].nameEnd : sections[k - 1].bodyEnd - 4;
        std::fill(cutHere.begin() + from, cutHere.begin() + std::min(sections[k].nameEnd + 6, project.size()), true);
    }
    std::fill(cutHere.begin() + sections.back().bodyEnd - 4, cutHere.end(), true);
    for (std::size_t at = sections[0].nameEnd; at < project.size(); ++at) {
        if (!cutHere[at])
            continue;
        std::size_t k = 0;
        while (k + 1 < sections.size() && sections[k + 1].start <= at)
            ++k;
        SCOPED_TRACE("cut at " + std::to_string(at) + " in " + sections[k].name + " after \"" +
                     project.substr(at - std::min<std::size_t>(at, 12), std::min<std::size_t>(at, 12)) + "\"");
        hub_testing::WriteBytes(cut, project.substr(0, at));
        createNew();
        boxes.clear();
        ASSERT_EQ(load(cut16.c_str()), 1);
        // Cut inside a name line or inside the line break after an end line: what
        // the file holds of the section is whole or nothing.
        const bool inName = at < sections[k].nameEnd, afterEnd = sections[k].bodyEnd != 0 && at >= sections[k].bodyEnd;
        if (afterEnd && k + 1 == sections.size()) {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        const std::string &question = boxes[0];
        // The part named as damaged: the one cut inside, or the one whose
        // trailing or solver's section is not in the file; a part not in the
        // file is listed as such.
        const std::size_t missing = inName ? k : k + 1;
        const bool missingIsPart = std::find(parts.begin(), parts.end(), sections[missing].name) != parts.end();
        const std::string damaged = inName || afterEnd ? (missingIsPart ? "" : owner[missing]) : owner[k];
        for (const std::string &part : parts)
            if (part != damaged) {
                EXPECT_EQ(question.find("\n" + part + ": "), std::string::npos) << question;
            }
        if (inName || afterEnd) {
            EXPECT_EQ(question.find("the file ends inside"), std::string::npos) << question;
            EXPECT_NE(question.find(sections[missing].name), std::string::npos) << question;
        } else {
            // In the hub's words under the part, or the library's own under the
            // section it is about (a part's trailing section has a heading of its own).
            EXPECT_TRUE(question.find("\n" + damaged + ": ") != std::string::npos ||
                        question.find("\n" + sections[k].name + ": Section " + sections[k].name) != std::string::npos)
                << question;
            const std::string said = "\n" + damaged + ": the file ends inside " +
                                     (damaged == sections[k].name ? std::string("this section.")
                                                                  : "its " + sections[k].name + " section.");
            if (question.find("the file ends inside") != std::string::npos) {
                EXPECT_NE(question.find(said), std::string::npos) << question;
            }
        }
        boxes.clear();
        ASSERT_EQ(save(saved16.c_str()), 1);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        const std::string out = ReadBytes(saved);
        const std::vector<FileSection> outSections = SplitSections(out, names);
        ASSERT_EQ(outSections.size(), sections.size());
        for (std::size_t i = 0; i < sections.size() && sections[i].bodyEnd != 0 && sections[i].bodyEnd <= at; ++i) {
            SCOPED_TRACE("whole " + sections[i].name + " #" + std::to_string(i));
            ASSERT_EQ(out.substr(outSections[i].start, outSections[i].end - outSections[i].start),
                      project.substr(sections[i].start, sections[i].end - sections[i].start));
        }
        // One cut's report is enough to see a fault.
        if (HasFailure())
            break;
    }
    capture(nullptr, nullptr);
}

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

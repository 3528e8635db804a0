// The example project through the real libCasedeck.so and the editor libraries of
// the build's program folder, with libElectric.so absent or present as the build has it.
#include "outside/dialog/DialogExports.h"
#include "project_hub/CasedeckExports.h"
#include "project_hub/ProjectFile.h"
#include "project_hub/tests/HubTesting.h"
#include "platform/SharedLibrary.h"

#include <algorithm>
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

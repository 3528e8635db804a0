// The exports of the real libGlowmix.so, as the hub calls them, without editor pages.
#include "phosphor/module/GlowmixExports.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using phosphor_test::ReadFile;
using phosphor_test::TempFolder;
using phosphor_test::U16;
using phosphor_test::U8;
using phosphor_test::WriteFile;

// The path climbs out of the test data folder with "..", so the golden folder has to be its
// sibling. The trailing slash lets tests append bare file names.
const std::string GoldenFolder = std::string(PHOSPHOR_TEST_DATA) + "/../golden/";

// Loads the library and binds its exports before each test, so a test calls plain function
// pointers and never links against the module. WriteProject builds input files with the same list
// classes and section writer that the project format uses, and the tests then compare bytes or the
// text of the media list.
class GlowmixExports : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SECTEXT();
        std::string error;
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // with the pointers still null for want of a library.
        ASSERT_TRUE(library.Load(platform::ExecutableFolder() + "libGlowmix.so", &error)) << error;
        getVersion = Bind<LmGetVersionFn>("LmGetVersion");
        showPhosphor = Bind<LmShowPhosphorFn>("LmShowPhosphor");
        showConversion = Bind<LmShowConversionFn>("LmShowConversion");
        onShowPhosphor = Bind<LmOnShowPhosphorPageFn>("LmOnShowPhosphorPage");
        onShowConversion = Bind<LmOnShowConversionPageFn>("LmOnShowConversionPage");
        onLeavePhosphor = Bind<LmOnLeavePhosphorPageFn>("LmOnLeavePhosphorPage");
        onLeaveConversion = Bind<LmOnLeaveConversionPageFn>("LmOnLeaveConversionPage");
        reloadFormulas = Bind<LmReloadFormulasFn>("LmReloadFormulas");
        load = Bind<LmLoadFromFileFn>("LmLoadFromFile");
        save = Bind<LmSaveToFileFn>("LmSaveToFile");
        nChanges = Bind<LmGetNChangesFn>("LmGetNChanges");
        clear = Bind<LmClearFn>("LmClear");
        closeEditors = Bind<LmCloseEditorsFn>("LmCloseEditors");
        listConversion = Bind<LmListConversionFn>("LmListConversion");
        folder = TempFolder();
    }
    // EXPECT is used because ASSERT macros work only in functions that return void. Binding goes
    // on after a missing export, so one run names each export that could not be found.
    template <typename Fn>
    Fn Bind(const char *name) {
        Fn fn = library.Function<Fn>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    // Another library's section, the phosphor set and the media, and one more.
    std::string WriteProject(const std::string &name, const std::u16string &mediumA, const std::u16string &mediumB) {
        TPhosphorList phosphors;
        phosphors.Add().Name.Assign(u"Yellow");
        phosphors.Add().Name.Assign(u"Red");
        TConversList media;
        // The first medium is completed before the next Add, so the reference is not used after
        // the list has grown.
        TConvers &a = media.Add();
        a.Name.Assign(mediumA.c_str());
        // One medium refers to a phosphor and the other has no lines, so a byte comparison after
        // load and save covers both forms.
        a.lines.Add(u"Yellow");
        media.Add().Name.Assign(mediumB.c_str());
        const std::string path = folder + name;
        // The foreign section is written first and the file is then reopened in append mode "a".
        // Opening it with "w" would lose %Functions.
        WriteFile(path, "%Functions\r\nVersion=1;\r\nGroups=0;\r\n%END\r\n");
        const int file = SectextOpen(U16(path).c_str(), u"a");
        EXPECT_GT(file, 0);
        phosphors.Write(file, u"%Glowmix");
        media.Write(file, u"%Conversion");
        // This closing section also marks where the module's two sections end; ProjectStateTable
        // cuts its expected bytes at %Electric.
        SectextWriteLine(u"%Electric", file);
        SectextWriteLine(u"%END", file);
        // Closed before the path is returned, because callers read the file's bytes straight away.
        SectextClose(file);
        return path;
    }
    std::u16string List() { return listConversion(); }

    // The pointers below lead into this library's code, so they may be called only while it stays
    // loaded.
    platform::SharedLibrary library;
    std::string folder;
    LmGetVersionFn getVersion = nullptr;
    LmShowPhosphorFn showPhosphor = nullptr;
    LmShowConversionFn showConversion = nullptr;
    LmOnShowPhosphorPageFn onShowPhosphor = nullptr;
    LmOnShowConversionPageFn onShowConversion = nullptr;
    LmOnLeavePhosphorPageFn onLeavePhosphor = nullptr;
    LmOnLeaveConversionPageFn onLeaveConversion = nullptr;
    LmReloadFormulasFn reloadFormulas = nullptr;
    LmLoadFromFileFn load = nullptr;
    LmSaveToFileFn save = nullptr;
    LmGetNChangesFn nChanges = nullptr;
    LmClearFn clear = nullptr;
    LmCloseEditorsFn closeEditors = nullptr;
    LmListConversionFn listConversion = nullptr;
};

TEST_F(GlowmixExports, VersionText) {
    const char16_t *first = getVersion();
    const std::u16string text = first;
    EXPECT_EQ(text.rfind(u"Version=1;Date=", 0), 0u);
    // Only the length of the date is fixed, not its value: 15 characters of prefix, 10 of date and
    // the final ";" make 26.
    EXPECT_EQ(text.size(), std::u16string(u"Version=1;Date=2024-01-01;").size());
    EXPECT_EQ(text.back(), u';');
    // This compares addresses, not text: a second call has to return the same buffer, so a caller
    // may keep the pointer.
    EXPECT_EQ(getVersion(), first);
}

TEST_F(GlowmixExports, ProjectStateTable) {
    const std::string project = WriteProject("project.kvr", u"Warm", u"Cold");
    const std::string other = WriteProject("other.kvr", u"Blue", u"Green");
    std::string damaged = ReadFile(other);
    // The search for "#End" starts at %Conversion, so the phosphor section stays whole and only
    // the media section loses its six-byte end line. The load must still fail as a whole.
    damaged.replace(damaged.find("#End\r\n", damaged.find("%Conversion")), 6, "");
    WriteFile(folder + "damaged.kvr", damaged);

    // The two sections as the project holds them: what a save must write.
    const std::string bytes = ReadFile(project);
    const std::size_t from = bytes.find("%Glowmix");
    const std::size_t to = bytes.find("%Electric");
    const std::string sections = bytes.substr(from, to - from);
    const std::string emptySections = ReadFile(GoldenFolder + "glowmix_empty.kvr") +
                                      ReadFile(GoldenFolder + "conversion_empty.kvr");
    const std::string saved = folder + "saved.kvr";

    enum Action { Nothing, Load, Save, Clear };
    struct Step {
        const char *name;
        Action action;
        std::string file;
        // Checked only for Load and Save; the 0 in the other rows is a filler.
        int result;
        std::u16string list;
        const std::string *savedBytes;  // for a save: the file's expected content
    };
    // The rows share one module and build on each other, so their order matters. For example,
    // "save after the failed load" expects the empty sections only because the missing file before
    // it has emptied the lists.
    const Step steps[] = {
        {"fresh module", Nothing, "", 0, u"", nullptr},
        {"save a fresh module", Save, saved, 1, u"", &emptySections},
        {"load a project", Load, project, 1, u"Warm;Cold;", nullptr},
        {"save without editors", Save, saved, 1, u"Warm;Cold;", &sections},
        // A failed load never keeps the previous project's media.
        {"load a damaged project", Load, folder + "damaged.kvr", 0, u"", nullptr},
        {"load the project again", Load, project, 1, u"Warm;Cold;", nullptr},
        {"load a missing file", Load, folder + "missing.kvr", 0, u"", nullptr},
        {"save after the failed load", Save, saved, 1, u"", &emptySections},
        {"load another project", Load, other, 1, u"Blue;Green;", nullptr},
        {"new project", Clear, "", 0, u"", nullptr},
        {"save the new project", Save, saved, 1, u"", &emptySections},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.action == Load) {
            EXPECT_EQ(load(U16(step.file).c_str(), u"%Glowmix"), step.result);
        } else if (step.action == Save) {
            // The hub replaces the file and every library appends its sections.
            WriteFile(step.file, "");
            // Only the phosphor section is named, yet the expected bytes hold %Conversion too: the
            // module adds the media section by itself.
            EXPECT_EQ(save(U16(step.file).c_str(), u"%Glowmix"), step.result);
            EXPECT_EQ(ReadFile(step.file), *step.savedBytes);
        } else if (step.action == Clear) {
            clear();
        }
        // Checked after each step, failed loads included, so a failure may leave neither old media
        // nor a pending change behind.
        EXPECT_EQ(List(), step.list);
        EXPECT_EQ(nChanges(), 0);
    }
}

TEST_F(GlowmixExports, SaveAppendsAfterTheOtherLibraries) {
    const std::string path = folder + "appended.kvr";
    WriteFile(path, "%Geometry\r\n%END\r\n");
    // Empties the module first, so that the appended bytes can be compared with the golden files
    // of an empty project.
    clear();
    ASSERT_EQ(save(U16(path).c_str(), u"%Glowmix"), 1);
    EXPECT_EQ(ReadFile(path), "%Geometry\r\n%END\r\n" + ReadFile(GoldenFolder + "glowmix_empty.kvr") +
                                  ReadFile(GoldenFolder + "conversion_empty.kvr"));
    // The folder does not exist, so the file cannot be opened, and save reports this as 0.
    EXPECT_EQ(save(U16(folder + "no/such/folder.kvr").c_str(), u"%Glowmix"), 0);
}

TEST_F(GlowmixExports, WithoutEditorsThePageCallsDoNothing) {
    showPhosphor(nullptr, nullptr);
    showConversion(nullptr, nullptr);
    onShowPhosphor();
    onShowConversion();
    onLeavePhosphor();
    onLeaveConversion();
    reloadFormulas();
    closeEditors();
    clear();
    EXPECT_EQ(nChanges(), 0);
    EXPECT_EQ(List(), u"");
    // Null paths and section names must be answered with the failure result 0, not with a crash.
    EXPECT_EQ(load(nullptr, nullptr), 0);
    EXPECT_EQ(save(nullptr, nullptr), 0);
}

}  // namespace

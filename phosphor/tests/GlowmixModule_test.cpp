/*
 * Checks TGlowmixModule as a whole: how it drives its editor pages, saves, loads and clears its
 * two sets, runs a medium test and reports through the log, dialog boxes and progress sink.
 * Editors come from a replaceable factory, so the fixture installs one whose pages append their
 * calls to a shared journal, and the tests compare that journal with an exact sequence. The
 * factory, bound libraries, progress sink and dialog owner are shared by the whole process. Each
 * test that changes the factory, the sink or the owner puts it back before it ends, or later tests
 * would inherit it.
 */
#include "phosphor/module/GlowmixModule.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using phosphor_test::ReadFile;
using phosphor_test::TempFolder;
using phosphor_test::U16;

// An editor page that writes every call into a shared journal.
class JournalEditor : public TGlowmixEditor {
  public:
    JournalEditor(std::string pageName, std::vector<std::string> &journal, int changes)
        : name(std::move(pageName)), calls(journal), nChanges(changes) {}
    void ShowIn(void *, void *) override { Note("ShowIn"); }
    // Not journalled, so a test can read the change count at any point without disturbing the
    // expected call sequence.
    int NChanges() const override { return nChanges; }
    // Dropping the count to zero lets the test see the clear in the module's own total as well as
    // in the journal.
    void ClearPage() override {
        nChanges = 0;
        Note("ClearPage");
    }
    void ReloadFormulas() override { Note("ReloadFormulas"); }
    void StoreControls() override { Note("StoreControls"); }
    void BeginLoad() override { Note("BeginLoad"); }
    void EndLoad() override { Note("EndLoad"); }
    void OnShowPage() override { Note("OnShowPage"); }
    void OnLeavePage() override { Note("OnLeavePage"); }
    void Close() override { Note("Close"); }

  private:
    // Entries read "page.call", for example "phosphor.ClearPage", so one vector shows the order
    // across both pages.
    void Note(const char *call) { calls.push_back(name + "." + call); }
    std::string name;
    // Held by reference: the fixture owns the vector, and the module that uses the editors is a
    // local of the test body, so it is gone before the journal is.
    std::vector<std::string> &calls;
    int nChanges;
};

// Swaps in the journalling factory for one test and counts how many pages it makes.
class ModuleWithEditors : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SECTEXT();
        // The lambda captures the fixture, so it must not stay installed after the test; the
        // returned factory is kept for TearDown to put back. The pages start with 3 and 4 changes,
        // different values so that a total reveals which pages were counted.
        previous = SetEditorFactory([this](int page) -> std::unique_ptr<TGlowmixEditor> {
            ++created;
            return std::make_unique<JournalEditor>(page == PhosphorPage ? "phosphor" : "conversion", journal,
                                                   page == PhosphorPage ? 3 : 4);
        });
    }
    void TearDown() override {
        SetEditorFactory(std::move(previous));
        // The module rebinds the function library; later tests load their own.
        ModuleFunctLib().Unload();
        phosphor_test::BindRealSectext();
    }
    std::vector<std::string> journal;
    int created = 0;
    TEditorFactory previous;
};

TEST_F(ModuleWithEditors, EditorsTakePartInEveryOperation) {
    TGlowmixModule module;
    EXPECT_EQ(module.NChanges(), 0);
    module.ShowEditor(PhosphorPage, nullptr, nullptr);
    module.ShowEditor(ConversionPage, nullptr, nullptr);
    ASSERT_NE(module.PhosphorEditor(), nullptr);
    // Both pages contribute: 3 + 4 = 7.
    EXPECT_EQ(module.NChanges(), 7);

    const std::string path = TempFolder() + "project.kvr";
    module.media.Add().Name.Assign(u"Warm");
    // Drops the entries made while the pages were shown, leaving only those of the save.
    journal.clear();
    ASSERT_TRUE(module.SaveToFile(U16(path).c_str(), u"%Glowmix"));
    // Saving collects the controls from the conversion page first, the reverse of the order used
    // for loading and clearing.
    EXPECT_EQ(journal, (std::vector<std::string>{"conversion.StoreControls", "phosphor.StoreControls"}));

    journal.clear();
    module.media.Reset();
    ASSERT_TRUE(module.LoadFromFile(U16(path).c_str(), u"%Glowmix"));
    // Each page's load is a complete begin and end pair, and the phosphor pair finishes before the
    // conversion pair starts.
    EXPECT_EQ(journal, (std::vector<std::string>{"phosphor.BeginLoad", "phosphor.EndLoad", "conversion.BeginLoad",
                                                 "conversion.EndLoad"}));
    // The name comes back from the file, since the media were reset before loading; each listed
    // name is followed by a semicolon.
    EXPECT_EQ(std::u16string(module.ListConversion()), u"Warm;");

    journal.clear();
    module.Clear();
    EXPECT_EQ(journal, (std::vector<std::string>{"phosphor.ClearPage", "conversion.ClearPage"}));
    EXPECT_EQ(module.NChanges(), 0);
    EXPECT_EQ(std::u16string(module.ListConversion()), u"");

    journal.clear();
    module.ReloadFormulas();
    module.OnLeavePhosphorPage();
    module.CloseEditors();
    EXPECT_EQ(journal, (std::vector<std::string>{"phosphor.ReloadFormulas", "conversion.ReloadFormulas",
                                                 "phosphor.OnLeavePage", "conversion.Close", "phosphor.Close"}));
    // Closed pages count as absent; showing them again reuses them.
    EXPECT_EQ(module.PhosphorEditor(), nullptr);
    journal.clear();
    module.ReloadFormulas();
    module.OnShowPhosphorPage();
    EXPECT_TRUE(journal.empty());
    module.ShowEditor(PhosphorPage, nullptr, nullptr);
    // Still two after three ShowEditor calls, which proves the closed page was reused.
    EXPECT_EQ(created, 2);
    EXPECT_NE(module.PhosphorEditor(), nullptr);
}

TEST_F(ModuleWithEditors, FirstShowReportsAMissingLibraryOnce) {
    TGlowmixModule module;
    // Dialog bound from a folder without it, and no Comm to halt the test's host.
    ModuleDialogLib().Load(TempFolder() + "libDialog.so");
    ModuleCommLib().Unload();
    module.ShowEditor(PhosphorPage, nullptr, nullptr);
    ASSERT_TRUE(SectextIsBound());
    // A marker text: if it is still there after a call, that call logged nothing.
    ModuleLog().SetMessage(u"none", 0);
    journal.clear();
    module.OnShowPhosphorPage();
    EXPECT_EQ(ModuleLog().Type(), LogTypeError);
    ModuleLog().Format();
    EXPECT_EQ(ModuleLog().Text().Str(), u"Library libDialog.so not found.");
    ModuleLog().SetMessage(u"none", 0);
    module.OnShowPhosphorPage();
    EXPECT_EQ(ModuleLog().Text().Str(), u"none");
    // The page is told of both shows; only the library report is limited to the first.
    EXPECT_EQ(journal, (std::vector<std::string>{"phosphor.OnShowPage", "phosphor.OnShowPage"}));
}

TEST(GlowmixModule, WithoutEditorsTheSetsAreSavedAndCleared) {
    REQUIRE_SECTEXT();
    TEditorFactory previous = SetEditorFactory(nullptr);
    {
        // The inner block destroys the module before the factory is restored and the function
        // library unloaded.
        TGlowmixModule module;
        module.ShowEditor(PhosphorPage, nullptr, nullptr);
        EXPECT_EQ(module.PhosphorEditor(), nullptr);
        module.phosphors.Add().Name.Assign(u"Old");
        module.Clear();
        const std::string path = TempFolder() + "new.kvr";
        ASSERT_TRUE(module.SaveToFile(U16(path).c_str(), u"%Glowmix"));
        const std::string golden = std::string(PHOSPHOR_TEST_DATA) + "/../golden/";
        // With "Old" cleared, the file must equal the two empty sections joined, phosphors first
        // and conversion second.
        EXPECT_EQ(ReadFile(path), ReadFile(golden + "glowmix_empty.kvr") + ReadFile(golden + "conversion_empty.kvr"));
        EXPECT_FALSE(module.SaveToFile(u"/nonexistent-folder/x.kvr", u"%Glowmix"));
    }
    SetEditorFactory(std::move(previous));
    ModuleFunctLib().Unload();
}

TEST(GlowmixModule, MediumTestInTheOrderOfTheConversionPage) {
    TGlowmixModule module;
    TPhosphor &yellow = module.phosphors.Add();
    yellow.Name.Assign(u"Yellow");
    yellow.params.Assign(
        u"SDstrType=0;SDstrM=1;SDstrW=0.3;RIndMtType=0;RIndMtC=1.5;RIndPhType=0;RIndPhC=1.8;"
        u"AbsCfType=0;AbsCfC=10;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
        u"EmSpType=0;EmSpMax=550;EmSpD1=40;EmSpD2=40;EmSpG=2;QEffType=0;QEffC=1;"
        u"GFctrType=1;SctSctType=1;AbsSctType=1;PtrnType=0;Conc=1e10;EffRefInd=1;");
    // This reference is read again after a second medium is added, so the test relies on Add
    // leaving earlier items in place.
    TConvers &other = module.media.Add();
    other.Name.Assign(u"Other");
    // Names a phosphor that is not in the set, which later makes the test of medium 0 stop at
    // NotPrepared.
    other.lines.Add(u"Missing");
    TConvers &warm = module.media.Add();
    warm.Name.Assign(u"Warm");
    warm.lines.Add(u"Yellow");
    module.media.settings.Assign(u"Spectrum=450;Distr=Lambertian;NRays=2000;Temp=320;Length=100;AbsCoef=0;");

    int reports = 0;
    // The comma expression counts the call and returns true, which lets the test go on; false
    // would stop it.
    const TestProgress count = [&](int) { return ++reports, true; };
    // Index 1 is Warm, so Other must stay unused. The run also passes the Temp setting, 320, on to
    // the phosphor.
    auto result = module.TestMedium(1, count, u"01.05.2024", u"10:20");
    ASSERT_EQ(result.stage, TGlowmixModule::MediumTest::Done) << phosphor_test::U8(result.text);
    EXPECT_EQ(reports, 100);
    EXPECT_FALSE(other.used);
    EXPECT_DOUBLE_EQ(module.phosphors.Item(0).temperature, 320);
    std::u16string date;
    ASSERT_TRUE(warm.resultLine.GetParam(u"Date", date));
    EXPECT_EQ(date, u"01.05.2024");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(warm.resultLine.Str().rfind(u"Itop=", 0), 0u);

    // A test that never ran leaves the medium's date as it was.
    result = module.TestMedium(0, count, u"02.05.2024", u"");
    EXPECT_EQ(result.stage, TGlowmixModule::MediumTest::NotPrepared);
    EXPECT_EQ(result.text, u"Failed to initialize phosphors for conversion medium.");
    EXPECT_FALSE(other.resultLine.GetParam(u"Date", date));
    // An efficiency of 2 is refused while the medium is being built, so the earlier date must
    // survive; the value is set back to 1 below for the last case.
    yellow.params.SetParam(u"QEffC", u"2");
    result = module.TestMedium(1, count, u"02.05.2024", u"");
    EXPECT_EQ(result.stage, TGlowmixModule::MediumTest::NotBuilt);
    EXPECT_EQ(result.text, u"Phosphor Yellow: Invalid quantum efficiency.");
    ASSERT_TRUE(warm.resultLine.GetParam(u"Date", date));
    EXPECT_EQ(date, u"01.05.2024");
    yellow.params.SetParam(u"QEffC", u"1");
    // Without the conversion page the module's progress report stops the test at once.
    module.media.settings.SetParam(u"NRays", u"10");
    result = module.TestMedium(1, ReportTestProgress, u"", u"");
    EXPECT_EQ(result.stage, TGlowmixModule::MediumTest::Failed);
    EXPECT_EQ(result.text, u"Test stopped before the first ray: nothing traced.");
    ModuleFunctLib().Unload();
}

// With no sink set, reporting answers false, meaning stop. With one, the sink's answer is passed
// back: 10 is below 50 and continues, 50 is not and stops.
TEST(GlowmixModule, TestProgressNeedsTheConversionPage) {
    EXPECT_FALSE(ReportTestProgress(10));
    struct Sink : TestProgressSink {
        std::vector<int> seen;
        bool Report(int percent) override {
            seen.push_back(percent);
            return percent < 50;
        }
    } sink;
    EXPECT_EQ(SetTestProgressSink(&sink), nullptr);
    EXPECT_TRUE(ReportTestProgress(10));
    EXPECT_FALSE(ReportTestProgress(50));
    EXPECT_EQ(sink.seen, (std::vector<int>{10, 50}));
    // Setting a sink returns the one before it. The sink is a local, so it must be removed before
    // the test returns.
    EXPECT_EQ(SetTestProgressSink(nullptr), &sink);
}

TEST(GlowmixModule, LogMessagesAreShownInDialogBoxes) {
    phosphor_test::FakeDialog dialog;
    ASSERT_TRUE(dialog.Load());
    dialog.Reset(0);
    int owner = 0;
    // Only the address matters: it serves as a recognisable owner handle.
    ModuleDialogLib().ownerWindow = &owner;
    ShowLogMessage(LogTypeError, u"Failed.");
    EXPECT_EQ(dialog.Count(dialog.Stops), 1);
    EXPECT_EQ(dialog.LastText(), u"Failed.");
    EXPECT_EQ(dialog.LastCaption(), u"Phosphor");
    EXPECT_EQ(dialog.LastOwner(), &owner);
    ShowLogMessage(LogTypeWarning, u"Careful.");
    EXPECT_EQ(dialog.Count(dialog.Exclamations), 1);
    ShowLogMessage(LogTypeMessage, u"Note.");
    // The total stays at 1 + 1 = 2, so a plain message raises neither of these boxes. The fake
    // does not count information boxes, so this says nothing about them.
    EXPECT_EQ(dialog.Count(dialog.Stops) + dialog.Count(dialog.Exclamations), 2);
    // Cleared because it points at a local of this test.
    ModuleDialogLib().ownerWindow = nullptr;
    dialog.Unload();
}

}  // namespace

// The orders in which the hub calls the editor libraries, recorded by the fakes.
#include "project_hub/Hub.h"
#include "project_hub/tests/HubTesting.h"

#include <QLabel>

#include <filesystem>
#include <QWidget>

using hub_testing::TempFolder;
using Lines = std::vector<std::string>;

namespace {

// The calls without the counter reads, which change nothing.
Lines WithoutCounts(const Lines &calls) {
    Lines lines;
    // The match is on a substring, so GmGetNChanges, FnGetNChanges and the like all drop out,
    // whatever library prefix precedes them. The other calls keep their order, which the
    // comparisons depend on.
    for (const std::string &call : calls)
        if (call.find("GetNChanges") == std::string::npos)
            lines.push_back(call);
    return lines;
}

}  // namespace

// One hub goes through create, load and save in turn. Each comparison covers just the calls since
// the previous TakeLog, so the steps can't be reordered without changing the expected lists.
TEST(HubCalls, ProjectWideOperationsRunInTheirOrders) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    hub_testing::WriteBytes(folder.File("p.kvr"), hub_testing::WholeProject);

    // Before the first create, load or save the stored count is -1, a value the fakes' sum can't
    // give because their counters are never negative.
    EXPECT_EQ(hub.SavedNChanges(), -1);
    // Geometry and Rotashape share the entry GmMakeNewGeometry; just the library name at the start
    // of the line tells them apart. Clearing reaches Solver before Electric, while loading and
    // saving take Electric first.
    const Lines clears = {"Geometry GmMakeNewGeometry", "Functions FnClear", "Materials MtClear",
                          "Rotashape GmMakeNewGeometry", "LED LdClear", "Glowmix LmClear",
                          "Solver RtClear", "Electric ElClear"};
    hub.CreateNew();
    EXPECT_EQ(WithoutCounts(folder.TakeLog()), clears);

    // Every library starts empty before it reads its section.
    ASSERT_TRUE(hub.LoadFromFile(folder.File16("p.kvr")));
    Lines load = WithoutCounts(folder.TakeLog());
    // Guards the iterator arithmetic below: with fewer than eight lines, begin() + clears.size()
    // would pass the end of the vector. ASSERT leaves the test before that happens.
    ASSERT_GE(load.size(), clears.size());
    EXPECT_EQ(Lines(load.begin(), load.begin() + clears.size()), clears);
    EXPECT_EQ(Lines(load.begin() + clears.size(), load.end()),
              (Lines{"Geometry GmLoadFromFile %Geometry", "Functions FnLoadFromFile %Functions",
                     "Materials MtLoadFromFile %Materials",
                     "Rotashape GmLoadFromFile %ActiveGeometry", "LED LdLoadFromFile %LED",
                     "Glowmix LmLoadFromFile %Glowmix", "Electric ElLoadFromFile %Electric",
                     "Solver RtLoadFromFile %Solver"}));

    ASSERT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(WithoutCounts(folder.TakeLog()),
              (Lines{"Geometry GmSaveToFile %Geometry", "Functions FnSaveToFile %Functions",
                     "Materials MtSaveToFile %Materials",
                     "Rotashape GmSaveToFile %ActiveGeometry", "LED LdSaveToFile %LED",
                     "Glowmix LmSaveToFile %Glowmix", "Electric ElSaveToFile %Electric",
                     "Solver RtSaveToFile %Solver"}));

    // Every fake counts a distinct power of two: all eight are summed.
    EXPECT_EQ(hub.SavedNChanges(), 255);
    EXPECT_EQ(hub.GetNChanges(), 255);
    // One round of eight reads belongs to GetNChanges alone, so SavedNChanges has to return its
    // stored number without asking the libraries. The reads follow the clearing order, Solver
    // before Electric.
    EXPECT_EQ(folder.TakeLog(),
              (Lines{"Geometry GmGetNChanges", "Functions FnGetNChanges", "Materials MtGetNChanges",
                     "Rotashape GmGetNChanges", "LED LdGetNChanges", "Glowmix LmGetNChanges",
                     "Solver RtGetNChanges", "Electric ElGetNChanges"}));
}

TEST(HubCalls, PagesOpenTheirEditorsWithTheirCaptions) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    QWidget page;
    struct Case {
        int type;
        const char16_t *caption;
        Lines calls;
    };
    // The geometry rows log the arguments in the order axisymmetric flag, block library, unit,
    // width, height, digits, name. Page 1 thus opens with flag 1, mm, 5 by 5 and 4 digits, page 2
    // with flag 0, um, 1000 by 1000 and 3 digits. Types 0, 3, 5 and 11 have no page: the caption
    // is empty and no library is called.
    const Case cases[] = {
        {1, u"Lamp", {"Geometry GmOpenGeometryEditor 1 libBlocktune.so mm 5 5 4 Geometry"}},
        {2, u"Dice", {"Rotashape GmOpenGeometryEditor 0 libBlockpeek.so um 1000 1000 3 Rotashape"}},
        {4, u"Materials", {"Materials MtShowMaterialsEditor"}},
        {6, u"LED Characteristics", {"LED LdShowEditor"}},
        {7, u"Phosphor", {"Glowmix LmShowPhosphor"}},
        {8, u"Conversion", {"Glowmix LmShowConversion"}},
        {9, u"Circuit", {"Electric ElShowEditor"}},
        {10, u"Solver", {"Solver RtShowQuiro", "Solver RtGetHandle"}},
        {0, u"", {}},
        {3, u"", {}},
        {5, u"", {}},
        {11, u"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(hub.OpenPage(c.type, nullptr, &page), c.caption);
        EXPECT_EQ(folder.TakeLog(), c.calls);
    }
    // A page whose library can't be used gets a QLabel notice. All cases share this widget, so one
    // search at the end covers them all.
    EXPECT_EQ(page.findChild<QLabel *>(), nullptr);

    // Closing makes one call per library, not per page: Phosphor and Conversion share
    // LmCloseEditors. The function editor is closed too, though none of the pages above opened it.
    hub.CloseAllPages();
    EXPECT_EQ(folder.TakeLog(),
              (Lines{"Functions FnCloseFuncEditor", "Geometry GmCloseGeometryEditor",
                     "Materials MtCloseMaterialsEditor", "Rotashape GmCloseGeometryEditor",
                     "LED LdCloseEditor", "Glowmix LmCloseEditors", "Solver RtClose",
                     "Electric ElCloseEditor"}));
}

TEST(HubCalls, PageChangesShowTheNewPageThenLeaveTheOld) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    struct Step {
        int type;
        Lines calls;
    };
    // Each row depends on the one before, because the hub remembers the page last shown. Going
    // from 6 to 7 logs the Phosphor show first and the LED leave second. Going from 7 to 8 still
    // leaves Phosphor, though both pages belong to Glowmix. Leaving pages 1, 2, 4 or 9 logs
    // nothing.
    const Step steps[] = {
        {1, {"Geometry GmOnShowPage"}},
        {2, {"Rotashape GmOnShowPageLed"}},
        {6, {"LED LdOnShowPage"}},
        {6, {"LED LdOnShowPage"}},  // the same page again: no leave
        {7, {"Glowmix LmOnShowPhosphorPage", "LED LdOnLeavePage"}},
        {8, {"Glowmix LmOnShowConversionPage", "Glowmix LmOnLeavePhosphorPage"}},
        {5, {"Glowmix LmOnLeaveConversionPage"}},  // no page, still the leave
        {4, {"Materials MtOnShowPage"}},
        {9, {"Electric ElOnShowPage"}},
        {10, {"Solver RtOnShowPage"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.type);
        hub.OnShowPage(step.type);
        EXPECT_EQ(folder.TakeLog(), step.calls);
    }
}

TEST(HubCalls, AFailedLampCheckSkipsTheDiceCheck) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    EXPECT_TRUE(hub.CheckData());
    EXPECT_EQ(folder.TakeLog(), (Lines{"Geometry GmCheckData", "Rotashape GmCheckData"}));

    // The fakes read the variable on every check, so setting it after the hub was built still
    // takes effect.
    setenv("LUCIDRA_FAKE_FAIL", "Geometry", 1);
    EXPECT_FALSE(hub.CheckData());
    EXPECT_EQ(folder.TakeLog(), (Lines{"Geometry GmCheckData"}));

    setenv("LUCIDRA_FAKE_FAIL", "Rotashape", 1);
    EXPECT_FALSE(hub.CheckData());
    EXPECT_EQ(folder.TakeLog(), (Lines{"Geometry GmCheckData", "Rotashape GmCheckData"}));
}

TEST(HubCalls, MenuDeclaresTheGroupsInBothLibrariesAndTheToolsEntry) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    hub.MakeMainMenu();
    // Each line is the entry, the group and its variables joined by spaces: "2;Materials" and
    // "x;y;T;" form the first one. The numbers are out of sequence, and the comparison holds the
    // hub to this order.
    const Lines groups = {"FnAddGroup 2;Materials x;y;T;",  "FnAddGroup 0;Wavelength wl;T;",
                          "FnAddGroup 3;Diagram fi;g;",     "FnAddGroup 4;Diagram fi;wl;",
                          "FnAddGroup 5;Temperature T;",    "FnAddGroup 6;Distribution r;",
                          "FnAddGroup 1;Characteristic I;T;", "FnAddGroup 7;Spectrum wl;T;I;"};
    Lines expected = {"Functions FnStorePrjFileExt *.kvr"};
    // The trailing space separates library from entry. Curvebank receives all eight groups before
    // Functions receives its first, while the file extension goes to Functions alone.
    for (const char *library : {"Curvebank ", "Functions "})
        for (const std::string &group : groups)
            expected.push_back(library + group);
    expected.push_back("Comm CmAddMenuItem Tools;Functions Ctrl+F");
    EXPECT_EQ(folder.TakeLog(), expected);

    hub.OnMainMenuClick(nullptr, u"Tools;Functions");
    // The formulas are reloaded after the modal editor returns, so Glowmix and LED read them once
    // the editing is over.
    EXPECT_EQ(folder.TakeLog(), (Lines{"Functions FnShowFuncEditorModal", "Glowmix LmReloadFormulas",
                                       "LED LdReloadFormulas"}));
    hub.OnMainMenuClick(nullptr, u"Tools;Other");
    EXPECT_EQ(folder.TakeLog(), Lines{});
}

TEST(HubCalls, ActiveGeometryAndFunctionsWithLedGoToTheirLibraries) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    // Rotashape is the fourth name in the fakes' table, so its counter is 1 << 3 = 8; any other
    // library added in would change the result.
    EXPECT_EQ(hub.GetNChangesActiveGeometry(), 8);
    EXPECT_TRUE(hub.SaveActiveGeometry(folder.File16("dice.in")));
    EXPECT_TRUE(hub.SaveFunctAndLED(folder.File16("run.in")));
    EXPECT_EQ(folder.TakeLog(),
              (Lines{"Rotashape GmGetNChanges", "Rotashape GmSaveToFile %ActiveGeometry",
                     "Functions FnSaveToFile %Functions", "LED LdSaveToFile %LED"}));
}

TEST(HubCalls, AMissingLibraryIsNamedOnItsPageAndSkippedElsewhere) {
    TempFolder folder;
    // Covers two failures: LED and Electric have no file at all, while Materials gets a file that
    // loads but lacks its entries. The notice names the library file in the first case and the
    // entry in the second.
    const std::string bin = folder.FakesWithout({"LED", "Electric", "Materials"});
    // A library without the entries the hub needs.
    std::filesystem::copy_file(LUCIDRA_BIN_DIR "/libSectext.so", bin + "/libMaterials.so");
    hub::Hub hub(bin);
    QWidget ledPage, materialsPage, phosphorPage;
    EXPECT_EQ(hub.OpenPage(6, nullptr, &ledPage), u"LED Characteristics");
    auto *notice = ledPage.findChild<QLabel *>("LabelPageNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text().toStdString(), "libLED.so not found in " + bin + ".");
    EXPECT_EQ(hub.OpenPage(4, nullptr, &materialsPage), u"Materials");
    notice = materialsPage.findChild<QLabel *>("LabelPageNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text().toStdString(), "MtShowMaterialsEditor not found in libMaterials.so.");
    EXPECT_EQ(hub.OpenPage(7, nullptr, &phosphorPage), u"Phosphor");
    EXPECT_EQ(phosphorPage.findChild<QLabel *>("LabelPageNotice"), nullptr);
    // Drops the calls made while opening the pages, so that the first line checked at the end
    // comes from OnShowPage.
    folder.TakeLog();

    hub.OnShowPage(6);
    hub.OnShowPage(7);
    // Materials (4), LED (16) and Electric (64) add nothing, which leaves 171.
    EXPECT_EQ(hub.GetNChanges(), 255 - 4 - 16 - 64);
    hub.CreateNew();
    const Lines calls = folder.TakeLog();
    // rfind with position 0 can match only at the start of the line, so this tests the library
    // prefix.
    for (const std::string &call : calls)
        EXPECT_TRUE(call.rfind("LED ", 0) != 0 && call.rfind("Electric ", 0) != 0 &&
                    call.rfind("Materials ", 0) != 0)
            << call;
    // Showing page 6 logged nothing, and the move to page 7 still reached Glowmix.
    EXPECT_EQ(calls.front(), "Glowmix LmOnShowPhosphorPage");
}

#include "circuit/Binders.h"

#include "circuit/CircuitFile.h"
#include "circuit/DieList.h"
#include "circuit/LedLinkingSection.h"
#include "circuit/tests/DialogCapture.h"
#include "circuit/tests/NetInvariants.h"
#include "circuit/tests/RotashapeHub.h"
#include "platform/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;
const std::string Host = BinDir + "/casedeck";
const std::u16string Example = u"" LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

}  // namespace

// Missing files and entries leave the binders unbound with their state codes
// (the Dialog binder's reversed); bound ones work; library paths follow the host.
TEST(Binders, StatesPathsAndFallbacks) {
    EXPECT_EQ(electric::HostLibraryPath("/opt/lamp/casedeck", "libLED.so"), "/opt/lamp/libLED.so");
    EXPECT_EQ(electric::HostLibraryPath("casedeck", "libLED.so"), "/libLED.so");

    electric::TCommLib comm;
    EXPECT_FALSE(comm.Load(BinDir + "/libSectext.so")) << "a library without Comm's entries";
    EXPECT_EQ(comm.State(), electric::TCircuitLib::EntryMissing);
    EXPECT_TRUE(comm.CanClose()) << "unbound: the run proceeds";
    electric::TDialogLib dialog;
    dialog.Load(BinDir + "/libNoSuchDialog.so");
    EXPECT_EQ(dialog.State(), electric::TCircuitLib::FileMissing);
    EXPECT_EQ(dialog.DialogState(), 2);
    dialog.Load(BinDir + "/libSectext.so");
    EXPECT_EQ(dialog.DialogState(), 1);
    dialog.Stop(u"silent", u"Circuit");

    electric::TLEDLib led;
    EXPECT_EQ(led.GetIndexByName(u"RoyalBlue"), -1);
    EXPECT_TRUE(LedTypeNames(led).empty());

    electric::CircuitLibs libs;
    libs.Bind(Host);
    EXPECT_TRUE(libs.dialog.IsLoaded());
    EXPECT_EQ(libs.dialog.DialogState(), 0);
    EXPECT_TRUE(libs.comm.IsLoaded());
    EXPECT_TRUE(libs.functions.IsLoaded());
    EXPECT_TRUE(libs.led.IsLoaded());
    EXPECT_TRUE(libs.rw.IsLoaded());
    EXPECT_EQ(libs.rw.Open(Example, u"x"), 0);
    EXPECT_EQ(libs.rw.Open(u"/nonexistent/lamp.kvr", u"r"), 0);
    const int file = libs.rw.Open(Example, u"r");
    ASSERT_GT(file, 0);
    EXPECT_TRUE(libs.rw.GoToSection(u"%Electric", file));
    std::u16string word;
    EXPECT_TRUE(libs.rw.Word(word, file));
    EXPECT_EQ(word, u"Version=6");
    libs.rw.Close(file);

    ASSERT_TRUE(libs.led.LoadFromFile(Example, u"%LED"));
    const std::vector<std::u16string> types = LedTypeNames(libs.led);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(libs.led.GetIndexByName(types[0]), 1);
}

// The load and save bodies of the exports, through the real sectioned-text library:
// the example loads whole, saves and loads back equal; without the library, or
// from a file that cannot be opened, the circuit keeps only its built-in element.
TEST(Binders, LoadAndSaveCircuitFiles) {
    electric::TRwLib rw;
    ASSERT_TRUE(rw.Load(BinDir + "/libSectext.so"));
    ONet net;
    OLedLinc linc;
    CircuitLoadCodes codes = LoadCircuitFile(net, linc, rw, Example, u"%Electric");
    EXPECT_EQ(codes.circuit, 0);
    EXPECT_EQ(codes.linking, 0);
    ASSERT_EQ(net.NNodes(), 3);
    ASSERT_EQ(net.NContacts(), 3);
    EXPECT_EQ(net.Contact(3).Text(ContactText::C), u"RoyalBlue");
    EXPECT_EQ(net.Contact(1).Text(ContactText::A), u"5");
    ASSERT_EQ(linc.Nblock(), 1);
    EXPECT_EQ(linc.Block(1).N, 3);
    EXPECT_DOUBLE_EQ(linc.MaxTime, 10);
    EXPECT_EQ(net.nodeCounter, 4) << "next node id 5";

    QTemporaryDir folder;
    const std::u16string copy = (folder.path() + "/copy.kvr").toStdU16String();
    ASSERT_EQ(SaveCircuitFile(net, linc, copy, u"%Electric"), 0);
    ONet back;
    OLedLinc backLinc;
    codes = LoadCircuitFile(back, backLinc, rw, copy, u"%Electric");
    EXPECT_EQ(codes.circuit, 0);
    EXPECT_EQ(CircuitSectionText(back, u"%Electric"), CircuitSectionText(net, u"%Electric"));
    EXPECT_EQ(LedLinkingText(backLinc), LedLinkingText(linc));
    EXPECT_EQ(SaveCircuitFile(net, linc, u"/nonexistent/folder/x.kvr", u"%Electric"), 1);

    ClearCircuitDocument(net, linc);
    ASSERT_EQ(net.NNodes(), 2);
    EXPECT_EQ(net.Node(2).id, 2);
    EXPECT_EQ(net.NContacts(), 1);
    EXPECT_EQ(net.Contact(1).id, 1);
    EXPECT_EQ(linc.Nblock(), 0);
    ExpectValidCircuit(net);

    electric::TRwLib unbound;
    struct Case {
        const char *name;
        electric::TRwLib &rw;
        std::u16string file;
    };
    const Case cases[] = {{"file not opened", rw, u"/nonexistent/x.kvr"}, {"no sectioned-text library", unbound, copy}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        codes = LoadCircuitFile(back, backLinc, c.rw, c.file, u"%Electric");
        EXPECT_EQ(codes.circuit, 1);
        EXPECT_EQ(codes.linking, 1);
        EXPECT_EQ(back.NNodes(), 2);
        EXPECT_EQ(back.NContacts(), 1);
        EXPECT_EQ(backLinc.Nblock(), 0);
        ExpectValidCircuit(back);
    }
}

// The die list follows the dice geometry the real geometry library dumps: rebuilt
// when its change count moved, kept when unchanged, settings kept by id; a dump
// that cannot be read keeps the list and the remembered count.
TEST(Binders, DieListFromTheDiceGeometry) {
    RotashapeHub &hub = Hub();
    ASSERT_TRUE(hub.Ready());
    ASSERT_TRUE(hub.Load(Example));
    QTemporaryDir folder;
    const std::u16string diceFile = (folder.path() + "/casedeck.in").toStdU16String();
    electric::TCommLib comm;
    electric::TDialogLib dialog;
    DwSystem dw;
    OLedLinc linc;
    OBlockLed kept;
    kept.id = 1;
    kept.ledTypeName = u"RoyalBlue";
    kept.N = 3;
    kept.settings = u"c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;";
    linc.AddBlock(kept);

    hub.changes = 4;
    hub.saves = 0;
    ASSERT_TRUE(RebuildDieList(dw, linc, hub, comm, dialog, diceFile));
    ASSERT_EQ(linc.Nblock(), 1);
    EXPECT_EQ(linc.Block(1).id, 1);
    EXPECT_EQ(linc.Block(1).ledTypeName, u"RoyalBlue");
    EXPECT_EQ(linc.Block(1).settings, kept.settings);
    EXPECT_EQ(linc.Block(1).N, 3);
    EXPECT_EQ(dw.changeCount, 4);
    EXPECT_TRUE(RebuildDieList(dw, linc, hub, comm, dialog, diceFile));
    EXPECT_EQ(hub.saves, 1) << "unchanged count: nothing read";

    // A hub that cannot write the dump: the list and the count stay.
    struct NoDump : DiceGeometrySource {
        int NChanges() override { return 9; }
        bool Save(const std::u16string &) override { return false; }
    } none;
    EXPECT_FALSE(RebuildDieList(dw, linc, none, comm, dialog, diceFile));
    EXPECT_EQ(linc.Nblock(), 1);
    EXPECT_EQ(dw.changeCount, 4);
}

// The Link button's check over the real geometry, LED and Dialog libraries: the
// example's LED matches its die and is linked to it; a second LED in series is
// refused with the count message; a hub without a dump fails the block list.
TEST(Binders, LinkButtonCheck) {
    RotashapeHub &hub = Hub();
    ASSERT_TRUE(hub.Ready());
    ASSERT_TRUE(hub.Load(Example));
    DialogCapture capture;
    ASSERT_TRUE(capture.Ready());
    electric::TDialogLib dialog;
    ASSERT_TRUE(dialog.Load(BinDir + "/libDialog.so"));
    electric::TRwLib rw;
    ASSERT_TRUE(rw.Load(BinDir + "/libSectext.so"));
    electric::TLEDLib led;
    ASSERT_TRUE(led.Load(BinDir + "/libLED.so"));
    ASSERT_TRUE(led.LoadFromFile(Example, u"%LED"));
    ONet net;
    OLedLinc linc;
    ASSERT_EQ(LoadCircuitFile(net, linc, rw, Example, u"%Electric").circuit, 0);
    QTemporaryDir folder;
    const std::u16string diceFile = (folder.path() + "/casedeck.in").toStdU16String();
    const std::vector<std::u16string> types = LedTypeNames(led);

    EXPECT_EQ(CheckBeforeLinking(net, linc, hub, dialog, diceFile, false, types, LedIndexOf(led)), LinkCheck::Passed);
    EXPECT_TRUE(capture.boxes.empty());
    ASSERT_EQ(linc.NNetLeds(), 1);
    EXPECT_EQ(linc.NetLed(1).linkedBlock, 1);

    net.Contact(3).count = 2;
    EXPECT_EQ(CheckBeforeLinking(net, linc, hub, dialog, diceFile, true, types, LedIndexOf(led)), LinkCheck::Refused);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, u"Different number of leds in electric net and active geometry: 2 and 1.");
    EXPECT_EQ(capture.boxes[0].caption, u"Linking");

    struct NoDump : DiceGeometrySource {
        int NChanges() override { return 1; }
        bool Save(const std::u16string &) override { return false; }
    } none;
    EXPECT_EQ(CheckBeforeLinking(net, linc, none, dialog, diceFile, false, types, LedIndexOf(led)),
              LinkCheck::ListFailed);
    ASSERT_EQ(capture.boxes.size(), 2u);
    EXPECT_EQ(capture.boxes[1].entry, u"DlgStop");
    EXPECT_EQ(capture.boxes[1].text, u"Failed to load list of block.");
}

// While the host's Check holds the dice library's copy, the linking and
// LED-type judgements read that copy over the real geometry library: the
// verdicts the circuit's own dump gives, no dump of their own, the copy gone
// at the release; a copy that cannot be written is said with its file and
// cause, no verdict given.
TEST(Binders, CheckJudgementsReadTheDiceCopyCheckHolds) {
    RotashapeHub &hub = Hub();
    ASSERT_TRUE(hub.Ready());
    ASSERT_TRUE(hub.Load(Example));
    electric::TRwLib rw;
    ASSERT_TRUE(rw.Load(BinDir + "/libSectext.so"));
    electric::TLEDLib led;
    ASSERT_TRUE(led.Load(BinDir + "/libLED.so"));
    ASSERT_TRUE(led.LoadFromFile(Example, u"%LED"));
    ONet net;
    OLedLinc linc;
    ASSERT_EQ(LoadCircuitFile(net, linc, rw, Example, u"%Electric").circuit, 0);
    ASSERT_EQ(linc.Nblock(), 1);
    const std::vector<std::u16string> types = LedTypeNames(led);
    QTemporaryDir folder;
    const std::u16string diceFile = (folder.path() + "/casedeck.in").toStdU16String();
    const QString dump = QString::fromStdU16String(diceFile);
    const DwSystem dw;  // the die list as read: the dice are read for each judgement

    // The die's LED type as drawn, then another one; the die as drawn, then
    // one the drawing lacks.
    struct Verdicts {
        std::u16string type, otherType, linking, otherLinking;
    };
    const auto judge = [&] {
        Verdicts v;
        OLedLinc other = linc;
        DwSystem aside;
        v.type = DieTypeMismatch(linc, dw, aside, hub, diceFile, types);
        other.Block(1).ledTypeName = u"Amber";
        DwSystem otherAside;
        v.otherType = DieTypeMismatch(other, dw, otherAside, hub, diceFile, types);
        v.linking = LinkingRefusal(linc, net, hub, diceFile);
        other = linc;
        other.Block(1).id = 7;
        v.otherLinking = LinkingRefusal(other, net, hub, diceFile);
        return v;
    };
    hub.saves = 0;
    const Verdicts dumped = judge();
    EXPECT_EQ(hub.saves, 4);
    EXPECT_EQ(dumped.type, u"");
    EXPECT_NE(dumped.otherType, u"");
    EXPECT_EQ(dumped.linking, u"");
    EXPECT_NE(dumped.otherLinking, u"");

    QFile::remove(dump);
    hub.saves = 0;
    hub.HoldCheckCopy();
    std::u16string copy;
    ASSERT_EQ(hub.CheckCopy(copy), 1) << std::string(copy.begin(), copy.end());
    const QString copyFile = QString::fromStdU16String(copy);
    EXPECT_TRUE(QFileInfo::exists(copyFile));
    const Verdicts held = judge();
    EXPECT_EQ(held.type, dumped.type);
    EXPECT_EQ(held.otherType, dumped.otherType);
    EXPECT_EQ(held.linking, dumped.linking);
    EXPECT_EQ(held.otherLinking, dumped.otherLinking);
    EXPECT_EQ(hub.saves, 0);
    EXPECT_FALSE(QFileInfo::exists(dump));
    // The same copy, not written again.
    std::u16string again;
    EXPECT_EQ(hub.CheckCopy(again), 1);
    EXPECT_EQ(again, copy);
    hub.ReleaseCheckCopy();
    EXPECT_FALSE(QFileInfo::exists(copyFile));
    EXPECT_EQ(hub.CheckCopy(again), -1);
    EXPECT_EQ(again, u"");

    // Cut short by a file-size limit: the copy's file and cause, no verdict.
    std::u16string failure;
    {
        const platform::testing::FileSizeLimit limit(1024);
        hub.HoldCheckCopy();
        failure = LinkingRefusal(linc, net, hub, diceFile);
        DwSystem aside;
        EXPECT_EQ(DieTypeMismatch(linc, dw, aside, hub, diceFile, types), failure);
    }
    hub.ReleaseCheckCopy();
    const std::u16string start = u"The dice could not be checked as the run reads them: Can not write file ";
    const std::u16string end = u"/Check.$$$: File too large.";
    EXPECT_EQ(failure.rfind(start, 0), 0u) << std::string(failure.begin(), failure.end());
    EXPECT_TRUE(failure.size() > end.size() && failure.compare(failure.size() - end.size(), end.size(), end) == 0)
        << std::string(failure.begin(), failure.end());
    EXPECT_EQ(hub.saves, 0);
    EXPECT_FALSE(QFileInfo::exists(dump));
}

/*
 * Tests the linking dialog the way a user reaches it, by the button on the test form. The fixture
 * loads the example into the geometry hub and into the module, shows the page and then lets each
 * test open the dialog. The open dialog is found through the global _FormLink, which is null again
 * once it is closed. Edits are checked on both ends: in the dialog's list, label and choices, and
 * in the module's linking, selection and change count.
 */
#include "circuit/tests/DialogCapture.h"
#include "circuit/tests/RotashapeHub.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/FormLink.h"
#include "circuit/ui/FormTest.h"
#include "circuit/ui/FormVariables.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;
const std::u16string Example = u"" LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

// Searches below the given root, so the same helper serves the form and the dialog. A missing
// widget is recorded by name before null is returned.
template <typename W = QWidget>
W *Find(QWidget &root, const char *name) {
    W *widget = root.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The example's page with its dice geometry dumped by the real geometry library.
struct LinkFixture : ::testing::Test {
    // The order matters: the hub has the example and the module knows its hub and file paths
    // before the page is shown, and LED types and circuit are loaded by then too. The ini and dice
    // files lie in the temporary folder and vanish with it.
    void SetUp() override {
        ASSERT_TRUE(capture.Ready());
        ASSERT_TRUE(Hub().Ready());
        ASSERT_TRUE(Hub().Load(Example));
        module.iniFile = QDir(folder.path()).filePath("casedeck.ini").toStdString();
        module.diceFile = QDir(folder.path()).filePath("casedeck.in").toStdU16String();
        module.diceSource = &Hub();
        ++Hub().changes;
        ASSERT_TRUE(module.libs.led.LoadFromFile(Example, u"%LED"));
        ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
        ASSERT_TRUE(module.OnShowPage());
        form.resize(1000, 650);
        form.show();
    }
    // Returns null when the check before opening refuses the circuit. The click comes back while
    // the dialog is still open, although it is modal, so the test can go on driving it. The global
    // has no widget type, hence the cast through QWidget.
    TFormLink *Open() {
        QTest::mouseClick(Find(form, "BitBtnLink"), Qt::LeftButton);
        return static_cast<TFormLink *>(static_cast<QWidget *>(_FormLink));
    }
    void Close(TFormLink *dialog) {
        QTest::mouseClick(Find(*dialog, "BitBtn1"), Qt::LeftButton);
        // Qt leaves a deferred delete in the queue until an event loop runs, and none runs here,
        // so it is sent by hand. After this the dialog pointer is dead and Open must be called
        // again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(_FormLink, nullptr);
    }

    QTemporaryDir folder;
    ElectricModule module{BinDir + "/casedeck"};
    // Built on the module, so it is declared after it and is destroyed before it.
    TFormTest form{module};
    DialogCapture capture;
};

}  // namespace

// The example's die and its one LED: no block chosen leaves the choices off;
// choosing the die offers its LED, shows it on the map and the canvas; "Clear"
// frees it and choosing links both sides again, each edit one change.
TEST_F(LinkFixture, ChooseClearAndLinkAgain) {
    TFormLink *dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(capture.boxes.empty());
    EXPECT_EQ(dialog->windowTitle(), "Linking");
    EXPECT_TRUE(dialog->isModal());
    auto *list = Find<QListWidget>(*dialog, "ListBox1");
    auto *choices = Find<QComboBox>(*dialog, "ComboBox1");
    auto *label = Find<QLabel>(*dialog, "Label1");
    QWidget *clear = Find(*dialog, "BitBtn2");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "\"RoyalBlue\"-\"Die 1\"(ID  1) = ID 3;");
    EXPECT_FALSE(choices->isEnabled());
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(label->text(), "Total Number of LEDs: 1; Number of  Unlinking LEDs: 0.");
    EXPECT_EQ(dialog->HighlightedDie(), 0);

    // An item view takes mouse events on its viewport, so the click goes there, at the centre of
    // the item's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dialog->SelectedBlock(), 1);
    EXPECT_TRUE(choices->isEnabled());
    ASSERT_EQ(choices->count(), 1);
    EXPECT_EQ(choices->itemText(0), "ID =   3;RoyalBlue;");
    EXPECT_EQ(choices->currentIndex(), 0);
    EXPECT_EQ(dialog->HighlightedDie(), module.dw.FindDwBlock(1));
    // 0 means that no die is highlighted, as checked before the click. Without this line the
    // comparison above would also pass if the block were not found and both sides were 0.
    EXPECT_GE(dialog->HighlightedDie(), 1);
    // The canvas selects by position in the net, so the LED's ID 3 is looked up first. -1 stands
    // for no selection further down.
    EXPECT_EQ(module.canvas.selectedElement, module.net.FindById(3, 2));

    // Taken after the click on the list, so only edits are counted from here: one for clearing and
    // one for linking again make the + 2 below.
    const int changes = module.NChanges();
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(list->item(0)->text().endsWith("= none;"));
    EXPECT_EQ(label->text(), "Total Number of LEDs: 1; Number of  Unlinking LEDs: 1.");
    EXPECT_EQ(choices->currentIndex(), -1);
    EXPECT_EQ(module.linc.NetLed(1).linkedBlock, 0);
    EXPECT_EQ(module.canvas.selectedElement, -1);

    choices->setFocus();
    // No entry is current after the clearing, so Down moves to the first one, the way a choice by
    // keyboard would.
    QTest::keyClick(choices, Qt::Key_Down);
    EXPECT_EQ(list->item(0)->text(), "\"RoyalBlue\"-\"Die 1\"(ID  1) = ID 3;");
    EXPECT_EQ(module.linc.Block(1).N, 3);
    EXPECT_EQ(module.linc.NetLed(1).linkedBlock, 1);
    EXPECT_EQ(label->text(), "Total Number of LEDs: 1; Number of  Unlinking LEDs: 0.");
    EXPECT_EQ(module.NChanges(), changes + 2);

    Close(dialog);
    EXPECT_EQ(module.canvas.selectedElement, -1);
    EXPECT_EQ(module.canvas.mode, 0);
}

// A circuit whose LEDs do not match the dice keeps the dialog closed and says why.
TEST_F(LinkFixture, RefusedCheckOpensNothing) {
    // The LED with ID 3 now counts as two in the net, against the one die of the geometry. The
    // message gives the net's number first: 2 and 1.
    module.net.Contact(module.net.FindById(3, 2)).count = 2;
    EXPECT_EQ(Open(), nullptr);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].caption, u"Linking");
    EXPECT_EQ(capture.boxes[0].text, u"Different number of leds in electric net and active geometry: 2 and 1.");
}

// Place, size and split survive reopening, and a restart through the ini file.
TEST_F(LinkFixture, GeometrySurvivesReopeningAndRestart) {
    TFormLink *dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->setGeometry(40, 60, 700, 360);
    auto *splitter = Find<QSplitter>(*dialog, "Splitter1");
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    // The two sizes add up to the old total, so the splitter has nothing to redistribute and the
    // right pane gets exactly 260.
    splitter->setSizes({total - 260, 260});
    Close(dialog);
    // A copy of what closing the dialog stored in the module. split is the width of the second
    // pane, not the position of the handle from the left.
    const ElectricModule::LinkGeometry kept = module.linkGeometry;
    EXPECT_EQ(kept.left, 40);
    EXPECT_EQ(kept.top, 60);
    EXPECT_EQ(kept.width, 700);
    EXPECT_EQ(kept.height, 360);
    EXPECT_EQ(kept.split, 260);

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->geometry(), QRect(40, 60, 700, 360));
    EXPECT_EQ(Find(*dialog, "GroupBox2")->width(), 260);
    Close(dialog);

    ASSERT_TRUE(module.WriteIni());
    ElectricModule restarted{BinDir + "/casedeck"};
    // The path must be set before ReadIni. The ini file is the only thing the two modules share,
    // so the numbers below must have been written and read through it.
    restarted.iniFile = module.iniFile;
    restarted.ReadIni();
    EXPECT_EQ(restarted.linkGeometry.left, 40);
    EXPECT_EQ(restarted.linkGeometry.top, 60);
    EXPECT_EQ(restarted.linkGeometry.width, 700);
    EXPECT_EQ(restarted.linkGeometry.height, 360);
    EXPECT_EQ(restarted.linkGeometry.split, 260);
}

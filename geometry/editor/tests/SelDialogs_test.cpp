// The shading and colour dialogs over a small document: cells chosen with the
// mouse, the question on closing, the custom colours and the stored defaults.

#include "foundation/ClrUtils.h"
#include "geometry/editor/SelColors.h"
#include "geometry/editor/SelShading.h"
#include "geometry/editor/tests/DrawingHost.h"
#include "platform/IniFile.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

// Gives each test a small document with three materials and two features, a settings file in a
// temporary directory and scripted answers to message boxes. The document counts materials and
// features from 1, while the dialogs count their list rows from 0, so "User PC" is Materials[2]
// and row 1.
class SelDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<DwgComplete>(&services, &hub);
        doc->Clear(1);
        for (const char *name : {"Al", "PC", "Glass"})
            ASSERT_TRUE(doc->AddMaterial(QLatin1String(name), QStringLiteral("User ") + QLatin1String(name),
                                         QString(), QString()));
        ASSERT_TRUE(doc->AddFeature(QStringLiteral("slvLED"), QStringLiteral("LED"), QString(), QString()));
        ASSERT_TRUE(doc->AddFeature(QStringLiteral("slvLens"), QStringLiteral("Lens"), QString(), QString()));
        doc->ChangeCount = 0;
        settingsName = dir.filePath(QStringLiteral("editor.ini")).toStdString();
        ASSERT_TRUE(settings.Open(settingsName));
    }

    template <typename Dialog>
    void Show(Dialog &dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Clicks the middle of a cell as the dialog itself lays it out, so the tests hold no pixel
    // positions. Cells are numbered from 1.
    void ClickCell(TFormSelPalette &dialog, const char *box, int cell) {
        QWidget *paint = dialog.findChild<QWidget *>(QLatin1String(box));
        ASSERT_TRUE(paint);
        QTest::mouseClick(paint, Qt::LeftButton, {}, dialog.CellRect(cell).center());
    }
    void ClickButton(QDialog &dialog, const char *name) {
        auto *button = dialog.findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool OkEnabled(QDialog &dialog) { return dialog.findChild<QWidget *>(QStringLiteral("BitBtnSave"))->isEnabled(); }

    // The keys of "MatColors" as the file on disk has them.
    std::vector<std::string> StoredKeys() {
        // A second reader on the same path sees what was really written, not what the open
        // settings object holds in memory.
        platform::IniFile reread(settingsName);
        return reread.KeyNames("MatColors");
    }

    ScriptedBoxes boxes;
    TPBoxEv adapter;
    // The order of these members matters: the services refer to the adapter and the document gets
    // pointers to the services and the hub, so these are declared before it and destroyed after
    // it.
    AdapterServices services{adapter};
    NoHub hub;
    std::unique_ptr<DwgComplete> doc;
    QTemporaryDir dir;
    std::string settingsName;
    platform::IniFile settings;
};

// How the colour dialog closes: (cell clicked or none, button, answer) gives the
// question asked, whether it stays open and whether the document took the colour.
TEST_F(SelDialogsTest, ColourDialogAsksOnlyAfterAChangeAndWritesOnlyWhenConfirmed) {
    struct Case {
        const char *what;
        bool change;
        const char *button;
        int answer;
        bool asked, open, written;
    };
    const Case cases[] = {
        {"same colour, Close", false, "BitBtnClose", MrYes, false, false, false},
        {"change, OK", true, "BitBtnSave", MrYes, false, false, true},
        {"change, Close, Yes", true, "BitBtnClose", MrYes, true, false, true},
        {"change, Close, No", true, "BitBtnClose", MrNo, true, false, false},
        {"change, Close, Cancel", true, "BitBtnClose", MrCancel, true, true, false},
        {"change, Close, Esc", true, "BitBtnClose", MrEsc, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Kept so that each case starts from the same material colour; the end of the loop puts it
        // back.
        const TColor before = doc->Materials[2].Colour;
        boxes.boxes.clear();
        boxes.answer = c.answer;
        TFormSelColors dialog(*doc, settings, QStringLiteral("User PC"));
        Show(dialog);
        ASSERT_EQ(dialog.SelectedItem(), 1);
        // The search ends at cell 48 even without a match, and the assertion after it then stops
        // the test.
        int cell = 1;
        while (cell < 48 && PaletteColour(cell) != before) ++cell;  // the material's own colour
        ASSERT_EQ(PaletteColour(cell), before);
        // Choosing the colour the material already has does not count as a change, so OK stays
        // disabled.
        ClickCell(dialog, "PaintBoxColors", cell);
        EXPECT_FALSE(OkEnabled(dialog));
        // The neighbouring cell serves as a different colour; the last cell, 48, has no next one
        // and wraps to 1.
        if (c.change) ClickCell(dialog, "PaintBoxColors", cell == 48 ? 1 : cell + 1);
        EXPECT_EQ(OkEnabled(dialog), c.change);
        ClickButton(dialog, c.button);
        EXPECT_EQ(boxes.boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes.boxes.front(), "Apply changes ?|Colors");
        }
        EXPECT_EQ(dialog.isVisible(), c.open);
        // Compares with the colour before the dialog opened, so a colour written too early or
        // after No or Cancel shows up here.
        EXPECT_EQ(doc->Materials[2].Colour != before, c.written);
        doc->Materials[2].Colour = before;
    }
}

TEST_F(SelDialogsTest, CustomColourBoxAndTheSystemDialogsCustomColours) {
    doc->Materials[1].Colour = 0x010203;
    doc->Materials[2].Colour = 0x040506;
    doc->Materials[3].Colour = 0x070809;
    // The test needs a colour outside the palette, since only such a colour brings up the custom
    // colour box.
    ASSERT_FALSE(InPalette(0x010203));
    TFormSelColors dialog(*doc, settings, QStringLiteral("User PC"));
    Show(dialog);
    EXPECT_TRUE(dialog.CustomColorGroup()->isVisible());

    // The selected material's colour first, then the others in list order.
    std::optional<TColor> initial;
    // Stands in for the system colour dialog: it records the colour offered at the start and
    // answers with a fixed one, so no modal window opens.
    dialog.AskColor = [&](TColor colour) -> std::optional<TColor> {
        initial = colour;
        return TColor(0x0A0B0C);
    };
    ClickButton(dialog, "BitBtnCustomColor");
    EXPECT_EQ(initial, TColor(0x040506));
    // Row 1 is selected, so the colour of Materials[2] leads and those of Materials[1] and
    // Materials[3] follow. The slot after them is still white.
    const TColor expected[] = {0x040506, 0x010203, 0x070809};
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(FromQColor(QColorDialog::customColor(slot)), expected[slot]);
    EXPECT_EQ(QColorDialog::customColor(3), QColor(Qt::white));
    EXPECT_EQ(dialog.WorkingColour(1), TColor(0x0A0B0C));
    EXPECT_TRUE(OkEnabled(dialog));

    // A palette colour hides the box; a name not in the list selects nothing.
    ClickCell(dialog, "PaintBoxColors", 5);
    EXPECT_FALSE(dialog.CustomColorGroup()->isVisible());
    EXPECT_EQ(dialog.WorkingColour(1), PaletteColour(5));
    TFormSelColors none(*doc, settings, QStringLiteral("Nothing"));
    // With no row selected there is no colour to put first, and the list still leaves out colours
    // that are in the palette.
    EXPECT_EQ(none.SelectedItem(), -1);
    EXPECT_TRUE(CustomColourList({0x010203, PaletteColour(3)}, -1) == std::vector<TColor>{0x010203});
}

// "Save As Default" of both dialogs: the document's colours (the colour dialog's
// working ones) replace the whole section on disk; No leaves it alone.
TEST_F(SelDialogsTest, SaveAsDefaultReplacesTheSectionWithTheMaterialColours) {
    // Cuts the third material off the list, so that a correct save writes two colours where the
    // section on disk held three.
    doc->MaterialCount = 2;
    doc->Materials[1].Colour = 0x000102;
    doc->Materials[2].Colour = PaletteColour(4);
    struct Case {
        bool colours;
        int answer;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {true, MrNo, {"NColors", "Color1", "Color2", "Color3", "Other"}},
        {true, MrYes, {"NColors", "Color1", "Color2"}},
        {false, MrYes, {"NColors", "Color1", "Color2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.colours ? "colours " : "shading ") + std::to_string(c.answer));
        // Seeds more colours than there are materials and a foreign key, so that merging into the
        // old section could be told from replacing it. The file must be written before the dialog
        // runs, because the keys are read back from disk.
        settings.SetText("[MatColors]\nNColors=3\nColor1=x;1\nColor2=y;2\nColor3=z;3\nOther=1\n");
        ASSERT_TRUE(settings.UpdateFile());
        boxes.boxes.clear();
        boxes.answer = c.answer;
        std::unique_ptr<TFormSelPalette> dialog;
        if (c.colours) {
            auto colours = std::make_unique<TFormSelColors>(*doc, settings, QStringLiteral("User Al"));
            Show(*colours);
            ClickCell(*colours, "PaintBoxColors", 7);  // a working colour, not yet the document's
            dialog = std::move(colours);
        } else {
            dialog = std::make_unique<TFormSelShading>(*doc, settings, QStringLiteral("LED"));
            Show(*dialog);
        }
        ClickButton(*dialog, "BitBtnSaveAsDefault");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes.front(), "Save colors as default?|Colors");
        EXPECT_EQ(StoredKeys(), c.keys);
        // After No the seeded keys were already found unchanged, and there are no saved values to
        // compare.
        if (c.answer != MrYes) continue;
        platform::IniFile reread(settingsName);
        EXPECT_EQ(reread.ReadInteger("MatColors", "NColors", 0), 2);
        // The colour dialog saves its working colour, cell 7, and the shading dialog the
        // document's own. For the latter 0x000102 is 258, so the stored text is "Al;258": the name
        // without its "User " prefix, then the colour in decimal.
        const TColor first = c.colours ? PaletteColour(7) : TColor(0x000102);
        EXPECT_EQ(reread.ReadString("MatColors", "Color1", ""), "Al;" + std::to_string(first));
        EXPECT_EQ(reread.ReadString("MatColors", "Color2", ""), "PC;" + std::to_string(PaletteColour(4)));
        EXPECT_EQ(doc->Materials[1].Colour, TColor(0x000102));  // the document is not touched
    }
}

TEST_F(SelDialogsTest, ShadingDialogChoosesPatternsForTheSelectedFeature) {
    // Both features start with pattern 3, so clicking cell 3 is no change and clicking cell 35 is
    // one.
    doc->Features[1].Number = 3;
    doc->Features[2].Number = 3;
    struct Case {
        const char *what;
        const char *feature;
        int cell;
        bool okEnabled;
    };
    const Case cases[] = {
        {"the pattern it has", "LED", 3, false},
        {"another pattern", "Lens", 35, true},
        {"no feature selected", "Missing", 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        TFormSelShading dialog(*doc, settings, QLatin1String(c.feature));
        Show(dialog);
        ClickCell(dialog, "PaintBoxShading", c.cell);
        EXPECT_EQ(OkEnabled(dialog), c.okEnabled);
        // A dialog with a change is closed by OK and one without by Close; neither way may ask
        // anything.
        ClickButton(dialog, c.okEnabled ? "BitBtnSave" : "BitBtnClose");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(boxes.boxes.empty());
    }
    EXPECT_EQ(doc->Features[1].Number, 3);
    EXPECT_EQ(doc->Features[2].Number, 35);

    // A change dropped with No, kept open with Cancel.
    TFormSelShading dialog(*doc, settings, QStringLiteral("LED"));
    Show(dialog);
    ClickCell(dialog, "PaintBoxShading", 9);
    EXPECT_EQ(dialog.WorkingPattern(0), 9);
    boxes.answer = MrCancel;
    // Escape takes the same path as Close: it asks, and the answer Cancel keeps the dialog open
    // with its working pattern.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    boxes.answer = MrNo;
    ClickButton(dialog, "BitBtnClose");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(doc->Features[1].Number, 3);
    // One entry for Escape and one for Close: the question comes back each time while the change
    // is pending.
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"Apply changes ?|Shading", "Apply changes ?|Shading"}));
}

}  // namespace

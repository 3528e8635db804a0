// The colour defaults of new documents: the section written whole, read back
// by the document's colour memory.

#include "geometry/model/MatColors.h"
#include "geometry/model/tests/DocFixture.h"
#include "platform/IniFile.h"

namespace {

// Adds nothing to DocTest; it gives these tests a suite name of their own.
class MatColors : public DocTest {};

// The old section lists three colours and a stray key but the document has two materials, so
// anything left of the old text would show up among the key names. The section after it must
// survive.
TEST_F(MatColors, SaveAsDefaultReplacesTheSectionAndNewDocumentsTakeTheColours) {
    const std::string path = Path(QStringLiteral("editor.ini")).toStdString();
    WriteAll(QString::fromStdString(path),
             "[MatColors]\r\nNColors=3\r\nColor1=Old;1\r\nColor2=Old2;2\r\nColor3=Old3;3\r\nStray=x\r\n"
             "[Other]\r\nKey=kept\r\n");
    doc->AddMaterial(QStringLiteral("Al"), QStringLiteral("Aluminium"), QString(), QString());
    doc->AddMaterial(QString::fromUtf8("Gl\xC3\xA4s"), QStringLiteral("Glass"), QString(), QString());
    doc->Materials[1].Colour = 0x102030;
    doc->Materials[2].Colour = 0xFFFFFF;
    {
        // The inner scope ends this IniFile before the file is opened again, so the checks below
        // read what reached the disk.
        platform::IniFile settings;
        ASSERT_TRUE(settings.Open(path));
        std::string error;
        ASSERT_TRUE(SaveColorDefaults(settings, MaterialColors(*doc), &error)) << error;
    }
    platform::IniFile written;
    ASSERT_TRUE(written.Open(path));
    EXPECT_EQ(written.KeyNames("MatColors"), (std::vector<std::string>{"NColors", "Color1", "Color2"}));
    EXPECT_EQ(written.ReadInteger("MatColors", "NColors", 0), 2);
    // The colour is written in decimal after the semicolon: 0x102030 becomes 1056816.
    EXPECT_EQ(written.ReadString("MatColors", "Color1", ""), "Al;" + std::to_string(0x102030));
    EXPECT_EQ(written.ReadString("MatColors", "Color2", ""), "Gl\xC3\xA4s;" + std::to_string(0xFFFFFF));
    EXPECT_EQ(written.ReadString("Other", "Key", ""), "kept");

    auto fresh = MakeDoc();
    fresh->LoadColorMemory(written);
    // The materials come in another order than they were saved: the name stored as Color2 is now
    // material 1 and still finds its colour. Cu was not stored and gets its place's default.
    fresh->AddMaterial(QString::fromUtf8("Gl\xC3\xA4s"), QStringLiteral("Glass"), QString(), QString());
    fresh->AddMaterial(QStringLiteral("Cu"), QStringLiteral("Copper"), QString(), QString());
    fresh->ApplyStoredColors();
    EXPECT_EQ(fresh->Materials[1].Colour, TColor(0xFFFFFF));
    EXPECT_EQ(fresh->Materials[2].Colour, DwgMaterials::DefaultMaterialColorOf(2));
}

}  // namespace

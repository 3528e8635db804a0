/*
 * Checks how commands and number lists are read, and how the document keeps its materials,
 * features and remembered colours. The parsing tests call static methods and need no document; the
 * others fill the tables of the fixture's document, which count from 1, and read them back. Names
 * come in pairs, one for the solver and one shown to the user, and lookups go from one to the
 * other. Features come from the hub that the documents of a test share, so the hub must be set
 * before a document is made.
 */
#include "geometry/model/tests/DocFixture.h"

#include "foundation/ClrUtils.h"
#include "foundation/CrcSum.h"
#include "platform/IniFile.h"

using DwMaterials = DocTest;

TEST_F(DwMaterials, ReadCommandParamReadsItemsInOrder) {
    struct Step {
        const char *name;
        bool last;
        float value;
        const char *error;
    };
    struct Case {
        const char *command;
        std::vector<Step> steps;
    };
    // A semicolon doesn't separate items here, so 1.5;Y=2 is one invalid value. Exponents aren't
    // read either: 1E3 gives 1, and the E3 left over is then met where Y is expected. Text behind
    // the item marked as last is an error, and the value is 0.
    const Case cases[] = {
        {"X=1.5 Y=-2", {{"X", false, 1.5f, ""}, {"Y", true, -2, ""}}},
        {"x = 1,5   y=2", {{"X", false, 1.5f, ""}, {"Y", true, 2, ""}}},
        {"X=1.5;Y=2", {{"X", false, 0, "Parameter X - invalid value."}}},
        {"X=1E3 Y=0",
         {{"X", false, 1, ""}, {"Y", true, 0, "Invalid parameter #2: Y expected."}}},
        {"Y=2", {{"X", false, 0, "Invalid parameter #1: X expected."}}},
        {"X=", {{"X", true, 0, "Parameter X - value not specified."}}},
        {"X=1 Y=2", {{"X", true, 0, "Unexpected characters at end of the command."}}},
        {"X=1", {{"X", false, 1, ""}, {"Y", true, 0, "Parameter Y not found."}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        int n = 0;
        for (const Step &s : c.steps) {
            QString error;
            // Starts at -99 so that the 0 expected after an error must have been written by the
            // call.
            float value = -99;
            // Each call gets the whole command again and finds its item by the number, which
            // therefore has to rise by one with each step.
            DwgMaterials::ReadCommandParam(QString::fromLatin1(c.command), ++n, s.last, error,
                                           value, QString::fromLatin1(s.name));
            EXPECT_EQ(error, QString::fromLatin1(s.error));
            EXPECT_FLOAT_EQ(value, s.value);
        }
    }
}

TEST_F(DwMaterials, ParseNumberListSplitsAtBlanksCommasSemicolonsAndTabs) {
    int count = 0;
    bool ok = false;
    std::vector<NumberListItem> items;
    // Separators in a row, as in the comma and blank after 1, make no empty items. Items count
    // from 1, so the fourth number is items[4].
    DwgMaterials::ParseNumberList(QStringLiteral(" 1, 2;3\t4 "), count, items, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(items[3].Text, QStringLiteral("3"));
    EXPECT_EQ(items[4].Value, 4);
    DwgMaterials::ParseNumberList(QStringLiteral("1 x 3"), count, items, ok);
    EXPECT_FALSE(ok);
    QString many;
    // 201 numbers are too many: ok becomes false, but the count still reports all of them.
    for (int i = 0; i < 201; ++i) many += QStringLiteral("1 ");
    DwgMaterials::ParseNumberList(many, count, items, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(count, 201);
}

TEST_F(DwMaterials, BlockInfoText) {
    const QChar cr(13);
    doc->ResetBlockInfo();
    EXPECT_EQ(doc->GetBlockInfoText(), QString());
    doc->AddBlockInfo(QString(), QString(), QString());
    doc->AddBlockInfo(QString(), QString(), QString());
    EXPECT_EQ(doc->GetBlockInfoText(),
              QStringLiteral("2 blocks selected") + cr + cr + QStringLiteral("Name") + cr +
                  QStringLiteral("<none>") + cr + cr + QStringLiteral("Materials:") + cr +
                  QStringLiteral("<none>") + cr + cr + QStringLiteral("Features:") + cr +
                  QStringLiteral("<none>"));
    doc->AddMaterial(QStringLiteral("Al"), QStringLiteral("Aluminium"), QString(), QString());
    doc->ResetBlockInfo();
    doc->AddBlockInfo(QStringLiteral("Lens"), QStringLiteral("Al,Nope"), QStringLiteral("slvLED"));
    EXPECT_EQ(doc->GetBlockInfoText(),
              QStringLiteral("1 block selected") + cr + cr + QStringLiteral("Name") + cr +
                  QStringLiteral("Lens") + cr + cr + QStringLiteral("Materials:") + cr +
                  QStringLiteral("<none>") + cr + QStringLiteral("Aluminium") + cr + cr +
                  QStringLiteral("Features:") + cr + QStringLiteral("LED"));
}

TEST_F(DwMaterials, MaterialsListsAndColours) {
    // Each entry is the solver name, then optionally a bar and the user name. Cu has none and uses
    // its solver name for both. The second Al is skipped, so the first caption stays, and the
    // closing semicolon adds nothing.
    doc->AddMaterialsFromList(QStringLiteral("Al|Aluminium;Cu;Al|Again;"));
    ASSERT_EQ(doc->MaterialCount, 2);
    EXPECT_EQ(doc->Materials[2].UserName, QStringLiteral("Cu"));
    EXPECT_EQ(doc->Materials[1].Colour, DefaultMaterialColor(9));
    EXPECT_EQ(DwgMaterials::DefaultMaterialColorOf(16), DefaultMaterialColor(29));
    EXPECT_EQ(doc->GetSolverName(QStringLiteral("Aluminium")), QStringLiteral("Al"));
    EXPECT_EQ(doc->GetMaterialColor(QStringLiteral("nothing")), 0);
    doc->RenameMaterialInList(QStringLiteral("Cu"), QStringLiteral("Copper"));
    EXPECT_EQ(doc->FindMaterialBySolverName(QStringLiteral("Copper")), 2);
    // Al is dropped because the list doesn't name it, and Zn is not added because the document
    // doesn't have it. Copper moves from place 2 to 1.
    doc->RetainMaterials(QStringLiteral("Copper;Zn"));
    ASSERT_EQ(doc->MaterialCount, 1);
    EXPECT_EQ(doc->Materials[1].SolverName, QStringLiteral("Copper"));

    // Colours remembered by name: a stored colour wins over the default.
    doc->Materials[1].Colour = 0x123456;
    doc->StoreMaterialColors();
    // Set to 0 so that the colour found afterwards can only have come from the store.
    doc->Materials[1].Colour = 0;
    doc->ApplyStoredColors();
    EXPECT_EQ(doc->Materials[1].Colour, 0x123456);

    platform::IniFile ini;
    // Color2 has no semicolon and so no colour. It still takes up its place, with key 0, so the
    // entries behind it keep their positions.
    ini.SetText("[MatColors]\nNColors=3\nColor1=Al;255\nColor2=broken\nColor3=Copper;65280\n");
    doc->LoadColorMemory(ini);
    // Loading replaces what was remembered before: three entries, with nothing left from the store
    // above. This list counts from 0, unlike Materials, and holds a key made from the name instead
    // of the name itself.
    ASSERT_EQ(doc->ColorMemory.size(), 3u);
    EXPECT_EQ(doc->ColorMemory[0].first, NameCrcKey(QStringLiteral("Al")));
    EXPECT_EQ(doc->ColorMemory[1].first, 0);
    doc->ApplyStoredColors();
    EXPECT_EQ(doc->Materials[1].Colour, 65280);
}

TEST_F(DwMaterials, CapacitiesAreKept) {
    for (int i = 1; i <= MaxMaterials; ++i)
        EXPECT_TRUE(doc->AddMaterial(QString::number(i), QString::number(i), QString(), QString()));
    EXPECT_FALSE(doc->AddMaterial(QStringLiteral("x"), QStringLiteral("x"), QString(), QString()));
    EXPECT_EQ(doc->MaterialCount, MaxMaterials);
    // The document already has features from the hub, so filling starts behind them; starting at 1
    // would run into the limit too early.
    for (int i = doc->FeatureCount + 1; i <= MaxFeatures; ++i)
        EXPECT_TRUE(doc->AddFeature(QString::number(i), QString(), QString(), QString()));
    EXPECT_FALSE(doc->AddFeature(QStringLiteral("x"), QString(), QString(), QString()));
}

// The feature count rides on the last record line; after reading, the hub's features rule.
TEST_F(DwMaterials, FeaturesAreWrittenButTheHubsAreUsed) {
    const QByteArray text = Save(*doc);
    // The 0 is the number of materials and the 2 the number of features.
    EXPECT_TRUE(text.contains("NMaterials=0 2\r\n"));
    // Changed after saving and before the copy is made, so the features in the text and those of
    // the hub differ, and the result shows which ones count.
    hub.features = QStringLiteral("slvOther|Other;");
    auto copy = MakeDoc();
    ASSERT_EQ(LoadText(*copy, text), QString());
    ASSERT_EQ(copy->FeatureCount, 1);
    EXPECT_EQ(copy->Features[1].Name, QStringLiteral("slvOther"));
    EXPECT_EQ(copy->Features[1].Caption, QStringLiteral("Other"));
    EXPECT_EQ(copy->GetFeatureNumberByName(QStringLiteral("slvOther")), 1);
}

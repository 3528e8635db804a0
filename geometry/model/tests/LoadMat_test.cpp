// The materials definition file: every refusal with its line, leaving the
// document as it was; the example file; colours kept by name.

#include "geometry/model/LoadMat.h"
#include "geometry/model/tests/DocFixture.h"
#include "platform/Utf16.h"

namespace {

class LoadMat : public DocTest {
  public:
    // Writes the text over the same materials.txt in the test's folder and loads it from there.
    // The loader's message comes back, empty on success.
    QString LoadFile(const QByteArray &text) {
        WriteAll(Path(QStringLiteral("materials.txt")), text);
        return LoadMaterialsFile(*doc, Path(QStringLiteral("materials.txt")));
    }
    // Repeats the line n times with each # replaced by the count from 1: "a#,b" twice gives "a1,b"
    // and "a2,b". The numbers keep the names distinct, so a long list runs into the limit and not
    // into the check for duplicates.
    static QByteArray Lines(const char *line, int n) {
        QByteArray text;
        for (int i = 1; i <= n; ++i) text += QByteArray(line).replace("#", QByteArray::number(i)) + "\n";
        return text;
    }
};

// Ends with its own newline, so it can be joined to other text and counts as exactly one line in
// the expected line numbers.
const QByteArray Al = "NameSolver=Al;NameUser=Aluminium;Categoria=metal;\n";

// All rows run against one loaded document. None may change it, so the same counts are checked
// after each row, including the one whose error comes only after several good lines.
TEST_F(LoadMat, EveryRefusalNamesItsLineAndChangesNothing) {
    struct Case {
        const char *name;
        QByteArray text;
        const char *error;
    };
    const Case cases[] = {
        {"data before any section", Al, "Error in line 1: Section %Materials missed."},
        {"blanks before the %", "  %MATERIALS\n" + Al, "Error in line 1: Section %Materials missed."},
        {"blank after the name", "%MATERIALS \n" + Al, "Error in line 1: Invalid section name %MATERIALS "},
        {"unknown section", "* list\n\n%FEATURES\n", "Error in line 3: Invalid section name %FEATURES"},
        {"section twice", "%MATERIALS\n%PARAM\n%materials\n", "Error in line 3: Duplicate section name %materials"},
        {"no solver name", "%MATERIALS\nNameSolver=;NameUser=A;Categoria=m;\n",
         "Error in line 2: Paramter NameSolver not found."},
        {"no user name", "%MATERIALS\nNameSolver=A;Categoria=m;\n", "Error in line 2: Paramter NameUser not found."},
        {"no category", "%MATERIALS\r\n* c\r\nNameSolver=A;NameUser=B;\r\n",
         "Error in line 3: Paramter Categoria not found."},
        {"user name twice", "%MATERIALS\n" + Al + "NameSolver=Al2;NameUser=Aluminium;Categoria=metal;\n",
         "Error in line 3: Duplicate name user:Aluminium"},
        {"feature with a material's solver name", "%MATERIALS\n" + Al + "%PARAM\nNameSolver=Al;NameUser=F;Categoria=1;\n",
         "Error in line 4: Duplicate name solver:Al"},
        {"pair without a comma", "%COINSIDE\nmetal glass\n", "Error in line 2: Syntax error; symbol \",\" not found."},
        {"too many materials", "%MATERIALS\n" + Lines("NameSolver=M#;NameUser=U#;Categoria=c;", 101),
         "Error in line 102: Too many materials."},
        // Two of the hundred features are the project's.
        {"too many features", "%PARAM\n" + Lines("NameSolver=F#;NameUser=U#;Categoria=c;", 99),
         "Error in line 100: Too many features."},
        {"too many pairs", "%COINSIDE\n" + Lines("a#,b", 301), "Error in line 302: Too many category pairs."},
        {"an error after good lines", "%MATERIALS\n" + Al + "%COINSIDE\nmetal,glass\n%PARAM\nNameUser=x;\n",
         "Error in line 6: Paramter NameSolver not found."},
    };
    // Gives the document a material and a pair of its own, so that a refused file that had cleared
    // or partly replaced them would show.
    ASSERT_EQ(LoadFile("%MATERIALS\nNameSolver=Old;NameUser=Old one;Categoria=c;\n%COINSIDE\nc,d\n"), QString());
    const int changes = doc->ChangeCount;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadFile(c.text), QString::fromLatin1(c.error));
        EXPECT_EQ(doc->MaterialCount, 1);
        EXPECT_EQ(doc->Materials[1].SolverName, QStringLiteral("Old"));
        EXPECT_EQ(doc->FeatureCount, 2);
        EXPECT_EQ(doc->CategoryPairCount, 1);
        EXPECT_EQ(doc->ChangeCount, changes);
    }
    EXPECT_EQ(LoadMaterialsFile(*doc, Path(QStringLiteral("missing.txt"))),
              QStringLiteral("Can not open file ") + Path(QStringLiteral("missing.txt")) + QStringLiteral("."));
    // A folder in place of a file must be refused too; any message will do.
    EXPECT_FALSE(LoadMaterialsFile(*doc, dir.path()).isEmpty());
    EXPECT_EQ(doc->MaterialCount, 1);
}

// Also shows what the reader lets pass: a section name in small letters, blanks around names and
// after semicolons, and a last entry without its semicolon.
TEST_F(LoadMat, TheExampleFileReplacesMaterialsFeaturesAndPairs) {
    const QByteArray example = "* materials of the lamp body\n"
                               "%MATERIALS\n"
                               "NameSolver=Al;NameUser=Aluminium;Categoria=metal;\n"
                               "NameSolver=PC; NameUser=Polycarbonate;   Categoria=glass;\n"
                               "%COINSIDE\n"
                               "metal, glass\n"
                               " glass , metal\n"
                               "%param\n"
                               "NameSolver=slvLED;NameUser=LED die;Categoria=1;Params=P=1;\n"
                               "NameSolver=Gl\xC3\xA4s;NameUser=\xE9;Categoria=2\n";
    const int changes = doc->ChangeCount;
    ASSERT_EQ(LoadFile(example), QString());
    ASSERT_EQ(doc->MaterialCount, 2);
    EXPECT_EQ(doc->Materials[2].SolverName, QStringLiteral("PC"));
    EXPECT_EQ(doc->Materials[2].UserName, QStringLiteral("Polycarbonate"));
    EXPECT_EQ(doc->Materials[2].Category, QStringLiteral("glass"));
    ASSERT_EQ(doc->CategoryPairCount, 2);
    // Both lines, "metal, glass" and " glass , metal", end up as the same text without blanks and
    // with the names in alphabetical order; the repeated pair still takes a place of its own.
    EXPECT_EQ(doc->CategoryPairs[1], QStringLiteral("glass,metal"));
    EXPECT_EQ(doc->CategoryPairs[2], QStringLiteral("glass,metal"));
    // The project's two features, then the file's.
    ASSERT_EQ(doc->FeatureCount, 4);
    EXPECT_EQ(doc->Features[3].Name, QStringLiteral("slvLED"));
    EXPECT_EQ(doc->Features[3].Caption, QStringLiteral("LED die"));
    // The value runs from the first equals sign on, so the second one in Params=P=1 belongs to it.
    EXPECT_EQ(doc->Features[3].Params, QStringLiteral("P=1"));
    EXPECT_EQ(doc->Features[4].Name, QString::fromUtf8("Gl\xC3\xA4s"));
    // A byte that is not UTF-8 is kept, not dropped.
    EXPECT_EQ(platform::Utf16ToUtf8(doc->Features[4].Caption.toStdU16String()), "\xE9");
    EXPECT_GT(doc->ChangeCount, changes);
}

// Al moves from place 2 to place 1 and changes its user name and category, yet keeps its colour,
// because the solver name decides. Cu takes over place 2 and gets that place's default, not the
// colour that stood there before.
TEST_F(LoadMat, MaterialsKeepTheColoursOfTheirNames) {
    ASSERT_EQ(LoadFile("%MATERIALS\nNameSolver=PC;NameUser=P;Categoria=c;\nNameSolver=Al;NameUser=A;Categoria=c;\n"),
              QString());
    doc->Materials[2].Colour = 0x123456;
    ASSERT_EQ(LoadFile("%MATERIALS\n" + Al + "NameSolver=Cu;NameUser=Copper;Categoria=metal;\n"), QString());
    EXPECT_EQ(doc->Materials[1].Colour, TColor(0x123456));
    EXPECT_EQ(doc->Materials[2].Colour, DwgMaterials::DefaultMaterialColorOf(2));
}

}  // namespace

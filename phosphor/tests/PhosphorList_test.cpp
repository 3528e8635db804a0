/*
 * Checks that a set of phosphors and its charts survives the trip through the %Glowmix section of
 * a text file, and that a damaged or newer section is turned down with an exact message. A test
 * fills a TPhosphorList, the fixture writes it to a temporary file and reads it back, and ReadFile
 * and WriteFile serve to inspect or alter the text in between. A failure shows up twice: as a
 * false result and as text in the module log, which LastError renders. The last test works on the
 * list in memory alone.
 */
#include "phosphor/model/PhosphorList.h"

#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using phosphor_test::ReadFile;
using phosphor_test::TempFolder;
using phosphor_test::U16;
using phosphor_test::WriteFile;

const std::string DataFolder = PHOSPHOR_TEST_DATA;
// Reached through "..", so the golden folder has to lie beside the data folder.
const std::string GoldenFolder = DataFolder + "/../golden/";

// Fills the catalog, formats, then takes the text, in that order. The tests compare the result
// with one whole message, so they count on the log text holding just the latest failure.
std::u16string LastError() {
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    log.Format();
    return log.Text().Str();
}

class PhosphorSet : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SECTEXT();
        path = TempFolder() + "project.kvr";
    }
    // Gives false both when the file cannot be opened and when the set fails to write. The result
    // is kept in a variable so that the handle is closed on either outcome, before a test looks at
    // the file. A mode starting with anything but 'a' starts the file anew.
    bool Write(const TPhosphorList &set, const char *mode = "w") {
        const int file = SectextOpen(U16(path).c_str(), mode[0] == 'a' ? u"a" : u"w");
        if (file <= 0)
            return false;
        const bool ok = set.Write(file, u"%Glowmix");
        SectextClose(file);
        return ok;
    }
    // Takes the file as an argument, unlike Write, so that stored data files can be read as well
    // as the temporary one.
    bool Read(TPhosphorList &set, const std::string &from) {
        const int file = SectextOpen(U16(from).c_str(), u"r");
        if (file <= 0)
            return false;
        const bool ok = set.Read(file, u"%Glowmix");
        SectextClose(file);
        return ok;
    }
    std::string path;
};

TEST_F(PhosphorSet, EmptySetSection) {
    TPhosphorList set;
    // A set without phosphors still starts with its thirteen default charts, and these are part of
    // the golden bytes.
    EXPECT_EQ(set.charts.Count(), 13);
    ASSERT_TRUE(Write(set));
    EXPECT_EQ(ReadFile(path), ReadFile(GoldenFolder + "glowmix_empty.kvr"));
}

TEST_F(PhosphorSet, WritesReadsAndWritesTheSameBytes) {
    TPhosphorList set;
    TPhosphor &built = set.Add();
    built.Name.Assign(u"Yellow 1");
    built.params.Assign(
        u"SDstrType=0;SDstrM=1;SDstrW=0.3;RIndMtType=0;RIndMtC=1.5;RIndPhType=0;RIndPhC=1.8;"
        u"AbsCfType=0;AbsCfC=10;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
        u"EmSpType=0;EmSpMax=550;EmSpD1=40;EmSpD2=40;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;"
        u"QEffT2=30;GFctrType=1;GFctrF=0.7;SctSctType=1;AbsSctType=1;PtrnType=3;Conc=1e10;EffRefInd=1;");
    ASSERT_EQ(built.Build(false), u"");
    // The reference built is used again after this Add, so the test relies on earlier items
    // staying where they are when the set grows.
    TPhosphor &fresh = set.Add();
    fresh.Name.Assign(u"Red \u00e9t\u00e9");
    // Makes fourteen charts, one more than the defaults. Its text holds a second "=", which has to
    // come through the file as it stands.
    set.charts.Add(u"Extra=XLog=Y;");

    // After another library's section, as in a project file.
    WriteFile(path, "%Functions\r\nVersion=1;\r\nGroups=0;\r\n%END\r\n");
    // Appends, because "w" would drop the %Functions section written just above.
    ASSERT_TRUE(Write(set, "a"));
    const std::string first = ReadFile(path);

    TPhosphorList again;
    ASSERT_TRUE(Read(again, path));
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.Item(0).Name.Str(), u"Yellow 1");
    EXPECT_EQ(again.Item(0).params.Str(), built.params.Str());
    EXPECT_EQ(again.Item(1).Name.Str(), u"Red \u00e9t\u00e9");
    // The second phosphor was never built. It comes back with the parameters a new one starts
    // with, and its tables stay not ok.
    EXPECT_EQ(again.Item(1).params.Str(), u"EmDistr=0;GFunct=0.7;");
    EXPECT_EQ(again.charts.Count(), 14);
    const TPhosphor &p = again.Item(0);
    for (const Tarray_one *t : {&p.matrixIndex, &p.phosphorIndex, &p.absorption, &p.emission,
                                &p.quantumEfficiency, &p.asymmetry, &p.scatteringCrossSection,
                                &p.absorptionCrossSection, &p.effectiveIndex})
        EXPECT_TRUE(t->IsOk);
    EXPECT_TRUE(p.sizeDistribution.IsOk);
    EXPECT_TRUE(p.pattern.IsOk);
    EXPECT_EQ(p.pattern.Np, 9);
    // The tolerance is relative, one part in a million, since the table values pass through text
    // on their way.
    EXPECT_NEAR(p.scatteringCrossSection.Value(500), built.scatteringCrossSection.Value(500),
                1e-6 * built.scatteringCrossSection.Value(500));
    EXPECT_FALSE(again.Item(1).sizeDistribution.IsOk);

    // Restores the same text in front of the section, so that the whole file can be compared with
    // the first one byte by byte.
    WriteFile(path, "%Functions\r\nVersion=1;\r\nGroups=0;\r\n%END\r\n");
    ASSERT_TRUE(Write(again, "a"));
    EXPECT_EQ(ReadFile(path), first);
}

TEST_F(PhosphorSet, NewerVersionIsRefusedAndTheSetKept) {
    TPhosphorList stored;
    stored.Add().Name.Assign(u"Stored");
    ASSERT_TRUE(Write(stored));
    std::string text = ReadFile(path);
    // The first match is the version of the set, which stands ahead of the records; 10 is the
    // length of "Version=2;".
    text.replace(text.find("Version=2;"), 10, "Version=3;");
    WriteFile(path, text);

    TPhosphorList set;
    set.Add().Name.Assign(u"Mine");
    set.Add().Name.Assign(u"Also mine");
    EXPECT_FALSE(Read(set, path));
    const std::u16string error = LastError();
    // Finding the text at position 0 means the message starts with it. The line number that
    // follows is left out of the comparison.
    EXPECT_EQ(error.rfind(u"Section %Glowmix cannot be read: line ", 0), 0u);
    EXPECT_NE(error.find(u": Invalid file version."), std::u16string::npos);
    // Both phosphors must still be there, so Read may not empty the set before it has accepted the
    // version.
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Item(0).Name.Str(), u"Mine");
    EXPECT_EQ(set.IndexOf(u"Also mine"), 1);
}

TEST_F(PhosphorSet, VersionOneIsUpgraded) {
    TPhosphorList set;
    ASSERT_TRUE(Read(set, DataFolder + "/glowmix_v1.kvr"));
    ASSERT_EQ(set.Count(), 2);
    const TPhosphor &old = set.Item(0);
    EXPECT_EQ(old.Name.Str(), u"Old yellow");
    // The absorption table was scaled at its first peak (index 2 of 1 3 7 7 2).
    std::u16string wl;
    EXPECT_TRUE(old.params.GetParam(u"AbsCfWl", wl));
    EXPECT_EQ(wl, u"440");
    EXPECT_TRUE(old.absorption.IsOk);
    EXPECT_FALSE(old.effectiveIndex.IsOk);
    std::u16string none;
    EXPECT_FALSE(set.Item(1).params.GetParam(u"AbsCfWl", none));
    EXPECT_EQ(set.Item(1).Name.Str(), u"Old red");
    // Five chart entries are replaced by the thirteen defaults.
    EXPECT_EQ(set.charts.Count(), 13);
    EXPECT_EQ(set.charts.Item(0).text.Str(),
              u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=1;");

    // Written again it is a version-2 set that reads back the same.
    ASSERT_TRUE(Write(set));
    const std::string written = ReadFile(path);
    // One string across the line ends fixes the order too: version, count, record mark, name.
    EXPECT_NE(written.find("Version=2;\r\nN=2;\r\n#PHOSPHOR\r\nName=Old yellow;\r\n"), std::string::npos);
    TPhosphorList again;
    // The old file cannot match byte for byte, so the comparison is between the first and second
    // version-2 texts.
    ASSERT_TRUE(Read(again, path));
    ASSERT_TRUE(Write(again));
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(PhosphorSet, ChartBlockVariants) {
    // A missing chart block ends with the defaults.
    WriteFile(path, "%Glowmix\r\nVersion=2;\r\nN=0;\r\n%END\r\n");
    TPhosphorList set;
    // Gives the set a fourteenth chart, so that a count of 13 after reading proves the old charts
    // were replaced and not added to.
    set.charts.Add(u"Stale=1;");
    ASSERT_TRUE(Read(set, path));
    EXPECT_EQ(set.charts.Count(), 13);
    EXPECT_EQ(set.charts.IndexOf(u"Stale"), -1);
}

TEST_F(PhosphorSet, DamagedSectionsAreReported) {
    struct Case {
        const char *name;
        std::string text;
        const char16_t *error;
    };
    const Case cases[] = {
        {"no section", "%Other\r\n%END\r\n", u"Section %Glowmix not found."},
        {"no version", "%Glowmix\r\nN=0;\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 2: \"N=0;\" where \"Version=...;\" was expected."},
        {"no count", "%Glowmix\r\nVersion=2;\r\nCount=1;\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 3: \"Count=1;\" where \"N=...;\" was expected."},
        {"negative count", "%Glowmix\r\nVersion=2;\r\nN=-4;\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 3: the count N=-4 is below 0."},
        {"absurd count", "%Glowmix\r\nVersion=2;\r\nN=2000000000;\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 3: the count N=2000000000 is above 100000."},
        // Nothing is made from the count: the body ends where the first record was expected.
        {"count the body does not hold", "%Glowmix\r\nVersion=2;\r\nN=99999;\r\n%END\r\n", u"Section %Glowmix cannot be read: line 4: the section ends where \"#PHOSPHOR\" was expected."},
        {"record missing", "%Glowmix\r\nVersion=2;\r\nN=1;\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 4: the section ends where \"#PHOSPHOR\" was expected."},
        {"record without name", "%Glowmix\r\nVersion=2;\r\nN=1;\r\n#PHOSPHOR\r\nTitle=x;\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 5: \"Title=x;\" where \"Name=...;\" was expected."},
        {"block missing", "%Glowmix\r\nVersion=2;\r\nN=1;\r\n#PHOSPHOR\r\nName=a;\r\nSDstrType=0;\r\n#END\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 7: \"#END\" where \"#SizeDistr\" was expected."},
        {"a second record under N=1",
         "%Glowmix\r\nVersion=2;\r\nN=1;\r\n#PHOSPHOR\r\nName=a;\r\nx\r\n#SizeDistr\r\nVersion=1;IsOk=N;N=0;\r\n"
         "#RefIndMatrix\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n#RefIndPhosph\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n"
         "#AbsIndMatrix\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n#EmissSpectrum\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n"
         "#QuantEff\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n#GFactor\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n"
         "#SctCrSect\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n#AbsCrSect\r\nVersion=1;IsOk=N;N=0;min=0;max=0;\r\n"
         "#RadPattern\r\nVersion=1;IsOk=N;Nx=0;Np=-1;x_min=0;x_max=0;p_min=0;p_max=0;\r\n"
         "#EffRefInd\r\nVersion=1;IsOk=Y;N=1;min=0;max=1;\r\n1 2 3\r\n#END\r\n#PHOSPHOR\r\n%END\r\n",
         u"Section %Glowmix cannot be read: line 29: more values in #EffRefInd than its count."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.text);
        // A new set for each text, so nothing read in one case can affect the next.
        TPhosphorList set;
        EXPECT_FALSE(Read(set, path));
        EXPECT_EQ(LastError(), c.error);
    }
    // A handle of 0 or below is refused by the set itself. Write gets just the handle and the
    // section name, so the name is what its message quotes.
    TPhosphorList set;
    EXPECT_FALSE(set.Read(-1, u"%Glowmix"));
    EXPECT_EQ(LastError(), u"Error #ER_FNF.");
    EXPECT_FALSE(set.Write(0, u"%Glowmix"));
    EXPECT_EQ(LastError(), u"Failed to open file %Glowmix.");
}

// Needs no file and so does without the fixture. Deleting item 0 moves "B" from 1 to 0, and the
// search for "b" shows that case counts. Clear removes the phosphors but leaves the charts: 13
// defaults and one added make 14, and DefaultCharts does not raise that number.
TEST(PhosphorSetModel, ListOperations) {
    TPhosphorList set;
    EXPECT_TRUE(set.SetCount(3));
    EXPECT_EQ(set.Count(), 3);
    set.Item(1).Name.Assign(u"B");
    EXPECT_EQ(set.IndexOf(u"B"), 1);
    EXPECT_EQ(set.IndexOf(u"b"), -1);
    EXPECT_TRUE(set.Delete(0));
    EXPECT_FALSE(set.Delete(5));
    EXPECT_EQ(set.IndexOf(u"B"), 0);
    EXPECT_FALSE(set.SetCount(-1));
    set.charts.Add(u"Extra=1;");
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.charts.Count(), 14);
    set.DefaultCharts();
    EXPECT_EQ(set.charts.Count(), 14);
}

}  // namespace

/*
 * Checks how phosphor and conversion media lists are read from a project file and then turned into
 * the tables used for sampling. Sections written by the phosphor library must read back unchanged,
 * version 1 sections must be upgraded on the way in, and faulty ones must be refused with one
 * message. The last test needs no file: it prepares the media, builds their base tables from the
 * phosphors' parameter texts and checks that the phosphors' own tables are released afterwards.
 */
#include "solver/model/PhosphorReaders.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

using namespace solver_testing;

namespace {

// YAG-like particles of 1 +- 0.3 um in a resin, absorbing at 450 nm and
// emitting at 550 nm (analytic descriptions only, Mie scattering).
const char16_t *const Yellow =
    u"SDstrType=0;SDstrM=1;SDstrW=0.3;RIndMtType=0;RIndMtC=1.5;RIndPhType=0;RIndPhC=1.8;"
    u"AbsCfType=0;AbsCfC=10;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
    u"EmSpType=0;EmSpMax=550;EmSpD1=40;EmSpD2=40;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;"
    u"QEffT2=30;GFctrType=1;GFctrF=0.7;SctSctType=1;AbsSctType=1;PtrnType=0;Conc=1e10;EffRefInd=1;";

std::u16string WithoutConc() {
    std::u16string text = Yellow;
    // The count 10 is the length of "Conc=1e10;", so the neighbouring entries stay whole.
    text.erase(text.find(u"Conc=1e10;"), 10);
    return text;
}

// Writes the two sections with the phosphor library's writers and opens the
// file for reading.
int WriteAndReopen(const std::string &path, const TPhosphorList &phosphors, const TConversList &media) {
    const std::u16string wide = platform::Utf8ToUtf16(path);
    const int out = SectextOpen(wide.c_str(), u"w");
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns int. The caller tests the returned handle instead.
    EXPECT_GT(out, 0);
    SectextWriteLine(u"%Functions", out);
    SectextWriteLine(u"%END", out);
    EXPECT_TRUE(phosphors.Write(out, u"%Glowmix"));
    EXPECT_TRUE(media.Write(out, u"%Conversion"));
    // The file must be closed before it is opened again, so that everything written is there to
    // read.
    SectextClose(out);
    return SectextOpen(wide.c_str(), u"r");
}

TEST(PhosphorReaders, SectionsOfThePhosphorLibraryReadBack) {
    ASSERT_TRUE(BindRealSectext());
    TPhosphorList written;
    TPhosphor &yellow = written.Add();
    yellow.Name.Assign(u"Yellow");
    yellow.params.Assign(Yellow);
    ASSERT_TRUE(yellow.Build(false).empty());  // stored tables are read and then rebuilt
    // Red is not built, so the file holds one phosphor with computed tables and one without.
    TPhosphor &red = written.Add();
    red.Name.Assign(u"Red \u00e9");
    red.params.Assign(u"SDstrType=0;Conc=5;");
    TConversList media;
    media.Reset();
    TConvers &first = media.Add();
    first.Name.Assign(u"Layer");
    first.lines.Add(u"Yellow");
    first.lines.Add(u"Red \u00e9");
    media.Add().Name.Assign(u"Empty");

    TempFolder folder;
    const int file = WriteAndReopen(folder.File("p.kvr"), written, media);
    ASSERT_GT(file, 0);
    TPhosphorList phosphors;
    TConversList read;
    CatalogMessages messages;
    ASSERT_TRUE(ReadParameters(phosphors, file));
    ASSERT_TRUE(ReadParameters(read, file));
    SectextClose(file);
    // No message at all may appear: a warning here would mean that the reader left out something
    // the library's own writer had put in.
    EXPECT_TRUE(messages.Take().empty());

    ASSERT_EQ(phosphors.Count(), 2);
    EXPECT_EQ(phosphors.Item(0).Name.Str(), u"Yellow");
    EXPECT_EQ(phosphors.Item(0).params.Str(), Yellow);
    EXPECT_EQ(phosphors.Item(1).Name.Str(), u"Red \u00e9");
    EXPECT_EQ(phosphors.Item(1).params.Str(), u"SDstrType=0;Conc=5;");
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.settings.Str(), TConversList::DefaultSettings);
    EXPECT_EQ(read.Item(0).Name.Str(), u"Layer");
    ASSERT_EQ(read.Item(0).lines.Count(), 2);
    EXPECT_EQ(read.Item(0).lines.Item(1).Str(), u"Red \u00e9");
    EXPECT_EQ(read.Item(1).lines.Count(), 0);
    EXPECT_EQ(read.IndexOf(u"Empty"), 1);
}

TEST(PhosphorReaders, VersionOneSectionsAreUpgraded) {
    ASSERT_TRUE(BindRealSectext());
    const std::string empty = "Version=1;IsOk=N;N=0;min=0;max=0;\n";
    // Lays out the ten tables of a version 1 phosphor in the order the reader expects. Only the
    // one under #AbsIndMatrix varies; the others are empty. Each piece ends with its own line
    // break, because the pieces are simply joined.
    auto tables = [&](const std::string &absorption) {
        return "#SizeDistr\nVersion=1;IsOk=N;N=0;\n#RefIndMatrix\n" + empty + "#RefIndPhosph\n" + empty +
               "#AbsIndMatrix\n" + absorption + "#EmissSpectrum\n" + empty + "#QuantEff\n" + empty + "#GFactor\n" +
               empty + "#SctCrSect\n" + empty + "#AbsCrSect\n" + empty +
               "#RadPattern\nVersion=1;IsOk=N;Nx=0;Np=-1;x_min=0;x_max=0;p_min=0;p_max=0;\n";
    };
    // N counts intervals, so N=4 comes with five values at a step of (480 - 400) / 4 = 20 nm. The
    // largest value, 7, stands at 440 and again at 460, and the first of them is taken as the
    // peak.
    const std::string text =
        "%Glowmix\nVersion=1;\nN=2;\nName=Old yellow;\nSDstrType=0;AbsCfType=1;AbsCfC=3;\n" +
        tables("Version=1;IsOk=Y;N=4;min=400;max=480;\n1 3 7 7 2\n") + "Name=Old red;\nSDstrType=0;\n" + tables(empty) +
        "#ChartSett\nCharts=1;\nEmissSp=XMinAuto=Y;\n#End\n%END\n"
        "%Conversion\nVersion=1;\nN=2;\nSpectrum=#spec;Distr=Parallel;NRays=1000;Temp=300;Length=50;AbsCoef=0;\n"
        "Name=First;\nOld yellow\n#End\n\n#TopSpectrum\n" + empty + "#BotSpectrum\n" + empty + "#Pattern\n" + empty +
        "#Length\n" + empty + "Name=Second;\nOld yellow\nOld red\n#End\nItop=50.00;\n#TopSpectrum\n" + empty +
        "#BotSpectrum\n" + empty + "#Pattern\n" + empty + "#Length\n" + empty + "%END\n";
    TempFolder folder;
    const int file = OpenThroughSectext(folder.File("v1.kvr"), text);
    TPhosphorList phosphors;
    TConversList media;
    CatalogMessages messages;
    ASSERT_TRUE(ReadParameters(phosphors, file));
    ASSERT_TRUE(ReadParameters(media, file));
    SectextClose(file);
    EXPECT_TRUE(messages.Take().empty());
    ASSERT_EQ(phosphors.Count(), 2);
    EXPECT_EQ(phosphors.Item(1).Name.Str(), u"Old red");
    // Version-1 absorption tables were scaled at their peak (440 nm).
    EXPECT_EQ(phosphors.Item(0).params.Str(), u"SDstrType=0;AbsCfType=1;AbsCfC=3;AbsCfWl=440;");
    // Two settings are rewritten by the upgrade: the bare function name gains its variables
    // (wl,T), and Parallel becomes Unidirectional. The rest passes through as it was.
    EXPECT_EQ(media.settings.Str(), u"Spectrum=#spec(wl,T);Distr=Unidirectional;NRays=1000;Temp=300;Length=50;AbsCoef=0;");
    ASSERT_EQ(media.Count(), 2);
    EXPECT_EQ(media.Item(1).Name.Str(), u"Second");
    // Only the names before #End are lines of the medium, so Itop=50.00; after it is not counted.
    EXPECT_EQ(media.Item(1).lines.Count(), 2);
}

TEST(PhosphorReaders, RefusedSections) {
    ASSERT_TRUE(BindRealSectext());
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"newer version", "%Glowmix\nVersion=3;\nN=0;\n%END\n", "Error: Section %Glowmix cannot be read: line 2: Invalid file version."},
        {"no section", "%LED\n%END\n", "Error: Section %Glowmix not found."},
        {"no N", "%Glowmix\nVersion=2;\nM=0;\n%END\n",
         "Error: Section %Glowmix cannot be read: line 3: \"M=0;\" where \"N=...;\" was expected."},
        {"record without its start", "%Glowmix\nVersion=2;\nN=1;\n#END\n%END\n",
         "Error: Section %Glowmix cannot be read: line 4: \"#END\" where \"#PHOSPHOR\" was expected."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const int file = OpenThroughSectext(folder.File("p.kvr"), c.text);
        TPhosphorList phosphors;
        CatalogMessages messages;
        EXPECT_FALSE(ReadParameters(phosphors, file));
        SectextClose(file);
        EXPECT_EQ(messages.Take(), std::vector<std::string>{c.message});
    }
    TConversList media;
    CatalogMessages messages;
    // A handle of -1 stands for a file that was never opened; the media reader must also refuse it
    // with a single message.
    EXPECT_FALSE(ReadParameters(media, -1));
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Error: Error #ER_FNF."});
}

TEST(PhosphorReaders, TablesAreBuiltAndThePropertiesReleased) {
    TPhosphorList phosphors;
    TPhosphor &yellow = phosphors.Add();
    yellow.Name.Assign(u"Yellow");
    yellow.params.Assign(Yellow);
    // The reference yellow is used long after this second Add, so the test relies on the list
    // keeping its elements in place as it grows.
    TPhosphor &unused = phosphors.Add();
    unused.Name.Assign(u"Unused");
    unused.params.Assign(u"SDstrType=0;");
    TConversList media;
    media.Reset();
    TConvers &layer = media.Add();
    layer.Name.Assign(u"Layer");
    layer.lines.Add(u"Yellow");
    layer.used = true;
    ASSERT_TRUE(media.Prepare(phosphors));
    // Of the two phosphors only Yellow is named in a used layer, so only it gets a base.
    ASSERT_EQ(media.BaseCount(), 1);

    std::u16string error;
    // The last argument is the temperature of the build, which the phosphor keeps, as checked
    // below. The bases hold their own sampling tables and stay usable once the phosphor's tables
    // are gone.
    ASSERT_TRUE(BuildTablesAndRelease(media, phosphors, error, 320)) << platform::Utf16ToUtf8(error);
    const TPhosphorBase &base = media.Base(0);
    EXPECT_EQ(base.Conc, 1e10);
    EXPECT_EQ(base.emissionSampling.N, TPhosphorBase::EmissionIntervals);
    EXPECT_TRUE(base.angleSampling.IsOk);
    EXPECT_EQ(base.angleSampling.Nx, TPhosphorBase::AngleColumns);
    EXPECT_TRUE(base.scatteringCrossSection.HasValues());
    // The phosphor keeps its name and parameter text, not its tables.
    EXPECT_EQ(yellow.Name.Str(), u"Yellow");
    EXPECT_NE(yellow.params.Str().find(u"Conc=1e10;"), std::u16string::npos);
    EXPECT_FALSE(yellow.emission.HasValues());
    EXPECT_FALSE(yellow.pattern.HasRows());
    EXPECT_FALSE(yellow.scatteringCrossSection.HasValues());
    EXPECT_FALSE(yellow.sizeDistribution.HasValues());
    EXPECT_EQ(yellow.temperature, 320);

    // A second pass rebuilds from the parameter text.
    ASSERT_TRUE(BuildTablesAndRelease(media, phosphors, error, 330));
    EXPECT_EQ(media.Base(0).emissionSampling.N, TPhosphorBase::EmissionIntervals);

    // The phosphor model needs the concentration for its effective index, so a
    // text without it fails in the build already, with the build's text.
    yellow.params.Assign(WithoutConc().c_str());
    EXPECT_FALSE(BuildTablesAndRelease(media, phosphors, error, 320));
    EXPECT_EQ(error, u"Phosphor Yellow: Concentration not found.");
    // The tables must be gone after a failed build too, not only after a successful one.
    EXPECT_FALSE(yellow.emission.HasValues());
}

}  // namespace

// Block and bound parameters: keys by text, dropping unused entries, hints,
// the section block and the solver's parameter sections; the saved project.

#include "geometry/model/ParamList.h"
#include "geometry/model/tests/LampFixture.h"

namespace {

// A drawing of version 14 as an older version writes it: no tolerance, no
// tables; version 10 carries an empty text where the key stood (last on an
// edge's line, after the description on a contour's), older ones nothing, and
// version 8 and older one more mark before a contour's checksum.
QByteArray OlderDrawing(QByteArray text, int version) {
    // The text is cut by searching for its markers, so each step leaves the markers that the next
    // one needs.
    text.replace("Version=14", "Version=" + QByteArray::number(version));
    const int z = int(text.indexOf("GeomZero="));
    // The whole line goes, its line feed included; a blank line left behind would not be the older
    // layout.
    text.remove(z, text.indexOf('\n', z) - z + 1);
    const int pb = int(text.indexOf("NBlocksParam="));
    // Both parameter tables stand at the end of the geometry section, so one cut from the block
    // count up to the first %END takes the block and the bound table together.
    text.remove(pb, text.indexOf("%END") - pb);
    const QByteArray dropped = version == 10 ? "''" : "";
    // The search resumes one character past each hit, so a record is edited once although its
    // length changes.
    for (const char *kind : {"Line#", "Arc#", "Splain#", "Contour#"})
        for (int at = 0; (at = int(text.indexOf(kind, at))) >= 0; ++at) {
            const bool edge = kind[0] != 'C';
            // The key is the last value on an edge's line. Version 10 starts one past the blank
            // and keeps it, older versions start on the blank: "N 2" becomes "N ''" for version 10
            // and "N" for version 9.
            const int from = edge ? int(text.lastIndexOf(' ', text.indexOf('\r', at) - 1)) + (version == 10 ? 1 : 0)
                                  : int(text.indexOf("' ", at)) + 2;
            // On a contour's line the blank after the key is kept for version 10 and removed for
            // older ones, so "'text' 3 7" becomes "'text' '' 7" or "'text' 7".
            const int to = edge ? int(text.indexOf('\r', at)) : int(text.indexOf(' ', from)) + (version == 10 ? 0 : 1);
            text.replace(from, to - from, dropped);
            // The insertion point is just after the last blank of the line, so the mark lands
            // directly before the last value. It lies behind the current hit and does not disturb
            // the search.
            if (!edge && version <= 8) text.insert(text.lastIndexOf(' ', text.indexOf('\r', at)) + 1, "N ");
        }
    return text;
}

// Puts the usual path of these tests into short calls: replace the selection, give it a text, read
// back what a section writer produced.
class DwParam : public LampTest {
  public:
    // The earlier selection is cleared first; otherwise a text meant for one block would also
    // reach the blocks of the call before.
    void Select(std::initializer_list<int> blocks) {
        doc->UnselectBlocksExcept(0);
        for (int b : blocks) doc->SelectBlock(b);
    }
    // Returns the message of the call, which is empty when the text was accepted, so a test can
    // compare it with QString().
    QString SetBlocks(std::initializer_list<int> blocks, const QString &text) {
        Select(blocks);
        QString message;
        doc->SetSelectedBlocksParam(text, message);
        return message;
    }
    // The section writers put their lines into the document's own OutputTextFile. It has to be
    // opened before the writer runs and closed before the file is read back, and each call starts
    // the file anew.
    QByteArray Written(void (DwgComplete::*writer)()) {
        const QString path = Path(QStringLiteral("params.txt"));
        EXPECT_TRUE(doc->OutputTextFile.Rewrite(path));
        (doc.get()->*writer)();
        EXPECT_TRUE(doc->OutputTextFile.Close());
        return ReadAll(path);
    }
};

TEST_F(DwParam, TheSameTextGivesTheSameKeyAndUnusedKeysAreDropped) {
    const LampBlocks lamp = BuildLamp(*doc);
    const int a = lamp.lower, b = lamp.upper;
    EXPECT_EQ(SetBlocks({a}, QStringLiteral("HEAT=1;")), QString());
    EXPECT_EQ(SetBlocks({b}, QStringLiteral("HEAT=1;")), QString());
    // The second block found the text already in the table and took its key, so two blocks share
    // one entry.
    EXPECT_EQ(doc->BlockParamCount, 1);
    EXPECT_EQ(doc->Contours[a].ParamKey, 1);
    EXPECT_EQ(doc->Contours[b].ParamKey, 1);

    // Keys 1 and 2; the only block of key 2 gets a new text: key 3 (2 is still
    // taken while a free key is sought), then the entry of key 2 goes.
    SetBlocks({b}, QStringLiteral("HEAT=2;"));
    ASSERT_EQ(doc->Contours[b].ParamKey, 2);
    SetBlocks({b}, QStringLiteral("HEAT=3;"));
    EXPECT_EQ(doc->Contours[b].ParamKey, 3);
    EXPECT_EQ(doc->FindBlockParam(2), 0);
    // Keys 1 and 3 remain. Dropping an entry leaves the other keys as they are, so a key is not a
    // position in the table: key 3 is found here among two entries.
    EXPECT_EQ(doc->BlockParamCount, 2);
    EXPECT_EQ(doc->GetBlocksParamText(3), QStringLiteral("HEAT=3;"));

    // An empty text on every block of a key deletes that key's entry.
    SetBlocks({a}, QString());
    // Key 0 stands for a block without parameters, and FindBlockParam answers 0 for a key that has
    // no entry.
    EXPECT_EQ(doc->Contours[a].ParamKey, 0);
    EXPECT_EQ(doc->FindBlockParam(1), 0);
    EXPECT_EQ(doc->BlockParamCount, 1);

    int flags = 0;
    std::uint16_t key = 0;
    Select({a, b});
    doc->GetSelectedBlocksParamKey(flags, key);
    // The selection is mixed, block a with key 0 and block b with key 3. All three flag bits are
    // set, the returned key is the one that is not 0, and the list of keys names the 0 as well.
    EXPECT_EQ(flags, 1 | 2 | 4);
    EXPECT_EQ(key, 3);
    EXPECT_EQ(doc->GetSelectedBlocksParamKeys(), QStringLiteral("0,3"));
}

TEST_F(DwParam, AFullTableRefusesANewText) {
    const LampBlocks lamp = BuildLamp(*doc);
    // Entries are counted from 1. Filling the table directly avoids needing a block for each text;
    // entry i gets key i and the number i as its text, so the text "7" belongs to key 7.
    for (int i = 1; i <= MaxParams; ++i) doc->BlockParams[std::size_t(i)] = {std::uint16_t(i), QString::number(i)};
    doc->BlockParamCount = MaxParams;
    // A key other than 0 shows that a refused text leaves the block's old key in place.
    doc->Contours[lamp.lower].ParamKey = 5;
    EXPECT_EQ(SetBlocks({lamp.lower}, QStringLiteral("new")), QStringLiteral("Too many blocks for parameters."));
    EXPECT_EQ(doc->Contours[lamp.lower].ParamKey, 5);
    // No block uses the other entries, yet the refusal does not clear them to make room: the count
    // stays at the limit.
    EXPECT_EQ(doc->BlockParamCount, MaxParams);
    // A text already in the table still maps to its key.
    EXPECT_EQ(SetBlocks({lamp.lower}, QStringLiteral("7")), QString());
    EXPECT_EQ(doc->Contours[lamp.lower].ParamKey, 7);

    // The bounds have a table, a count and a message of their own, so the limit is checked again
    // for them with one selected edge.
    for (int i = 1; i <= MaxParams; ++i) doc->BoundParams[std::size_t(i)] = {std::uint16_t(i), QString::number(i)};
    doc->BoundParamCount = MaxParams;
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.shared);
    QString message;
    doc->SetSelectedBoundsParam(QStringLiteral("new"), message);
    EXPECT_EQ(message, QStringLiteral("Too many bounds for parameters."));
}

TEST_F(DwParam, HintsShowTheSelectedParts) {
    const LampBlocks lamp = BuildLamp(*doc);
    doc->AddMaterial(QStringLiteral("Copper"), QStringLiteral("Pure copper"), QStringLiteral("Metal"), QString());
    const QChar cr(13);
    // Each bit adds a part to the hint. The masks further down show that 1 is the material and 8
    // the parameters; 2 and 4 between them add the name and the features.
    doc->ShownInfo = 1 | 2 | 4 | 8;
    // The bar splits the parameter text into lines of the hint: this text gives "HEAT=1;" and
    // "T0=300;" below each other.
    SetBlocks({lamp.lower}, QStringLiteral("HEAT=1;|T0=300;"));
    doc->Contours[lamp.lower].Description = QStringLiteral("$M=Copper;$N=Base;$P=slvLED,slvNone;");
    // The material appears by the description it was added with, not by its name. A known feature
    // loses its "slv" prefix, while slvNone is shown as UNKNOWN. The lines are joined by a
    // carriage return alone.
    EXPECT_EQ(doc->GetBlockInfoText(lamp.lower),
              QStringLiteral("Pure copper") + cr + QStringLiteral("Base") + cr + QStringLiteral("LED,UNKNOWN") + cr +
                  QStringLiteral("HEAT=1;") + cr + QStringLiteral("T0=300;"));
    // Without a description and without a key, each requested part still gets a line, filled with
    // its placeholder.
    doc->Contours[lamp.upper].Description.clear();
    EXPECT_EQ(doc->GetBlockInfoText(lamp.upper), QStringLiteral("<No Material>") + cr + QStringLiteral("<No Name>") +
                                                     cr + QStringLiteral("<No Features>") + cr +
                                                     QStringLiteral("<No Parameters>"));
    // Two materials are no material's solver name: the block's text is shown
    // as not held; a key without entry is unknown.
    doc->ShownInfo = 1 | 8;
    doc->Contours[lamp.upper].Description = QStringLiteral("$M=Copper,Air;");
    // The key is written into the block directly because the setter would have made an entry for
    // it.
    doc->Contours[lamp.upper].ParamKey = 44;
    EXPECT_EQ(doc->GetBlockInfoText(lamp.upper), QStringLiteral("Copper,Air (not held)") + cr + QStringLiteral("<UNKNOWN>"));
    // Read as the run reads it: blanks around a name are a hand edit's.
    doc->ShownInfo = 1;
    doc->Contours[lamp.upper].Description = QStringLiteral("$M= Copper ;");
    EXPECT_EQ(doc->GetBlockInfoText(lamp.upper), QStringLiteral("Pure copper"));
    EXPECT_TRUE(doc->IsMaterialUsed(QStringLiteral("Copper")));
    // The number 0 gives an empty hint, whereas 9 has no entry in the bound table, which is empty
    // here, and is reported as unknown.
    EXPECT_EQ(doc->GetBlockInfoText(0), QString());
    EXPECT_EQ(doc->GetBoundInfoText(0), QString());
    EXPECT_EQ(doc->GetBoundInfoText(9), QStringLiteral("<UNKNOWN>"));
}

TEST_F(DwParam, TablesGoThroughTheSectionAndUnusedOnesAreDroppedOnReading) {
    const LampBlocks lamp = BuildLamp(*doc);
    SetBlocks({lamp.lower}, QStringLiteral("HEAT=1;"));
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.shared);
    QString message;
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Active;"), message);
    const QByteArray text = Save(*doc);
    // In each table the number after "Param" is the position, the first value is the key and the
    // quoted part is the text. Both tables count positions from 1.
    EXPECT_TRUE(text.contains("NBlocksParam=1\r\nParam1=1 'HEAT=1;'\r\nNBoundsParam=1\r\nParam1=1 'OPTIC=Active;'"));
    // A stale entry in the file loads clean.
    QByteArray stale = text;
    // The count goes up to 2 together with the added line, so the reader takes both entries. No
    // block carries key 9, and that entry is dropped after reading.
    stale.replace("NBlocksParam=1\r\nParam1=1 'HEAT=1;'", "NBlocksParam=2\r\nParam1=1 'HEAT=1;'\r\nParam2=9 'old'");
    auto d = MakeDoc();
    ASSERT_EQ(LoadText(*d, stale), QString());
    EXPECT_EQ(d->BlockParamCount, 1);
    EXPECT_EQ(d->GetBlocksParamText(1), QStringLiteral("HEAT=1;"));
    EXPECT_EQ(d->BoundParamCount, 1);
    // Version 10 files have no tables.
    QByteArray v10 = text;
    v10.replace("Version=14", "Version=10");
    const int z = int(v10.indexOf("GeomZero="));
    v10.remove(z, v10.indexOf('\n', z) - z + 1);
    const int lf = int(v10.indexOf("Number of lines=")), la = int(v10.indexOf("Number of arcs="));
    // The line records are taken out up to the count of arcs, so none of them needs the key at its
    // end rewritten.
    v10.replace(lf, la - lf, "Number of lines=0\r\n");
    const int pb = int(v10.indexOf("NBlocksParam="));
    v10.remove(pb, v10.indexOf("%END") - pb);
    for (int at = 0; (at = int(v10.indexOf("Contour#", at))) >= 0; ++at) {
        // The version-10 contour lines carry a dropped string where the key stood.
        const int quote = int(v10.indexOf("' ", at)) + 2;
        const int blank = int(v10.indexOf(' ', quote));
        // Only the key between the two blanks is exchanged; the blanks stay as separators of the
        // values.
        v10.replace(quote, blank - quote, "''");
    }
    // The document still holds one entry in each table from the load before, so the zeros below
    // also show that loading replaces the old tables.
    ASSERT_EQ(LoadText(*d, v10), QString());
    EXPECT_EQ(d->BlockParamCount, 0);
    EXPECT_EQ(d->BoundParamCount, 0);
    // Counts of 0 write no "Param" keys.
    auto empty = MakeDoc();
    const QByteArray none = Save(*empty, QStringLiteral("none.kvr"));
    // The blank after the bound count of 0 belongs to the expected text; the block count has none.
    EXPECT_TRUE(none.contains("NBlocksParam=0\r\nNBoundsParam=0 \r\n%END"));
}

// The solver reads the drawing's tables and keys from the text; the drawing's
// own reader is the reference. Version 14, and the example with an arc's key
// and a contour that is no block: each block and edge gets the same text, or
// none, from both. Version 10 (an empty text where the key stands) keeps no
// keys: it gives its blocks and edges without keys, and the sections are the
// parameters.
TEST_F(DwParam, TheSolverReadsTheDrawingsCopyAsTheDrawingDoes) {
    const LampBlocks lamp = BuildLamp(*doc);
    SetBlocks({lamp.lower}, QStringLiteral("HEAT=1;"));
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.shared);
    QString message;
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Active;"), message);
    const QByteArray lampText = Save(*doc);
    const QByteArray v10 = OlderDrawing(lampText, 10);
    QFile example(QStringLiteral(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    QByteArray edited = example.readAll();
    // The last value of the arc's line is its key, changed from 0 to 2. If the line is not in the
    // example, replace changes nothing and the arc keeps key 0.
    edited.replace("Arc#9=58 28 31 30 1 0 0 N 0", "Arc#9=58 28 31 30 1 0 0 N 2");
    const struct {
        const char *name;
        QByteArray text;
        // How many blocks and how many edges must have a text. Without these counts two readers
        // that both found nothing would agree and pass.
        int nBlockTexts, nBoundTexts;
    } cases[] = {{"version 14", lampText, 1, 1}, {"version 10", v10, 0, 0}, {"the example", edited, 1, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = MakeDoc();
        ASSERT_EQ(LoadText(*d, c.text), QString());
        const std::string text = c.text.toStdString();
        const platform::SectionBody body = platform::FindSectionBody(text, "%Geometry");
        bool found = false;
        // The first table receives the blocks and the second the bounds; the loop below picks them
        // by the same rule.
        platform::DrawingParameterTable read[2];
        std::string error;
        ASSERT_TRUE(platform::ReadDrawingParameters("%Geometry", body.body, body.line, &found, &read[0], &read[1], &error)) << error;
        EXPECT_TRUE(found);
        for (const bool blocks : {true, false}) {
            const platform::DrawingParameterTable model = d->DrawingCopy(blocks, "%Geometry");
            const platform::DrawingParameterTable &solver = read[blocks ? 0 : 1];
            EXPECT_EQ(solver.keyed, model.keyed);
            // Both tables of a drawing are keyed or neither is: a text on one side is enough, and
            // the version 10 drawing, with no texts at all, has none keyed.
            EXPECT_EQ(solver.keyed, c.nBlockTexts + c.nBoundTexts > 0);
            std::vector<int> modelIds, solverIds;
            for (const auto &h : model.holders) modelIds.push_back(h.id);
            for (const auto &h : solver.holders) solverIds.push_back(h.id);
            // Comparing the id lists as a whole checks the order and also the holders that have no
            // text.
            EXPECT_EQ(solverIds, modelIds);
            int nTexts = 0;
            for (const auto &h : model.holders) {
                // TextOf returns null for a holder without a text; the "(none)" below makes that
                // case comparable without following a null pointer.
                const std::string *want = model.TextOf(h.id), *got = solver.TextOf(h.id);
                nTexts += want != nullptr;
                EXPECT_EQ(got ? *got : "(none)", want ? *want : "(none)") << h.id;
            }
            EXPECT_EQ(nTexts, blocks ? c.nBlockTexts : c.nBoundTexts);
        }
    }
}

// Each version in its own layout, and the version line edited alone: the
// solver takes a drawing exactly when the drawing's own reader takes it, and
// names the line where it refuses.
TEST_F(DwParam, TheSolverTakesTheVersionsTheDrawingTakes) {
    // The mesher has to be replaced before the grids are generated. The grids are needed because
    // their boundary records are part of what separates the versions.
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    QString generated;
    doc->GenerateGrids(0, generated);
    ASSERT_EQ(generated, QString());
    SetBlocks({lamp.lower}, QStringLiteral("HEAT=1;"));
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.shared);
    QString message;
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Active;"), message);
    const QByteArray v14 = Save(*doc);
    // Changes the version line alone, up to its carriage return, and leaves the layout of the rest
    // as it was.
    const auto marked = [](QByteArray text, int version) {
        const int at = int(text.indexOf("Version="));
        return text.replace(at, text.indexOf('\r', at) - at, "Version=" + QByteArray::number(version));
    };
    // The helper below cuts from this marker, so it must be present before the cases are built.
    ASSERT_TRUE(v14.contains("UNSTRGRIDBOUNDS="));
    // A triangle grid's boundary records, which drawings before version 3 do not have.
    const auto withoutGridBounds = [](QByteArray text) {
        // The equals sign keeps this search from stopping at the closing marker, which begins with
        // the same letters. The cut runs through the closing marker's line feed.
        const int from = int(text.indexOf("UNSTRGRIDBOUNDS="));
        const int end = int(text.indexOf("UNSTRGRIDBOUNDSEND="));
        return text.remove(from, text.indexOf('\n', end) + 1 - from);
    };
    // "10 marked 9" means the layout of version 10 under a version line that says 9. It is refused
    // because the empty text stands where version 9 has nothing. The last member is the answer
    // expected from both readers alike.
    const struct {
        const char *name;
        QByteArray text;
        bool taken;
    } cases[] = {
        {"8 marked 2 without grid bounds", withoutGridBounds(marked(OlderDrawing(v14, 8), 2)), true},
        {"8 marked 2", marked(OlderDrawing(v14, 8), 2), false},
        {"8 without grid bounds", withoutGridBounds(OlderDrawing(v14, 8)), false},
        {"14", v14, true},
        {"10", OlderDrawing(v14, 10), true},
        {"9", OlderDrawing(v14, 9), true},
        {"8", OlderDrawing(v14, 8), true},
        {"14 marked 15", marked(v14, 15), false},
        {"14 marked 13", marked(v14, 13), false},
        {"14 marked 11", marked(v14, 11), false},
        {"14 marked 10", marked(v14, 10), false},
        {"10 marked 14", marked(OlderDrawing(v14, 10), 14), false},
        {"10 marked 11", marked(OlderDrawing(v14, 10), 11), false},
        {"10 marked 9", marked(OlderDrawing(v14, 10), 9), false},
        {"9 marked 10", marked(OlderDrawing(v14, 9), 10), false},
        {"9 marked 8", marked(OlderDrawing(v14, 9), 8), false},
        {"8 marked 9", marked(OlderDrawing(v14, 8), 9), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = MakeDoc();
        const QString drawing = LoadText(*d, c.text);
        // LoadText returns the error text, so an empty one means that the drawing was taken.
        EXPECT_EQ(drawing.isEmpty(), c.taken) << drawing.toStdString();
        const std::string text = c.text.toStdString();
        const platform::SectionBody body = platform::FindSectionBody(text, "%Geometry");
        bool found = false;
        platform::DrawingParameterTable read[2];
        std::string error;
        EXPECT_EQ(platform::ReadDrawingParameters("%Geometry", body.body, body.line, &found, &read[0], &read[1], &error),
                  c.taken)
            << error;
        // With a start position of 0, rfind finds the prefix only at the beginning of the text. A
        // refusal must therefore give 0, and a taken drawing, whose error does not start that way,
        // gives npos.
        EXPECT_EQ(error.rfind("Section %Geometry, line ", 0), c.taken ? std::string::npos : 0) << error;
    }
}

TEST_F(DwParam, SolverSectionsListBlocksAndEdgesByPosition) {
    const LampBlocks lamp = BuildLamp(*doc);
    SetBlocks({lamp.upper}, QStringLiteral("A"));
    SetBlocks({lamp.lower, lamp.upper}, QStringLiteral("B"));
    ASSERT_EQ(doc->BlockParamCount, 1);
    // Key 1 was still in use while a key for "B" was sought, so "B" got key 2. The entry of "A"
    // was then dropped and "B" moved to position 1.
    ASSERT_EQ(doc->BlockParams[1].ParKey, 2);
    // The heading carries the position 1, not the key 2. The block numbers follow in ascending
    // order, hence min and max instead of a fixed order of the fixture's blocks.
    EXPECT_EQ(Written(&DwgComplete::WriteBlocksParametersSection),
              "%BLOCKSPARAMETERS\r\n#PARAMETER1\r\nB\r\n" + QByteArray::number(std::min(lamp.lower, lamp.upper)) +
                  "\r\n" + QByteArray::number(std::max(lamp.lower, lamp.upper)) + "\r\n#END\r\n%END\r\n");
    doc->UnselectAll(false);
    doc->SelectById('Y', lamp.shared);
    // The shared edge is selected before the bottom one, but the section lists them by ascending
    // number.
    doc->SelectById('Y', lamp.bottom);
    QString message;
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Mirror;"), message);
    EXPECT_EQ(Written(&DwgComplete::WriteBoundsParametersSection),
              "%BOUNDSPARAMETERS\r\n#PARAMETER1\r\nOPTIC=Mirror;\r\n" +
                  QByteArray::number(std::min(lamp.bottom, lamp.shared)) + "\r\n" +
                  QByteArray::number(std::max(lamp.bottom, lamp.shared)) + "\r\n#END\r\n%END\r\n");
    auto empty = MakeDoc();
    // Written works on the fixture's document, so the empty one has to take its place.
    doc = std::move(empty);
    EXPECT_EQ(Written(&DwgComplete::WriteBlocksParametersSection), QByteArray("%BLOCKSPARAMETERS\r\n%END\r\n"));
}

TEST_F(DwParam, ASavedLampHasItsFiveSectionsInOrder) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    QString message;
    doc->GenerateGrids(0, message);
    ASSERT_EQ(message, QString());
    SetBlocks({lamp.lower, lamp.upper}, QStringLiteral("HEAT=1;"));
    // Giving a block the text it already has neither adds an entry nor drops the shared one.
    SetBlocks({lamp.upper}, QStringLiteral("HEAT=1;"));
    EXPECT_EQ(doc->BlockParamCount, 1);
    const QString path = Path(QStringLiteral("lamp.kvr"));
    ASSERT_TRUE(SaveProject(*doc, path));
    const QByteArray text = ReadAll(path);
    // Collects the headings alone. Ends of sections, single grids such as "%GRID1" and a lone
    // percent sign are left out; "%GRIDS" stays because its sixth character is not a digit.
    // Splitting at line feeds leaves the carriage return on each line, which the comparisons allow
    // for and trimmed removes.
    QList<QByteArray> sections;
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith('%') && line != "%END\r" && !line.startsWith("%GRID\r") &&
            !(line.startsWith("%GRID") && line.size() > 6 && line[5] >= '0' && line[5] <= '9') && line != "%\r")
            sections << line.trimmed();
    // The outer parentheses keep the macro from taking the commas in the braces as separators of
    // its own arguments.
    EXPECT_EQ(sections, (QList<QByteArray>{"%Geometry", "%GRIDS", "%BLOCKS", "%BLOCKSPARAMETERS",
                                           "%BOUNDSPARAMETERS"}));
    EXPECT_TRUE(text.contains("%GRID" + QByteArray::number(lamp.lower) + "\r\n"));
    EXPECT_TRUE(text.contains("%GRID" + QByteArray::number(lamp.upper) + "\r\n"));
    // Loading reads the geometry section only.
    auto d = MakeDoc();
    ASSERT_EQ(Load(*d, path), QString());
    EXPECT_EQ(d->ContourCount, doc->ContourCount);
    EXPECT_EQ(d->Contours[lamp.upper].ParamKey, doc->Contours[lamp.upper].ParamKey);
}

}  // namespace

TEST_F(DwParam, TheListOfAllSetsBeginsWithNoParametersOnlyWhileABlockHasNone) {
    const LampBlocks lamp = BuildLamp(*doc);
    // The outline never gets a key in this test. Since it is not a block, it must not bring the
    // "no parameters" item back once both real blocks have a text.
    ASSERT_TRUE(doc->Contours[lamp.outline].NotABlock);
    EXPECT_EQ(ParamListItems(*doc, false), QStringList{QStringLiteral("0;<No Parameters>")});
    SetBlocks({lamp.lower}, QStringLiteral("CM=Y;Conv=Warm white;"));
    SetBlocks({lamp.upper}, QStringLiteral("CM=N;Conv=;"));
    // Each item is the key, a semicolon and the text. Key 2 comes before key 1, which agrees with
    // the order of the texts: "CM=N" before "CM=Y".
    EXPECT_EQ(ParamListItems(*doc, false),
              (QStringList{QStringLiteral("2;CM=N;Conv=;"), QStringLiteral("1;CM=Y;Conv=Warm white;")}));

    // The flag switches to the bounds, whose list is independent: the edges have no text yet
    // although both blocks do.
    EXPECT_EQ(ParamListItems(*doc, true), QStringList{QStringLiteral("0;<No Parameters>")});
    for (int i = 1; i <= doc->LineCount; ++i) doc->SelectLine('Y', i);
    QString message;
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Mirror;"), message);
    ASSERT_EQ(message, QString());
    EXPECT_EQ(ParamListItems(*doc, true), QStringList{QStringLiteral("1;OPTIC=Mirror;")});
}

// Import of points and lines: every message with its line, nothing changed on an
// error, the merge into the drawing (ignored duplicates, conversions, splitting,
// one undo step) and the two DXF layouts giving the same drawing.

#include "geometry/model/GeomImport.h"
#include "geometry/model/tests/DocFixture.h"
#include "platform/IniFile.h"

#include <functional>

namespace {

QString ImportData(const char *name) { return DataPath(QStringLiteral("import/") + QLatin1String(name)); }

class GeomImportTest : public DocTest {
  public:
    // Returns the path so that a table of cases can create its files inline. A repeated name
    // overwrites the file, so cases written before the first one runs need different names.
    QString WriteFile(const char *name, const QByteArray &bytes) {
        WriteAll(Path(QLatin1String(name)), bytes);
        return Path(QLatin1String(name));
    }

    // Reads the file, selects every item and imports; the import's text.
    static QString ImportAll(GeomImport &import, const QString &file) {
        // A reading error ends here and nothing is imported, so the returned text may come from
        // either stage.
        const QString read = import.ReadFile(file);
        if (!read.isEmpty()) return read;
        import.SelectAll();
        bool error = false;
        return import.ImportSelected(error);
    }

    static QStringList Marks(const GeomImport &import) {
        QStringList list;
        for (const ImportItem &item : import.Items) list << QString(item.Mark) + item.Content;
        return list;
    }

    // The user coordinates of a point.
    static QPointF User(const DwgComplete &d, int n) {
        double ux, uy;
        d.ModelToUser(d.Points[n].X, d.Points[n].Y, ux, uy);
        return {ux, uy};
    }
};

TEST_F(GeomImportTest, EveryMessageWithItsLineAndTheDrawingUnchanged) {
    struct Case {
        const char *name;
        QString file;
        // Runs before the reading, so the options are in place for both reading and importing.
        std::function<void(GeomImport &)> options;
        QString message;
    };
    const auto none = [](GeomImport &) {};
    const QString missing = Path(QStringLiteral("missing.txt"));
    QByteArray cutShort = "0\nLINE\n8\n0\n10\n1\n20\n2\n0\nEOF\n";
    QByteArray random;
    // Since 97 is odd, the first 256 bytes take each byte value once, and the file is the same on
    // each run.
    for (int i = 0; i < 300; ++i) random += char((i * 97 + 13) % 256);
    // The limits are met from just outside. 202 numbers are an even count, so only the limit of
    // 200 can refuse them; 1e39 exceeds the largest float, about 3.4e38; and 1e36 m fits a float
    // until the conversion to mm makes it 1e39.
    const Case cases[] = {
        {"missing file", missing, none, "File not found."},
        {"a folder", dir.path(), none, "Can't open " + dir.path()},
        {"three numbers on line 3", ImportData("three_numbers.txt"), none, "Error in line 3."},
        {"odd count of numbers", WriteFile("odd.txt", "1 2 3 4 5\n"), none, "Error in line 1."},
        {"a word among numbers", WriteFile("word.txt", "\n1 2\n1 x\n"), none, "Error in line 3."},
        {"beyond a float", WriteFile("big.txt", "1e39 0\n"), none, "Error in line 1."},
        {"more than 200 numbers", WriteFile("many.txt", QByteArray("1 ").repeated(202)), none, "Error in line 1."},
        {"odd line count of a DXF", WriteFile("odd.dxf", "0\nPOINT\n10\n1\n20\n2\n0\n"), none, "Error in line 7."},
        {"group code abc", WriteFile("code.dxf", "0\nPOINT\nabc\n1\n"), none, "Error in line 3."},
        {"x 1.2.3", WriteFile("x.dxf", "0\nLINE\n10\n1.2.3\n20\n0\n11\n1\n21\n1\n0\nEOF\n"), none, "Error in line 4."},
        {"a LINE cut short", WriteFile("short.dxf", cutShort), none, "Error in line 1."},
        {"1e39 in a DXF", WriteFile("big.dxf", "0\nPOINT\n10\n1e39\n20\n0\n0\nEOF\n"), none, "Error in line 4."},
        {"random bytes", WriteFile("random.dxf", random), none, "Error in line 1."},
        {"negative split distance", ImportData("points_and_chain.txt"),
         [](GeomImport &i) { i.DeltaSplit = QStringLiteral("-1"); }, "Invalid zero value."},
        {"split distance no number", ImportData("points_and_chain.txt"),
         [](GeomImport &i) { i.DeltaSplit = QStringLiteral("0.1.1"); }, "Invalid zero value."},
        {"1e36 in metres", WriteFile("metres.txt", "* m\n1e36 1\n"),
         [](GeomImport &i) { i.ConvertMm = true; }, "Error in line 2."},
    };
    // Something must be in the drawing, or a lost point or line would not show in the comparison
    // of the saved bytes.
    const int a = Point(*doc, 1, 1), b = Point(*doc, 2, 1);
    Line(*doc, a, b);
    const QByteArray saved = Save(*doc);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeomImport import(*doc);
        c.options(import);
        EXPECT_EQ(ImportAll(import, c.file), c.message);
        bool error = false;
        import.SelectAll();
        // ImportAll stops at a reading error, so this tries to import anyway, with all items
        // selected. The import must refuse by itself and leave the drawing alone.
        EXPECT_FALSE(import.ImportSelected(error).isEmpty());
        EXPECT_TRUE(error);
        EXPECT_EQ(Save(*doc), saved);
    }
    GeomImport import(*doc);
    ASSERT_EQ(import.ReadFile(ImportData("points_and_chain.txt")), QString());
    for (ImportItem &item : import.Items) item.Selected = false;
    bool error = false;
    EXPECT_EQ(import.ImportSelected(error), QStringLiteral("No line slected."));
    EXPECT_EQ(Save(*doc), saved);
}

TEST_F(GeomImportTest, ErrorItemsAreMarkedAndTheFirstIsCurrent) {
    GeomImport import(*doc);
    EXPECT_EQ(import.ReadFile(ImportData("three_numbers.txt")), QStringLiteral("Error in line 3."));
    EXPECT_EQ(Marks(import), QStringList({"N// a point", "N1 2", "E1 2 3"}));
    EXPECT_EQ(import.CurrentItem, 2);
    EXPECT_TRUE(import.HasErrors());
    // A bad entity does not stop the reading of the good ones after it.
    const QString dxf = WriteFile("mixed.dxf", "0\nPOINT\n10\n1\n0\nPOINT\n10\n1\n20\n2\n0\nEOF\n");
    // The first POINT has an x but no y and is reported at its first line, while the second is
    // still read as a usable item.
    EXPECT_EQ(import.ReadFile(dxf), QStringLiteral("Error in line 1."));
    EXPECT_EQ(Marks(import), QStringList({"EPOINT", "N1  2"}));
}

TEST_F(GeomImportTest, APointAndAChainThenEverythingIgnoredThenOneUndo) {
    GeomImport import(*doc);
    EXPECT_EQ(ImportAll(import, ImportData("points_and_chain.txt")),
              QStringLiteral("Import Ok.\n\nAdded:\nPoints: 1\nLines: 2"));
    // The chain starts at the single point (0, 0) and shares it, so 1 + 3 positions give 3 points.
    // The message counts only the item that is a point, not the ends of the lines.
    EXPECT_EQ(doc->PointCount, 3);
    EXPECT_EQ(doc->LineCount, 2);
    EXPECT_EQ(Marks(import), QStringList({"I0 0", "I0 0 10 0 10 5"}));
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 2);
    EXPECT_EQ(User(*doc, 3), QPointF(10, 5));

    EXPECT_EQ(ImportAll(import, ImportData("points_and_chain.txt")),
              QStringLiteral("Import Ok.\n\nAdded:\nPoints: 0\nLines: 0\nPoints ignored: 1\nLines ignored: 2"));
    EXPECT_EQ(doc->PointCount, 3);
    EXPECT_EQ(doc->LineCount, 2);

    // A single Undo empties the drawing although two imports ran: the second added nothing and
    // must not leave a step of its own.
    doc->Undo();
    EXPECT_EQ(doc->PointCount, 0);
    EXPECT_EQ(doc->LineCount, 0);
}

TEST_F(GeomImportTest, RotatedAndConvertedFromMetresWithTheSplitDistanceOfTheSettings) {
    platform::IniFile settings;
    settings.WriteString("Import", "Delta split", "0,5");
    // The settings are declared before the import that is given their address, so they outlive it.
    // The stored distance is taken over as text, comma included.
    GeomImport import(*doc, &settings);
    EXPECT_EQ(import.DeltaSplit, QStringLiteral("0,5"));
    import.DeltaSplit = QStringLiteral("0.25");
    import.Rotate = true;
    import.ConvertMm = true;
    ImportAll(import, WriteFile("m.txt", "0.001 0.002\n"));
    ASSERT_EQ(doc->PointCount, 1);
    // 0.001 and 0.002 m become 1 and 2 mm, and Rotate exchanges them, giving (2, 1).
    EXPECT_NEAR(User(*doc, 1).x(), 2, 1e-5);
    EXPECT_NEAR(User(*doc, 1).y(), 1, 1e-5);
    // Importing writes the distance back, so the next import starts with the one last used.
    EXPECT_EQ(settings.ReadString("Import", "Delta split", ""), "0.25");
}

TEST_F(GeomImportTest, SplittingByTheDistance) {
    struct Case {
        const char *name;
        QByteArray text;
        const char *delta;
        int points, lines;
    };
    // Crossing lines have 4 ends plus the shared crossing, 5 points, and each is cut in two, 4
    // lines. In the third case (5, 0.0005) is within 0.001 of the first line, which is cut in two
    // there; with the second line that makes 3 lines on 4 points.
    const Case cases[] = {
        {"crossing lines share a point", "0 0 10 10\n0 10 10 0\n", "0.001", 5, 4},
        {"no splitting at distance 0", "0 0 10 10\n0 10 10 0\n", "0", 4, 2},
        {"a point on a line cuts it", "0 0 10 0\n5 0.0005 5 3\n", "0.001", 4, 3},
        {"close points merge", "0 0 10 0\n10.0005 0 10 5\n", "0.01", 3, 2},
        {"a line of two merged ends is dropped", "0 0 0.5 0\n", "1", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, or the counts would add up; the import is made after it
        // because it works on the document it is given.
        doc = MakeDoc();
        // Far below the smallest nonzero distance in the table, 0.001, so the distance of the case
        // decides what merges.
        doc->GeomZero = 1e-6f;
        GeomImport import(*doc);
        import.DeltaSplit = QLatin1String(c.delta);
        ImportAll(import, WriteFile("split.txt", c.text));
        EXPECT_EQ(doc->PointCount, c.points);
        EXPECT_EQ(doc->LineCount, c.lines);
        // A line between two merged ends would have length zero, so none may remain.
        for (int i = 1; i <= doc->LineCount; ++i) EXPECT_NE(doc->Lines[i].P1, doc->Lines[i].P2);
    }
    // The crossing is one point of all four lines.
    doc = MakeDoc();
    GeomImport import(*doc);
    ImportAll(import, ImportData("crossing.txt"));
    ASSERT_EQ(doc->PointCount, 5);
    // The crossing is added after the four ends and so gets number 5.
    EXPECT_EQ(User(*doc, 5), QPointF(5, 5));
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(doc->Lines[i].P1 == 5 || doc->Lines[i].P2 == 5);
}

TEST_F(GeomImportTest, PlainAndSubclassedDxfGiveTheSameItemsAndDrawing) {
    GeomImport plain(*doc);
    EXPECT_EQ(ImportAll(plain, ImportData("plain.dxf")), QStringLiteral("Import Ok.\n\nAdded:\nPoints: 1\nLines: 2"));
    const QByteArray drawing = Save(*doc);
    // The second layout needs an empty document, since in the first one its lines would be ignored
    // as duplicates.
    auto other = MakeDoc();
    GeomImport subclassed(*other);
    EXPECT_EQ(ImportAll(subclassed, ImportData("subclassed.dxf")),
              QStringLiteral("Import Ok.\n\nAdded:\nPoints: 1\nLines: 2"));
    EXPECT_EQ(Marks(plain), Marks(subclassed));
    EXPECT_EQ(Marks(plain), QStringList({"I0.0  0.0  10.0  0.0", "I10.0  0.0  10.0  5.0", "I3.0  4.0"}));
    // Equal bytes mean that the numbering of points and lines agrees too, not just their
    // positions.
    EXPECT_EQ(Save(*other), drawing);
}

TEST_F(GeomImportTest, ADocumentRefusalUndoesTheWholeImport) {
    // Leaves room for one point while the file needs three, so the refusal comes when part of the
    // import is already in the drawing and has to be taken back.
    for (int i = 1; i < MaxPoints; ++i) doc->AppendPoint(float(i), 100);
    const QByteArray saved = Save(*doc);
    GeomImport import(*doc);
    EXPECT_EQ(ImportAll(import, ImportData("points_and_chain.txt")), QStringLiteral("Too many points."));
    EXPECT_EQ(Save(*doc), saved);
    EXPECT_EQ(Marks(import), QStringList({"N0 0", "N0 0 10 0 10 5"}));
}

// Refused after an Undo, the import leaves Redo offered, and the window (told by
// the undo-state callback) offers it too.
TEST_F(GeomImportTest, ARefusalAfterAnUndoLeavesRedoOffered) {
    // Two more points follow, each with its undo step, making MaxPoints - 1. After one Undo there
    // are MaxPoints - 2, so two of the three imported points fit and the third is refused.
    for (int i = 1; i <= MaxPoints - 3; ++i) doc->AppendPoint(float(i), 100);
    bool redoShown = false;
    // Records what a window would show: the value changes only when the document calls back, so a
    // missed call leaves it stale.
    doc->OnUndoStateChanged = [&] { redoShown = doc->CanRedo(); };
    for (float x : {-1.0f, -2.0f}) {
        doc->StoreUndo();
        Point(*doc, x, 100);
    }
    doc->Undo();
    ASSERT_TRUE(doc->CanRedo());
    ASSERT_TRUE(redoShown);
    const QByteArray saved = Save(*doc);
    const int changes = doc->ChangeCount;
    GeomImport import(*doc);
    EXPECT_EQ(ImportAll(import, ImportData("points_and_chain.txt")), QStringLiteral("Too many points."));
    EXPECT_EQ(Save(*doc), saved);
    EXPECT_EQ(doc->ChangeCount, changes);
    EXPECT_TRUE(doc->CanRedo());
    EXPECT_TRUE(redoShown);
    // Redo has to work, not just be offered: it brings back the point at x = -2.
    doc->Redo();
    EXPECT_EQ(doc->PointCount, MaxPoints - 1);
}

}  // namespace

// A caller that stops the reading (its window is going away) gets the items read so far.
TEST_F(GeomImportTest, KeepAliveCanStopTheReading) {
    GeomImport import(*doc);
    QByteArray text;
    for (int i = 0; i < 1000; ++i) text += "0 0 1 1\n";
    int calls = 0;
    // The second call returns false and ends the reading with 512 of the 1000 items. The text is
    // empty as after a full read, so a caller must remember by itself that it stopped.
    EXPECT_EQ(import.ReadText(text, [&] { return ++calls < 2; }), QString());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(import.Items.size(), 512u);
}

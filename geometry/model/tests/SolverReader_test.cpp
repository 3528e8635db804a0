// A lamp saved by the geometry model is read by the solver library's own
// readers: the grids, the blocks and both parameter sections.

#include "geometry/model/tests/LampFixture.h"

#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/GridModel.h"

#include <string>

namespace {

// Checks a round trip: the document builds, meshes and saves a lamp, then TGrid parses the file,
// and what it read is compared with the ids and texts the document held. One test runs on a fake
// mesher, so it can expect exact cell counts; the other, built only with the real mesher, checks a
// lower limit. Texts pass through U8 so that they compare with plain literals.
std::string U8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

class SolverReader : public LampTest {
  public:
    // The lamp with its grids, block parameters on both blocks and a bound
    // parameter on the shared edge, saved to a project file.
    QString SaveLamp(LampBlocks &lamp) {
        lamp = BuildLamp(*doc);
        QString message;
        doc->GenerateGrids(0, message);
        EXPECT_EQ(message, QString());
        // The parameter goes to whatever is selected, so the selection is emptied before the two
        // blocks are added. One call then gives both the same text.
        doc->UnselectBlocksExcept(0);
        doc->SelectBlock(lamp.lower);
        doc->SelectBlock(lamp.upper);
        doc->SetSelectedBlocksParam(QStringLiteral("HEAT=1;T0=300;"), message);
        // Drops the blocks again, so that the next parameter is set with the shared edge alone
        // selected.
        doc->UnselectBlocksExcept(0);
        doc->UnselectAll(false);
        doc->SelectById('Y', lamp.shared);
        doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Active;"), message);
        doc->UnselectAll(false);
        const QString path = Path(QStringLiteral("lamp.kvr"));
        // An ASSERT would not compile here, because it returns no value from a function that must
        // return the path. A failed save is recorded and the test goes on to the reader.
        EXPECT_TRUE(SaveProject(*doc, path));
        return path;
    }
};

TEST_F(SolverReader, ReadsATwoBlockLampSavedByTheModel) {
    // Must come before SaveLamp, which generates the grids.
    UseFakeMesher(UpperBlockMesh());
    LampBlocks lamp;
    const QString path = SaveLamp(lamp);
    const std::string file = QFile::encodeName(path).toStdString();

    TGrid grid;
    // An empty message means success. ASSERT stops the test here, before blocks are indexed that
    // may not have been read.
    ASSERT_EQ(U8(grid.ReadGrid(file, u"%Geometry", 1)), "");
    ASSERT_EQ(grid.NBlocks(), 2);
    const TGridBlock &lower = grid.Block(1), &upper = grid.Block(2);
    EXPECT_EQ(lower.blockId, lamp.lower);
    EXPECT_EQ(lower.rectangles, 1);
    EXPECT_EQ(U8(lower.material), "Copper");
    EXPECT_EQ(U8(lower.name), "Base");
    ASSERT_EQ(lower.NNodes(), 6);
    EXPECT_DOUBLE_EQ(lower.NodeAt(1).x, 0.0);
    EXPECT_DOUBLE_EQ(lower.NodeAt(1).y, 1.0);
    EXPECT_EQ(lower.NCells(), 2);
    EXPECT_EQ(lower.NBounds(), 4);
    EXPECT_EQ(upper.blockId, lamp.upper);
    EXPECT_EQ(upper.rectangles, 0);
    EXPECT_EQ(U8(upper.material), "Silicone Gel");
    EXPECT_EQ(U8(upper.name), "No Name");
    EXPECT_EQ(U8(upper.features), "slvLENS");
    EXPECT_EQ(upper.NCells(), 2);
    EXPECT_EQ(upper.NBounds(), 4);
    // Both blocks name the shared edge among their lines.
    auto hasLine = [](const TGridBlock &b, int id) {
        // Lines are numbered from 1 up to and including NBounds(), so slot 0 is not looked at.
        for (int k = 1; k <= b.NBounds(); ++k)
            if (b.lineIds[std::size_t(k)] == id) return true;
        return false;
    };
    EXPECT_TRUE(hasLine(lower, lamp.shared));
    EXPECT_TRUE(hasLine(upper, lamp.shared));

    ASSERT_TRUE(grid.Build());
    TextCursor in;
    ASSERT_TRUE(in.Open(file));
    EXPECT_EQ(U8(grid.ReadParameterSections(in.Text())), "");
    // Blocks with equal text share one parameter: two blocks give one entry with two ids, the
    // smaller id first.
    ASSERT_EQ(grid.NBlockParameters(), 1);
    EXPECT_EQ(U8(grid.BlockParameter(1).text), "HEAT=1;T0=300;");
    ASSERT_EQ(grid.BlockParameter(1).Count(), 2);
    EXPECT_EQ(grid.BlockParameter(1).Id(1), std::min(lamp.lower, lamp.upper));
    ASSERT_EQ(grid.NBoundParameters(), 1);
    ASSERT_EQ(grid.BoundParameter(1).Count(), 1);
    EXPECT_EQ(grid.BoundParameter(1).Id(1), lamp.shared);
}

#ifdef GEOMETRY_HAVE_TRIMORAW
TEST_F(SolverReader, ReadsALampMeshedByTheRealProgram) {
    LampBlocks lamp = BuildLamp(*doc);
    // Taken by reference, since changing a copy would leave the document's edges as they were.
    for (KonturObjectRecType &e : doc->Contours[lamp.upper].Objects) e.GridFwd.Intervals = 4;
    QString message;
    doc->GenerateGrids(0, message);
    ASSERT_EQ(message, QString());
    ASSERT_EQ(doc->Contours[lamp.upper].GridKind, 2);
    const QString path = Path(QStringLiteral("real.kvr"));
    ASSERT_TRUE(SaveProject(*doc, path));
    TGrid grid;
    ASSERT_EQ(U8(grid.ReadGrid(QFile::encodeName(path).toStdString(), u"%Geometry", 1)), "");
    ASSERT_EQ(grid.NBlocks(), 2);
    // The mesher chooses the triangles, so only a minimum is checked. The bounds stay at 4
    // although each edge was given 4 intervals: edges are counted, not their pieces.
    EXPECT_GE(grid.Block(2).NCells(), 8);
    EXPECT_EQ(grid.Block(2).NBounds(), 4);
    EXPECT_TRUE(grid.Build());
}
#endif

}  // namespace

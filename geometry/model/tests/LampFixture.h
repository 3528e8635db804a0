#pragma once

// A small two-block lamp: a structured block below (x 0..2, y 0..1 upwards) and
// a block above it (y 1..2) meshed by the mesh generator, the two sharing the
// edge y = 1; and the editor's way of saving a project: the "%Geometry" section,
// then the four solver sections appended.

#include "geometry/editor/GenGrid.h"
#include "geometry/model/tests/DocFixture.h"
#include "platform/ProgramFolder.h"

#include <QDir>

#include <algorithm>
#include <set>

// The launch's host inside the tests: no panel, nothing to keep alive.
class QuietLaunchHost : public MeshLaunchHost {
  public:
    bool WaitPanelVisible() override { return false; }
    void ShowWaitPanel(const QString &) override {}
    void HideWaitPanel() override {}
    void KeepAlive() override {}
    QWidget *ErrorOwner() override { return nullptr; }
};

inline QString FakeMesherPath() {
    return QString::fromStdString(platform::ExecutableFolder()) + QStringLiteral("fake_trimoraw");
}

// The mesh the fake program writes for the upper block: its four corners, two
// triangles and one triangle on each of its four edges, each edge coded by its
// place in the block's "#LINES" (the shared edge, the left, the top, the right).
inline const char *UpperBlockMesh() {
    return "4\n0 1\n2 1\n2 2\n0 2\n2\n1 2 3 -4 2 -1 \n1 3 4 -3 -2 1 \n4\n1\n1 \n1\n2 \n1\n2 \n1\n1 \n0\n";
}

struct LampBlocks {
    int lower = 0;
    int upper = 0;
    int outline = 0;
    std::int32_t shared = 0;
    std::int32_t bottom = 0;
};

class LampTest : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        doc->Scale = 20;
        editor.meshRunner = [this](bool show, const QString &in, const QString &out, bool &ok,
                                   const QString &coefficient, bool delaunay) {
            QFile f(in);
            if (f.open(QIODevice::ReadOnly)) meshInput = f.readAll();
            RunMeshGeneratorEntry(launchHost, show, in, out, delaunay, coefficient, ok);
        };
    }
    void TearDown() override {
        SetMeshGeneratorPath(QString());
        qunsetenv("FAKE_MESHER_OUTPUT");
        DocTest::TearDown();
    }

    // The fake program writes the mesh text.
    void UseFakeMesher(const QByteArray &mesh) {
        SetMeshGeneratorPath(FakeMesherPath());
        const QString source = Path(QStringLiteral("fake_mesh.txt"));
        WriteAll(source, mesh);
        qputenv("FAKE_MESHER_OUTPUT", QFile::encodeName(source));
    }

    std::int32_t AddLine(DwgComplete &d, int a, int b) {
        Line(d, a, b);
        return d.Lines[d.LineCount].Id;
    }

    static int ContourWith(const DwgComplete &d, const std::set<std::int32_t> &ids) {
        for (int i = 1; i <= d.ContourCount; ++i) {
            std::set<std::int32_t> have;
            for (const KonturObjectRecType &e : d.Contours[i].Objects) have.insert(std::abs(e.EdgeId));
            if (have == ids) return i;
        }
        return 0;
    }

    // Builds, validates and sets up the grids of the lamp (not generated yet).
    LampBlocks BuildLamp(DwgComplete &d) {
        const int p1 = Point(d, 0, 0), p2 = Point(d, 2, 0), p3 = Point(d, 2, -1), p4 = Point(d, 0, -1);
        const int p5 = Point(d, 2, -2), p6 = Point(d, 0, -2);
        LampBlocks lamp;
        // The lower block's lines run the way its contour walks them.
        lamp.bottom = AddLine(d, p2, p1);
        const std::int32_t right = AddLine(d, p3, p2);
        lamp.shared = AddLine(d, p4, p3);
        const std::int32_t left = AddLine(d, p1, p4);
        const std::int32_t right2 = AddLine(d, p3, p5), top = AddLine(d, p5, p6), left2 = AddLine(d, p6, p4);
        QString message, gridMessage;
        int frame = 0;
        d.GeometryChanged = true;
        d.ValidateGeometry(false, message, gridMessage, frame);
        EXPECT_EQ(message, QString());
        lamp.lower = ContourWith(d, {lamp.bottom, right, lamp.shared, left});
        lamp.upper = ContourWith(d, {lamp.shared, right2, top, left2});
        lamp.outline = ContourWith(d, {lamp.bottom, right, left, right2, top, left2});
        EXPECT_TRUE(lamp.lower && lamp.upper && lamp.outline);
        if (!lamp.lower || !lamp.upper) return lamp;
        // The lower block's edges from its top edge (the side from corner 1 on):
        // 2 intervals along x, 1 along y.
        auto &low = d.Contours[lamp.lower].Objects;
        const auto at = std::find_if(low.begin(), low.end(), [&](const KonturObjectRecType &e) {
            return std::abs(e.EdgeId) == lamp.shared;
        });
        std::rotate(low.begin(), at, low.end());
        for (KonturObjectRecType &e : low) {
            const bool alongX = std::abs(e.EdgeId) == lamp.shared || std::abs(e.EdgeId) == lamp.bottom;
            e.GridFwd.Intervals = alongX ? 2 : 1;
        }
        for (KonturObjectRecType &e : d.Contours[lamp.upper].Objects) e.GridFwd.Intervals = 1;
        d.SetBlockGridOptions(lamp.lower, true, true, QStringLiteral("1.25"));
        d.SetBlockGridOptions(lamp.upper, false, true, QStringLiteral("1,3"));
        d.Contours[lamp.lower].Description = QStringLiteral("$M=Copper;$N=Base;");
        d.Contours[lamp.upper].Description = QStringLiteral("$M=Silicone Gel;$P=slvLENS;");
        return lamp;
    }

    // Saves as the editor does: the section, then the solver's four sections.
    bool SaveProject(DwgComplete &d, const QString &path) {
        QFile::remove(path);
        SerResetStreamSize();
        SerOpen(SerTextWrite, path, QStringLiteral("%Geometry"), nullptr);
        d.ExchangeDocument();
        SerClose();
        if (!SerOk()) return false;
        if (!d.OutputTextFile.Append(path)) return false;
        d.WriteGridsSection();
        d.WriteBlocksSection();
        d.WriteBlocksParametersSection();
        d.WriteBoundsParametersSection();
        return d.OutputTextFile.Close();
    }

    QuietLaunchHost launchHost;
    QByteArray meshInput;
};

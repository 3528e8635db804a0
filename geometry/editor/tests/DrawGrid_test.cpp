// The Grids page on small drawings, driven by clicks on its real widgets: edges
// and blocks picked in the paint box, settings applied through the panel, grids
// made by the mesh generator and read back by the solver's grid reader.

#include "geometry/editor/DrawGrid.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/editor/tests/DrawingHost.h"
#include "foundation/ClrUtils.h"
#include "foundation/RWUtils.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"
#include "solver/model/GridModel.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

// The editor as the document sees it, with the real mesh generator launch: the
// keep-alive lets events through as the editor's does, so keys reach the page.
class MeshingServices final : public GeomEditorServices, public MeshLaunchHost {
  public:
    // Only the reference is kept, so the adapter has to outlive this object; the fixture declares
    // it first for that reason.
    explicit MeshingServices(TPBoxEv &box) : box(box) {}
    bool HasPaintBox() const override { return box.HasPaintBox(); }
    int PaintBoxWidth() const override { return box.Width(); }
    int PaintBoxHeight() const override { return box.Height(); }
    QImage *OffscreenBitmap() override { return box.Bitmap(); }
    void FitBitmap() override { box.FitBitmap(); }
    void Repaint() override { box.Repaint(); }
    void SetActiveArea(int x1, int y1, int x2, int y2) override { box.SetActiveArea(x1, y1, x2, y2); }
    void SetMirrorAxis(bool both, int axis) override { box.SetMirrorAxis(both, axis); }
    int MouseSide() const override { return box.MouseSide(); }
    void SetHoverSearch(bool) override {}
    void FocusEditorWindow() override {}
    QWidget *CurrentPageWindow() override { return ::CurrentPageWindow(); }
    void ClearCheckOnRunInfo() override {}
    void RunMeshGenerator(bool show, const QString &in, const QString &out, bool &ok, const QString &coefficient,
                          bool delaunay) override {
        // The call is recorded before the launch, so a run that fails to start is counted as well.
        ++runs;
        // Sampled at the moment of launch, which shows whether the caller had already disabled the
        // main window.
        enabledDuringRun = mainEnabled;
        lastCoefficient = coefficient;
        lastDelaunay = delaunay;
        // The entry function takes the Delaunay flag before the coefficient, the reverse of this
        // method's own parameters.
        RunMeshGeneratorEntry(*this, show, in, out, delaunay, coefficient, ok);
    }
    void CmEnableMainWindow(int enable) override { mainEnabled = enable != 0; }
    // Does nothing, so during a mesh run events are let through by KeepAlive alone.
    void CmProcessMessages() override {}
    // Keeps the current text in panel and the whole sequence in panels. Hiding clears only the
    // first, so a test can still see which panels came up after they are gone.
    void CmShowWaitPanel(const QString &text) override {
        panel = text;
        panels.push_back(text.toStdString());
    }
    void CmSetWaitPanelProgress(int) override {}
    void CmHideWaitPanel() override { panel.clear(); }

    // Visibility is derived from the text, so a panel shown with an empty text would count as
    // hidden.
    bool WaitPanelVisible() override { return !panel.isEmpty(); }
    void ShowWaitPanel(const QString &text) override { CmShowWaitPanel(text); }
    void HideWaitPanel() override { CmHideWaitPanel(); }
    // The test's hook runs before the event queue is emptied, so events it posts are handled
    // within the same poll. The hook is optional; an empty one is skipped.
    void KeepAlive() override {
        if (onPoll) onPoll();
        QCoreApplication::processEvents();
    }
    QWidget *ErrorOwner() override { return CurrentPageWindow(); }

    bool mainEnabled = true;
    // Starts as true, so a test that expects false also proves that a launch took place.
    bool enabledDuringRun = true;
    int runs = 0;
    QString panel;
    std::vector<std::string> panels;
    QString lastCoefficient;
    bool lastDelaunay = false;
    std::function<void()> onPoll;

  private:
    TPBoxEv &box;
};

// Hosts a real Grids page in a window, with a document, a paint box adapter and the recording
// services above. A test draws a small shape, calls ShowGridsPage to fix the view, then clicks in
// the paint box and on the panel. Positions are worked out from model coordinates at the time of
// the click, so the view must be fixed before the first one.
class GridsPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostEditorName = QStringLiteral("Geometry");
        HostLengthUnit = QStringLiteral("mm");
        HostPageWidth = 50;
        HostPageHeight = 30;
        HostDigits = 4;
        SetColorScheme(1);
        // The page table, the generator path and the draw modes are global, so they are set afresh
        // here and put back in TearDown; otherwise one test's state would carry over into the
        // next.
        InitPageWindows();
        SetMeshGeneratorPath(QString());
        doc = std::make_unique<DwgComplete>(&services, &hub);
        doc->Clear(1);
        doc->AxisSym = false;
        doc->CurrentFrame = 1;
        adapter.SetDocument(doc.get());
        host.resize(900, 640);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page belongs to host through its Qt parent and goes with it. It receives copyRanges
        // along with the document, and a later test checks that the page writes to that variable.
        page = new TFormGrid(adapter, *doc, copyRanges, &host);
        layout->addWidget(page);
        SetMainWindow(&host, &host);
        // Page 1 is a plain empty widget; only the Grids page, number 3, is real here.
        RegisterPage(1, QStringLiteral("GEOM"), &geometryPage);
        RegisterPage(3, QStringLiteral("GRID"), page);
        InitDrawModes(doc.get(), &adapter, nullptr);
        host.show();
        // Hidden widgets report isVisible() as false and get no real layout, so nothing is clicked
        // or checked before the window is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        adapter.Enabled = true;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        SetMeshGeneratorPath(QString());
        // The environment belongs to the whole process. Clearing these here covers a test that
        // stopped at a failed assertion before it could tidy up.
        qunsetenv("FAKE_MESHER_SLEEP_MS");
        qunsetenv("FAKE_MESHER_OUTPUT");
        // The global modes and the main window setting point at members of this fixture, so they
        // are reset before those members are destroyed.
        InitDrawModes(nullptr, nullptr, nullptr);
        SetMainWindow(nullptr, nullptr);
        InitPageWindows();
    }

    // ---- Drawings (model coordinates, 20 pixels a unit) ----
    int Point(float x, float y) {
        QString error;
        doc->AddPoint(error, x, y);
        EXPECT_EQ(error, QString());
        // Gives the point's index, taken from the count after the addition, whereas Line gives an
        // id. The two must not be mixed up.
        return doc->PointCount;
    }
    std::int32_t Line(int a, int b) {
        QString error;
        doc->AddLine(a, b, error);
        EXPECT_EQ(error, QString());
        // The new line is read as the last entry of the 1-based array. Its Id is returned because
        // edge settings are looked up by id, not by index.
        return doc->Lines[doc->LineCount].Id;
    }
    // A closed polygon through the points; returns its edges' ids.
    std::vector<std::int32_t> Polygon(const std::vector<int> &corners) {
        std::vector<std::int32_t> ids;
        // The remainder closes the outline: with five corners the last edge joins corner 4 to
        // corner 0.
        for (std::size_t i = 0; i < corners.size(); ++i) ids.push_back(Line(corners[i], corners[(i + 1) % corners.size()]));
        return ids;
    }
    // Has the document work out its blocks from the lines, and must follow the drawing of a shape.
    // The changed flag is raised first so that the check isn't skipped as already done, and the
    // change count is cleared so that the drawing starts as unmodified.
    void Validate() {
        QString message, gridMessage;
        int frame = 0;
        doc->GeometryChanged = true;
        doc->ValidateGeometry(false, message, gridMessage, frame);
        ASSERT_EQ(message, QString());
        doc->ChangeCount = 0;
    }
    // Two squares side by side sharing the edge x = 4.
    void TwoSquares() {
        // Corners run round the outer rectangle from (0, 0), with b and e as the ends of the
        // common side. Six outer lines come first and the dividing line b-e last; its id is kept
        // in shared.
        const int a = Point(0, 0), b = Point(4, 0), c = Point(8, 0), d = Point(8, 4), e = Point(4, 4), f = Point(0, 4);
        Line(a, b);
        Line(b, c);
        Line(c, d);
        Line(d, e);
        Line(e, f);
        Line(f, a);
        shared = Line(b, e);
        Validate();
    }
    // A five-sided block: never structured.
    void Pentagon() {
        // A braced list is evaluated from left to right, so the points are created in outline
        // order, which the edges rely on.
        Polygon({Point(0, 0), Point(4, 0), Point(5, 3), Point(2, 5), Point(-1, 3)});
        Validate();
    }

    // Sets scale and origin after the page is shown, so that nothing done on showing can replace
    // them. At 20 pixels a unit, each 4-unit square is 80 pixels wide, which leaves room to click
    // inside a block without touching an edge.
    void ShowGridsPage() {
        ShowPage(3);
        doc->Scale = 20;
        doc->ViewOrigin = {200, 100};
        doc->GridShown = false;
        doc->Redraw();
    }

    // ---- Pixels ----
    QPoint Screen(float x, float y) const {
        int sx = 0, sy = 0;
        doc->ModelToScreen(x, y, sx, sy);
        return QPoint(sx, sy);
    }
    // Searches by id and takes the midpoint of the two end points, which lies on the edge only
    // when it is straight. The shared edge from (4, 0) to (4, 4) gives the screen position of (4,
    // 2), far from either end. An unknown id records a failure and returns (0, 0).
    QPoint EdgeMiddle(std::int32_t id) const {
        for (int i = 1; i <= doc->LineCount; ++i)
            if (doc->Lines[i].Id == id) {
                const auto &p = doc->Points[doc->Lines[i].P1], &q = doc->Points[doc->Lines[i].P2];
                return Screen((p.X + q.X) / 2, (p.Y + q.Y) / 2);
            }
        ADD_FAILURE() << "no line " << id;
        return {};
    }
    // Gives the block's number at a model point. The tests treat 0 as no block.
    int BlockAt(float x, float y) const {
        const QPoint p = Screen(x, y);
        return doc->FindBlockAtScreenPoint(p.x(), p.y());
    }
    // The button named in the event is always the left one, while buttons is the state after the
    // event: held for a press, none for a release.
    void Send(QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QWidget *box = page->PaintBoxGrid();
        QMouseEvent e(type, QPointF(p), QPointF(box->mapToGlobal(p)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &e);
    }
    // A move without buttons comes first, so the page sees the pointer arrive at the point before
    // the press, as it does with a real mouse.
    void ClickAt(QPoint p) {
        QWidget *box = page->PaintBoxGrid();
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(box->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(box, &move);
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, p, Qt::NoButton);
    }

    // ---- Widgets ----
    template <typename T = QAbstractButton>
    T *Find(const char *name) {
        // A missing widget is recorded as a failure but doesn't stop the test, and null is
        // returned. Without a type argument only buttons are searched.
        T *w = page->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void Press(const char *name) {
        QAbstractButton *b = Find(name);
        // A disabled button would ignore the click and the test would fail later for an unclear
        // reason, so this is checked first. The assertion leaves only this helper, not the calling
        // test.
        ASSERT_TRUE(b && b->isEnabled()) << name;
        // Near the left: a radio button takes clicks on its circle and caption only.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }
    void Type(const char *edit, const QString &text) {
        QLineEdit *e = Find<QLineEdit>(edit);
        // Clears the field and then types key by key, so validators and change handlers run as
        // they do for a user.
        e->clear();
        QTest::keyClicks(e, text);
    }
    QString Text(const char *name) { return Find<QLineEdit>(name)->text(); }
    QString Cells() { return Find<QLabel>("LabelTotalCells")->text(); }
    // Returns the boxes and empties the list in one step, so each check covers just what was shown
    // since the previous one.
    std::vector<std::string> TakeBoxes() { return std::exchange(boxes.boxes, {}); }

    EdgeGridRecType Setting(int block, std::int32_t edge) const {
        EdgeGridRecType s;
        doc->GetEdgeGridParam(block, edge, s);
        return s;
    }

    QTemporaryDir dir;
    ScriptedBoxes boxes;
    // The order of these members matters, since destruction runs backwards: host deletes the page
    // first, then the document goes, then the hub and services it was given, and last the adapter
    // that the services refer to.
    TPBoxEv adapter;
    MeshingServices services{adapter};
    NoHub hub;
    std::unique_ptr<DwgComplete> doc;
    QWidget host;
    QWidget geometryPage;
    TFormGrid *page = nullptr;
    bool copyRanges = false;
    std::int32_t shared = 0;
};

TEST_F(GridsPageTest, AnEdgeClickedAndTenGiveItTenIntervalsThenAllEdgesMakeAStructuredGrid) {
    TwoSquares();
    ShowGridsPage();
    const int left = BlockAt(2, 2), right = BlockAt(6, 2);
    ASSERT_TRUE(left && right && left != right);
    EXPECT_FALSE(Find<QLineEdit>("EditNParts")->isEnabled());

    ClickAt(EdgeMiddle(shared));
    EXPECT_TRUE(Find<QLineEdit>("EditNParts")->isEnabled());
    // The edge has no interval count yet, and that is shown as an empty field, not as 0.
    EXPECT_EQ(Text("EditNParts"), QString());
    Press("SpeedButtonNParts10");
    // No Apply was pressed: the preset button stores at once. The edge belongs to both squares, so
    // the count has to be found under either block.
    EXPECT_EQ(Setting(left, shared).Intervals, 10);
    EXPECT_EQ(Setting(right, shared).Intervals, 10);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(services.mainEnabled);

    // "Empty" fills the edges without a count and turns back to "Selected"; with
    // none left it is refused.
    Press("RadioButtonEdgesEmpty");
    Type("EditNParts", QStringLiteral("4"));
    Press("BitBtnApply");
    EXPECT_TRUE(Find("RadioButtonEdgesSelected")->isChecked());
    EXPECT_TRUE(doc->BlockHasGrid(left) && doc->BlockHasGrid(right));
    EXPECT_EQ(Cells(), QStringLiteral("Total grid cells: ") + QString::number(doc->DrawnGridCells) + QLatin1Char(' '));
    EXPECT_GT(doc->DrawnGridCells, 0);
    Press("RadioButtonEdgesEmpty");
    Press("BitBtnApply");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No empty edges found.|Grid param"});
    // The refused request leaves the choice on "Empty", unlike the successful one above, which
    // went back to "Selected".
    EXPECT_TRUE(Find("RadioButtonEdgesEmpty")->isChecked());

    // Enter stores: applied, and the selection is dropped.
    Press("RadioButtonEdgesSelected");
    Type("EditNParts", QStringLiteral("8"));
    SendModeEvent(MeEnterKey);
    EXPECT_EQ(Setting(left, shared).Intervals, 8);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 0);
    EXPECT_FALSE(Find<QLineEdit>("EditNParts")->isEnabled());
}

TEST_F(GridsPageTest, PanelEntriesAsATable) {
    TwoSquares();
    ShowGridsPage();
    const int left = BlockAt(2, 2);
    // In this mode a block comes first and its edges second, so edge selection stays disabled
    // until a block has been clicked.
    Press("TabGridByBlock");
    EXPECT_TRUE(Find("SpeedButtonSelectBlock")->isChecked());
    EXPECT_FALSE(Find("SpeedButtonSelectEdges")->isEnabled());
    ClickAt(Screen(2, 2));
    EXPECT_TRUE(Find("SpeedButtonSelectEdges")->isChecked());
    EXPECT_TRUE(Find<QLabel>("LabelEscBlock")->isVisible());
    ClickAt(EdgeMiddle(shared));
    ASSERT_TRUE(Find<QLineEdit>("EditPower")->isEnabled());

    const std::string lower = "Refinement parameter lower than 1; is assigned equal to 1.|Grid param";
    const std::string high = "Refinement parameter is too high; reduced to 5.|Grid param";
    const std::string delaunay = "Invalid Delaney grid parameter;\nShould be from 1.0 to 2.0|Grid param";
    struct Case {
        const char *name;
        const char *intervals, *power, *coefficient;
        std::string box;
        const char *powerShown;  // the edit afterwards
        int n;                   // stored count (0: nothing stored)
        float ratio;
    };
    // The rows run in order on the same edge and differ in their counts, so a stale value can't
    // pass. The "2.0" row stores 5 intervals with ratio 2; the two refused coefficients after it
    // must leave both alone. The comma row stores 7 and 1.5, which the refused 65536 must leave in
    // turn.
    const Case cases[] = {
        {"power 0.5", "3", "0.5", "1.25", lower, "1", 3, 1},
        {"power 7", "4", "7", "1.25", high, "5", 4, 5},
        {"coefficient 2.0", "5", "2", "2.0", "", "2", 5, 2},
        {"coefficient 2.01", "6", "2", "2.01", delaunay, "2", 0, 0},
        {"coefficient 0.99", "6", "2", "0.99", delaunay, "2", 0, 0},
        {"coefficient with a comma", "7", "1.5", "1,5", "", "1.5", 7, 1.5f},
        {"65536 intervals", "65536", "1", "1.25", "Invalid number of intervals.|Grid param", "1", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EdgeGridRecType before = Setting(left, shared);
        Type("EditNParts", QLatin1String(c.intervals));
        Type("EditPower", QLatin1String(c.power));
        Type("EditCoeff", QLatin1String(c.coefficient));
        Press("BitBtnApply");
        const std::vector<std::string> shown = TakeBoxes();
        EXPECT_EQ(shown, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        // An out-of-range power is corrected in the field too: 0.5 becomes 1 and 7 becomes 5. In
        // the refused rows the typed power stays as it was.
        EXPECT_EQ(Text("EditPower"), QLatin1String(c.powerShown));
        const EdgeGridRecType after = Setting(left, shared);
        EXPECT_EQ(after.Intervals, c.n ? c.n : before.Intervals);
        EXPECT_FLOAT_EQ(after.Ratio, c.n ? c.ratio : before.Ratio);
    }
    // The coefficient is stored as typed.
    EXPECT_EQ(GetParamStr(QStringLiteral("GridCoeff"), QString(), doc->GridOptions), QStringLiteral("1,5"));
    bool del = false;
    QString coefficient;
    doc->GetBlockGridOptions(left, del, coefficient);
    EXPECT_EQ(coefficient, QStringLiteral("1,5"));

    // The steps keep their ranges; the up and down buttons do not apply.
    Type("EditNParts", QStringLiteral("1"));
    // Stepping stops at both ends of the range, 1 and 65535. The next value up, 65536, is the one
    // refused in the table.
    Press("SpeedButtonNPartsDown");
    EXPECT_EQ(Text("EditNParts"), QStringLiteral("1"));
    Type("EditNParts", QStringLiteral("65535"));
    Press("SpeedButtonNPartsUp");
    EXPECT_EQ(Text("EditNParts"), QStringLiteral("65535"));
    // Still the count from the comma row, which shows that typing and stepping stored nothing.
    EXPECT_EQ(Setting(left, shared).Intervals, 7);
    Type("EditCoeff", QStringLiteral("1.95"));
    Press("SpeedButtonCoeffPlus01");
    // The step from 1.95 ends at the upper limit, which is itself an accepted value, as the "2.0"
    // row showed.
    EXPECT_EQ(Text("EditCoeff"), QStringLiteral("2.00"));

    // Esc gives the block back.
    SendModeEvent(MeEsc);
    EXPECT_TRUE(Find("SpeedButtonSelectBlock")->isChecked());
    EXPECT_FALSE(Find("SpeedButtonSelectEdges")->isEnabled());
    EXPECT_EQ(doc->CurrentGridBlock, 0);
}

// A value typed (or stepped) in the panel and not applied waits: dropped, the
// field shows the stored value again; applied, it is stored as Apply stores it.
TEST_F(GridsPageTest, TypedGridParametersWaitUntilAppliedOrDropped) {
    TwoSquares();
    ShowGridsPage();
    const int left = BlockAt(2, 2);
    ClickAt(EdgeMiddle(shared));
    // Gives the edge a stored count, so that the rows below have a number to fall back to and to
    // step from.
    Press("SpeedButtonNParts10");
    ASSERT_EQ(Setting(left, shared).Intervals, 10);
    const struct {
        const char *name, *tab, *field, *typed;  // typed "": the up step is pressed
        // Reads from the document and not from the panel, so a field that merely looks right can't
        // satisfy the check.
        std::function<QString()> stored;
    } cases[] = {
        {"intervals", "TabGridByEdges", "EditNParts", "9", [&] { return QString::number(Setting(left, shared).Intervals); }},
        {"power", "TabGridByBlock", "EditPower", "2", [&] { return QString::number(Setting(left, shared).Ratio); }},
        {"coefficient", "TabGridByEdges", "EditCoeff", "1.5",
         [&] { return GetParamStr(QStringLiteral("GridCoeff"), QString(), doc->GridOptions); }},
        {"intervals stepped", "TabGridByBlock", "EditNParts", "", [&] { return QString::number(Setting(left, shared).Intervals); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Press(c.tab);
        // The block mode needs its block chosen before the edge can be clicked; the edge mode
        // takes the edge directly.
        if (QLatin1String(c.tab) == QLatin1String("TabGridByBlock")) ClickAt(Screen(2, 2));
        ClickAt(EdgeMiddle(shared));
        ASSERT_TRUE(Find<QLineEdit>(c.field)->isEnabled());
        ASSERT_FALSE(page->GridParamPending());
        // The field's text and the stored value are remembered separately, since the two strings
        // need not be alike before anything has been applied.
        const QString held = Text(c.field), before = c.stored();
        // The stepped row expects one more than the field shows. The first row has by then stored
        // 9, so this row steps to 10.
        const QString typed = *c.typed ? QString::fromLatin1(c.typed) : QString::number(held.toInt() + 1);
        // Dropping comes first because it must restore the starting state; the second pass then
        // enters the same value from the same state and applies it.
        for (const bool apply : {false, true}) {
            if (*c.typed)
                Type(c.field, typed);
            else
                Press("SpeedButtonNPartsUp");
            EXPECT_EQ(Text(c.field), typed);
            EXPECT_TRUE(page->GridParamPending());
            page->SettleGridParam(apply);
            EXPECT_FALSE(page->GridParamPending());
            EXPECT_EQ(Text(c.field), apply ? typed : held);
            EXPECT_EQ(c.stored(), apply ? typed : before);
        }
    }
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(GridsPageTest, AutoGridByBlocksAndCopyGridsStagesByMouse) {
    TwoSquares();
    ShowGridsPage();
    const int left = BlockAt(2, 2), right = BlockAt(6, 2);

    Press("TabAutoGridByBlocks");
    // A base edge can be picked only after a block has been chosen, so the button is disabled at
    // first.
    EXPECT_FALSE(Find("SpeedButtonSelectBaseEdge")->isEnabled());
    ClickAt(Screen(2, 2));
    EXPECT_TRUE(Find<QLabel>("PanelBlockId")->text().startsWith(QStringLiteral("Block ")));
    Press("SpeedButtonSelectBaseEdge");
    EXPECT_TRUE(Find<QLabel>("LabelEscBlocks")->isVisible());
    ClickAt(EdgeMiddle(shared));
    std::int32_t base = 0;
    doc->FindBaseEdge(base);
    // The click in the base edge stage is read back from the document, which keeps the chosen
    // edge's id.
    EXPECT_EQ(base, shared);
    Type("EditNParts", QStringLiteral("6"));
    Press("BitBtnApply");
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(Setting(left, shared).Intervals, 6);
    EXPECT_TRUE(doc->BlockHasGrid(left));
    // Only the chosen block is meshed, although the base edge is shared with its neighbour. The
    // copy stage below relies on the right block still being without a grid.
    EXPECT_FALSE(doc->BlockHasGrid(right));
    SendModeEvent(MeEsc);
    EXPECT_TRUE(Find("SpeedButtonSelectBlocks")->isChecked());

    Press("TabCopyGrids");
    EXPECT_TRUE(Find("SpeedButtonSelectSource")->isChecked());
    EXPECT_FALSE(Find("SpeedButtonSelectDestination")->isEnabled());
    ClickAt(Screen(6, 2));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No grid has been created in this block.|Grids"});
    // A block without a grid can't be a source, so the page stays in the source stage and the next
    // click is again taken as the source.
    EXPECT_TRUE(Find("SpeedButtonSelectSource")->isChecked());
    ClickAt(Screen(2, 2));
    EXPECT_TRUE(Find("SpeedButtonSelectDestination")->isChecked());
    EXPECT_TRUE(Find<QLabel>("LabelEscSource")->isVisible());
    ClickAt(Screen(6, 2));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(doc->BlockHasGrid(right));
    EXPECT_TRUE(services.mainEnabled);
    SendModeEvent(MeEsc);
    EXPECT_TRUE(Find("SpeedButtonSelectSource")->isChecked());

    // The copy mode is the main window's setting.
    Press("RadioButtonCopyRanges");
    // The fixture's own variable changes because the page was built with it, and the document's
    // flag has to follow.
    EXPECT_TRUE(copyRanges);
    EXPECT_TRUE(doc->ScaleIntervalsOnCopy);
}

TEST_F(GridsPageTest, MatchingMarksAppliedCancelledOrDroppedByASubModeChange) {
    TwoSquares();
    ShowGridsPage();
    ClickAt(EdgeMiddle(shared));
    Press("RadioButtonEdgesAll");
    // Both squares get 5 intervals on all edges and with them a grid, the starting point for the
    // checks on grids being kept.
    Press("SpeedButtonNParts5");
    ASSERT_TRUE(doc->BlockHasGrid(BlockAt(2, 2)));
    bool marked = true;

    Press("TabMismatchedEdges");
    EXPECT_FALSE(Find<QWidget>("PanelGridParam")->isVisible());
    EXPECT_FALSE(Find("RadioButtonMatchedRequired")->isEnabled());
    ClickAt(EdgeMiddle(shared));
    EXPECT_TRUE(Find("RadioButtonMismatchedAllowed")->isChecked());
    EXPECT_FALSE(Find("BitBtnApplyMatching")->isEnabled());
    Press("RadioButtonMatchedRequired");
    EXPECT_TRUE(Find("BitBtnApplyMatching")->isEnabled());
    Press("BitBtnCancelMatching");
    // Cancel must leave the mark unset in the document and return the button to its disabled
    // state, as nothing is then waiting to be applied.
    doc->GetCoinside(shared, marked);
    EXPECT_FALSE(marked);
    EXPECT_FALSE(Find("BitBtnApplyMatching")->isEnabled());

    Press("RadioButtonMatchedRequired");
    Press("BitBtnApplyMatching");
    doc->GetCoinside(shared, marked);
    EXPECT_TRUE(marked);

    // Unapplied: the mark goes back, and with it the grids made for it are
    // the grids of the marks that stay; none is out of date, none is made again.
    Press("RadioButtonMismatchedAllowed");
    // Emptied just before the tab change, so any panel found afterwards was caused by leaving the
    // mode. An empty list then shows that no grid was made again.
    services.panels.clear();
    Press("TabGridByEdges");
    doc->GetCoinside(shared, marked);
    EXPECT_TRUE(marked);
    EXPECT_EQ(services.panels, std::vector<std::string>{});
    EXPECT_TRUE(doc->BlocksWithoutGrid().isEmpty());
    EXPECT_TRUE(services.mainEnabled);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(GridsPageTest, DebugPointsFileReadOnceAndDrawn) {
    TwoSquares();
    ShowGridsPage();
    const QString bad = dir.filePath(QStringLiteral("bad.txt")), good = dir.filePath(QStringLiteral("good.txt"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1 2\n\n3 4 5\n");
        QFile g(good);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // Two points in mixed forms: a space or a semicolon between the numbers, Windows line ends
        // and a blank line. Both files are closed at the end of this block, so their content is on
        // disk before the page reads it.
        g.write("2 -2\r\n\r\n6;-2\r\n");
    }
    page->AskPointsFile = [&] { return good; };
    Press("BitBtnPoints");
    ASSERT_EQ(doc->DebugPoints.size(), 2u);
    const QPoint at = Screen(doc->DebugPoints[0].X, doc->DebugPoints[0].Y);
    // Samples the offscreen bitmap at the first point's screen position, which shows that the
    // points were drawn and not just loaded.
    EXPECT_EQ(adapter.Bitmap()->pixelColor(at), ToQColor(SchemeColor(5)));

    page->AskPointsFile = [&] { return bad; };
    Press("BitBtnPoints");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid line 3|"});
    // A failed read leaves no points at all; the two from the good file are gone as well.
    EXPECT_TRUE(doc->DebugPoints.empty());
}

// With a program path pointing at nothing the launch's reason is shown and no grid made.
TEST_F(GridsPageTest, AMissingGeneratorIsReportedAndMakesNoGrid) {
    Pentagon();
    ShowGridsPage();
    SetMeshGeneratorPath(dir.filePath(QStringLiteral("no-such-program")));
    ClickAt(EdgeMiddle(doc->Lines[1].Id));
    Press("RadioButtonEdgesAll");
    Press("SpeedButtonNParts10");
    // Two boxes in a fixed order: first the launch says why it failed, then the page sums up which
    // blocks got no grid.
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Grid generator not found.|Grid",
                                                     "1 block grid creation failed.\n"
                                                     "\"No Name\" (ID=1): the grid generator gave no grid it could use.|Grid param"}));
    EXPECT_FALSE(doc->BlockHasGrid(BlockAt(2, 2)));
    // With no grid in the drawing the label is blank and doesn't show a count of 0.
    EXPECT_EQ(Cells(), QString());
    EXPECT_TRUE(services.mainEnabled);
}

// Esc while the program runs stops it; the same setting applied again meshes.
TEST_F(GridsPageTest, AStoppedMeshIsReportedAndThePageStaysUsable) {
    Pentagon();
    ShowGridsPage();
    SetMeshGeneratorPath(QString::fromStdString(platform::ExecutableFolder()) + QStringLiteral("fake_trimoraw"));
    // The fake program would sleep for 30 seconds, far longer than the test should take, so the
    // launch ends early only if the key stops it.
    qputenv("FAKE_MESHER_SLEEP_MS", "30000");
    // Sends Esc at each keep-alive poll, while the launch is waiting for the program. The key goes
    // to the page itself, as it would from the keyboard.
    services.onPoll = [this] { QTest::keyClick(page, Qt::Key_Escape); };
    ClickAt(EdgeMiddle(doc->Lines[1].Id));
    Press("RadioButtonEdgesAll");
    Press("SpeedButtonNParts10");
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Can not create grid.|Grid",
                                                     "1 block grid creation failed.\n"
                                                     "\"No Name\" (ID=1): the grid generator gave no grid it could use.|Grid param"}));
    EXPECT_FALSE(services.enabledDuringRun);
    EXPECT_TRUE(services.mainEnabled);
    const int block = BlockAt(2, 2);
    EXPECT_FALSE(doc->BlockHasGrid(block));

#ifdef GEOMETRY_HAVE_TRIMORAW
    // The hook has to go first, or it would stop this run as well.
    services.onPoll = nullptr;
    SetMeshGeneratorPath(QString());
    Press("SpeedButtonNParts10");
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(doc->BlockHasGrid(block));
#endif
}

// A mesh the program refuses, through "Apply": its stated cause follows "Can
// not create grid." in the page's message, whether it came in the program's log
// or, where it could write none, on its standard error with its exit status.
TEST_F(GridsPageTest, TheMeshersStatedCauseReachesThePage) {
    Pentagon();
    ShowGridsPage();
    SetMeshGeneratorPath(QString::fromStdString(platform::ExecutableFolder()) + QStringLiteral("fake_trimoraw"));
    ClickAt(EdgeMiddle(doc->Lines[1].Id));
    Press("RadioButtonEdgesAll");
    // A null entry leaves its variable unset, so each row exercises one route for the cause: the
    // log alone, or standard error with an exit status.
    const struct {
        const char *name, *log, *said, *status, *intervals, *cause;
    } cases[] = {
        {"its log", "\nBoundary recovery failed:\n segment 3 crosses segment 1.\n", nullptr, nullptr, "10",
         "The grid generator says: Boundary recovery failed: segment 3 crosses segment 1."},
        {"its standard error", nullptr, "trimoraw: not enough memory for a mesh of about 1200000 nodes\n", "1", "12",
         "The grid generator says: not enough memory for a mesh of about 1200000 nodes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.log) qputenv("FAKE_MESHER_LOG", c.log);
        if (c.said) qputenv("FAKE_MESHER_STDERR", c.said);
        if (c.status) qputenv("FAKE_MESHER_STATUS", c.status);
        Type("EditNParts", QString::fromLatin1(c.intervals));
        Press("BitBtnApply");
        // Cleared before the assertions, since a failed ASSERT returns at once and TearDown
        // doesn't clear these three.
        for (const char *name : {"FAKE_MESHER_LOG", "FAKE_MESHER_STDERR", "FAKE_MESHER_STATUS"}) qunsetenv(name);
        const std::vector<std::string> boxes = TakeBoxes();
        ASSERT_FALSE(boxes.empty());
        // Line breaks and indents of the log are folded into single spaces, and the program's own
        // name is cut from the front of the standard error text. Only the first box is compared;
        // the page's summary may follow it.
        EXPECT_EQ(boxes[0], std::string("Can not create grid.\n") + c.cause + "|Grid");
        EXPECT_FALSE(doc->BlockHasGrid(BlockAt(2, 2)));
    }
}

#ifdef GEOMETRY_HAVE_TRIMORAW
// A block that cannot be structured, meshed by the real program from "Grid by
// Edges" with "Delauney" 1.25, saved and read by the solver's grid reader.
TEST_F(GridsPageTest, TheRealProgramMeshesAFiveSidedBlockAndTheSolverReadsIt) {
    Pentagon();
    ShowGridsPage();
    const int block = BlockAt(2, 2);
    ClickAt(EdgeMiddle(doc->Lines[1].Id));
    // The method and its coefficient are the panel's defaults; the test doesn't set them, and the
    // launch below must receive them unchanged.
    EXPECT_TRUE(Find("RadioButtonDelauney")->isChecked());
    EXPECT_EQ(Text("EditCoeff"), QStringLiteral("1.25"));
    Press("RadioButtonEdgesAll");
    Press("SpeedButtonNParts10");
    EXPECT_TRUE(TakeBoxes().empty());
    // A five-sided block can't be structured, so the external program is needed, and a single
    // launch serves the single block.
    EXPECT_EQ(services.runs, 1);
    EXPECT_TRUE(services.lastDelaunay);
    EXPECT_EQ(services.lastCoefficient, QStringLiteral("1.25"));
    EXPECT_FALSE(services.enabledDuringRun);
    EXPECT_EQ(services.panels, (std::vector<std::string>{"Working...", "Creating grids..."}));
    ASSERT_TRUE(doc->BlockHasGrid(block));
    EXPECT_EQ(doc->Contours[block].GridKind, 2);
    // Counted in the document now and compared at the end with what the solver reads from the
    // saved file.
    const int cells = int(doc->Contours[block].Grid.Cells.size());
    EXPECT_GT(cells, 20);
    EXPECT_EQ(Cells(), QStringLiteral("Total grid cells: ") + QString::number(cells) + QLatin1Char(' '));

    doc->Contours[block].Description = QStringLiteral("$M=Copper;$N=Die;");
    const QString path = dir.filePath(QStringLiteral("lamp.kvr"));
    SerResetStreamSize();
    // The file is written in two passes. The serializer creates it with the geometry and must be
    // closed before the grid and block sections are appended to the same path through the
    // document's own text file.
    SerOpen(SerTextWrite, path, QStringLiteral("%Geometry"), nullptr);
    doc->ExchangeDocument();
    SerClose();
    ASSERT_TRUE(SerOk());
    ASSERT_TRUE(doc->OutputTextFile.Append(path));
    doc->WriteGridsSection();
    doc->WriteBlocksSection();
    doc->WriteBlocksParametersSection();
    doc->WriteBoundsParametersSection();
    ASSERT_TRUE(doc->OutputTextFile.Close());

    TGrid grid;
    // The reader returns an error text, so an empty string means success. It is converted to UTF-8
    // so that a failure prints readably.
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(QFile::encodeName(path).toStdString(), u"%Geometry", 1)), "");
    ASSERT_EQ(grid.NBlocks(), 1);
    EXPECT_EQ(grid.Block(1).NCells(), cells);
}
#endif

}  // namespace

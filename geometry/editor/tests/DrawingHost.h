/*
 * Gives the drawing tests a real page and document to work on, with small substitutes for the rest
 * of the editor. Requests of the document for sizes, the bitmap or a repaint pass through the
 * services object to the paint-box adapter, while calls for the main window and the wait panel are
 * merely recorded or ignored. In the other direction, the fixture's mouse helpers send events to
 * the paint box, and a test then reads the result from the document. The helpers share the set of
 * held buttons, and time moves when a test advances it.
 */
#pragma once

#include "foundation/ClrScheme.h"
#include "foundation/Utils.h"
#include "geometry/editor/DrawGeom.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/InfBlocks.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "geometry/model/DwComplete.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The editor as the document sees it, over a paint-box adapter.
class AdapterServices final : public GeomEditorServices {
  public:
    // Keeps a reference, so the adapter must outlive this object.
    explicit AdapterServices(TPBoxEv &box) : box(box) {}
    bool HasPaintBox() const override { return box.HasPaintBox(); }
    int PaintBoxWidth() const override { return box.Width(); }
    int PaintBoxHeight() const override { return box.Height(); }
    QImage *OffscreenBitmap() override { return box.Bitmap(); }
    void FitBitmap() override { box.FitBitmap(); }
    void Repaint() override { box.Repaint(); }
    void SetActiveArea(int x1, int y1, int x2, int y2) override { box.SetActiveArea(x1, y1, x2, y2); }
    void SetMirrorAxis(bool both, int axis) override { box.SetMirrorAxis(both, axis); }
    int MouseSide() const override { return box.MouseSide(); }
    void SetHoverSearch(bool on) override {
        if (hover) hover->Set(on);
    }
    // Without a hover search there is nothing to pause, and the answer is false.
    bool PauseHoverSearch() override { return hover ? hover->Pause() : false; }
    void FocusEditorWindow() override {}
    // The leading colons reach the global function; without them the method would call itself.
    QWidget *CurrentPageWindow() override { return ::CurrentPageWindow(); }
    void ClearCheckOnRunInfo() override {}
    // Reports failure each time, so a test never starts a mesh run.
    void RunMeshGenerator(bool, const QString &, const QString &, bool &ok, const QString &, bool) override {
        ok = false;
    }
    void CmEnableMainWindow(int enable) override { mainEnabled = enable != 0; }
    void CmProcessMessages() override {}
    void CmShowWaitPanel(const QString &text) override { waitPanel = text; }
    void CmSetWaitPanelProgress(int) override {}
    void CmHideWaitPanel() override { waitPanel.clear(); }

    // Left here for tests to read: the last enabled state asked for, and the wait text, which is
    // empty once the panel is hidden.
    bool mainEnabled = true;
    QString waitPanel;
    // The hover search the document pauses around redraws; none by default.
    HoverSearch *hover = nullptr;

  private:
    TPBoxEv &box;
};

// A hub with no features to offer: the document gets an empty string.
class NoHub final : public ProjectHubServices {
  public:
    QString PrgCfgGetFeatures() override { return QString(); }
};

// The Geometry page in a plain window over a document, with a fake clock, scripted
// boxes and a known view: 10 pixels a unit, the user origin at pixel (100, 300),
// user Y up. Page pixel (100 + 10 x, 300 - 10 y) is user (x, y).
class DrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These settings live outside the fixture and outlast a test, so they are written again
        // for each one, before the document and the page are made.
        HostEditorName = QStringLiteral("Geometry");
        HostLengthUnit = QStringLiteral("mm");
        HostPageWidth = 50;
        HostPageHeight = 30;
        HostDigits = 4;
        SetColorScheme(1);
        InitPageWindows();
        doc = std::make_unique<DwgComplete>(&services, &hub);
        doc->Clear(1);
        doc->AxisSym = false;
        doc->CurrentFrame = 1;
        adapter.SetDocument(doc.get());
        host.resize(700, 500);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Owned by the host window through Qt's parent link, so the fixture holds a plain pointer
        // and must not delete it.
        page = new TFormGeom(adapter, *doc, QStringLiteral("mm"), &host);
        layout->addWidget(page);
        SetMainWindow(&host, &host);
        RegisterPage(1, QStringLiteral("GEOM"), page);
        InitDrawModes(doc.get(), &adapter, page);
        host.show();
        // A failure here ends the setup and skips the test body, so no test sends events to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        adapter.Enabled = true;
        ShowPage(1);
        // Comes last, so the known scale and origin hold whatever view was there when the page was
        // shown.
        SetView();
    }

    // Runs while the members still exist, and takes their addresses out of the draw modes and the
    // main-window setting before they are destroyed.
    void TearDown() override {
        InitDrawModes(nullptr, nullptr, nullptr);
        SetMainWindow(nullptr, nullptr);
        InitPageWindows();
    }

    void SetView() {
        doc->Scale = 10;
        doc->ViewOrigin = {100, 300};
        doc->GridShown = false;
        doc->AlignToGrid = false;
        doc->Redraw();
    }

    QWidget *Box() const { return page->PaintBoxGeom(); }
    // The user point (2, 5) gives pixel (120, 250). Fractions are cut, not rounded: x = 0.25 gives
    // 102.5 and so pixel 102.
    static QPoint At(double ux, double uy) { return QPoint(int(100 + 10 * ux), int(300 - 10 * uy)); }

    void Advance(std::uint32_t ms) { now += ms; }
    // Mouse events go straight to the paint box (the platform's cursor plays no
    // part), carrying the buttons held, as the window system would send them.
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(p), QPointF(Box()->mapToGlobal(p)), button, held, mods);
        QCoreApplication::sendEvent(Box(), &e);
    }
    void Move(QPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton); }
    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        // Updated before the event is sent, since Qt reports a press with its button already among
        // those held, and a release with it already gone.
        held |= button;
        Send(QEvent::MouseButtonPress, p, button);
    }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        held &= ~Qt::MouseButtons(button);
        Send(QEvent::MouseButtonRelease, p, button);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The pointer arrives first, as with a real mouse; this move carries no modifiers even
        // when the click does.
        Move(p);
        held |= Qt::LeftButton;
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        held &= ~Qt::MouseButtons(Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, mods);
    }
    void DoubleClick(QPoint p) {
        Click(p);
        held |= Qt::LeftButton;
        // Qt sends the double click in place of the second press, so a full click comes first and
        // one more release follows.
        Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        held &= ~Qt::MouseButtons(Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    // A left drag from a to b in steps.
    void Drag(QPoint a, QPoint b, int steps = 4) {
        Move(a);
        Press(a);
        // Multiplies before dividing, so the last move lands exactly on b. From (0, 0) to (40, 20)
        // in 4 steps the moves go to (10, 5), (20, 10), (30, 15) and (40, 20).
        for (int i = 1; i <= steps; ++i) Move(a + (b - a) * i / steps);
        Release(b);
    }
    void Tool(const char *name) { QTest::mouseClick(page->Button(QLatin1String(name)), Qt::LeftButton); }

    // The user coordinates of a point.
    QPointF UserPoint(int n) const {
        double ux, uy;
        doc->ModelToUser(doc->Points[n].X, doc->Points[n].Y, ux, uy);
        return QPointF(ux, uy);
    }
    // End 1 is the line's first point; any other value gives the second.
    QPointF LineEnd(int line, int end) const {
        return UserPoint(end == 1 ? doc->Lines[line].P1 : doc->Lines[line].P2);
    }

    Qt::MouseButtons held = Qt::NoButton;
    std::uint32_t now = 1000;
    platform::ScopedTickSource clock{[this] { return now; }};
    ScriptedBoxes boxes;
    // The order of the members matters, as they are destroyed from the last to the first: the host
    // goes with its page, then the document the page refers to, then the services the document was
    // given, and at last this adapter, which the services refer to.
    TPBoxEv adapter;
    AdapterServices services{adapter};
    NoHub hub;
    std::unique_ptr<DwgComplete> doc;
    QWidget host;
    TFormGeom *page = nullptr;
};

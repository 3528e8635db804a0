/*
 * Gives each test an empty document, its drawing adapter and a shown window, and turns mouse input
 * at pixel positions into picks of blocks and edges. A test calls LoadExample and then
 * ShowBlocksPage, whose scan fills the map of block points that Click reads. UseLibrary hands the
 * page a parameter library and updates the bounds value that the page reads through a callback.
 * The mouse events go straight to the paint box, so their handlers have run by the time a click
 * helper returns.
 */
#pragma once

// The Blocks page in a plain window over the example lamp's drawing, with the
// page's four tabs and the paint-box adapter; clicks reach blocks by screen points.

#include "geometry/editor/BlocktuneFunc.h"
#include "geometry/editor/DrawTransport.h"
#include "geometry/editor/tests/DrawingHost.h"
#include "foundation/RWUtils.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

#include <map>

inline const QString Example = QStringLiteral(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");

// GoogleTest finds this overload by argument lookup, so a failed comparison shows the string as
// readable text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// The block-parameter editor libraries of the program folder, loaded once.
inline BlockParamLibraries &Libraries() {
    // Held through a pointer that is not deleted, so a library loaded by one test stays loaded for
    // the next.
    static auto *libraries = new BlockParamLibraries;
    return *libraries;
}

class BlocksPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostEditorName = QStringLiteral("Geometry");
        HostLengthUnit = QStringLiteral("mm");
        SetColorScheme(1);
        InitPageWindows();
        doc = std::make_unique<DwgComplete>(&services, &hub);
        doc->Clear(1);
        doc->CurrentFrame = 1;
        adapter.SetDocument(doc.get());
        host.resize(900, 600);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The callback reads the member when it is called, so a later UseLibrary changes what the
        // page gets. The host becomes the page's parent and deletes it.
        page = new TFormTransport(adapter, *doc, [this] { return bounds; }, &host);
        layout->addWidget(page);
        SetMainWindow(&host, &host);
        RegisterPage(1, QStringLiteral("GEOM"), &geometryPage);
        RegisterPage(2, QStringLiteral("TRANSPORT"), page);
        InitDrawModes(doc.get(), &adapter, nullptr);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        adapter.Enabled = true;
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the nulls replace their
    // addresses while they are still valid.
    void TearDown() override {
        InitDrawModes(nullptr, nullptr, nullptr);
        SetMainWindow(nullptr, nullptr);
        InitPageWindows();
    }

    void LoadExample() {
        SerResetStreamSize();
        SerOpen(SerTextRead, Example, QStringLiteral("%Geometry"), nullptr);
        doc->ExchangeDocument();
        SerClose();
        ASSERT_TRUE(SerOk());
        doc->CurrentFrame = 1;
        // Loading must not count as an edit, so the tests compare against a fresh count.
        doc->ChangeCount = 0;
    }
    void ShowBlocksPage() {
        ShowPage(2);
        doc->ShowPage();
        doc->Redraw();
        FindBlocks();
    }
    // One screen point inside each block of the current frame.
    void FindBlocks() {
        // The scan steps by 3 pixels and keeps the first hit of each block, with 0 meaning no
        // block there. A block thinner than a step can be missed, and the points go stale once the
        // view changes.
        at.clear();
        QWidget *box = page->PaintBoxTransport();
        for (int y = 2; y < box->height(); y += 3)
            for (int x = 2; x < box->width(); x += 3)
                if (const int b = doc->FindBlockAtScreenPoint(x, y); b && !at.count(b)) at[b] = QPoint(x, y);
    }
    // The left button is the cause of both press and release; buttons is the state after the
    // event, so a press passes Left and a release passes none.
    void Send(QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QWidget *box = page->PaintBoxTransport();
        QMouseEvent e(type, QPointF(p), QPointF(box->mapToGlobal(p)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &e);
    }
    // The page edits parameters with the named library ("Blocktune.dll", "Blockpeek.dll").
    void UseLibrary(const char *name) {
        ASSERT_TRUE(Libraries().LoadEpLibrary(QString::fromLatin1(name), LUCIDRA_BIN_DIR).isEmpty());
        BlockParamHost params;
        params.Ep = &Libraries().Ep();
        page->SetBlockParamHost(params);
        bounds = Libraries().BoundsExists();
    }
    // A screen point on an edge of the bound key (0: one without parameters);
    // skip passes over that many points first.
    QPoint EdgeWithKey(std::uint16_t wanted, int skip = 0) {
        QWidget *box = page->PaintBoxTransport();
        for (int y = 2; y < box->height(); y += 2)
            for (int x = 2; x < box->width(); x += 2) {
                std::uint16_t key = 0;
                bool found = false;
                doc->FindBoundAtScreenPoint(x, y, key, found);
                // The && chain counts skip down only on a match. With skip = 2 the third matching
                // point is returned, which may still lie on the same edge as the first.
                if (found && key == wanted && skip-- == 0) return {x, y};
            }
        ADD_FAILURE() << "no edge with key " << wanted;
        return {};
    }
    void Move(QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(page->PaintBoxTransport()->mapToGlobal(p)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page->PaintBoxTransport(), &move);
    }
    void ClickAt(QPoint p) {
        Move(p);
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    // Needs a point from FindBlocks: at() throws for a block that the scan did not meet.
    void Click(int block) {
        const QPoint p = at.at(block);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(page->PaintBoxTransport()->mapToGlobal(p)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page->PaintBoxTransport(), &move);
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    template <typename T>
    T *Find(const char *name) {
        T *w = page->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void Tab(int index) { Find<QTabWidget>("PageControlMode")->setCurrentIndex(index); }
    QStringList Items(const char *list) {
        QStringList texts;
        for (int i = 0; i < Find<QListWidget>(list)->count(); ++i) texts << Find<QListWidget>(list)->item(i)->text();
        return texts;
    }
    // Picks the list item whose text begins with the given one.
    void Pick(const char *list, const QString &start) {
        QListWidget *l = Find<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text().startsWith(start)) {
                // The item's rectangle is in viewport coordinates, so the click has to go to the
                // viewport and not to the list itself.
                const QRect r = l->visualItemRect(l->item(i));
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
        ADD_FAILURE() << "no item " << start.toStdString();
    }
    QString Description(int block) const { return doc->Contours[block].Description; }
    std::pair<int, int> TwoBlocks() const {
        EXPECT_GE(at.size(), 2u);
        return {at.begin()->first, std::next(at.begin())->first};
    }

    ScriptedBoxes boxes;
    TPBoxEv adapter;
    AdapterServices services{adapter};
    NoHub hub;
    std::unique_ptr<DwgComplete> doc;
    // Declared after doc and so destroyed before it: the page, a child of this window, goes while
    // its document still exists.
    QWidget host;
    QWidget geometryPage;
    TFormTransport *page = nullptr;
    int bounds = 3;
    std::map<int, QPoint> at;
};

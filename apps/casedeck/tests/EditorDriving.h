#pragma once

// The geometry editor inside casedeck as a user drives it: its pages by their
// tabs, the drawing by clicks at user coordinates, its modal boxes answered when
// they open.

#include "apps/casedeck/tests/PageDriving.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace shell_testing {

inline void Press(QWidget *parent, const char *name) {
    auto *button = Find<QAbstractButton>(parent, name);
    ASSERT_TRUE(button && button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

inline void PickItem(QWidget *parent, const char *list, const QString &start) {
    auto *l = Find<QListWidget>(parent, list);
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text().startsWith(start)) {
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
            return;
        }
    ADD_FAILURE() << "no item " << start.toStdString() << " in " << list;
}

// Picked by the user from a drop-down list with the keyboard.
inline void Choose(QWidget *parent, const char *combo, const QString &item) {
    auto *list = Find<QComboBox>(parent, combo);
    ASSERT_TRUE(list && list->isVisible()) << combo;
    const int index = list->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex(), index);
}

// A new object typed on the "New object" tab of the coordinate box and applied
// with Enter. The box is given the keyboard as a click into it would: a kind
// already shown is no new choice and leaves the keyboard on the list, where a
// blank is the drawing's.
inline void TypeNewObject(QWidget *window, QWidget *editor, const char *kindName, const char *text) {
    auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
    QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(1).center());
    auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Home);
    while (kind->currentText() != QLatin1String(kindName) && kind->currentIndex() + 1 < kind->count())
        QTest::keyClick(kind, Qt::Key_Down);
    ASSERT_EQ(kind->currentText(), kindName);
    auto *box = Find<QLineEdit>(editor, "EditXY");
    ASSERT_NO_FATAL_FAILURE(FocusOn(window, box));
    TypeInto(editor, "EditXY", QString::fromLatin1(text));
    QTest::keyClick(box, Qt::Key_Return);
}

// The next modal window gets handled once it shows (the call that opens it blocks).
inline void WhenModal(std::function<void(QWidget *)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000)) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        act(QApplication::activeModalWidget());
    });
}

// The next text input box that opens takes the words, typed, and is accepted
// with its button.
inline void AnswerTextInput(const QString &words) {
    WhenModal([words](QWidget *box) {
        QApplication::setActiveWindow(box);
        auto *input = Find<QLineEdit>(box, "EditInput");
        input->setFocus();
        QTest::keyClicks(input, words);
        QTest::mouseClick(Find<QAbstractButton>(box, "BitBtnAccept"), Qt::LeftButton);
    });
}

// The next box of the suite that opens (over whatever modal window is open) is
// checked and answered with the button (BitBtnYes, BitBtnNo, BitBtnCancel,
// BitBtnOk) as a click answers it; *shown gets "caption|text" of the box. A box
// refuses a click in its first 250 ms, so the click is repeated until it closes.
inline void AnswerBox(const char *button, std::string *shown) {
    QTimer::singleShot(0, [button, shown] {
        QPointer<QWidget> box;
        if (!QTest::qWaitFor([&] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal && modal->findChild<QLabel *>("LabelQuestion")) box = modal;
                return !box.isNull();
            }, 10000)) {
            ADD_FAILURE() << "no box opened";
            return;
        }
        *shown = (box->windowTitle() + QLatin1Char('|') + box->findChild<QLabel *>("LabelQuestion")->text()).toStdString();
        auto *press = box->findChild<QPushButton *>(QLatin1String(button));
        if (!press || press->isHidden()) {
            ADD_FAILURE() << "no " << button << " in the box " << *shown;
            // Closed, so that the call that opened it fails rather than waits for ever.
            if (auto *dialog = qobject_cast<QDialog *>(box.data()))
                dialog->reject();
            else
                box->close();
            return;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] {
            if (box && box->isVisible()) QTest::mouseClick(press, Qt::LeftButton);
            return box.isNull() || !box->isVisible();
        }, 10000)) << *shown;
    });
}

inline void SendMouse(QWidget *box, QEvent::Type type, QPoint p, Qt::MouseButtons held,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(box->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, mods);
    QApplication::sendEvent(box, &e);
}

// A wheel turn over a pixel of the drawing. The cursor rests there first, as a
// user's does: the drawing zooms only while the mouse is over it, and its timer
// forgets that as soon as the cursor is elsewhere than the last move said.
inline void WheelAt(QWidget *drawing, QPoint at, int delta) {
    QCursor::setPos(drawing->mapToGlobal(at));
    SendMouse(drawing, QEvent::MouseMove, at, Qt::NoButton);
    QWheelEvent wheel(QPointF(at), QPointF(drawing->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(drawing, &wheel);
    QApplication::processEvents();
}

// The drawing's pixels from the cursor read-out: two moves right of the middle
// (the axis of a fitted lamp; the left side mirrors it) give the scale and the
// origin of the page in front.
class DrawingView {
  public:
    DrawingView(QWidget *editor, QWidget *box) : box(box) {
        const QPoint a(box->width() * 55 / 100, box->height() * 4 / 10), b(box->width() * 7 / 10, box->height() * 6 / 10);
        const QPointF ua = Read(editor, box, a), ub = Read(editor, box, b);
        sx = (b.x() - a.x()) / (ub.x() - ua.x());
        sy = (b.y() - a.y()) / (ub.y() - ua.y());
        origin = QPointF(a.x() - ua.x() * sx, a.y() - ua.y() * sy);
    }
    QPoint At(double x, double y) const {
        return QPoint(int(std::lround(origin.x() + x * sx)), int(std::lround(origin.y() + y * sy)));
    }
    double Scale() const { return sx; }
    void Move(double x, double y) const {
        SendMouse(box, QEvent::MouseMove, At(x, y), Qt::NoButton);
        QApplication::processEvents();
    }
    void Click(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        const QPoint p = At(x, y);
        SendMouse(box, QEvent::MouseMove, p, Qt::NoButton, mods);
        SendMouse(box, QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        SendMouse(box, QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
        QApplication::processEvents();
    }
    // The user coordinates the read-out shows for a pixel of the drawing.
    static QPointF Read(QWidget *editor, QWidget *box, QPoint p) {
        SendMouse(box, QEvent::MouseMove, p, Qt::NoButton);
        QApplication::processEvents();
        const QString text = Find<QLabel>(editor, "LabelXY")->text();
        static const QRegularExpression number(QStringLiteral("([XY])=(-?[0-9.]+)"));
        QPointF at;
        for (auto it = number.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            (m.captured(1) == QLatin1String("X") ? at.rx() : at.ry()) = m.captured(2).toDouble();
        }
        return at;
    }

  private:
    QWidget *box;
    QPointF origin;
    double sx = 1, sy = 1;
};

// The hint the drawing shows over the block at (x, y), once it shows one. The
// mouse comes from beside the lamp, where no hint is shown, so what is read is
// not the hint of a block passed before.
inline QString HintOver(QWidget *editor, const DrawingView &view, double x, double y) {
    auto *hint = Find<QLabel>(editor, "LabelInfoMoving");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        view.Move(3, 3);
        return !hint->isVisible();
    }, 10000));
    QString text;
    view.Move(x + 0.01, y);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        view.Move(x, y);
        text = hint->isVisible() ? hint->text() : QString();
        return !text.isEmpty();
    }, 10000));
    return text;
}

// The mouse rests at a point of the drawing until the point lights up (the
// read-out shows its coordinates), as before a click that is to take it.
inline void HoverPoint(QWidget *editor, QWidget *drawing, QPoint at, const char *shownY) {
    QCursor::setPos(drawing->mapToGlobal(at));
    SendMouse(drawing, QEvent::MouseMove, at, Qt::NoButton);
    auto *readOut = Find<QLabel>(editor, "LabelXY");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readOut->text().contains(QLatin1String(shownY)); }))
        << readOut->text().toStdString();
}

// The editor's page by a click on its tab (the Geometry page's check runs), fitted
// to the window; returns its drawing.
inline QWidget *EditorPageByClick(QWidget *editor, int index) {
    auto *tabs = Find<QTabWidget>(editor, "PageControl");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    QApplication::processEvents();
    if (tabs->currentIndex() == index)
        QTest::mouseClick(Find<QAbstractButton>(editor, "SpeedButtonShowAll"), Qt::LeftButton);
    const char *boxes[] = {"PaintBoxGeom", "PaintBoxTransport", "PaintBoxGrid"};
    return Find<QWidget>(editor, boxes[index]);
}

// The block at (x, y) of the dice geometry's Blocks page (page 2 of window)
// named `name` over its name `was`, typed into the edit the user clicked and
// applied; the editor is left on its drawing page.
inline void RenameDiceBlock(CasedeckWindow &window, double x, double y, const std::string &was,
                            const std::string &name) {
    QWidget *editor = ShowPage(window, 2, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    QWidget *blocks = EditorPageByClick(editor, 1);
    auto *modes = Find<QTabWidget>(editor, "PageControlMode");
    QTest::mouseClick(modes->tabBar(), Qt::LeftButton, {}, modes->tabBar()->tabRect(2).center());
    ASSERT_EQ(modes->currentIndex(), 2);
    DrawingView(editor, blocks).Click(x, y);
    auto *edit = Find<QLineEdit>(editor, "EditBlocksName");
    ASSERT_EQ(edit->text().toStdString(), was);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(name));
    ASSERT_EQ(edit->text().toStdString(), name);
    Press(editor, "BitBtnApplyBlocksNames");
    EditorPageByClick(editor, 0);
}

// The editor's floating window of that name, once shown; null when none.
inline QWidget *ShownTopLevel(const char *name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// The real casedeck with every real library and the host's own dialog service
// beside a copy of the example lamp (not yet opened): every box of every library
// is a real box, answered by a click.
class ExampleCasedeckShowingBoxes : public ::testing::Test {
  protected:
    HostLibraries &libraries = RealLibraries();
    HostDialogs dialogs{LUCIDRA_BIN_DIR};
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    CasedeckWindow window{libraries};

    // The window closed with the project's changes dropped by No.
    void CloseDiscarding() {
        std::string shown;
        if (window.IsModified()) AnswerBox("BitBtnNo", &shown);
        window.close();
    }
};

// The example lamp opened in the shown and active casedeck of Casedeck, on the
// Lamp page's geometry editor and, when subPage is one of its pages, on that
// page fitted to the window (box is its drawing). The window is closed at the
// end with the changes dropped.
template <class Casedeck = ExampleCasedeck>
class ExampleOnLampEditor : public Casedeck {
  protected:
    explicit ExampleOnLampEditor(int subPage = -1) : subPage(subPage) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowActive(this->window));
        ASSERT_TRUE(this->window.OpenProjectFile(QString::fromStdString(this->project)));
        editor = ShowPage(this->window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        if (subPage >= 0) {
            box = EditorPageByClick(editor, subPage);
            ASSERT_NE(box, nullptr);
        }
    }
    void TearDown() override { this->CloseDiscarding(); }

    QWidget *editor = nullptr;
    QWidget *box = nullptr;

  private:
    int subPage;
};

// The count a saved project's geometry section gives ("lines", "arcs").
inline int NumberOf(const std::string &saved, const std::string &objects) {
    const std::string key = "Number of " + objects + "=";
    const auto at = saved.find(key);
    return at == std::string::npos ? -1 : std::stoi(saved.substr(at + key.size()));
}

// The points of the saved lamp drawing, in user coordinates.
inline std::vector<std::pair<double, double>> SavedPoints(const std::string &saved) {
    std::vector<std::pair<double, double>> points;
    const std::size_t end = saved.find("%END");
    for (std::size_t at = saved.find("\nPoint#"); at < end; at = saved.find("\nPoint#", at + 1)) {
        const std::size_t values = saved.find(' ', saved.find('=', at)) + 1;
        const std::size_t second = saved.find(' ', values) + 1;
        points.emplace_back(std::stod(saved.substr(values)), std::stod(saved.substr(second)));
    }
    return points;
}

// The fields after "=" of every saved record of a key ("Text#"), a field that
// is no number as NaN.
inline std::vector<std::vector<double>> SavedRecords(const std::string &saved, const std::string &key) {
    std::vector<std::vector<double>> records;
    const std::size_t end = saved.find("%END");
    for (std::size_t at = saved.find("\n" + key); at < end; at = saved.find("\n" + key, at + 1)) {
        const std::size_t from = saved.find('=', at) + 1;
        std::istringstream fields(saved.substr(from, saved.find('\n', from) - from));
        std::vector<double> values;
        for (std::string v; fields >> v;) {
            try {
                values.push_back(std::stod(v));
            } catch (...) {
                values.push_back(NAN);
            }
        }
        records.push_back(values);
    }
    return records;
}

}  // namespace shell_testing

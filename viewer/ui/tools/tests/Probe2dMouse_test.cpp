// The 2D probe opened from the main window takes the picture's mouse while it
// exists, and stores its values list only when the list can be waited for.

#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tests/PictureUser.h"

#include "viewer/ui/DrawProc.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/frames/ViewerDialogs.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace viewer {
namespace {

// Answers the save dialog with one name and counts the questions.
class SaveAnswer final : public CommonDialogService {
  public:
    explicit SaveAnswer(QString name) : name(std::move(name)), previous(SetCommonDialogService(this)) {}
    ~SaveAnswer() override { SetCommonDialogService(previous); }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        ++asked;
        return name;
    }
    int asked = 0;

  private:
    QString name;
    CommonDialogService *previous;
};

class Probe2dMouseTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        RegisterToolsWindows();
        window->OpenFileByExt(testing::RtrFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        Ticks(5);
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, box->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
    // The window from its menu item with a rectangle fixed by a double click,
    // then its corners typed and the grid given on one page.
    TFormProbe2d *FixedRectangle(bool counts, const QString &a, const QString &b) {
        Find<QAction>("MenuItemProbe2d")->trigger();
        auto *form = static_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
        EXPECT_NE(form, nullptr);
        const QPoint at = box->rect().center() + QPoint(40, 0);
        Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        const char *corners[][2] = {{"EditX1", "0"}, {"EditY1", "0"}, {"EditX2", "10"}, {"EditY2", "5"}};
        for (const auto &corner : corners)
            form->findChild<QLineEdit *>(corner[0])->setText(corner[1]);
        form->findChild<QTabWidget *>("PageControlInterval")->setCurrentIndex(counts ? 0 : 1);
        form->findChild<QLineEdit *>(counts ? "EditNX" : "EditDx")->setText(a);
        form->findChild<QLineEdit *>(counts ? "EditNY" : "EditDy")->setText(b);
        return form;
    }
    QString ListFile() const { return QString::fromStdString(scratch.Root()) + "values.txt"; }
    QStringList FilesOfTheList() const {
        return QDir(QString::fromStdString(scratch.Root())).entryList({"values*"}, QDir::Files);
    }
};

TEST_F(Probe2dMouseTest, TheRectangleFollowsThePictureAndTheIdleMouseComesBack) {
    window->InspectScreenCallback();
    Find<QAction>("MenuItemProbe2d")->trigger();
    auto *form = static_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
    ASSERT_NE(form, nullptr);
    MouseTools &tools = window->Tools();
    EXPECT_EQ(tools.Current(), MouseTools::Mode::Custom);
    EXPECT_EQ(tools.CurrentPrompt(), 1);

    const QPoint at = box->rect().center() + QPoint(40, 0);
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(tools.AreaRect().bottomRight(), form->RubberRect().bottomRight());
    EXPECT_EQ(form->RubberRect().bottomRight(), at);
    EXPECT_FALSE(form->findChild<QLineEdit *>("EditX1")->text().isEmpty());
    Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(form->State(), TFormProbe2d::Fixed);
    EXPECT_EQ(tools.CurrentPrompt(), 2);
    EXPECT_TRUE(form->findChild<QLineEdit *>("EditX1")->isEnabled());

    form->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Probe2d), nullptr);
    EXPECT_EQ(tools.Current(), MouseTools::Mode::Idle);
    EXPECT_EQ(tools.CurrentPrompt(), 0);
    EXPECT_TRUE(tools.AreaRect().isEmpty());
    EXPECT_TRUE(window->pictureDragAllowed);
}

// A rectangle dragged to its size stands there while the pointer goes into
// it, and the double click there fixes it where it was drawn, also when its
// press trembles by a pixel: that pixel's drag moves the corner by a pixel.
TEST_F(Probe2dMouseTest, TheRectangleIsFixedWhereItWasDrawn) {
    Find<QAction>("MenuItemProbe2d")->trigger();
    auto *form = static_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
    ASSERT_NE(form, nullptr);
    // On one side of the axis, so that fixing it snaps nothing.
    const QPoint from(std::max(window->View().axisPixel, 0) + 30, box->height() / 4);
    const QPoint to = from + QPoint(120, 90);
    ASSERT_LT(to.x(), box->width());
    testing::PictureUser user(box, now);
    user.Drag(from, to);
    const QRect drawn = form->RubberRect();
    ASSERT_EQ(drawn.bottomRight(), to);
    const auto field = [form](const char *name) { return form->findChild<QLineEdit *>(name)->text(); };
    const QString x1 = field("EditX1"), y1 = field("EditY1"), y2 = field("EditY2");

    const QPoint middle = drawn.center(), trembled = middle + QPoint(1, 0);
    user.MoveTo(middle);
    EXPECT_EQ(form->RubberRect(), drawn);
    user.Send(QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    user.MoveTo(trembled, Qt::LeftButton);
    user.Send(QEvent::MouseButtonRelease, trembled, Qt::LeftButton, Qt::NoButton);
    user.Send(QEvent::MouseButtonDblClick, trembled, Qt::LeftButton, Qt::LeftButton);
    user.Send(QEvent::MouseButtonRelease, trembled, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(form->State(), TFormProbe2d::Fixed);
    EXPECT_EQ(form->RubberRect(), drawn.adjusted(0, 0, 1, 0));
    EXPECT_EQ(window->Tools().AreaRect(), form->RubberRect());
    EXPECT_EQ(field("EditX1"), x1);
    EXPECT_EQ(field("EditY1"), y1);
    EXPECT_EQ(field("EditY2"), y2);

    // Esc places a new one, following the mouse again.
    QTest::keyClick(form, Qt::Key_Escape);
    ASSERT_EQ(form->State(), TFormProbe2d::Placing);
    user.MoveTo(middle);
    EXPECT_EQ(form->RubberRect().bottomRight(), middle);
    form->close();
    QApplication::processEvents();
}

// After Esc a drag begun where the pointer stands, without moving it first,
// grows the new rectangle under the pointer, not where the fixed one stood:
// Esc in the probe window and in the main window, one after another.
TEST_F(Probe2dMouseTest, ADragRightAfterEscGrowsTheRectangleUnderThePointer) {
    Find<QAction>("MenuItemProbe2d")->trigger();
    auto *form = static_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
    ASSERT_NE(form, nullptr);
    // Right of the axis all along, so that fixing it snaps nothing.
    const int axis = std::max(window->View().axisPixel, 0);
    const QPoint from(axis + 60, box->height() / 4);
    testing::PictureUser user(box, now);
    user.Drag(from, from + QPoint(60, 40));
    const QRect drawn = form->RubberRect();
    // Fixed by a double click inside it, where it stands.
    QPoint pointer = drawn.center();
    user.MoveTo(pointer);
    user.Send(QEvent::MouseButtonDblClick, pointer, Qt::LeftButton, Qt::LeftButton);
    user.Send(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(form->State(), TFormProbe2d::Fixed);
    ASSERT_EQ(form->RubberRect(), drawn);

    const struct {
        const char *name;
        QWidget *escTo;
        QPoint by;
    } cases[] = {{"Esc in the probe window", form, {20, 15}},
                 {"Esc in the main window", window.get(), {-10, -6}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize before = form->RubberRect().size();
        QTest::keyClick(c.escTo, Qt::Key_Escape);
        ASSERT_EQ(form->State(), TFormProbe2d::Placing);
        const QPoint to = pointer + c.by;
        user.Send(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
        user.MoveTo(to, Qt::LeftButton);
        user.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(form->RubberRect().bottomRight(), to);
        EXPECT_EQ(form->RubberRect().size(), before + QSize(c.by.x(), c.by.y()));
        EXPECT_EQ(window->Tools().AreaRect(), form->RubberRect());
        // It stands there: the double click at the pointer fixes it as drawn.
        const QRect grown = form->RubberRect();
        ASSERT_GT(grown.left(), axis);
        user.Send(QEvent::MouseButtonDblClick, to, Qt::LeftButton, Qt::LeftButton);
        user.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(form->State(), TFormProbe2d::Fixed);
        EXPECT_EQ(form->RubberRect(), grown);
        pointer = to;
    }
    form->close();
    QApplication::processEvents();
}

// The fixed rectangle belongs to the picture: zoomed with the wheel, panned
// with the keys and zoomed back, one after another, it is drawn over the
// region its four corner fields give, dragged on the picture or typed.
TEST_F(Probe2dMouseTest, TheFixedRectangleStaysOnItsRegionThroughZoomsAndPans) {
    Find<QAction>("MenuItemProbe2d")->trigger();
    auto *form = static_cast<TFormProbe2d *>(OpenedToolWindow(ViewerTool::Probe2d));
    ASSERT_NE(form, nullptr);
    ViewComplete &view = window->View();
    const QPoint from(std::max(view.axisPixel, 0) + 40, box->height() / 3);
    const QPoint to = from + QPoint(120, 90);
    ASSERT_LT(to.x(), box->width());
    testing::PictureUser user(box, now);
    user.Drag(from, to);
    user.MoveTo(from + QPoint(60, 45));
    user.Send(QEvent::MouseButtonDblClick, from + QPoint(60, 45), Qt::LeftButton, Qt::LeftButton);
    user.Send(QEvent::MouseButtonRelease, from + QPoint(60, 45), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(form->State(), TFormProbe2d::Fixed);

    const auto field = [form](const char *name) { return form->findChild<QLineEdit *>(name)->text().toDouble(); };
    // The rectangle as the picture shows it: the dark pixels of the overlay
    // drawn alone on white.
    const auto drawn = [this] {
        auto *overlay = box->findChild<QWidget *>("MouseToolOverlay");
        if (overlay == nullptr || !overlay->isVisible())
            return QRect();
        QImage image(overlay->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        overlay->render(&image);
        QRect dark;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    dark |= QRect(x, y, 1, 1);
        return dark;
    };
    // Its corners in picture coordinates against the fields (four significant
    // digits), within a pixel or two.
    const auto expectOnTheFields = [&](const char *when) {
        SCOPED_TRACE(when);
        const QRect r = drawn();
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(window->Tools().AreaRect(), form->RubberRect());
        const double s = view.scale;
        const auto x = [&](int pixel) { return std::abs(pixel - view.xOffset) / s; };
        const auto y = [&](int pixel) { return -(pixel - view.yOffset) / s; };
        const auto near = [s](double a, double b) { return std::abs(a - b) <= 2.0 / s + 6e-4 * std::abs(b); };
        EXPECT_PRED2(near, x(r.left()), field("EditX1"));
        EXPECT_PRED2(near, x(r.right()), field("EditX2"));
        EXPECT_PRED2(near, y(r.bottom()), field("EditY1"));
        EXPECT_PRED2(near, y(r.top()), field("EditY2"));
    };
    const auto wheel = [&](QPoint at, int delta) {
        now += 200;
        user.MoveTo(at);
        QWheelEvent event(at, box->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(box, &event);
        Ticks(5);
    };
    const auto key = [&](Qt::Key k) {
        now += 200;
        QTest::keyClick(window.get(), k);
        Ticks(5);
    };

    expectOnTheFields("as fixed");
    const double fixedScale = view.scale;
    wheel(box->rect().center() + QPoint(-100, 60), -120);
    ASSERT_GT(view.scale, fixedScale * 1.2);
    expectOnTheFields("zoomed in");
    wheel(from, -120);
    expectOnTheFields("zoomed in again");
    key(Qt::Key_Left);
    expectOnTheFields("panned left");
    key(Qt::Key_Down);
    expectOnTheFields("panned down");
    wheel(box->rect().center(), 120);
    wheel(box->rect().center(), 120);
    wheel(box->rect().center(), 120);
    ASSERT_LT(view.scale, fixedScale);
    expectOnTheFields("zoomed out");

    // Typed corners are drawn where they are, and stay there too.
    const double x2 = field("EditX2");
    form->findChild<QLineEdit *>("EditX1")->setText(QString::number(x2 / 2));
    form->findChild<QPushButton *>("BitBtnApplyXY")->click();
    expectOnTheFields("typed");
    wheel(box->rect().center(), -120);
    expectOnTheFields("typed, then zoomed");

    // Esc lets it go: nothing fixed is drawn any more.
    QTest::keyClick(form, Qt::Key_Escape);
    ASSERT_EQ(form->State(), TFormProbe2d::Placing);
    EXPECT_FALSE(view.selectedAreaShown);
    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(drawn().isEmpty());
}

// Billions of lines would run for hours into a file of hundreds of GB: the
// count is named and nothing is asked or written.
TEST_F(Probe2dMouseTest, AListTooLongToWaitForIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char *name;
        bool counts;
        QString a, b, points;
    } cases[] = {
        {"steps", false, "0.0001", "0.0001", "5000150001"},
        {"counts", true, "2000000000", "2000000000", "4e+18"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SaveAnswer save{QString()};  // were it asked, the user would cancel
        TFormProbe2d *form = FixedRectangle(c.counts, c.a, c.b);
        ASSERT_EQ(form->State(), TFormProbe2d::Fixed);
        dialogs.shown.clear();
        form->findChild<QPushButton *>("BitBtnStoreValues")->click();
        EXPECT_EQ(save.asked, 0);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, ("The values list would have " + c.points +
                                          " points; at most 10000000 can be stored.").toStdString());
        EXPECT_EQ(dialogs.shown[0].caption, "2D probe");
        form->close();
        QApplication::processEvents();
    }
}

// A list that runs past a second shows its progress with "Stop"; Stop and
// Esc end it without a file.
TEST_F(Probe2dMouseTest, AStoppedListLeavesNoFile) {
    // Every reading of the clock is 5 ms later.
    platform::ScopedTickSource clock([this] { return now += 5; });
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Stop");
        SaveAnswer save(ListFile());
        TFormProbe2d *form = FixedRectangle(true, "200", "200");
        auto *stop = form->findChild<QPushButton *>("BitBtnStop");
        ASSERT_NE(stop, nullptr);
        EXPECT_FALSE(stop->isVisible());
        // The user answers the progress once it shows.
        QTimer user;
        bool seen = false;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!stop->isVisible() || seen)
                return;
            seen = true;
            if (byEsc)
                QTest::keyClick(form, Qt::Key_Escape);
            else  // through the window, as the platform delivers a click
                QTest::mouseClick(stop->window()->windowHandle(), Qt::LeftButton, {},
                                  stop->mapTo(stop->window(), stop->rect().center()));
        });
        user.start(0);
        dialogs.shown.clear();
        form->findChild<QPushButton *>("BitBtnStoreValues")->click();
        user.stop();
        EXPECT_TRUE(seen);
        EXPECT_EQ(save.asked, 1);
        EXPECT_TRUE(FilesOfTheList().isEmpty());
        EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
        EXPECT_FALSE(stop->isVisible());
        EXPECT_EQ(form->State(), TFormProbe2d::Fixed);
        form->close();
        QApplication::processEvents();
    }
}

// The main window closed while the list is written stops the list as "Stop"
// does: no file, no report, and the window closes once the list has stopped.
TEST_F(Probe2dMouseTest, ClosingTheMainWindowStopsTheList) {
    platform::ScopedTickSource clock([this] { return now += 5; });
    SaveAnswer save(ListFile());
    TFormProbe2d *form = FixedRectangle(true, "200", "200");
    const QPointer<TFormProbe2d> probe = form;
    auto *stop = form->findChild<QPushButton *>("BitBtnStop");
    QTimer user;
    bool closed = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (stop->isVisible() && !closed) {
            closed = true;
            window->close();
        }
    });
    user.start(0);
    dialogs.answer = MrYes;
    dialogs.shown.clear();
    form->findChild<QPushButton *>("BitBtnStoreValues")->click();
    user.stop();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(FilesOfTheList().isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "Are you sure to Exit ?");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(probe);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Probe2d), nullptr);
}

// The exit question, a box of the program's own, is answered with a click
// the platform delivers while the list is written.
TEST_F(Probe2dMouseTest, TheExitQuestionDuringTheListTakesItsAnswer) {
    platform::ScopedTickSource clock([this] { return now += 5; });
    ViewerDialogService boxes;
    DialogService *recording = SetDialogService(&boxes);
    SaveAnswer save(ListFile());
    TFormProbe2d *form = FixedRectangle(true, "200", "200");
    auto *stop = form->findChild<QPushButton *>("BitBtnStop");
    QTimer user;
    bool closed = false;
    int looks = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (stop->isVisible() && !closed) {
            closed = true;
            // Posted, so that this timer looks for the box while it is open.
            QMetaObject::invokeMethod(window.get(), &QWidget::close, Qt::QueuedConnection);
        }
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // A box that takes no click would hold the test for good.
        if (++looks > 20) {
            box->reject();
            return;
        }
        if (auto *yes = box->findChild<QAbstractButton *>("BitBtnYes"))
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, yes->mapTo(box, yes->rect().center()));
    });
    user.start(0);
    form->findChild<QPushButton *>("BitBtnStoreValues")->click();
    user.stop();
    SetDialogService(recording);
    ASSERT_TRUE(closed);
    EXPECT_LE(looks, 20);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(FilesOfTheList().isEmpty());
}

// "Store values" from the window the main window opened: the list holds the
// header and one line per grid point, x varying slowest.
TEST_F(Probe2dMouseTest, StoreValuesWritesAGridPointPerLine) {
    SaveAnswer save(ListFile());
    TFormProbe2d *form = FixedRectangle(true, "4", "3");
    form->findChild<QPushButton *>("BitBtnStoreValues")->click();
    QApplication::processEvents();
    EXPECT_EQ(save.asked, 1);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, "Values list has been stored.");
    QFile file(ListFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 4 * 3 + 1);
    auto cells = [](const QString &line) {
        QStringList all = line.split('\t');
        for (QString &cell : all)
            cell = cell.trimmed();
        return all;
    };
    const QStringList header = cells(lines[0]);
    EXPECT_EQ(header.mid(0, 2), QStringList({"X", "Y"}));
    EXPECT_GT(header.size(), 2);
    const double expected[][2] = {{0, 0}, {0, 2.5}, {0, 5}, {10.0 / 3, 0}, {10, 5}};
    const int rows[] = {1, 2, 3, 4, 12};
    for (int i = 0; i < 5; ++i) {
        const QStringList line = cells(lines[rows[i]]);
        EXPECT_NEAR(line[0].toDouble(), expected[i][0], 1e-4) << rows[i];
        EXPECT_NEAR(line[1].toDouble(), expected[i][1], 1e-4) << rows[i];
    }
    file.close();
    form->close();
}

}  // namespace
}  // namespace viewer

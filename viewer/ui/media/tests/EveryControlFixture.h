// The fixture of the every-control walks over fieldscope's windows: the real
// main window on the example lamp's results (offscreen), with the commands the
// program adds to it, and the record of which named controls a walk touched.
#pragma once

#include "viewer/model/Utils.h"
#include "viewer/ui/Blend.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"
#include "viewer/ui/media/MainAnimation.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/media/SaveNameAsk.h"
#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tests/PictureUser.h"
#include "viewer/ui/tools/RegisterTools.h"
#include "viewer/ui/tools/Watch.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTextList>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <set>

namespace viewer {


inline const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

// The named controls a user can act on in a window, or in a panel of one: its
// buttons, boxes and sliders, and the items of its menus (pop-up menus
// included). The recent files' items are one control, "MenuItemFileN".
inline std::set<std::string> NamedControls(QWidget &window) {
    std::set<std::string> names;
    auto add = [&names](QString name) {
        // Qt's own (a tab bar's scroll arrows included).
        if (name.isEmpty() || name.startsWith("qt_") || name == "ScrollLeftButton" || name == "ScrollRightButton")
            return;
        static const QRegularExpression recent("^MenuItemFile[0-9]+$");
        if (recent.match(name).hasMatch())
            name = "MenuItemFileN";
        names.insert(name.toStdString());
    };
    for (QWidget *w : window.findChildren<QWidget *>())
        if (w->window() == window.window() &&
            (qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSlider *>(w)))
            add(w->objectName());
    for (QAction *a : window.findChildren<QAction *>()) {
        // A menu's action belongs to the window its menu hangs from.
        QObject *owner = a->parent();
        while (qobject_cast<QMenu *>(owner) != nullptr)
            owner = owner->parent();
        if (auto *w = qobject_cast<QWidget *>(owner);
            w != nullptr && w->window() == window.window() && !a->isSeparator())
            add(a->objectName());
    }
    return names;
}

inline int CountDifferent(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class EveryControlTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        // As the program registers them.
        RegisterBlendWindow();
        RegisterMediaWindows();
        RegisterToolsWindows();
        MainWindowTest::SetUp();
        AddMediaFileCommands(*window, *Find<QMenu>("MenuItemFile"));
        AddAnimationCommands(*window);
        const std::function<void(const std::string &)> shown = window->View().statusSink;
        window->View().statusSink = [this, shown](const std::string &text) {
            status = text;
            shown(text);
        };
        previousAsk = SetSaveNameProc([this](QWidget *, const QString &, const QString &, const QString &) {
            return QString::fromStdString(scratch.Root() + "picture.bmp");
        });
    }
    void TearDown() override {
        SetSaveNameProc(previousAsk);
        MainWindowTest::TearDown();
    }
    // The named control, recorded as walked.
    template <class T = QToolButton> T *Walk(const char *name) {
        walked.insert(name);
        T *control = window->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Press(const char *name) {
        auto *button = Walk<QAbstractButton>(name);
        ASSERT_TRUE(button != nullptr && button->isVisible() && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    void Trigger(const char *name) {
        auto *item = Walk<QAction>(name);
        ASSERT_TRUE(item != nullptr && item->isEnabled()) << name;
        item->trigger();
        QApplication::processEvents();
    }
    // The picture as shown, once the drawing passes have ended.
    QImage Picture() {
        Ticks(3);
        return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void ExpectChanged(const QImage &before, bool same = false) {
        const int n = CountDifferent(Picture(), before);
        if (same)
            EXPECT_EQ(n, 0) << "the picture did not come back";
        else
            EXPECT_GT(n, 0) << "the picture did not change";
    }

    // The named control of a tool window, recorded as walked.
    template <class T> T *In(QWidget &form, const char *name) {
        walked.insert(name);
        T *control = form.findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Click(QWidget &form, const char *name) {
        auto *button = In<QAbstractButton>(form, name);
        ASSERT_TRUE(button != nullptr && button->isVisible() && button->isEnabled()) << name;
        // A check box or radio button takes clicks on its mark and caption only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
        QApplication::processEvents();
    }
    // Every named control of the tool window was walked.
    void ExpectAllWalked(const std::set<std::string> &names) {
        for (const std::string &name : names)
            EXPECT_TRUE(walked.count(name)) << name << " is walked by none of the window's steps";
        EXPECT_FALSE(names.empty()) << "the window has no named control";
    }
    // The next colour dialog takes this colour.
    static void AnswerColour(QColor colour) {
        QTimer::singleShot(0, [colour] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
    }
    // The results on their last frame, where the temperature has spread.
    void OpenLastFrame() {
        window->OpenFileByExt(NstFile);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        auto *frames = Find<QListWidget>("ListBoxFrames");
        frames->setCurrentRow(frames->count() - 1);
        Ticks(5);
        ASSERT_EQ(window->View().currentFrame, frames->count());
    }

    testing::ScriptedCommonDialogs files;
    testing::PictureUser user{box, now};
    SaveNameProc previousAsk;
    std::set<std::string> walked;
    std::string status;  // the status line's text
};

}  // namespace viewer

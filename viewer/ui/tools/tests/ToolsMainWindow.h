#pragma once

// The main window with every tool window of this folder registered, on a
// results file the test opens.

#include "viewer/ui/tests/MainWindowFixture.h"

#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/ViewerDialogs.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <string>
#include <vector>

namespace viewer::testing {

class ToolsMainWindowTest : public MainWindowTest {
  protected:
    void Open(const std::string &path) {
        RegisterToolsWindows();
        window->OpenFileByExt(path);
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        Ticks(5);
    }
    // The window a menu item opens, as the user opens it.
    QWidget *Command(const char *item, ViewerTool which) {
        QAction *action = Find<QAction>(item);
        EXPECT_TRUE(action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
        return OpenedToolWindow(which);
    }
};

// The program's own boxes in place of the recorded ones (with the settings
// file, as the program installs them), answered as a user does: the input box gets the next typed text and "Ok" (Cancel when nothing
// is left to type), a message box is read and answered Yes, or OK.
class ProgramBoxes {
  public:
    ProgramBoxes() : previous(SetDialogService(&boxes)) {
        QObject::connect(&look, &QTimer::timeout, [this] { Answer(); });
        look.start(0);
    }
    ~ProgramBoxes() {
        look.stop();
        SetDialogService(previous);
    }
    ProgramBoxes(const ProgramBoxes &) = delete;
    ProgramBoxes &operator=(const ProgramBoxes &) = delete;

    std::deque<QString> typed;
    std::vector<std::string> read;

  private:
    void Answer() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (auto *edit = modal->findChild<QLineEdit *>("EditInput")) {
            if (typed.empty()) {
                QTest::mouseClick(modal->findChild<QPushButton *>("BitBtnCancel"), Qt::LeftButton);
                return;
            }
            edit->selectAll();
            QTest::keyClicks(edit, typed.front());
            typed.pop_front();
            QTest::mouseClick(modal->findChild<QPushButton *>("BitBtnAccept"), Qt::LeftButton);
        } else if (auto *text = modal->findChild<QLabel *>("LabelQuestion")) {
            read.push_back(text->text().toStdString());
            for (const char *name : {"BitBtnYes", "BitBtnOk"})
                if (auto *button = modal->findChild<QPushButton *>(name); button && button->isVisible()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
        }
    }
    ViewerDialogService boxes{&FieldscopeIni()};
    DialogService *previous;
    QTimer look;
};

}  // namespace viewer::testing

#pragma once

// The main window with every tool window of this folder registered, on a
// results file the test opens.

#include "viewer/ui/tests/MainWindowFixture.h"

#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QAction>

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

}  // namespace viewer::testing

#pragma once

#include "platform/IniFile.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/PictureBox.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

namespace viewer::testing {

// The example lamp's heat results (six frames, temperature active) in a view
// with a settings file of its own; redraws asked by the windows are counted.
class LampViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        OpenFieldscopeIni(scratch.Root() + "fieldscope.ini");
        view.Create(false, &settings);
        view.BindPaintBox(box);
        std::string error;
        view.ReadResultsFile(std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs", "", error,
                             false);
        ASSERT_EQ(error, "");
        ASSERT_EQ(view.LoadCategory(1), "");
        ASSERT_EQ(view.LoadFrame(6), "");
        view.SetActiveVariable(1);
    }
    void TearDown() override {
        // Windows left open are deleted before the view goes; a window's own
        // pop-ups are top-level too and go with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : QApplication::topLevelWidgets())
            windows << window;
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        view.Destroy();
        BsInit();
    }
    std::function<void()> Redraw() {
        return [this] { ++redraws; };
    }

    ScratchFolder scratch;
    RecordingDialogs dialogs;
    platform::IniFile &settings = FieldscopeIni();
    PictureBox box{600, 400};
    ViewComplete view;
    int redraws = 0;
};

}  // namespace viewer::testing

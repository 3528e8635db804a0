// fieldscope [results.cgs]: the results viewer. Creates its main
// window, which opens the file named on the command line.
#include "foundation/Instance.h"
#include "platform/FileSizeSignal.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/ViewerDialogs.h"
#include "viewer/ui/media/MainAnimation.h"
#include "viewer/ui/media/MediaWindows.h"

#include <QApplication>
#include <QMenu>

#include <clocale>

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    // On Unix, QApplication adopts the user's locale, so this has to follow it. With "C", the C
    // library reads and writes a point as the decimal sign, whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    RegisterInstance("Fieldscope");
    viewer::InitWorkDir();
    viewer::BsInit();
    viewer::OpenFieldscopeIni(viewer::DefaultFieldscopeIniPath());
    // The dialogs are given a pointer to the settings, so the ini file is opened first.
    viewer::InstallViewerDialogs(&viewer::FieldscopeIni());
    viewer::RegisterViewerWindows();
    int status = 0;
    {
        // The inner block destroys the window before ReleaseInstance runs and while app still
        // exists, which Qt widgets need.
        viewer::TFormFieldscopeDraw window;
        if (auto *file = window.findChild<QMenu *>("MenuItemFile"))
            viewer::AddMediaFileCommands(window, *file);
        viewer::AddAnimationCommands(window);
        window.show();
        status = app.exec();
    }
    ReleaseInstance();
    return status;
}

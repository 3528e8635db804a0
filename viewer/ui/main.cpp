// fieldscope [results.cgs | view.vf]: the results viewer. Creates its main
// window, which opens the file named on the command line.
#include "foundation/FormDialog.h"
#include "foundation/Instance.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"

#include <QApplication>

#include <clocale>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallQtDialogService();
    RegisterInstance("Fieldscope");
    viewer::InitWorkDir();
    viewer::BsInit();
    viewer::OpenFieldscopeIni(viewer::DefaultFieldscopeIniPath());
    viewer::RegisterViewerWindows();
    int status = 0;
    {
        viewer::TFormFieldscopeDraw window;
        window.show();
        status = app.exec();
    }
    ReleaseInstance();
    return status;
}

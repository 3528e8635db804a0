// fieldscope [results.cgs]: the results viewer. Opens the results file named on
// the command line into its main window.
#include "foundation/FormDialog.h"
#include "foundation/Instance.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/ui/DrawView.h"

#include <QApplication>

#include <clocale>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallQtDialogService();
    RegisterInstance("Fieldscope");
    viewer::InitWorkDir();
    if (viewer::IsFirstInstance())
        viewer::ClearWorkDir();
    viewer::BsInit();

    viewer::TFormFieldscopeDraw window;
    window.showMaximized();
    const QStringList arguments = app.arguments();
    if (arguments.size() > 1)
        window.OpenCommandLineFile(arguments.at(1));
    const int status = app.exec();
    ReleaseInstance();
    return status;
}

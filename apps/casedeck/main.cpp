// casedeck [project.kvr]: the host shell. Shows the project hub's pages in one
// main window; the hub and the editor libraries live beside this program.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/HostLibraries.h"
#include "foundation/FDialogs.h"
#include "foundation/FormDialog.h"
#include "platform/FileSizeSignal.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

#include <clocale>

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallQtDialogService();

    HostLibraries libraries;
    std::string error;
    if (!libraries.Load(platform::ExecutableFolder(), &error)) {
        ErrorBox(nullptr, QString::fromStdString(error), "Casedeck");
        return 1;
    }
    int status = 0;
    {
        CasedeckWindow window(libraries);
        const QStringList arguments = app.arguments();
        if (arguments.size() > 1)
            window.OpenProjectFile(arguments.at(1));
        window.show();
        status = app.exec();
    }
    return status;
}

/*
 * Connects the media windows and file commands to the main window. RegisterMediaWindows stores a
 * factory for each tool window, which builds it with the main window's view and the main window as
 * parent. AddMediaFileCommands inserts three menu items; each first checks that the main window is
 * not busy, then shows its dialog and loads the result. Archive members take a longer way: they
 * are extracted to the data folder, opened from there and deleted.
 */
#include "viewer/ui/media/MediaWindows.h"

#include "foundation/FDialogs.h"
#include "platform/IniFile.h"
#include "viewer/model/FileUtils.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/media/Form3D.h"
#include "viewer/ui/media/Form3DLed.h"
#include "viewer/ui/media/FormIntegral.h"
#include "viewer/ui/media/FormSelCpFiles.h"
#include "viewer/ui/media/FormSelMultiFiles.h"
#include "viewer/ui/media/FormSelZipFiles.h"
#include "viewer/ui/media/MainAnimation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <string>

namespace viewer {

namespace {

// Both three-dimensional windows are modal over the main window.
QWidget *Modal(QWidget *window) {
    // A widget with a parent is embedded in it unless it has the Window flag, and modality applies
    // only to windows.
    window->setWindowFlag(Qt::Window);
    window->setWindowModality(Qt::ApplicationModal);
    return window;
}

QString StartFolder(const TFormFieldscopeDraw &main) {
    const QString current = QString::fromStdString(main.CurrentFile());
    return current.isEmpty() ? QDir::currentPath() : QFileInfo(current).path();
}

const char *const ZipSection = "Zip Files";

// The folder of the current file, else that of the last archive, else the current one.
QString ArchiveStartFolder(const TFormFieldscopeDraw &main) {
    if (!main.CurrentFile().empty())
        return StartFolder(main);
    const QString last = QString::fromStdString(FieldscopeIni().ReadString(ZipSection, "Directory", ""));
    // The remembered folder may have been deleted or renamed since, so it is used only if it still
    // exists.
    return !last.isEmpty() && QDir(last).exists() ? last : QDir::currentPath();
}

void OpenArchiveMember(TFormFieldscopeDraw &main) {
    if (!main.CheckBusy())
        return;
    // The extracted file is deleted below, so it must not enter the recent files. Every path from
    // here has to reach the matching call at the end.
    main.SetAddToRecentAllowed(false);
    const ArchiveChoice choice =
        OpenFromArchive(&main, ".cgs;.vf", ArchiveStartFolder(main), QString::fromStdString(GetDataDir()));
    if (!choice.extracted.isEmpty()) {
        // The member is read from the work folder and not kept there.
        const bool opened = main.OpenFileByExt(choice.extracted.toStdString());
        // Removed whether or not it could be opened. The path is still compared below: only if the
        // main window took this very file as its current one is it shown under the archive's and
        // member's names.
        QFile::remove(choice.extracted);
        if (!opened)
            ErrorBox(&main, "Invalid file extension.", "Glimra VIEW");
        else if (main.HasData() && main.CurrentFile() == choice.extracted.toStdString())
            main.ShowArchiveMember(choice.archive.toStdString(), choice.displayName.toStdString());
    }
    // A cancelled dialog keeps the folder of the last archive.
    if (!choice.archive.isEmpty())
        FieldscopeIni().WriteString(ZipSection, "Directory", QFileInfo(choice.archive).path().toStdString());
    main.SetAddToRecentAllowed(true);
}

}  // namespace

void RegisterMediaWindows() {
    ToolWindowEntry integral;
    integral.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *window = new TFormIntegral(main.View(), &main);
        // Made a window of its own but not modal, so the main window stays usable beside it.
        window->setWindowFlag(Qt::Window);
        return window;
    };
    RegisterToolWindow(ViewerTool::Integral, integral);

    ToolWindowEntry view3d;
    view3d.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return Modal(new TForm3D(main.View(), &FieldscopeIni(), &main));
    };
    RegisterToolWindow(ViewerTool::View3d, view3d);

    ToolWindowEntry led3d;
    led3d.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        // Unlike the other two, this window also gets the view's led3dFrames.
        return Modal(new TForm3DLed(main.View(), main.View().led3dFrames, &FieldscopeIni(), &main));
    };
    RegisterToolWindow(ViewerTool::Led3d, led3d);
    RegisterAnimationWindows();
}

void AddMediaFileCommands(TFormFieldscopeDraw &main, QMenu &fileMenu) {
    // Under "Open As Previous".
    QAction *before = nullptr;
    const QList<QAction *> items = fileMenu.actions();
    // Looks for the action after "Open As Previous". If that item is last or absent, before stays
    // null and insertAction appends to the end of the menu.
    for (int i = 0; i + 1 < items.size(); ++i)
        if (items[i]->objectName() == "MenuItemOpenAsPrevious")
            before = items[i + 1];
    // Each item goes before the same action, so the items appear in the order of the calls.
    auto add = [&](const char *name, const QString &text) {
        auto *item = new QAction(text, &fileMenu);
        item->setObjectName(name);
        fileMenu.insertAction(before, item);
        return item;
    };
    QAction *series = add("MenuItemLoadActiveRegions", "Load Active Regions");
    // With main as the context object the connection ends when main is destroyed, so the captured
    // reference is not used afterwards.
    QObject::connect(series, &QAction::triggered, &main, [&main] {
        if (!main.CheckBusy())
            return;
        const QString chosen = SelectSeriesFiles(&main, StartFolder(main));
        // LoadMulti serves both list commands; they differ only in the dialog that supplies the
        // file. An empty name means nothing is loaded.
        if (!chosen.isEmpty())
            main.LoadMulti(chosen.toStdString());
    });
    QAction *multi = add("MenuItemOpenFiles", "Load Files From List");
    QObject::connect(multi, &QAction::triggered, &main, [&main] {
        if (!main.CheckBusy())
            return;
        const QString chosen = SelectMultiFiles(&main, StartFolder(main));
        if (!chosen.isEmpty())
            main.LoadMulti(chosen.toStdString());
    });
    QAction *archive = add("MenuItemOpenZip", "Open .zip Archive");
    QObject::connect(archive, &QAction::triggered, &main, [&main] { OpenArchiveMember(main); });
}

}  // namespace viewer

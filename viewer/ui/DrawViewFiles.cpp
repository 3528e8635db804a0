// Opening, reloading and the recent files of the main window.
#include "viewer/ui/DrawView.h"

#include "foundation/FDialogs.h"
#include "platform/HeldTemporaries.h"
#include "platform/IniFile.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/KeptResults.h"
#include "viewer/model/RdData.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/VarTabStrip.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/CommonDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <optional>
#include <string>
#include <tuple>

namespace viewer {

namespace {

const QString BoxTitle = "Glimra VIEW";
const QString Caption = "Glimra VIEW   ";
constexpr int NoteMs = 1500;

// The handshake files beside a results file: the writer's and our reading one.
QString SiblingFile(const std::string &path, const char *extension) {
    const QFileInfo info(QString::fromStdString(path));
    return info.dir().filePath(info.completeBaseName() + extension);
}

std::int64_t FileAge(const std::string &path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

bool FileExists(const std::string &path) {
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// The reading file of the handshake, made only where no file of that name is:
// a file the user keeps under that name (or another viewer's mark) is neither
// emptied nor removed. Removed when the read is done, if it was ours, and by
// a signal that ends the viewer meanwhile (a box of the read may wait for the
// user); held only once made, so a signal never removes a file of another.
class ReadingMark {
  public:
    explicit ReadingMark(const QString &path) : path(QFile::encodeName(path).toStdString()) {
        const int fd = ::open(this->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        made = fd >= 0;
        if (made) {
            ::close(fd);
            held = platform::HoldTemporary(this->path);
        }
    }
    ~ReadingMark() { Remove(); }
    ReadingMark(const ReadingMark &) = delete;
    ReadingMark &operator=(const ReadingMark &) = delete;
    void Remove() {
        if (made)
            ::unlink(path.c_str());
        platform::ReleaseTemporary(held);
        made = false;
        held = -1;
    }

  private:
    std::string path;
    bool made = false;
    int held = -1;
};

// Restores the flag on every way out of a block that sets controls.
class EventsQuiet {
  public:
    explicit EventsQuiet(bool &flag) : flag(flag), previous(flag) { flag = false; }
    ~EventsQuiet() { flag = previous; }
    EventsQuiet(const EventsQuiet &) = delete;
    EventsQuiet &operator=(const EventsQuiet &) = delete;

  private:
    bool &flag;
    bool previous;
};

}  // namespace

void TFormFieldscopeDraw::OpenCommandLineFile(const QString &argument) {
    QString path = argument;
    if (path.size() >= 2 && path.startsWith('"') && path.endsWith('"'))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return;
    // As File > Open takes it: a view file by its extension, any other name
    // as results, and a file that is missing or cannot be read says why
    // instead of leaving an empty viewer without a word.
    if (!OpenFileByExt(path.toStdString()))
        OpenAnyCgsFile(false, path.toStdString());
    view.Redraw();
}

bool TFormFieldscopeDraw::OpenFileByExt(const std::string &path) {
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
    if (suffix.compare("cgs", Qt::CaseInsensitive) == 0) {
        OpenAnyCgsFile(false, path);
        return true;
    }
    if (suffix.compare("vf", Qt::CaseInsensitive) == 0) {
        OpenViewFile(path);
        return true;
    }
    return false;
}

void TFormFieldscopeDraw::OpenAnyCgsFile(bool asPrevious, const std::string &path) {
    if (!CheckBusy())
        return;
    CloseInfoWindows(2);
    panelVarCountError->hide();
    ++view.redrawLock;
    const int heldBefore = reloadHold;
    ++reloadHold;
    bool read = false;
    EnableMouse(false);
    std::string file = path;
    if (file.empty()) {
        const QString proposed =
            QString::fromStdString(RemoveFileExt(currentFile));
        file = CommonDialogs()
                   .OpenFileName(this,
                                 asPrevious ? "Open cgs-file as previos" : "Open cgs-file as new",
                                 proposed, "Results (cgs-files) (*.cgs)")
                   .toStdString();
    }
    if (!file.empty()) {
        multiFileLoaded = false;
        // The writer's file is checked before anything is touched, so a refused
        // read keeps the view that was shown.
        if (QFileInfo::exists(SiblingFile(file, ".sav"))) {
            ShowNote("The CGS file is under writing. Try to Reload later.");
        } else if (!FileExists(file)) {
            // Nothing is touched: the shown view stays, and the name is not
            // kept among the recent files.
            ShowError(NoFileText(file));
            if (recentFiles.RemovePath(file))
                SetFilesList();
        } else if (asPrevious && !StoreShown()) {
            // The settings to carry over could not be parked: the view stays.
        } else {
            const QString shownName = QApplication::applicationDisplayName();
            QApplication::setApplicationDisplayName(QString());
            setWindowTitle(Caption);
            InspectScreen(0);
            ShowWaitPanel(paintBoxMain, "Loading...");
            read = LoadData(file, asPrevious);
            HideWaitPanel();
            InspectScreen(dataLoaded ? 1 : 0);
            if (dataLoaded && !failedReadKeptResults)
                AddFileToList('C', file);
            else if (recentFiles.RemovePath(file))
                SetFilesList();
            QApplication::setApplicationDisplayName(
                failedReadKeptResults ? shownName
                                      : "View(" + QFileInfo(QString::fromStdString(file)).fileName() + ")");
        }
    }
    --view.redrawLock;
    view.Redraw();
    // The read's clear held the view against automatic reload; one frame has
    // nothing to lose by it.
    if (!read || failedReadKeptResults)
        reloadHold = heldBefore;
    else if (dataLoaded && view.frames.size() <= 1)
        reloadHold = 0;
    EnableMouse(true);
}

bool TFormFieldscopeDraw::LoadData(const std::string &named, bool asPrevious) {
    // A copy: the name may be the current file, which the read clears.
    const std::string path = named;
    failedReadKeptResults = false;
    if (QFileInfo::exists(SiblingFile(path, ".sav"))) {
        ShowNote("The CGS file is under writing. Try to Reload later.");
        return false;
    }
    if (!FileExists(path)) {
        ShowError(NoFileText(path));
        return true;
    }
    ReadingMark readingFile(SiblingFile(path, ".load"));
    std::string error, modelError;
    // A failure the work folder's box has told is not told again.
    const int boxes = FatalBoxesShown();
    {
        EventsQuiet quiet(uiEventsEnabled);
        // A file that cannot be read, new or reloaded, leaves the results
        // shown before it, their category streams included.
        std::optional<KeptResults> kept;
        const auto keptFile = std::tuple(currentFile, shownFileName, appliedModelFile, fromArchive,
                                         reloadAllowed, loadedKind, loadedFileAge);
        if (dataLoaded)
            kept.emplace(view);
        else if (!asPrevious)
            ResetControlsOnLoading();
        ++view.fileWork;
        view.Clear(0);
        reloadHold = 1;
        ClearFileLoadedInfo();
        currentFile = path;
        reloadAllowed = addToRecentAllowed;
        loadedKind = 1;
        loadedFileAge = FileAge(path);
        readFileAge = loadedFileAge;
        setWindowTitle(Caption);
        error = ProceedReadData(path, "", false);
        if (kept && !error.empty()) {
            kept->Restore();
            std::tie(currentFile, shownFileName, appliedModelFile, fromArchive, reloadAllowed,
                     loadedKind, loadedFileAge) = keptFile;
            failedReadKeptResults = true;
            HideWaitPanel();
        } else {
            if (kept && asPrevious) {
                // Their settings go over to what was read (ApplyModel below).
                kept->DropKeepingCategoryParts();
            } else if (kept) {
                kept->Drop();
                ResetControlsOnLoading();
            }
            if (!error.empty()) {
                view.Clear(0);
                dataLoaded = false;
                HideWaitPanel();
            }
            view.contentKind = ViewMain::ContentResults;
            view.currentCategory = 1;
            view.currentFrame = 1;
            if (!dataLoaded)
                ResetControlsOnLoading();
            if (asPrevious && dataLoaded)
                modelError = view.ApplyModel();
        }
        --view.fileWork;
    }
    if (!error.empty() && FatalBoxesShown() == boxes)
        ShowError("Can't read file \"" + path + "\":\r" + error);
    if (failedReadKeptResults) {
        DisplayLoadedFileName();
        readingFile.Remove();
        return true;
    }
    AfterReadFile();
    quietTicks = -1;
    DisplayLoadedFileName();
    InspectScreen(1);
    readingFile.Remove();
    if (!modelError.empty() && FatalBoxesShown() == boxes)
        ShowError(modelError);
    if (error.empty() && NanFound())
        WarningBox(this,
                   "Warning:\nInvalid values (Nan or Inf) were found.\n"
                   "This values have been converted to 0 (zero).",
                   BoxTitle);
    return true;
}

std::string TFormFieldscopeDraw::ProceedReadData(const std::string &path,
                                                 const std::string &frameName, bool append) {
    std::string error;
    try {
        view.ReadResultsFile(path, frameName, error, append);
    } catch (const std::exception &e) {
        error = "Unknown error:\r" + std::string(e.what());
    }
    CloseDataFile();
    if (error.empty())
        dataLoaded = true;
    return error;
}

void TFormFieldscopeDraw::LoadMulti(const std::string &pathList) {
    CloseInfoWindows(2);
    QStringList paths = QString::fromStdString(pathList).split(';', Qt::SkipEmptyParts);
    if (paths.isEmpty())
        return;
    EnableMouse(false);
    InspectScreen(0);
    ResetControlsOnLoading();
    ClearFileLoadedInfo();
    panelVarCountError->hide();
    view.Clear(0);
    dataLoaded = false;
    ++view.redrawLock;
    ++view.fileWork;
    ShowWaitPanel(paintBoxMain, "Loading...");
    view.progressDisplay = false;
    std::string error;
    // A failure the work folder's box has told is not told again.
    const int boxes = FatalBoxesShown();
    for (int i = 0; i < paths.size() && error.empty(); ++i) {
        const std::string path = paths.at(i).toStdString();
        error = ProceedReadData(path, RemoveFileExt(QFileInfo(paths.at(i)).fileName().toStdString()),
                                true);
        UpdateWaitProgress(double(i + 1) / paths.size());
        ShowPercentInTitle(int(100.0 * (i + 1) / paths.size()));
    }
    HideWaitPanel();
    QApplication::setApplicationDisplayName("View(" + QFileInfo(paths.first()).fileName() + ")");
    view.progressDisplay = true;
    view.ComputeDerived();
    --view.fileWork;
    if (!error.empty()) {
        view.Clear(0);
        dataLoaded = false;
        if (FatalBoxesShown() == boxes)
            ShowError(error);
    } else {
        currentFile = paths.first().toStdString();
        reloadAllowed = false;
        loadedKind = 1;
        loadedFileAge = FileAge(currentFile);
        multiFileLoaded = true;
    }
    DisplayLoadedFileName();
    view.contentKind = ViewMain::ContentResults;
    AfterReadFile();
    --view.redrawLock;
    view.Redraw();
    InspectScreen(1);
    EnableMouse(true);
}

void TFormFieldscopeDraw::ProceedReload(const QString &waitText) {
    if (!FileExists(currentFile)) {
        ShowError("File \"" + currentFile + "\"\rnot found; can't reload.");
        return;
    }
    // The age this reload answers; a box may stay up while the writer goes on.
    const std::int64_t seenAge = FileAge(currentFile);
    EnablePopUps(false);
    EnableMouse(false);
    ++view.redrawLock;
    // The polyline shown before, shown again once events are back on.
    int polylineShown = 0;
    {
        EventsQuiet quiet(uiEventsEnabled);
        CloseToolWindow(ViewerTool::BoundaryValues);
        const QListWidgetItem *selected = listBoxFrames->currentItem();
        const QString frameName = selected != nullptr ? selected->text() : QString();
        if (waitText.isEmpty())
            ShowPanelReloading(true);
        else
            ShowWaitPanel(paintBoxMain, waitText);
        const std::uint8_t kind = view.contentKind;
        const int category = std::max<int>(view.currentCategory, 1);
        const int group = view.currentGroup;
        // The writer's file was checked by LoadData before the view is stored away.
        if (QFileInfo::exists(SiblingFile(currentFile, ".sav"))) {
            ShowNote("The CGS file is under writing. Try to Reload later.");
        } else if (StoreShown()) {
            const int shownCategory = framesCategory;
            const std::uint8_t probeKind = view.ActiveProbeKind;
            LoadData(currentFile, true);
            // The windows of the shown category stay open over its new data,
            // an open probe window still taking the clicks on the picture.
            framesCategory = shownCategory;
            view.ActiveProbeKind = probeKind;
            if (failedReadKeptResults) {
                // What was shown stays as it was; tried again when the file
                // changes from the one that failed, not at every tick. Its age
                // is the one the read began on: a writer that finished while
                // the box was up is read at the next check.
                loadedFileAge = readFileAge;
                quietTicks = -1;
            } else if (dataLoaded) {
                if (category <= int(view.categories.size())) {
                    comboBoxCategoria->setCurrentIndex(category - 1);
                    LoadCategoriaAndFillFrames(category);
                }
                if (!frameName.isEmpty() && listBoxFrames->count() > 0) {
                    const QList<QListWidgetItem *> found =
                        listBoxFrames->findItems(frameName, Qt::MatchExactly);
                    listBoxFrames->setCurrentRow(found.isEmpty() ? 0 : listBoxFrames->row(found.first()));
                    LoadFrameFromList(false);
                }
                if (kind == ViewMain::ContentPolylines && group > 0 &&
                    group <= int(view.groups.size())) {
                    comboBoxPolylines->setCurrentIndex(group);
                    polylineShown = group;
                }
            }
        } else {
            // Tried again when the file changes next, not at every tick.
            loadedFileAge = seenAge;
            quietTicks = -1;
        }
        framesMarkAnchor = 0;
        HideWaitPanel();
        ShowPanelReloading(false);
    }
    --view.redrawLock;
    if (polylineShown > 0)
        PolylineChanged(polylineShown);
    SetActiveVariable();
    view.Redraw();
    // A finished reload releases the hold as the open command does.
    if (dataLoaded && view.frames.size() <= 1)
        reloadHold = 0;
    RefreshAllProbes();
    EnableMouse(true);
    EnablePopUps(true);
    InspectScreen(1);
}

// The isolines window holds the reload while it is open: its levels are
// edited against the data it opened on.
bool TFormFieldscopeDraw::AutoReloadCandidate() const {
    return checkBoxAutoReload->isVisible() && checkBoxAutoReload->isChecked() && reloadAllowed &&
           loadedKind == 1 && !QFileInfo::exists(SiblingFile(currentFile, ".sav")) &&
           reloadHold == 0 && !view.IsBusyOrMoving() && view.fileWork == 0 && PopUpsEnabled() &&
           !recordingActive && OpenedToolWindow(ViewerTool::Contours) == nullptr;
}

void TFormFieldscopeDraw::AutoReloadStep() {
    if (!AutoReloadCandidate()) {
        ageCheckTicks = 0;
        quietTicks = -1;
        return;
    }
    if (++ageCheckTicks >= 20) {
        ageCheckTicks = 0;
        if (FileExists(currentFile) && FileAge(currentFile) != loadedFileAge && quietTicks == -1)
            quietTicks = 0;
    }
    if (quietTicks >= 0) {
        ++quietTicks;
        if (quietTicks > 10 && FileExists(currentFile))
            ProceedReload(QString());
    }
}

void TFormFieldscopeDraw::ShowPanelReloading(bool visible) {
    panelReloading->adjustSize();
    panelReloading->move(0, paintBoxMain->height() - panelReloading->height());
    panelReloading->setVisible(visible);
    if (visible)
        panelReloading->repaint();
}

void TFormFieldscopeDraw::ReadFromRecentFile(int n) {
    if (n < 1 || n > RecentFiles::Count)
        return;
    const std::string entry = recentFiles.Entry(n);
    const char kind = RecentFiles::KindOf(entry);
    const std::string path = RecentFiles::PathOf(entry);
    EnablePopUps(false);
    bool drop = kind != 'C' && kind != 'V';
    if (!drop && FileExists(path)) {
        if (kind == 'C')
            OpenAnyCgsFile(false, path);
        else
            OpenViewFile(path);
    } else if (!drop) {
        ErrorBox(this, "File not found.", BoxTitle);
        drop = true;
    }
    if (drop) {
        recentFiles.Remove(n);
        SetFilesList();
    }
    EnablePopUps(true);
}

void TFormFieldscopeDraw::AddFileToList(char kind, const std::string &path) {
    if (!addToRecentAllowed)
        return;
    recentFiles.Add(kind, path);
    SetFilesList();
}

void TFormFieldscopeDraw::SetFilesList() {
    platform::IniFile &ini = FieldscopeIni();
    recentFiles.Save(ini);
    ini.WriteString("Files", "FileModel", lastModelFile);
    ini.UpdateFile();
    for (int n = 1; n <= RecentFiles::Count; ++n) {
        QAction *item = menuItemFiles[std::size_t(n - 1)];
        const std::string &entry = recentFiles.Entry(n);
        item->setText(QString::number(n) + " " +
                      QString::fromStdString(ShortenPath(RecentFiles::PathOf(entry))));
        item->setVisible(!entry.empty());
    }
    menuItemFilesSeparator->setVisible(!recentFiles.Empty());
    menuItemLoadModelAs->setText(
        "Load model  \"" + QFileInfo(QString::fromStdString(lastModelFile)).fileName() + "\"");
    menuItemLoadModelAs->setVisible(!lastModelFile.empty());
}

void TFormFieldscopeDraw::ClearFileLoadedInfo() {
    currentFile.clear();
    shownFileName.clear();
    appliedModelFile.clear();
    fromArchive = false;
    reloadAllowed = false;
    loadedKind = 0;
    loadedFileAge = 0;
}

void TFormFieldscopeDraw::ShowArchiveMember(const std::string &archive, const std::string &shownName) {
    currentFile = archive;
    shownFileName = shownName;
    reloadAllowed = false;
    fromArchive = true;
    DisplayLoadedFileName();
    InspectScreen(1);
}

void TFormFieldscopeDraw::DisplayLoadedFileName() {
    QString caption = Caption;
    if (!currentFile.empty()) {
        caption += QString::fromStdString(shownFileName.empty() ? currentFile : shownFileName);
        const QFileInfo info(QString::fromStdString(currentFile));
        if (info.exists()) {
            const QDateTime t = info.lastModified();
            std::tm time{};
            time.tm_year = t.date().year() - 1900;
            time.tm_mon = t.date().month() - 1;
            time.tm_mday = t.date().day();
            time.tm_hour = t.time().hour();
            time.tm_min = t.time().minute();
            caption += "  [" + QString::fromStdString(DateTimeToText(time)) + "]";
        }
    }
    if (!appliedModelFile.empty())
        caption += " Model:" + QString::fromStdString(appliedModelFile);
    setWindowTitle(caption);
}

void TFormFieldscopeDraw::ResetControlsOnLoading() {
    EventsQuiet quiet(uiEventsEnabled);
    tabControlVariable->Clear();
    comboBoxCategoria->clear();
    comboBoxCategoria->hide();
    comboBoxPolylines->clear();
    comboBoxPolylines->hide();
    listBoxFrames->clear();
    SetFramesListVisible(false);
    speedButtonFrames->hide();
}

bool TFormFieldscopeDraw::CheckReadDataOk() {
    if (dataLoaded)
        return true;
    ErrorBox(this, "View data not loaded.", BoxTitle);
    return false;
}

void TFormFieldscopeDraw::ShowError(const std::string &text) {
    QString shown = QString::fromStdString(text);
    shown.replace('\r', '\n');
    ErrorBox(this, shown, BoxTitle);
}

void TFormFieldscopeDraw::ShowNote(const QString &text) {
    panelWorking->setText(text);
    panelWorking->adjustSize();
    panelWorking->show();
    panelWorking->raise();
    QTimer::singleShot(NoteMs, panelWorking, [this] {
        panelWorking->hide();
        panelWorking->setText("Working...");
        panelWorking->adjustSize();
    });
}

}  // namespace viewer

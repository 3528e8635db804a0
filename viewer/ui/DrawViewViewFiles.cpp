// View files (".vf": results with every display setting) and model files
// (".mvf": the display settings alone) from the main window's file menu.
#include "viewer/ui/DrawView.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/FileUtils.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/frames/FrRtf.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

namespace viewer {

namespace {

const QString BoxTitle = "Glimra VIEW";

// A name without any suffix gets the extension: "run" with ".vf" becomes "run.vf", while "run.v2"
// stays, since "v2" counts as a suffix. An empty path would turn into the bare extension, so
// callers test for empty before they call this.
std::string WithDefaultExt(const std::string &path, const char *extension) {
    return QFileInfo(QString::fromStdString(path)).suffix().isEmpty() ? path + extension : path;
}

// An empty current name stays empty, so the save dialog is never offered a bare ".vf" or ".mvf".
std::string Proposed(const std::string &current, const char *extension) {
    return current.empty() ? std::string() : RemoveFileExt(current) + extension;
}

}  // namespace

// Replaces the open view by the contents of a view file; an empty path asks the user for one. The
// read fills `view` directly, so there is no way back to the former data once it starts. Both a
// failed read and a cancelled dialog still run through the closing steps at the end, which undo
// the disabling and the hold made at the start.
void TFormFieldscopeDraw::OpenViewFile(const std::string &path) {
    // The only early exit: nothing is disabled or held yet, so nothing has to be undone.
    if (!CheckBusy())
        return;
    EnablePopUps(false);
    // A counter, not a flag: each command raises it once and lowers it once, so overlapping holds
    // add up.
    ++reloadHold;
    EnableMouse(false);
    CloseInfoWindows(2);
    std::string file = path;
    if (file.empty())
        file = CommonDialogs()
                   .OpenFileName(this, "Open view file",
                                 QString::fromStdString(RemoveFileExt(currentFile)),
                                 "View files (*.vf)")
                   .toStdString();
    // Empty here means that the dialog was cancelled; the loaded data stay as they are.
    if (!file.empty()) {
        panelVarCountError->hide();
        setWindowTitle("Glimra VIEW   ");
        ResetControlsOnLoading();
        InspectScreen(0);
        // Held until the category, frame and file name are in place, so that the single Redraw
        // after the release shows the finished state.
        ++view.redrawLock;
        ShowWaitPanel(paintBoxMain, "Loading view file...");
        frameRtfMain->BeginRtfUpdating();
        file = WithDefaultExt(file, ".vf");
        // Compared after the read: if the count was 3 and is now 4, the user has already seen a
        // box about the failure and `error` is not shown as a second one.
        const int boxes = FatalBoxesShown();
        const std::string error = view.ReadWriteViewFile('R', false, file);
        SetRtfVisible(false);
        if (!error.empty()) {
            // Drops whatever the failed read left in the view before the common steps below go on
            // with it.
            view.Clear(0);
            // The panel goes before an error box can open; the shared call further down then
            // simply runs a second time.
            HideWaitPanel();
            if (FatalBoxesShown() == boxes)
                ShowError(error);
        }
        ClearFileLoadedInfo();
        currentFile = file;
        // Kind 2 is what SaveViewFile tests for: a file opened here can later be saved under its
        // own name without a dialog.
        loadedKind = 2;
        multiFileLoaded = false;
        dataLoaded = error.empty();
        HideWaitPanel();
        // The file shows the item it was saved on, with its legend and vector frames.
        const int category = view.currentCategory, frame = view.currentFrame;
        const bool legend = view.legendVisible, refVector = view.refVectorVisible;
        AfterReadFile();
        if (dataLoaded) {
            ShowCategoryAndFrame(category, frame);
            DisplayLoadedFileName();
            AddFileToList('V', file);
        }
        frameRtfMain->EndRtfUpdating();
        --view.redrawLock;
        view.Redraw();
        // The legend and vector flags are put back only now, after the loading steps, and
        // ShowFramesAsStored opens or closes the two windows to match.
        if (dataLoaded) {
            view.legendVisible = legend;
            view.refVectorVisible = refVector;
            ShowFramesAsStored();
        }
    }
    SetActiveVariable();
    EnableMouse(true);
    InspectScreen(1);
    --reloadHold;
    EnablePopUps(true);
}

// Puts the display settings of a model or view file over the open results. The file is read into a
// temporary ViewComplete while channel 2 is selected, so `view` is untouched until the read has
// succeeded and StoreShown has parked the shown category. Only then does ApplyModel change it.
void TFormFieldscopeDraw::OpenViewFileAsModel(const std::string &path) {
    if (!CheckBusy() || !CheckReadDataOk())
        return;
    EnablePopUps(false);
    ++reloadHold;
    EnableMouse(false);
    CloseInfoWindows(2);
    std::string file = path;
    if (file.empty())
        file = CommonDialogs()
                   .OpenFileName(this, "Load model",
                                 QString::fromStdString(RemoveFileExt(currentFile)),
                                 "Model files (*.mvf);;View files (*.vf);;"
                                 "Model and View files (*.mvf *.vf)")
                   .toStdString();
    // Kept until the screen and the counters are restored, and shown just before the pop-ups are
    // enabled again.
    std::string applyError;
    // A failure the work folder's box has told is not told again.
    const int boxes = FatalBoxesShown();
    if (!file.empty()) {
        file = WithDefaultExt(file, ".mvf");
        // Tested after the default extension is added, since "run" may exist only as "run.mvf".
        if (!QFileInfo(QString::fromStdString(file)).isFile()) {
            ShowError(NoFileText(file));
        } else {
            InspectScreen(0);
            ShowWaitPanel(paintBoxMain, "Loading model file...");
            std::string readError;
            // Channel 2 stays selected for the whole life of `modelView`, Destroy included;
            // channel 1 must be back before `view` is used again.
            SelectTempChannel(2);
            {
                ViewComplete modelView;
                modelView.Create(true, view.settings);
                // The second argument is the model flag that SaveView passes when writing. It is
                // true for a ".vf" file too, as only its settings are wanted here.
                readError = modelView.ReadWriteViewFile('R', true, file);
                if (readError.empty())
                    modelView.DeleteCategoryStreams();
                modelView.Destroy();
            }
            SelectTempChannel(1);
            if (!readError.empty()) {
                DeleteReleasedTempFiles();
                HideWaitPanel();
                if (FatalBoxesShown() == boxes)
                    ShowError(readError);
                // A file that cannot be read is no longer offered as the last model; another
                // remembered name is kept.
                if (lastModelFile == file)
                    lastModelFile.clear();
            } else if (!StoreShown()) {
                // The model goes over the category as the user sees it now, or not at all.
                DeleteReleasedTempFiles();
                HideWaitPanel();
            } else {
                // ApplyModel, the variable tabs and the file name change under one lock, and the
                // picture is drawn once after it.
                ++view.redrawLock;
                applyError = view.ApplyModel();
                FillVarsTabs(view.ActiveShortName());
                SetActiveVariable();
                appliedModelFile = file;
                DisplayLoadedFileName();
                HideWaitPanel();
                --view.redrawLock;
                view.Redraw();
                ShowFramesAsStored();
                lastModelFile = file;
            }
        }
    }
    EnableMouse(true);
    // Runs on every path from here, because `lastModelFile` may have been set or cleared above.
    SetFilesList();
    InspectScreen(1);
    --reloadHold;
    if (!applyError.empty() && FatalBoxesShown() == boxes)
        ShowError(applyError);
    EnablePopUps(true);
}

// Reads a model the way OpenViewFileAsModel does, but only to describe it: the temporary view is
// destroyed and the open one is not changed. The returns for a cancelled dialog or a missing file
// come before anything is disabled.
void TFormFieldscopeDraw::ShowModelInfo(const std::string &path) {
    std::string file = path;
    if (file.empty())
        file = CommonDialogs()
                   .OpenFileName(this, "Model Info",
                                 QString::fromStdString(RemoveFileExt(currentFile)),
                                 "Model files (*.mvf);;View files (*.vf);;"
                                 "Model and View files (*.mvf *.vf)")
                   .toStdString();
    if (file.empty())
        return;
    file = WithDefaultExt(file, ".mvf");
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile()) {
        ShowError(NoFileText(file));
        return;
    }
    const QDateTime created = info.lastModified();
    // std::tm counts years from 1900 and months from 0, while Qt's months start at 1: March 2021
    // becomes tm_year 121 and tm_mon 2. The braces leave the seconds at zero.
    std::tm time{};
    time.tm_year = created.date().year() - 1900;
    time.tm_mon = created.date().month() - 1;
    time.tm_mday = created.date().day();
    time.tm_hour = created.time().hour();
    time.tm_min = created.time().minute();
    QString text;
    AppendLine(text, "Information for file:");
    AppendLine(text, QString::fromStdString(file));
    AppendLine(text, QString::fromStdString("File created: " + DateTimeToText(time)));
    AppendLine(text, " ");

    InspectScreen(0);
    EnablePopUps(false);
    ShowWaitPanel(paintBoxMain, "Analyzing model file...");
    std::string modelText, error;
    SelectTempChannel(2);
    {
        ViewComplete modelView;
        modelView.Create(true, view.settings);
        error = modelView.ReadWriteViewFile('R', true, file);
        // The description is asked for only after a good read, so one `error` can carry the
        // failure of either step.
        if (error.empty())
            error = modelView.GetModelInfo(modelText);
        modelView.Destroy();
    }
    SelectTempChannel(1);
    HideWaitPanel();
    if (error.empty())
        ShowInfoText(this, "ModelInfo", "Model info",
                                 text + "\n" + QString::fromStdString(modelText));
    else
        ShowError(error);
    InspectScreen(1);
    EnablePopUps(true);
}

// A remembered file that has vanished is forgotten and the file list refreshed. With no remembered
// file the empty path goes on to OpenViewFileAsModel, which then opens its dialog.
void TFormFieldscopeDraw::LoadLastModel() {
    if (!lastModelFile.empty() && !QFileInfo(QString::fromStdString(lastModelFile)).isFile()) {
        ErrorBox(this, "File not found.", BoxTitle);
        lastModelFile.clear();
        SetFilesList();
        return;
    }
    OpenViewFileAsModel(lastModelFile);
}

// Saves without a dialog only if the current file is itself a view file and not from an archive.
// With results loaded as another kind, even a plain save asks for a name.
void TFormFieldscopeDraw::SaveViewFile(bool saveAs) {
    SaveView(false, saveAs || loadedKind != 2 || fromArchive);
}

// Always asks, because without a dialog SaveView would write to `currentFile`, which names the
// data and not a model.
void TFormFieldscopeDraw::SaveViewFileAsModel() { SaveView(true, true); }

// Writes a view file or, with `model`, the settings alone. `ask` false takes `currentFile` as the
// target.
void TFormFieldscopeDraw::SaveView(bool model, bool ask) {
    if (!CheckBusy())
        return;
    EnablePopUps(false);
    // Everything is written from its parked streams: what is shown goes first.
    if (!StoreShown()) {
        // The hold is not raised yet at this point, so the pop-ups are all there is to restore.
        EnablePopUps(true);
        return;
    }
    ++reloadHold;
    const char *extension = model ? ".mvf" : ".vf";
    std::string file = currentFile;
    if (ask) {
        CloseInfoWindows(2);
        file = CommonDialogs()
                   .SaveFileName(this, model ? "Save view file as model" : "Save view file",
                                 QString::fromStdString(Proposed(currentFile, extension)),
                                 model ? "Model files (*.mvf)" : "View files (*.vf)")
                   .toStdString();
        view.Redraw();
    }
    // A cancelled dialog also ends here, as it returns an empty name.
    if (file.empty()) {
        ErrorBox(this, "No name entered.", BoxTitle);
    } else {
        ++view.redrawLock;
        file = WithDefaultExt(file, extension);
        InspectScreen(0);
        ShowWaitPanel(paintBoxMain, model ? "Saving model file..." : "Saving view file...");
        SyncFrameButtons();
        // Copies the places of the legend and vector windows into `view`, so it has to come before
        // the write.
        StoreFramePositions();
        const int boxes = FatalBoxesShown();
        const std::string error = view.ReadWriteViewFile('W', model, file);
        HideWaitPanel();
        if (!error.empty() && FatalBoxesShown() == boxes)
            ShowError(error);
        --view.redrawLock;
        view.Redraw();
        // A saved model becomes only the last model; the current file stays, so the next plain
        // save still goes to it. A saved view file becomes the current file.
        if (error.empty() && model) {
            lastModelFile = file;
            SetFilesList();
        } else if (error.empty()) {
            ClearFileLoadedInfo();
            loadedKind = 2;
            currentFile = file;
            DisplayLoadedFileName();
            InfoBox(this, "Data saved.", BoxTitle);
        }
        InspectScreen(1);
    }
    EnablePopUps(true);
    --reloadHold;
}

// Numbers count from 1 and list rows from 0: category 3 selects index 2. Category 1 causes no
// switch, and numbers out of range are ignored. The category goes first, because loading it fills
// the frame list that the second test counts.
void TFormFieldscopeDraw::ShowCategoryAndFrame(int category, int frame) {
    if (category > 1 && category <= comboBoxCategoria->count()) {
        comboBoxCategoria->setCurrentIndex(category - 1);
        LoadCategoriaAndFillFrames(category);
    }
    if (frame >= 1 && frame <= listBoxFrames->count()) {
        listBoxFrames->setCurrentRow(frame - 1);
        LoadFrameFromList(false);
    }
}

// The legend's slot holds its ruler width where the vector frame has its width.
void TFormFieldscopeDraw::StoreFramePositions() {
    std::int32_t *l = view.legendFrame;
    int left = 0, top = 0, height = 0, ruler = 0;
    frameLegend->GetSizes(left, top, height, ruler);
    // GetSizes gives the height before the ruler, the slots hold it after: left 10, top 20, height
    // 300, ruler 40 are stored as 10, 20, 40, 300.
    l[0] = left, l[1] = top, l[2] = ruler, l[3] = height;
    int width = 0;
    // Overwrites left, top and height, so the legend's slots must be filled by now.
    frameRefVect->GetSizes(left, top, height, width);
    std::int32_t *v = view.vectorFrame;
    v[0] = left, v[1] = top, v[2] = width, v[3] = height;
}

void TFormFieldscopeDraw::ShowFramesAsStored() {
    const std::int32_t *l = view.legendFrame, *v = view.vectorFrame;
    // Copied first, so that opening or closing one window cannot change the decision for the
    // other.
    const bool legend = view.legendVisible, refVect = view.refVectorVisible;
    // A height of zero means that no place is stored, and the window keeps its own. SetSizes takes
    // the height before the width, hence slot 3 before slot 2.
    if (l[3] > 0)
        frameLegend->SetSizes(l[0], l[1], l[3], l[2]);
    if (v[3] > 0)
        frameRefVect->SetSizes(v[0], v[1], v[3], v[2]);
    if (legend)
        frameLegend->OpenLegend();
    else
        frameLegend->CloseLegend();
    if (refVect)
        frameRefVect->OpenVectScale();
    else
        frameRefVect->CloseVectScale(false);
    SyncFrameButtons();
}

}  // namespace viewer

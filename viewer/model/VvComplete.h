#pragma once

#include "viewer/model/FntUtils.h"
#include "viewer/model/Vv3d.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

namespace viewer {

// One category of pictures: its view part and frames list sit in two
// temporary streams while another category is shown.
struct CategoriaItemType {
    std::uint16_t viewStream = 0;
    std::uint16_t framesStream = 0;
    std::string name;
    std::string flags;  // "A" axisymmetric, "D" radiation pattern, "F" frames differ
};

struct FrameItemType {
    std::uint16_t stream = 0;
    std::uint8_t flag = 1;
    std::string name;
    float extents[4] = {};
    float scale = -1, xOffset = 0, yOffset = 0;
};

// Where the results reader shows its progress (the main window implements it).
// Calls are throttled by the model: the bar at most every 100 ms, the title
// every 200 ms.
class ReadProgressSink {
  public:
    virtual ~ReadProgressSink() = default;
    virtual void ShowBar(float fraction) = 0;
    virtual void ShowTitle(const std::string &base, int percent) = 0;
    virtual void RestoreTitle() = 0;
};

// Top of the view model: up to 100 categories of up to 5000 frames each. Only
// the displayed frame (or drawing-object group) is in the layers' tables; every
// other one is parked in its own numbered temporary stream of the work folder.
// A temporary stream that cannot be written or read back fails the operation
// with its message (the box is shown by FatalError), the view is emptied and
// the program goes on.
class ViewComplete : public View3d {
  public:
    static constexpr int MaxCategories = 100;
    static constexpr int MaxFrames = 5000;

    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level);
    void ReadWrite(int kind);

    // Failures of the storage operations below raise FatalErrorException;
    // the Load* wrappers that callers use catch it.
    void AddCategory(const std::string &name);
    void StoreCategory(int n);
    void AddFrame(const std::string &name);
    void StoreFrame(int n);
    void StorePolyline(int n);
    void StoreCurrent();
    void SaveFrameZoom();
    void DeleteCategoryStreams();
    // Applies the view parts handed back with DeleteCategoryStreams (by this
    // object before a reload, or by a model view) to the categories with the
    // same key, then deletes them. Returns an empty text or the failure.
    std::string ApplyModel();
    void ComputeExtents();
    bool HasSeveralFrames() const { return frames.size() > 1; }
    // Edits of the report mark the view modified, but not while files are read.
    void MarkModifiedIfIdle() {
        if (fileWork == 0 && !reading)
            SetModified();
    }

    // View (".vf") and model (".mvf") files: direction 'R' or 'W'. Reading
    // clears everything first and then shows what the file had shown; writing
    // replaces the file only when complete (the stream's safe writer).
    // Returns an empty text or the stream's message ("Invalid file format.",
    // "Invalid file type."), which BsErrorText also gives.
    std::string ReadWriteViewFile(char direction, bool model, const std::string &fileName);
    // One part through the chain on the current channel; version 0 is the current one.
    void ReadWriteData(int kind, std::uint16_t version);
    // Reads a model file into a model-only view and applies its categories'
    // settings here (ApplyModel's texts, "Can't apply model." when none matches).
    std::string ApplyModelFile(const std::string &fileName);
    // On a model-only view that has read its file: per category its name (when
    // there are several or it has one), symmetry, variables and vectors, lines
    // joined with line feeds. Returns the stream's error text, empty on success.
    std::string GetModelInfo(std::string &info);
    // The legend and reference-vector frames: left, top, width, height.
    std::int32_t legendFrame[4] = {};
    std::int32_t vectorFrame[4] = {};
    // The report window's rich text of the frame in the layers.
    QByteArray reportRichText;
    // The report window, when one is attached: storing a frame takes its rich
    // text (empty for an empty window), reading a frame that has one gives it
    // back, and every clear empties the window (an empty text), so an edited or
    // delivered report stays with its frame.
    std::function<QByteArray()> reportSave;
    std::function<void(const QByteArray &)> reportLoad;

    // Loading returns an empty text, or the failure; after a failure to read
    // the view is cleared to empty, after one to park the shown item it stays.
    std::string LoadCategory(int n);
    std::string LoadFrame(int n);
    std::string LoadPolyline(int n);

    // Reads a results text file into the model (see VvReadResults.cpp). The
    // error is empty on success; a warning (points dropped, values that were
    // NAN or INF) may be set either way.
    void ReadResultsFile(const std::string &fileName, const std::string &fixedFrameName,
                         std::string &error, bool oneFrame);
    void ShowReadProgress();
    // A frame's points carry their three-dimensional place only when its
    // category is three-dimensional. When a three-dimensional record joins a
    // category whose frames were stored without, those frames are stored again
    // with places of 0, so that every frame reads back with the category's
    // layout. The layers are left as they were.
    void MakeCategoryFramesThreeD();

    std::int16_t redrawLock = 0;
    std::int16_t fileWork = 0;
    std::vector<CategoriaItemType> categories;
    std::string categoryKey;
    std::vector<FrameItemType> frames;
    bool framesDiffer = false;
    bool radiationPattern = false;
    float lastFrameExtents[4] = {};
    bool progressDisplay = true;
    ReadProgressSink *progress = nullptr;
    std::int32_t frameNameCorner = 0;
    // The frames the three-dimensional LED window shows: a comma list of frame
    // numbers, empty for all; it belongs to the results and goes with them.
    std::string led3dFrames;
    std::uint16_t pendingFrame = 0;
    // Rises whenever the values in the layers may have changed (a frame read,
    // a user variable counted), so that what was computed from them can tell.
    std::uint32_t valuesVersion = 0;
    std::string readWarning;

    // User variables (VvUserVars.cpp): a variable whose name is a definition
    // "name = expression", counted cell by cell in every frame of the category.
    // Variable numbers are 1-based. Errors are returned texts, "" for success.
    static constexpr int MaxValueColumns = 100;
    bool IsNameUsed(const std::string &definition) const;
    void PrepareCompiler(const std::string &excludedName);
    void SetCompilerInputs(int n, std::int32_t cell);
    std::string AddUserVariable(const std::string &definition);
    // With recount false only the definition is checked.
    std::string EditUserVariable(bool recount, int n, const std::string &definition);
    // Zeroes the variable's values in every frame and marks it invalid.
    std::string ClearUserVariable(int n);
    // The vector pairs and trace probes follow a renamed variable.
    void RenameVariable(const std::string &oldName, const std::string &newName);
    // Removes a user variable's values from every frame, then the variable,
    // its limits and the vector pairs and trace probes that used it.
    std::string DeleteUserVariable(int n);

    // Counts over all frames (VvFrameCounts.cpp). Frame probe values of every
    // variable in every frame; the traces of trace probe n in the displayed
    // frame, or in every frame for a probe of all frames (false when Esc
    // stopped it, if mayAbort); the visible probes flagged for a recount.
    void CountFrameProbeValues();
    bool CountTraceProbe(int n, bool mayAbort);
    void RecountTraces(bool withWaitPanel);
    // True once Esc was pressed since the last call (the main window's keys).
    std::function<bool()> escapePressed;
    // Shows a text in the wait panel; an empty text hides it.
    std::function<void(const std::string &)> waitPanel;

    // Drawing (VvCompleteDraw.cpp). A redraw starts a new pass of the slot; a
    // pass that a newer one supersedes (the pump may start one) stops drawing.
    void Redraw();
    // Reads back the frame a count over all frames left pending, stopping a
    // pass in progress; false when that frame could not be read.
    bool RestorePendingFrame();
    void DrawAll(int pass);
    // Traces and probes drawn again over the picture saved before them, for a
    // probe that moves; a full redraw when there is no such picture.
    void RedrawProbes();
    void Paint();
    bool IsBusy() const { return drawPassCount > 0; }
    bool IsBusyOrMoving() const { return IsBusy() || quickDraw; }
    void BeginDraw();
    void EndDraw();
    void ZoomToFit();
    // Scale and offsets that fit the extents into width x height pixels;
    // nothing changes when the extents have no size.
    void ComputeFit(int width, int height, const float pictureExtents[4]);

    // The frame name in a framed white box at a corner of the picture (1 lower
    // left, 2 lower right, 3 upper left, 4 upper right; 0 none).
    void DrawFrameName(int pass);
    // The box of the frame name and where its text starts; empty when none.
    QRect FrameNameBox(QPoint &textAt) const;

    // A drag of user objects begins (true) or ends: selected objects are drawn
    // highlighted meanwhile, and labels whose pointer moved take their new value.
    void SetDragging(bool dragging);

    // The picked point: model coordinates and its half (true right).
    void SetMarker(bool right, double x, double y);
    void DrawMarker(int pass);
    bool TakeMarkerShown();

    // The selected area of a rectangle tool (the 2D probe's region). It is
    // kept in picture coordinates, so that it marks the same region through
    // zooms, pans and fits, and drawn back through the current scale. The
    // callers redraw.
    void FixSelectedArea(const QRect &pixels);
    // The same from picture coordinates: two opposite corners.
    void SetSelectedArea(double u1, double v1, double u2, double v2);
    void ClearSelectedArea();
    // Where the area lies on the paint box now; empty when none is shown.
    QRect SelectedAreaPixels() const;
    // The area as a closed dotted black rectangle on the paint box's canvas.
    void DrawSelectedArea(QPainter &painter) const;
    bool selectedAreaShown = false;
    // Left, top, right, bottom in picture coordinates.
    double selectedArea[4] = {};

    std::string frameNameFont = DefaultFontText();
    float markerX = 0, markerY = 0;
    bool markerRight = true;
    bool markerShown = false;
    std::int32_t drawPassCount = 0;
    bool painting = false;
    // Called when no pass of any view remains (the busy cursor goes).
    std::function<void()> passesEnded;
    // Called with true when a pass starts alone, with false when none remains.
    std::function<void(bool)> drawingNotification;
    // Tool windows update after each redraw.
    std::function<void()> refreshCallbacks;

  private:
    void ReadWriteHeader(bool model);
    // The wait panel's bar while a view file is read or written.
    void ShowFileProgress(float fraction);
    std::string WriteViewFile(bool model, const std::string &fileName);
    std::string ReadViewFile(bool model, const std::string &fileName);
    // A part between the layers and a temporary stream of channel 2, while
    // channel 1 holds a view file.
    void ParkPart(std::uint16_t stream, int kind);
    void FetchPart(std::uint16_t stream, int kind);
    std::uint8_t loadedKind = ContentNone;
    int loadedCategory = 0, loadedFrame = 0, loadedGroup = 0;

    std::string CategoryFlags() const;
    void ApplyCategoryFlags(const std::string &flags);
    void ReadWriteFramesList();
    void WritePart(std::uint16_t stream, int kind);
    void ReadPart(std::uint16_t stream, int kind);
    void DeliverReport();
    std::string LoadFailed(const std::string &message);
    // StoreCurrent; on failure (the box has been shown) what is shown stays
    // in the layers and the message is returned.
    std::string TryStoreCurrent();
    void RestoreDisplayedItem(std::uint8_t kind, int category, int frame, int group);
    // One pass of the compiled formula over the cells of the frame in the layers.
    std::string RunOverCells(int n, std::vector<double> &results);
    void SetValueColumn(int column, const std::vector<double> &values);
    void AppendValueColumn(const std::vector<double> &values);
    void DropLastValueColumn();
    // Zeroes the column in every parked frame, renaming the variable in its
    // vector pairs; the layers are left holding one.
    void ZeroValueColumn(int n, const std::string &oldName, const std::string &newName);
    // Brings the remembered frame back and stores the category's variables.
    void ReloadFrame(int remembered);
    // Adds or recounts a model's definitions; after a failure only names are kept.
    bool CountTraceProbes(const std::vector<int> &probes, bool mayAbort);
    void ApplyModelVariables(const std::string &definitions,
                             std::vector<std::string> &notRecounted);

    std::int32_t barTick = 0;
    std::int32_t titleTick = 0;
};

}  // namespace viewer

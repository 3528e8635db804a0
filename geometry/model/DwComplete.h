#pragma once

#include "foundation/RWUtils.h"
#include "geometry/model/DwParam.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

constexpr int UndoDepth = 50;

// The topmost layer below the document.
using DwgTopLayer = DwgParam;
// The topmost edge layer (lines, then arcs, then splines): the document calls its
// edge-only members (the redraw passes, the object id labels) by this name, since
// the annotation layers above hide them with members of their own.
using DwgEdgeTop = DwgSplains;

// DwgComplete: one open drawing. Adds the undo store (50 snapshots in memory
// streams), fragments and the paste buffer, the full redraw and the selection and
// editing operations that run the layers' chained members. The editor owns exactly
// one per open editor; the services passed in are not owned and must outlive it.
// Operations that can fail take an error text, empty it and leave it empty on success.
class DwgComplete : public DwgTopLayer {
  public:
    // settings: the settings file of the material colour memory; null means the
    // editor's SettingsFile() (filled when the host opened the editor).
    DwgComplete(GeomEditorServices *editor, ProjectHubServices *hub,
                const platform::IniFile *settings = nullptr);

    // ---- Life and section ----
    void Clear(int level);
    // The display switches the editor's buttons set and neither the file nor the
    // settings file holds, as a new document has them: a new editor starts from
    // them, whatever the last one over this document left (a full clear keeps them).
    void ResetEditorSwitches();
    bool IsEmpty() const;
    // The whole document through the open serializer (file section or snapshot).
    void ExchangeDocument();
    std::int32_t NewId();

    // ---- Undo store ----
    void StoreUndo();
    // Takes back the step of the last StoreUndo when nothing changed since: an
    // action that was refused leaves no step that Undo would "restore".
    void WithdrawUndo();
    // Undo and Redo say whether they restored a snapshot: false leaves the document
    // and the position as they were (a change waiting for Undo is stored all the same).
    bool Undo();
    bool Redo();
    // The document matches the snapshot at UndoPosition unless a change is pending,
    // so there is an earlier state only below it, or at it while a change waits.
    bool CanUndo() const { return UndoPending ? UndoPosition >= 1 : UndoPosition >= 2; }
    // An edit since the last store or restore ends the redo branch: the snapshots
    // above hold states without it.
    bool CanRedo() const { return UndoPosition < UndoTop && !UndoPending; }
    // The stream of the snapshot at a position 1..50 (inspection; tests damage it).
    MemoryStream &UndoSnapshot(int position) { return undoStreams[ringOrder[position]]; }
    std::uint16_t UndoPosition = 0;
    std::uint16_t UndoTop = 0;
    bool JustStored = false;

    // ---- Fragments and paste buffer ----
    void WriteFragment(float x1, float y1, float x2, float y2);
    void ReadFragment(QString &error, float dx, float dy);
    void CopyToPasteBuffer();
    // Selected points that no selected line, arc or curve uses.
    int CountBareSelectedPoints() const;
    QString PasteLeftOutText() const;
    // (x, y): the model position (y down) that the buffer's corner of least x and y goes to.
    // Every copy that can be made is made; error names those that could not.
    void PasteFromBuffer(QString &error, float x, float y);

    // ---- Drawing ----
    void Redraw();
    void AbortRedraw();
    void DrawSelected();
    void DrawIds();
    void SetDragMode(bool on);
    void SetSelectedColor(int code);
    void SetSelectedWidth(int width);
    void DrawSelectionRect(int left, int top, int right, int bottom);
    void EraseSelectionRect();

    // ---- Selection ----
    void UnselectAll(bool redraw);
    int CountSelected(const QString &kinds) const;
    void SelectAtScreenPoint(const QString &kinds, int mode, bool &found, int mouseX, int mouseY);
    void SelectInScreenRect(const QString &kinds, char mode, int left, int top, int right,
                            int bottom);
    void SelectOneContactObjects(int &n);
    void FindBoundAtScreenPoint(int mouseX, int mouseY, std::uint16_t &key, bool &found) const;
    void MarkObjectsNearMouse(int mouseX, int mouseY, int &n);
    void GetFlaggedBounds(int element, bool &any, ModelBox &box) const;
    void GetSelectedCoordsText(char &kind, QString &text) const;
    void ClassifyIdList(const QString &idList, QString &notFound, QString &otherFrame,
                        QString &outsideView);

    // ---- Editing ----
    void MoveSelected(float dx, float dy);
    void MoveSelectedByPixels(int dx, int dy);
    void CopySelected(char kind, QString &error, double angle, double a, double b, double c,
                      double d);
    void DeleteSelected(int mode);
    void DeleteUnusedPoints(bool &any);
    void CheckPointsToMerge(int &result) const;
    void MergeSelectedPoints();
    void UnlinkAtCommonPoint(QString &error);
    // Splits the selected objects (mode 0) or those carrying the mark numbered mode
    // at a point found within 8 pixels of (x, y) or added there.
    // The split never moves an edge: the point is one that an object to split passes
    // through, and only the objects that pass through it are split, never at their
    // own ends. Returns the number of objects split.
    int SplitAtPoint(int mode, QString &error, float x, float y);
    // The point within distance of (x, y) that most objects of the current frame
    // carrying the mark pass through, the nearest among equals (a point at (x, y)
    // itself first); none where fewer pass than at (x, y); 0 when none.
    int FindSplitPoint(int element, float distance, float x, float y) const;
    // How many of the objects carrying the mark pass within GeomZero of (x, y).
    int CountMarkedPassingThrough(int element, float x, float y) const;
    // Of those, the ones a split at the point would cut (it is not their end).
    int CountMarkedSplitAt(int element, float x, float y) const;
    // Of those, the ones that end there, by name ("line Id=3"): a split there leaves them whole.
    QStringList MarkedEndingAt(int element, float x, float y) const;
    bool MarkedObjectPassesThrough(int element, float x, float y) const;
    void BreakObjectsAt(int mouseX, int mouseY, bool &found, float &x, float &y);
    void EditSelectedByText(const QString &text, QString &error);
    void AddObjectByText(char kind, const QString &text, QString &error);
    void SetAxisOrigin(int mouseX, int mouseY);
    void ResetAxisOrigin();
    // The model (MouseToModel) or user position a mouse position stands for: snapped
    // to the grid when aligning, or that of the hovered point.
    void MouseToModel(int mouseX, int mouseY, float &x, float &y) const;
    void MouseToUser(int mouseX, int mouseY, double &ux, double &uy) const;
    // Lets the hovered point go once the mouse is out of its reach: the blink timer
    // finds it only now and then, and a click or paste after a quick move must not
    // take the point the mouse left.
    void FollowMouseForHover(int mouseX, int mouseY);

    // ---- Point marks ----
    void UpdatePointMarks(bool draw);

    // ---- View ----
    void ZoomAt(int mouseX, int mouseY, double factor);
    void ZoomToBox(const ModelBox &box);
    void ShowPage();
    void ShowAll();
    // ShowAll when some of the drawing lies outside the drawing area or the whole
    // of it is no bigger than a mark there; true when it did.
    bool ShowAllWhenOutOfView();
    void BringIntoView(const ModelBox &box);
    // After the drawing area changed its size: the last ShowPage or ShowAll is
    // done again for the new size when the view was not zoomed or panned since.
    // False when the view stays as it is.
    bool RefitView();

    // ---- Validation ----
    // Validates the geometry (mode 1 also marks coincide edges and regenerates
    // the grids of a clean geometry) and brings the faulty edges into view.
    void AnalyzeGeometry(int mode, QString &message, QString &gridMessage, int &faultyFrame);

    // ---- Text export ----
    // Writes the rows of the given frame; an empty text on success, else "I/O error.".
    QString ExportToTextFile(const QString &fileName, int frame);

  private:
    QString PasteRefusalText(int nPasted) const;
    void NoteFit(const ModelBox &box);
    // The point kept under the mouse by the last zoom and the view it gave: zooms
    // one after another at one place keep that point, not one rounded to a pixel
    // at each step.
    struct ZoomAnchor {
        int MouseX = 0, MouseY = 0;
        double X = 0, Y = 0;
        float Scale = 0;
        ScreenPoint Origin;
    } zoomAnchor;
    // The box of the last fit and the view it gave.
    ModelBox fittedBox;
    float fittedScale = 0;
    ScreenPoint fittedOrigin;

    // Restores the snapshot at a position; false (document unchanged) when it is damaged.
    bool RestoreSnapshot(int position);
    void BringNewObjectsIntoView();
    void DrawOutlineOnce(const PixelRect &r);
    void DeletePointsWhere(bool selectedStandAloneToo, bool &any);

    std::array<MemoryStream, UndoDepth + 1> undoStreams;
    std::array<std::uint16_t, UndoDepth + 1> ringOrder{};
    MemoryStream scratchStream;
    bool storeBusy = false;
    // What the last StoreUndo replaced, so WithdrawUndo can put it back.
    struct UndoWithdrawal {
        bool possible = false;
        bool rotated = false;
        bool justStored = false;
        std::uint16_t position = 0, top = 0;
        MemoryStream replaced;
    } withdrawal;
    // Id allocator window.
    std::int32_t idWindowStart = 1;
    std::uint32_t idWindowMask = 0;
    // Rubber selection rectangle on screen.
    bool selectionRectShown = false;
    PixelRect selectionRect;
};

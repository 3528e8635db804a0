#pragma once

#include "circuit/Binders.h"
#include "circuit/CircuitFile.h"
#include "circuit/CircuitRun.h"
#include "circuit/CircuitSections.h"
#include "circuit/OLedLinc.h"
#include "circuit/ONet.h"
#include "circuit/Shapes.h"

#include <QImage>

#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The circuit page's canvas: the view transform, colours and switches, the
// editing mode with its selection and hover state, the element list and the undo
// history. It draws the circuit into a back buffer (RenderCanvas) and copies that
// with the highlights into the paint box's picture (PresentCanvas); the window
// shows `screen`. Model units have y upward; pixel y = H - trunc(y * scale + offset y).
// Items are the circuit's 1-based indexes, -1 for none. Colours are 0x00BBGGRR.
class OSettings {
  public:
    OSettings();

    // ---- canvas (drawing and view) ----
    // The paint box's size; the view is fitted to it.
    void BindCanvas(int width, int height);
    void FitToCanvas();
    void PixelToModel(int px, int py, double &x, double &y) const;
    void SnapToGrid(double &x, double &y) const;
    void RenderCanvas();
    // Copies the back buffer with the highlights to the screen; nothing while not dirty.
    void PresentCanvas();
    void DrawElement(int element, QPainter &painter, int h);
    void DrawNodeSource(int source, QPainter &painter, int h);
    void DrawNodeMarker(int node, QPainter &painter, int h) const;
    void FillElementList();
    void SelectElementEntry(int element);

    // ---- editing modes and history ----
    void SetMode(int newMode);
    void UpdateCursor();
    void ShowModeHint(bool show);
    // One click at a pixel of the paint box; true when the circuit changed.
    bool ClickAt(int px, int py);
    // Moves a node with the pointer at the model position (x, y) in mode 4.
    void DragNode(int node, double x, double y);
    // Records the circuit as the newest history state; an edit clears the run's
    // results unless keepResults (an applied dialog keeps them on show).
    void SaveSnapshot(bool keepResults = false);
    // -1 undoes, +1 redoes: -1 when no further step lies that way.
    int StepHistory(int delta);
    void ClearHistory();
    int HistorySize() const { return static_cast<int>(history.size()); }
    // The whole file body of the load and save exports, history included.
    CircuitLoadCodes LoadCircuit(electric::TRwLib &rw, const std::u16string &file, const std::u16string &section);
    int SaveCircuit(const std::u16string &file, const std::u16string &section) const;

    // The model the canvas shows and edits (not owned).
    ONet *net = nullptr;
    OLedLinc *linc = nullptr;
    // Message boxes of the merge refusals (silent when unbound or absent).
    electric::TDialogLib *dialog = nullptr;
    // Called when an edit cleared the results: the results window hides.
    std::function<void()> onResultsCleared;

    // Controls of the main form, as states it shows.
    bool undoEnabled = false, redoEnabled = false, editEnabled = false;
    std::u16string hintText;
    bool hintVisible = false;
    std::vector<std::u16string> elementList;
    int elementListIndex = -1;
    int cursorNumber = 0;

    int historyPosition = -1;
    int historyTop = -1;
    int historyCapacity = 100000;
    int markerHalfSize = 4;
    QImage backBuffer;
    QImage screen;
    int canvasWidth = 0;
    int canvasHeight = 0;

    std::uint32_t backgroundColor = 0xC0C0C0;
    std::uint32_t lineColor = 0x000000;
    std::uint32_t selectColor = 0xFFFFFF;
    std::uint32_t nodeNumberColor = 0x00FFFF;
    std::uint32_t contactNumberColor = 0xFFFF00;
    std::uint32_t hoverColor = 0x00FF00;
    double panX = 0, panY = 0;
    double dragX = 0, dragY = 0;
    int lineWidth = 2;
    double nodePickRadius = 5.0;
    double pictureSize = 10.0;
    double offsetX = 0.0, offsetY = 0.0;
    double scale = 500.0;
    int hoverNode = -1, hoverElement = -1, hoverSource = -1;
    int selectedNode = -1, selectedElement = -1, selectedSource = -1;
    RunSettings run;
    bool showGrid = true, bindToGrid = true, panning = false, showNodeNumbers = true, showContactNumbers = true;
    double gridStep = 0.025;
    bool dirty = true;
    bool dragging = false;
    int mode = -1;
    int firstNode = -1;
    int secondNode = -1;
    int elementKind = 0;

  private:
    int PixelX(double x) const;
    int PixelY(double y, int h) const;
    OLineList &Shape(ShapeId id) { return shapes[static_cast<std::size_t>(id)]; }
    void DrawNumbers(QPainter &painter, int h);
    void DrawNodeMarkers(QPainter &painter, int h);
    // Taking the node at l as the first or second node of a two-click operation.
    void TakeNode(int l);
    bool MergeClick(int l);
    void Message(const std::u16string &text);

    std::array<OLineList, static_cast<std::size_t>(ShapeId::Count)> shapes;
    std::deque<TextList> history;
    long long dropped = 0;  // states dropped from the front of a full history
};

#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class DwgComplete;
class QLabel;
class QMenu;
class QAbstractButton;
class QTimer;
class TFormCopyRotate;
class TFormMeasure;
class TFormPointsList;
class TPBoxEv;

// Move direction of the move and preset-copy commands.
enum MoveDirection : int { MoveX = 0, MoveY = 1, MoveXY = 2 };

// The "Geometry" page (page 1 "GEOM"): the tool panel, the drawing surface with
// its status line, and the popup menus. Every tool button runs a command on the
// document or makes a drawing mode current. The page owns no model data.
class TFormGeom final : public QWidget {
  public:
    TFormGeom(TPBoxEv &adapter, DwgComplete &document, const QString &lengthUnit,
              QWidget *parent = nullptr);
    ~TFormGeom() override;

    QWidget *PaintBoxGeom() const { return paintBox; }
    QLabel *PanelStatus() const { return panelStatus; }
    // A tool button by its name (the drawing modes press and release them).
    QAbstractButton *Button(const QString &name) const;

    // ---- Called by the main window ----
    // Once the main window exists: the main window's InspectScreen (after the point
    // display changed here).
    std::function<void()> InspectMainWindow;
    // Hint of the tool under the cursor (the main window's hook, on mouse moves and timers).
    void ProcessHint();
    // Cursor n of the editor's 13 (or -3, the cross) on the drawing.
    void SetCursorShape(int n);
    // Closes the points list, copy and measure windows (the editor closes).
    void CloseToolWindows();

    // ---- Commands ----
    void AfterDrawAllGeom();
    void InspectUndoRedo();
    void InspectScreen(int state);
    void MouseWheel(int delta);
    void ShowPoints();
    void SelectDrawObjects();
    void DeleteSelected();
    void MakeUndo();
    void MakeRedo();
    void MakeAlign(char kind);
    void MakeLinkPoints();
    void UnlinkPoints();
    void MoveByExplicitShift();
    void FindDanglingObjects();
    void ScaleObjects();
    void ChangeTextsFontSize(double factor);
    void DisplayMeasureInfo(const QString &text);
    void StartCopyAndMove();
    void ClearBlinkingPoint();
    void SetBlinkingPointsAllowed(bool on);
    // One tick of the 250 ms blink timer.
    void BlinkPointsStep();
    // Opens the copy window of the multiply mode when it is not open.
    TFormCopyRotate *OpenCopyWindow();
    TFormCopyRotate *CopyWindow() const;
    void CloseCopyWindow();
    TFormMeasure *MeasureWindow();
    // Shows the points list; a list closed before is gone, so this one starts empty.
    void OpenPointsList();
    TFormPointsList *PointsList() const;
    // Closes (and so frees) the points list: the editor closes, a new drawing or one read.
    void ClosePointsList();
    // The spline / polyline popup of the conversion mode, at a screen position.
    void PopupCurveKindMenu(bool spline, int screenX, int screenY);
    // Converts the selected curves (undoable) when they are of the other kind.
    void ConvertSelectedCurves(bool toPolyline);
    // Tests answer the spline / polyline popup in place of showing it.
    std::function<void(QMenu *)> CurveKindMenuOverride;
    QMenu *PopupMenuDraw() const;
    // Fills the drawing's popup menu for the state now (before it is shown).
    void PopupMenuDrawPopup();
    // Runs a tool button's command, as its click does.
    void RunCommand(const QString &buttonName);
    // The main window's grid-step command (plus: true), run by the popup's grid items.
    std::function<void(bool plus)> GridStepCommand;

    // ---- Commands without a tool button (items of the drawing's popup menu) ----
    // Asks for a text or DXF file and opens the import window on it.
    void ImportPointsAndLines();
    void ExportSegments();
    void WriteFragment();
    void ReadFragment();
    void CopyPictureToClipboard();
    void SavePicture();
    // Asks for a file: save or open, with a filter and default extension; empty
    // when cancelled. Tests replace it.
    std::function<QString(bool save, const QString &filter, const QString &defaultExt)> AskFileName;

    int MoveDirectionSetting = MoveXY;
    int NormalSplitKind = 2;

  protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void BuildToolPanel(QWidget *panel);
    void BuildPopupMenus();
    void MainPageChanged(int pageEvent);
    // Sends 20 to the current mode, presses the button and installs the mode.
    void StartMode(const QString &button, void (*mode)(std::uint8_t));
    // The drawing in picture mode (not shown), then redrawn for the screen.
    QImage DrawPicture();

    TPBoxEv &adapter;
    DwgComplete &document;
    QString lengthUnit;
    QWidget *paintBox = nullptr;
    QLabel *panelStatus = nullptr;
    QLabel *labelGrid = nullptr;
    QLabel *staticTextHint = nullptr;
    QWidget *panelMainTools = nullptr;
    QMenu *popupMenuDraw = nullptr;
    QMenu *popupMenuCurveKind = nullptr;
    QTimer *timerBlinkPoints = nullptr;
    TFormPointsList *pointsList = nullptr;
    TFormCopyRotate *copyWindow = nullptr;
    TFormMeasure *measureWindow = nullptr;

    bool undoAllowed = false;
    // The after-draw callback is this page's (the other pages install their own).
    bool ownsAfterDraw = false;
    bool blinkingAllowed = true;
    bool blinkPhase = true;
};

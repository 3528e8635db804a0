#pragma once

#include <QString>

#include <cstdint>

class DwgComplete;
class QLabel;
class TFormGeom;
class TPBoxEv;

// The drawing modes of the Geometry page. Exactly one mode is current: its
// procedure sits in one slot, and every input that concerns the drawing reaches
// it as one ModeEvent code. A mode's stage is the number of the status prompt it
// shows, so the status line always says what the next click means.

// ModeEvent codes beyond the adapter's (PBoxEvents.h: 1 to 5 and 7).
enum : std::uint8_t {
    MeEnter = 0,
    MePickModeChanged = 8,
    MeSpace = 9,              // also "Clear Selection" and "Unselect all"
    MeUndoRedo = 10,          // the document was replaced by undo or redo
    MeMeasureClosed = 12,
    MePointsSwitched = 15,
    MeAxesHidden = 16,
    MeFilterChanged = 17,
    MeEsc = 18,               // also Undo while a multi-click tool is past its first step
    MeEnterKey = 19,
    MeLeave = 20,             // the mode is about to be replaced
    MeTick = 22,              // the main window's 100 ms picture timer
    MeBlockParamClicked = 23,
};

using TModeProcedure = void (*)(std::uint8_t event);

// The current mode and the mode saved by "Move Origin" while SetAxisMode runs.
extern TModeProcedure ModeProcedure;
extern TModeProcedure SavedModeProcedure;

// Lines and arcs point to point (1) or elastic (0); the main window sets it.
extern int PickMode;

// The coordinate read-out of the main window: 0 absolute, 1 displacement from the
// start, 2 both. The start is in user coordinates (Y up).
extern int ReadoutMode;
extern double ReadoutStartX;
extern double ReadoutStartY;

// What the modes work on; set by the main window once the page exists.
void InitDrawModes(DwgComplete *document, TPBoxEv *adapter, TFormGeom *page);
// Sends the event to the current mode.
void SendModeEvent(std::uint8_t event);
// Sends 20 to the current mode, installs the new one and sends it 0.
void InstallMode(TModeProcedure mode);

void SetPrompt(int n, const QString &text);
// The status line of a page with modes of its own (the Blocks page); null gives
// the line back to the Geometry page.
void SetStatusLine(QLabel *line);
// Shows prompt n (0 none) in the status line; n becomes the current stage.
void ShowPrompt(int n);
int CurrentStage();
// A multi-click tool is past its first click.
bool IsToolInProgress();
void EnterSelectMode();
void CancelTool();
void ClearErrorMarks();
// The next modifying drag stores an undo snapshot first.
void SetFirstChange();

void IdleMode(std::uint8_t event);
void SetAxisMode(std::uint8_t event);
void SelectMode(std::uint8_t event);
void SelectRectMode(std::uint8_t event);
void MoveMode(std::uint8_t event);
void PresetCopyMode(std::uint8_t event);
void MoveArcPointMode(std::uint8_t event);
void ArcRadiusMode(std::uint8_t event);
void ConcentricArcsMode(std::uint8_t event);
void CurveMode(std::uint8_t event);
void InsertCurvePointMode(std::uint8_t event);
void CurveKindMode(std::uint8_t event);
void ContinueCurveMode(std::uint8_t event);
void PointMode(std::uint8_t event);
void ElasticLineMode(std::uint8_t event);
void PointToPointLineMode(std::uint8_t event);
void PointToGridMode(std::uint8_t event);
void ElasticArcMode(std::uint8_t event);
void PointToPointArcMode(std::uint8_t event);
void CircleMode(std::uint8_t event);
void ArcByCentreMode(std::uint8_t event);
void TextMode(std::uint8_t event);
void CalloutMode(std::uint8_t event);
void EditTextMode(std::uint8_t event);
void SplitMode(std::uint8_t event);
void NormalMode(std::uint8_t event);
void MeasureMode(std::uint8_t event);
void CopyByVectorMode(std::uint8_t event);
void FlagMode(std::uint8_t event);
void MergeNearMode(std::uint8_t event);
void MultiplyMode(std::uint8_t event);

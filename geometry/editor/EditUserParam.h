#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class DwgComplete;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QTimer;
struct EpFunctions;

// What the parameter dialog and the list window need of the editor besides the
// document: the block-parameter editor's functions and Comm's tie of floating
// windows (each may be missing: no editing, or plain Qt tool windows).
struct BlockParamHost {
    const EpFunctions *Ep = nullptr;
    std::function<void(QWidget *window, QWidget *parent)> RegisterWindow;
    std::function<void(QWidget *window)> UnregisterWindow;
    std::function<void()> PaintCaptions;
    // All nine Ep functions are bound.
    bool Usable() const;
};

// The settings file's section of the parameter dialog's switches.
inline constexpr const char *EditUserParamSection = "EditParam";

// The hover search reads the document: paused for the life of this guard, then
// put back as it was found (pauses nest).
class HoverPause {
  public:
    explicit HoverPause(DwgComplete &document);
    ~HoverPause();
    HoverPause(const HoverPause &) = delete;
    HoverPause &operator=(const HoverPause &) = delete;

  private:
    DwgComplete &document;
    bool previous;
};

// TFormEditUserParam: the floating "Parameters" window of the Blocks page's tab
// "Blocks And Bounds". The block-parameter editor's form is docked in it; it shows
// the parameter text of the selected blocks (mode 1) or edges (mode 2) and gives
// the edited text to all of them. Apply is enabled at once for a selection whose
// members differ (with the yellow warning when their keys differ), else after the
// first edit in the form, seen by a 200 ms timer comparing the form's edit counter.
// The window refuses the user's close (it hides); Close() ends it.
class TFormEditUserParam final : public QWidget {
  public:
    TFormEditUserParam(const BlockParamHost &host, DwgComplete &document, QWidget *mainWindow,
                       QWidget *pageWindow);
    ~TFormEditUserParam() override;

    // 1 blocks, 2 bounds: the form's page, and the window fitted around it.
    void SetBlocksOrBoundsMode(int mode);
    int Mode() const { return mode; }
    // 0 the kind was switched, 1 the selection changed, 2 it was cleared.
    void ProceedEvent(int kind);
    // Shows the window unless "Auto Hide on Unselect" is ticked.
    void ShowUnlessAutoHide();
    bool AutoHide() const;
    // One tick of TimerCanApply (tests call it directly).
    void TimerCanApplyTimer();
    // Gives the form's text to the selection when something may be applied; close
    // (Ok) clears the selection afterwards, else (Apply) it stays.
    void ApplyOrStoreParam(bool close);
    // Ends the window: the form is closed and the window freed.
    void Close();

    // The Space event of the current drawing mode (clears the selection).
    std::function<void()> ClearSelection;
    // The list window's events (0 reload, 1 selection changed).
    std::function<void(int)> ShowParamsEvent;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void InspectScreen();
    std::int32_t EditCount() const;
    void Display(const QString &text);

    BlockParamHost host;
    DwgComplete &document;
    QPointer<QWidget> mainWindow;
    QPointer<QWidget> pageWindow;
    QWidget *panelParam = nullptr;
    QWidget *panelButtons = nullptr;
    QLabel *panelDiffParam = nullptr;
    QAbstractButton *bitBtnApply = nullptr;
    QAbstractButton *bitBtnUnselect = nullptr;
    QAbstractButton *bitBtnOk = nullptr;
    QCheckBox *checkBoxAutoHide = nullptr;
    QTimer *timerCanApply = nullptr;

    bool open = false;
    bool canClose = false;
    bool selection = false;
    bool canApply = false;
    std::int32_t notedCount = 0;
    QString selectionText;
    int mode = 1;
};

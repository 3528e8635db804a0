#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>

class QCheckBox;
class QListWidget;
class QSlider;
class QTimer;
class QLabel;

namespace viewer {

class TFrameColor;

// "Blocks": switches the blocks of the results on and off and selects one
// block for hatching or framing in the picture. At most one exists.
class TFormBlocksList : public ToolForm {
  public:
    TFormBlocksList(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    static TFormBlocksList *Instance();
    std::function<void()> closed;

    void ApplyBlocksList();
    void SelUnSelAll(bool on);
    void RefreshBlocksList();
    void PositionBlocksList(int block);

  protected:
    void FirstShow() override;
    void Closing() override;

  private:
    void RedrawIfMarked();

    bool acting = false;
    QListWidget *listBlocks = nullptr;
    QCheckBox *hatch = nullptr, *mark = nullptr;
};

// "Materials": the colour or hatch pattern of each material of the frame;
// one material can be marked in the picture; Cancel restores the colours of
// the opening. At most one exists.
class TFormMaterials : public ToolForm {
  public:
    TFormMaterials(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    static TFormMaterials *Instance();
    std::function<void()> closed;

    void ApplyColor();
    void CancelEdit();
    void DisplaySelectedColor();
    void PositionList(const std::string &material);
    bool HatchMode() const { return hatchMode; }

  protected:
    void Closing() override;
    void changeEvent(QEvent *event) override;

  private:
    std::string SelectedName() const;

    bool hatchMode = false;
    std::string snapshot;
    QListWidget *listMaterials = nullptr;
    TFrameColor *frameColor = nullptr;
    QCheckBox *markSelected = nullptr;
};

// "Contrast": the flood contrast of the palette and the contrast of the grid
// lines; a drag redraws once, six ticks after the last move. At most one exists.
class TFormColorsInt : public ToolForm {
  public:
    TFormColorsInt(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    static TFormColorsInt *Instance();

    void RefreshContrast();
    void SetContrSpectrAllowed(bool allowed);
    // One 100 ms step of the repaint countdown (tests call it).
    void TimerRepaintTick();
    bool CountdownRunning() const { return countdown >= 0; }

  protected:
    bool CanClose() const override;

  private:
    void AnyChanges();

    bool acting = true;
    int countdown = -1;
    QSlider *trackBarSpectr = nullptr, *trackBarGrid = nullptr;
    QLabel *panelNoFlood = nullptr;
    QTimer *timerRepaint = nullptr;
};

}  // namespace viewer

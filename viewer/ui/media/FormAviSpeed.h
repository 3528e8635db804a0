#pragma once

#include "viewer/ui/media/AnimationRecorder.h"

#include <QDialog>

class QCheckBox;

namespace viewer {

class RadioGroup;

// "AVI file options": the delay between frames, the compression, the corner
// and font of the frame name, and scaling by the current frame. Works on a
// copy; OK stores it.
class TFormAviSpeed : public QDialog {
  public:
    TFormAviSpeed(const AviOptions &options, QWidget *owner = nullptr);
    const AviOptions &Options() const { return edited; }

  private:
    void Store();

    AviOptions edited;
    // Owned by their boxes.
    RadioGroup *delays = nullptr;
    RadioGroup *compressions = nullptr;
    RadioGroup *corners = nullptr;
    QCheckBox *scaleByCurrent = nullptr;
};

// Shows the window modally over the owner; the options change only after OK.
bool ShowAviOptions(QWidget *owner, AviOptions &options);

}  // namespace viewer

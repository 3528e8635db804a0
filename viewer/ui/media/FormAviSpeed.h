#pragma once

#include "viewer/ui/media/AnimationRecorder.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace viewer {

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
    QButtonGroup *delays = nullptr;
    QButtonGroup *compressions = nullptr;
    QButtonGroup *corners = nullptr;
    QCheckBox *scaleByCurrent = nullptr;
};

// Shows the window modally over the owner; the options change only after OK.
bool ShowAviOptions(QWidget *owner, AviOptions &options);

}  // namespace viewer

#pragma once

#include <QDialog>

class QLabel;

namespace platform {
class IniFile;
}

namespace viewer {

class View3d;
class Scene3dView;
class Scene3dPanel;

// "3D View": the prisms, frusta and trace lines of the results file, turned,
// shifted and zoomed with the mouse and the buttons; the "Z-Scale" buttons
// stretch the heights (1 to 500 times). Its size is kept in the section
// "3D View" of the settings.
class TForm3D : public QDialog {
  public:
    TForm3D(View3d &view, platform::IniFile *settings, QWidget *owner = nullptr);

    void RedrawPicture();
    void DisplayScale();
    void ChangeScaleValue(int step);
    Scene3dView *View() const { return picture; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    View3d &view;
    platform::IniFile *settings;
    Scene3dView *picture = nullptr;
    Scene3dPanel *panel = nullptr;
    QLabel *panelScale = nullptr;
};

}  // namespace viewer

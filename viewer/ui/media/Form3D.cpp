/*
 * Shows a View3d in a window with a picture above a strip of controls, and lets the user stretch
 * its heights. The Z-Scale buttons go through ChangeScaleValue, which changes the factor in the
 * view itself, updates the label and asks for a repaint. The picture's drawing callback then reads
 * the same view, so no copy has to be kept in step. The window size is read in the constructor and
 * stored on an accepted close.
 */
#include "viewer/ui/media/Form3D.h"

#include "viewer/model/Vv3d.h"
#include "viewer/ui/media/Scene3dPanel.h"
#include "viewer/ui/media/Scene3dView.h"
#include "viewer/ui/media/SceneDrawing.h"
#include "viewer/ui/media/ViewTransform3d.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace viewer {

namespace {
const char *const Section = "3D View";
}

// The view is held by reference and used at each drawing, so it must outlive the window.
TForm3D::TForm3D(View3d &shown, platform::IniFile *settingsFile, QWidget *owner)
    : QDialog(owner), view(shown), settings(settingsFile) {
    setObjectName("Form3D");
    setWindowTitle("3D View");
    ViewTransform3d &transform = View3dTransform();
    // Picture and panel share this one transform, which is reset before either of them is built.
    transform.ResetView3d();
    picture = new Scene3dView(transform, [this](QOpenGLFunctions_1_1 &gl) { Draw3dScene(gl, view); }, this);
    panel = new Scene3dPanel(transform, [this] { RedrawPicture(); }, this);

    auto *scale = new QGroupBox("Z-Scale", panel);
    scale->setObjectName("GroupBoxZScale");
    auto *scaleRow = new QHBoxLayout(scale);
    scaleRow->setContentsMargins(4, 2, 4, 4);
    auto *minus = new QPushButton("-1", scale);
    minus->setObjectName("SpeedButtonMinus1");
    panelScale = new QLabel(scale);
    panelScale->setObjectName("PanelScale");
    panelScale->setFrameShape(QFrame::StyledPanel);
    panelScale->setAlignment(Qt::AlignCenter);
    panelScale->setMinimumWidth(50);
    auto *plus = new QPushButton("+1", scale);
    plus->setObjectName("SpeedButtonPlus1");
    for (QPushButton *button : {minus, plus}) {
        button->setFixedWidth(34);
        button->setFocusPolicy(Qt::NoFocus);
    }
    scaleRow->addWidget(minus);
    scaleRow->addWidget(panelScale);
    scaleRow->addWidget(plus);
    panel->AddGroup(scale);
    connect(minus, &QPushButton::clicked, this, [this] { ChangeScaleValue(-1); });
    connect(plus, &QPushButton::clicked, this, [this] { ChangeScaleValue(1); });

    // The picture fills the client area above the button strip.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture, 1);
    layout->addWidget(panel);
    resize(Saved3dWindowSize(settings, Section, QSize(640, 520), *this));
    DisplayScale();
}

// update() only queues a repaint; several calls before the event loop runs again result in one.
void TForm3D::RedrawPicture() { picture->update(); }

void TForm3D::DisplayScale() { panelScale->setText(" " + QString::number(view.zFactor, 'f', 1)); }

void TForm3D::ChangeScaleValue(int step) {
    // The factor moves in whole steps and stops at the limits: 2.5 goes to 1.5, and the next step
    // down would give 0.5 and ends at 1.0.
    view.zFactor = std::clamp(view.zFactor + step, 1.0, 500.0);
    DisplayScale();
    RedrawPicture();
}

void TForm3D::closeEvent(QCloseEvent *event) {
    // A close that arrives during painting is dropped and not repeated later, so the size is not
    // saved then and the window stays open until it is closed again.
    if (picture->Painting()) {
        event->ignore();
        return;
    }
    Save3dWindowSize(settings, Section, *this);
    QDialog::closeEvent(event);
}

}  // namespace viewer

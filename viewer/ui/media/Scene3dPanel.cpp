/*
 * Builds the button strip of the three-dimensional windows and keeps their sizes in the settings.
 * Each view button changes the shared ViewTransform3d and then calls redraw, so the strip needs to
 * know nothing about the scene. Groups of the windows themselves are inserted between "Zoom" and
 * the stretch. The two size functions work independently of the strip and share only the "Width"
 * and "Height" keys.
 */
#include "viewer/ui/media/Scene3dPanel.h"

#include "platform/IniFile.h"
#include "viewer/ui/media/ViewTransform3d.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace viewer {

namespace {

QPushButton *Button(QWidget *parent, const char *name, const QString &text, const QString &tip = {}) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // Clicking a button does not take the keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

Scene3dPanel::Scene3dPanel(ViewTransform3d &transform, std::function<void()> redraw, QWidget *parent)
    : QWidget(parent) {
    setObjectName("PanelButtons");
    row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 6);
    auto *reset = Button(this, "SpeedButtonReset", "Default View");
    row->addWidget(reset);
    // The transform is captured by reference and must outlive the panel's buttons; redraw is
    // copied into each handler.
    connect(reset, &QPushButton::clicked, this, [&transform, redraw] {
        transform.ResetView3d();
        redraw();
    });

    auto *move = new QGroupBox("Move", this);
    move->setObjectName("GroupBoxMove");
    auto *moveRow = new QHBoxLayout(move);
    moveRow->setContentsMargins(4, 2, 4, 4);
    struct Step {
        const char *name;
        QString text, tip;
        double dx, dy;
    };
    // One click shifts the view by 0.1 along one axis; up is positive y and right is positive x.
    const Step steps[] = {{"SpeedButtonLeft", QString::fromUtf8("◀"), "Left", -0.1, 0},
                          {"SpeedButtonUp", QString::fromUtf8("▲"), "Up", 0, 0.1},
                          {"SpeedButtonDown", QString::fromUtf8("▼"), "Down", 0, -0.1},
                          {"SpeedButtonRight", QString::fromUtf8("▶"), "Right", 0.1, 0}};
    for (const Step &step : steps) {
        auto *button = Button(move, step.name, step.text, step.tip);
        button->setFixedWidth(30);
        moveRow->addWidget(button);
        // The step is captured by value, because the array is gone when the constructor returns
        // and the clicks come later.
        connect(button, &QPushButton::clicked, this, [&transform, redraw, step] {
            transform.ShiftView3d(step.dx, step.dy, 0);
            redraw();
        });
    }
    row->addWidget(move);

    auto *zoom = new QGroupBox("Zoom", this);
    zoom->setObjectName("GroupBoxZoom");
    auto *zoomRow = new QHBoxLayout(zoom);
    zoomRow->setContentsMargins(4, 2, 4, 4);
    // The factors are reciprocal, 1.25 * 0.8 = 1, so one step in and one step out cancel.
    for (auto [name, text, factor] : {std::tuple{"SpeedButtonZoomIn", "+", 1.25},
                                      std::tuple{"SpeedButtonZoomOut", "-", 0.8}}) {
        auto *button = Button(zoom, name, text, factor > 1 ? "Zoom in" : "Zoom out");
        button->setFixedWidth(30);
        zoomRow->addWidget(button);
        // Named, not bound: clang 14 lets no lambda capture a structured binding.
        const double by = factor;
        connect(button, &QPushButton::clicked, this, [&transform, redraw, by] {
            transform.ZoomView3d(by);
            redraw();
        });
    }
    row->addWidget(zoom);
    row->addStretch(1);
    auto *close = Button(this, "BitBtnClose", "Close");
    row->addWidget(close);
    // Closes the top-level window that holds the strip, not the strip alone.
    connect(close, &QPushButton::clicked, this, [this] { window()->close(); });
}

// The first group gets index 3, the second 4, so they keep the order of the calls. The count holds
// only as long as nothing else is inserted ahead of the stretch.
void Scene3dPanel::AddGroup(QWidget *group) {
    // After "Default View", "Move", "Zoom" and the groups added before.
    row->insertWidget(3 + groups++, group);
}

// Width and height are taken separately, and a missing, zero or negative value leaves the
// fallback. With a fallback of 800 x 600, a saved width of 3000, no height and a work area of 1920
// x 1080, the result is 1880 x 600.
QSize Saved3dWindowSize(const platform::IniFile *settings, const char *section, QSize fallback, const QWidget &window) {
    QSize size = fallback;
    if (settings) {
        const int width = settings->ReadInteger(section, "Width", 0);
        const int height = settings->ReadInteger(section, "Height", 0);
        if (width > 0)
            size.setWidth(width);
        if (height > 0)
            size.setHeight(height);
    }
    if (const QScreen *screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(QSize(area.width() - 40, area.height() - 40));
    }
    return size;
}

void Save3dWindowSize(platform::IniFile *settings, const char *section, const QWidget &window) {
    // Without settings nothing is stored, just as reading then yields the fallback.
    if (!settings)
        return;
    settings->WriteInteger(section, "Width", window.width());
    settings->WriteInteger(section, "Height", window.height());
}

}  // namespace viewer

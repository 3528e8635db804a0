#pragma once

#include <QPoint>

#include <vector>

class QWidget;

namespace viewer {

// The table of open tool windows (pop-ups) of the viewer. Registered windows
// take the active translucency while they are active and the inactive one
// otherwise, are disabled and enabled all together around long operations,
// and tell the main window's timer when the cursor is over one of them. The
// table has no fixed size: every tool window that registers is served. A
// window leaves the table by UnregisterPopUp or when it is destroyed.
// Translucency values are 0..255, 255 opaque; below 254 on either value
// switches translucency on.

// Empties the table and enters the main window (never translucent); both
// values 255, enabled.
void InitPopUps(QWidget *main);
void RegisterPopUp(bool translucent, QWidget *window);
void UnregisterPopUp(QWidget *window);
bool IsPopUpRegistered(const QWidget *window);
std::vector<QWidget *> PopUpWindows();

bool BlendInUse();
void ApplyActiveBlend(QWidget *window);
void ApplyInactiveBlend(QWidget *window);
void SetBlendValues(int active, int inactive);
void GetBlendValues(int &active, int &inactive);

// Disabling remembers the focused window; enabling gives it the focus back.
void EnablePopUps(bool enable);
bool PopUpsEnabled();
// The screen point lies on a registered tool window (not the main window).
bool PointInPopUp(QPoint screenPoint);

// A resizable tool window calls it from its resize handler: within 1 s of the
// latest registration its translucency is switched off, and the main window's
// timer (RestoreSuspendedBlend) puts it back 1 s later.
void SuspendBlendOnResize(QWidget *window);
void RestoreSuspendedBlend();

}  // namespace viewer

#pragma once

// Position of the mouse cursor in screen pixels. Without a QGuiApplication the
// position reads as (0, 0) and moving does nothing.
void GetMousePos(int &x, int &y);
void SetMousePos(int x, int y);

#pragma once

class QMenu;

namespace viewer {

class TFormFieldscopeDraw;

// Registers the periphery windows with the main window's registry: "Integral",
// "3 D" and "3D Led".
void RegisterMediaWindows();

// Adds "Load Active Regions", "Load Files From List" and "Open .zip Archive" to
// the main window's file menu: each loads what its dialog returns.
void AddMediaFileCommands(TFormFieldscopeDraw &main, QMenu &fileMenu);

}  // namespace viewer

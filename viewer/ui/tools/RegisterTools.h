#pragma once

namespace viewer {

// Registers the tool windows of this folder with the main window's registry.
void RegisterToolsWindows();

}  // namespace viewer

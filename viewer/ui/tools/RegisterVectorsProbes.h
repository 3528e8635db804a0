#pragma once

namespace viewer {

// The vector windows (the vector parameters and the reference value).
void RegisterVectorWindows();
// The line probe and frame probe windows.
void RegisterLineAndFrameProbes();

}  // namespace viewer

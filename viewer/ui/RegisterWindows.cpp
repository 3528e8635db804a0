// Every folder of the viewer that has tool windows adds one call here.
#include "viewer/ui/ViewerWindows.h"

namespace viewer {

void RegisterViewerWindows() {}

}  // namespace viewer

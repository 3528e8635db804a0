// Every folder of the viewer that has tool windows adds one call here.
#include "viewer/ui/ViewerWindows.h"

#include "viewer/ui/Blend.h"

namespace viewer {

void RegisterViewerWindows() {
    RegisterBlendWindow();
}

}  // namespace viewer

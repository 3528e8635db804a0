#pragma once

#include <string>

namespace viewer {

class ViewBlocks;
class ViewComplete;
class ScenePlanes;

// The cells of the frame in the layers, added to the scene's current pass:
// triangles and quadrilaterals in their corners' value colours (material colours
// on the materials picture); lines along every triangle edge with the
// three-dimensional grid lines, else along the block borders.
void Build3DScene(ViewBlocks &blocks, ScenePlanes &scene);

// Both scene passes over the chosen frames: `chosen` is a comma list of frame
// numbers, empty for every frame, "-" for none. One colour scale serves all
// frames; the frame shown before is loaded again. Returns a load failure or "".
std::string Build3DLedScene(ViewComplete &view, ScenePlanes &scene, const std::string &chosen, bool normalise);

}  // namespace viewer

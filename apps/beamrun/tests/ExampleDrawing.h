#pragma once

#include <string>

// The geometry sections of the example lamp, drawn with the geometry model and
// written by its writers, as the geometry library saves them: the drawing's own
// section followed by "%GRIDS", "%BLOCKS", "%BLOCKSPARAMETERS" and
// "%BOUNDSPARAMETERS". Empty when the model refuses the drawing.
namespace example_lamp {

// The lamp's axisymmetric cross-section ("%Geometry"), lengths in mm.
std::string LampGeometry();
// The die of the dice geometry ("%ActiveGeometry"), lengths in um; its block's
// material is the LED type.
std::string DiceGeometry(const std::string &ledType);

}  // namespace example_lamp

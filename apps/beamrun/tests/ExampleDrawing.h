#pragma once

#include <string>

// The geometry sections of the example lamp, drawn with the geometry model and
// written by its writers, as the geometry library saves them: the drawing's own
// section followed by "%GRIDS", "%BLOCKS", "%BLOCKSPARAMETERS" and
// "%BOUNDSPARAMETERS". Empty when the model refuses the drawing.
namespace example_lamp {

// A silicone square in the lens (x 0.4 to 0.8, y 1.5 to 1.9, two intervals a
// side), drawn as four lines, as one closed polyline, or as an open polyline
// round three sides closed by a line; meshed in triangles.
enum class LensSquare { None, Lines, ClosedPolyline, OpenPolyline };

// The lamp's axisymmetric cross-section ("%Geometry"), lengths in mm.
std::string LampGeometry(LensSquare square = LensSquare::None);
// The die of the dice geometry ("%ActiveGeometry"), lengths in um; its block's
// material is the LED type.
std::string DiceGeometry(const std::string &ledType);

}  // namespace example_lamp

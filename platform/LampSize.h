#pragma once

namespace platform {

// The box round a lamp's grid nodes, in the drawing's units; empty until a
// node is added.
struct NodeBox {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool empty = true;
    void Add(double x, double y);
};

// The lamp's size as its far field must hold it: the distance from the axis's
// origin of the box's farthest corner. The one rule of the run's far-field
// set-up and of the project's Check; 0 for an empty box.
double LampSize(const NodeBox &box);

}  // namespace platform

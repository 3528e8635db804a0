#pragma once

class QOpenGLFunctions_1_1;

namespace viewer {

class View3d;
struct PrizmaType;
struct PyramidType;
class ScenePlanes;
class ViewTransform3d;

// OpenGL 1.1 immediate-mode drawing of the three-dimensional windows, into the
// current context.

// Orthographic projection of the cube -2..2 kept square in a width x height
// viewport.
void SetProjection3d(QOpenGLFunctions_1_1 &gl, int width, int height);
// The view transform on the model-view matrix; leaves the projection matrix current.
void ApplyView3d(QOpenGLFunctions_1_1 &gl, const ViewTransform3d &transform);
// Every triangle and quadrilateral in its vertices' colours, then the lines in black.
void DrawScene(QOpenGLFunctions_1_1 &gl, const ScenePlanes &scene);

// The prisms, frusta and trace lines of a results file. Items are placed by the
// file's centre, scale and z factor; trace points are drawn as read, in black.
void Draw3dScene(QOpenGLFunctions_1_1 &gl, const View3d &view);
void DrawPrism(QOpenGLFunctions_1_1 &gl, const View3d &view, const PrizmaType &prism);
void DrawPyramid(QOpenGLFunctions_1_1 &gl, const View3d &view, const PyramidType &pyramid);

// Placement of the file's coordinates: plane coordinates and the two kinds of heights.
double PlacedX(const View3d &view, double x);
double PlacedY(const View3d &view, double y);
double PrismHeight(const View3d &view, double z);    // (z - cz) * s * zf
double FrustumHeight(const View3d &view, double z);  // (z * zf - cz) * s

}  // namespace viewer

/*
 * Turns two kinds of scene into OpenGL calls: gathered lists whose vertices are drawn as stored,
 * and the prisms, frusta and traces of a results file, of which the solids are placed here.
 * SetProjection3d and ApplyView3d load the matrices, and the drawing functions rely on them
 * without changing them. Both scene functions switch depth testing on for their own items and off
 * at the end. DrawPrism and DrawPyramid leave that switch alone, so a caller using them directly
 * has to set it.
 */
#include "viewer/ui/media/SceneDrawing.h"

#include "viewer/model/Vv3d.h"
#include "viewer/ui/media/ScenePlanes.h"
#include "viewer/ui/media/ViewTransform3d.h"

#include <QOpenGLFunctions_1_1>

namespace viewer {

double PlacedX(const View3d &view, double x) { return (x - view.cx) * view.sceneScale; }
double PlacedY(const View3d &view, double y) { return (y - view.cy) * view.sceneScale; }
// The centre is taken off before the z factor here, but after it in FrustumHeight. With z = 3, cz
// = 1, zFactor = 2 and sceneScale = 1 a prism height is (3 - 1) * 2 = 4 and a frustum height 3 * 2
// - 1 = 5. The two agree when cz is 0 or zFactor is 1.
double PrismHeight(const View3d &view, double z) { return (z - view.cz) * view.sceneScale * view.zFactor; }
double FrustumHeight(const View3d &view, double z) { return (z * view.zFactor - view.cz) * view.sceneScale; }

// The shorter side spans -2..2 and the longer one grows with the aspect ratio, so a unit has the
// same length both ways: 800 x 400 gives r = 4, hence 100 pixels a unit across and down. Sizes
// below 1 are raised to 1 to keep the divisions defined.
void SetProjection3d(QOpenGLFunctions_1_1 &gl, int width, int height) {
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    if (width > height) {
        const double r = 2.0 * width / height;
        // Near 10 and far -10 map z to depth as z / 10, so smaller z lies nearer to the eye.
        // Swapping the two would turn the picture's front and back around.
        gl.glOrtho(-r, r, -2, 2, 10, -10);
    } else {
        const double r = 2.0 * height / width;
        gl.glOrtho(-2, 2, -r, r, 10, -10);
    }
}

// Each call multiplies from the right, so a vertex goes through them in reverse: scaled, turned
// about z, y and x, then shifted. The shift therefore stays along the screen's axes and is not
// enlarged by the zoom.
void ApplyView3d(QOpenGLFunctions_1_1 &gl, const ViewTransform3d &t) {
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glTranslatef(t.shift[0], t.shift[1], t.shift[2]);
    gl.glRotatef(t.angle[0], 1, 0, 0);
    gl.glRotatef(t.angle[1], 0, 1, 0);
    gl.glRotatef(t.angle[2], 0, 0, 1);
    gl.glScaled(t.scale, t.scale, t.scale);
    gl.glMatrixMode(GL_PROJECTION);
}

namespace {

// The colour has to come first, because glVertex takes the colour current at that moment.
void Vertex(QOpenGLFunctions_1_1 &gl, const SceneVertex &v) {
    const double colour[3] = {v.red, v.green, v.blue};
    gl.glColor3dv(colour);
    const double point[3] = {v.x, v.y, v.z};
    gl.glVertex3dv(point);
}

void Colour(QOpenGLFunctions_1_1 &gl, TColor colour) {
    double rgb[3];
    ColorToRGBReals(colour, rgb[0], rgb[1], rgb[2]);
    gl.glColor3dv(rgb);
}

struct Point3 {
    double x, y, z;
};

void Put(QOpenGLFunctions_1_1 &gl, const Point3 &p) { gl.glVertex3d(p.x, p.y, p.z); }

}  // namespace

void DrawScene(QOpenGLFunctions_1_1 &gl, const ScenePlanes &scene) {
    gl.glEnable(GL_DEPTH_TEST);
    gl.glBegin(GL_TRIANGLES);
    for (const SceneVertex &v : scene.Triangles())
        Vertex(gl, v);
    gl.glEnd();
    gl.glBegin(GL_QUADS);
    for (const SceneVertex &v : scene.Quads())
        Vertex(gl, v);
    gl.glEnd();
    // The last quadrilateral's colour is still current, and lines carry none of their own.
    gl.glColor3d(0, 0, 0);
    gl.glBegin(GL_LINES);
    for (const SceneLine &l : scene.Lines()) {
        gl.glVertex3d(l.x1, l.y1, l.z1);
        gl.glVertex3d(l.x2, l.y2, l.z2);
    }
    gl.glEnd();
    gl.glDisable(GL_DEPTH_TEST);
}

// Both caps are always drawn; the sides follow their flags. Side i runs from corner i to corner (i
// + 1) % 3: bit 1 gives its face with the top and bottom edges, bit 16 the upright edge at corner
// i. Flags 1, 1, 16 thus draw faces 0-1 and 1-2 with their edges, and one upright at corner 2.
void DrawPrism(QOpenGLFunctions_1_1 &gl, const View3d &view, const PrizmaType &p) {
    const double xs[3] = {p.x1, p.x2, p.x3}, ys[3] = {p.y1, p.y2, p.y3};
    Point3 top[3], bottom[3];
    for (int i = 0; i < 3; ++i) {
        top[i] = {PlacedX(view, xs[i]), PlacedY(view, ys[i]), PrismHeight(view, p.z1)};
        bottom[i] = {top[i].x, top[i].y, PrismHeight(view, p.z2)};
    }
    Colour(gl, p.color);
    gl.glBegin(GL_TRIANGLES);
    for (const Point3 &c : top)
        Put(gl, c);
    for (const Point3 &c : bottom)
        Put(gl, c);
    gl.glEnd();
    gl.glBegin(GL_QUADS);
    for (int side = 0; side < 3; ++side) {
        if (!(p.sides[side] & 1))
            continue;
        const int a = side, b = (side + 1) % 3;
        Put(gl, top[a]);
        Put(gl, top[b]);
        Put(gl, bottom[b]);
        Put(gl, bottom[a]);
    }
    gl.glEnd();
    // With no flags set there is nothing to outline, and the caps are already drawn.
    if (!p.sides[0] && !p.sides[1] && !p.sides[2])
        return;
    gl.glColor3d(0, 0, 0);
    gl.glBegin(GL_LINES);
    for (int side = 0; side < 3; ++side) {
        const int a = side, b = (side + 1) % 3;
        if (p.sides[side] & 1) {
            Put(gl, top[a]);
            Put(gl, top[b]);
            Put(gl, bottom[a]);
            Put(gl, bottom[b]);
        }
        if (p.sides[side] & 16) {
            Put(gl, top[a]);
            Put(gl, bottom[a]);
        }
    }
    gl.glEnd();
}

void DrawPyramid(QOpenGLFunctions_1_1 &gl, const View3d &view, const PyramidType &p) {
    // Corners run round each rectangle in the same order, so equal indices in lower and upper
    // belong to one slanted edge. The growth is added after placement, which makes it independent
    // of the file's scale; it points outwards as long as the placed x1, y1 and x3, y3 are the
    // smaller ends.
    auto corners = [&](double grow, Point3 lower[4], Point3 upper[4]) {
        const double x1 = PlacedX(view, p.x1) - grow, y1 = PlacedY(view, p.y1) - grow;
        const double x2 = PlacedX(view, p.x2) + grow, y2 = PlacedY(view, p.y2) + grow;
        const double x3 = PlacedX(view, p.x3) - grow, y3 = PlacedY(view, p.y3) - grow;
        const double x4 = PlacedX(view, p.x4) + grow, y4 = PlacedY(view, p.y4) + grow;
        const double za = FrustumHeight(view, p.zA), zb = FrustumHeight(view, p.zB);
        lower[0] = {x1, y1, za};
        lower[1] = {x2, y1, za};
        lower[2] = {x2, y2, za};
        lower[3] = {x1, y2, za};
        upper[0] = {x3, y3, zb};
        upper[1] = {x4, y3, zb};
        upper[2] = {x4, y4, zb};
        upper[3] = {x3, y4, zb};
    };
    Point3 a[4], c[4];
    corners(0, a, c);
    Colour(gl, p.color);
    gl.glBegin(GL_QUADS);
    for (const Point3 &q : a)
        Put(gl, q);
    for (const Point3 &q : c)
        Put(gl, q);
    // The order a[i], a[j], c[j], c[i] walks round the face; exchanging the last two would cross
    // its edges.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        Put(gl, a[i]);
        Put(gl, a[j]);
        Put(gl, c[j]);
        Put(gl, c[i]);
    }
    gl.glEnd();
    // The outline a little outside the faces, so that they do not hide it.
    corners(0.001, a, c);
    gl.glColor3d(0, 0, 0);
    gl.glBegin(GL_LINES);
    for (int i = 0; i < 4; ++i) {
        Put(gl, a[i]);
        Put(gl, c[i]);
    }
    gl.glEnd();
    for (const Point3 *rectangle : {a, c}) {
        gl.glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 4; ++i)
            Put(gl, rectangle[i]);
        gl.glEnd();
    }
}

// Prisms and frusta come before the traces, but the depth test, not this order, decides what hides
// what.
void Draw3dScene(QOpenGLFunctions_1_1 &gl, const View3d &view) {
    gl.glEnable(GL_DEPTH_TEST);
    for (const PrizmaType &prism : view.prisms)
        DrawPrism(gl, view, prism);
    for (const PyramidType &pyramid : view.pyramids)
        DrawPyramid(gl, view, pyramid);
    if (!view.tracePoints.empty()) {
        gl.glColor3d(0, 0, 0);
        gl.glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < view.tracePoints.size(); ++i) {
            const SpacePointType &t = view.tracePoints[i];
            gl.glVertex3d(t.x, t.y, t.z);
            // A flagged point closes its strip and the next point opens another: five points with
            // the flag on the second give strips of two and three. No strip is opened after the
            // last point, and the glEnd below closes whichever is open.
            if (t.lineEnd && i + 1 < view.tracePoints.size()) {
                gl.glEnd();
                gl.glBegin(GL_LINE_STRIP);
            }
        }
        gl.glEnd();
    }
    gl.glDisable(GL_DEPTH_TEST);
}

}  // namespace viewer

/*
 * Turns a seed into a drawing whose faces are hard to find: the seed picks a family and a variant,
 * the family's builder sketches it in its own frame, and Make scales, turns and places the sketch
 * and settles what is expected of it. The same drawing can then be written out as source text,
 * turned into curves for the reference, or entered into a document. ModelCurves and BlockAreas
 * read a document back for comparison. Drawings have y upwards and the document has it downwards,
 * so y changes sign on each way in and out.
 */
#include "geometry/model/tests/RegionDrawings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>

namespace region_drawings {

namespace {

constexpr double Pi = 3.14159265358979323846;

bool FloatExact(double v) { return double(float(v)) == v; }

// A drawing in its own frame, turned and placed afterwards.
class Sketch {
  public:
    void L(Point a, Point b) { items.push_back({Item::Line, {a, b}, 0}); }
    // The middle point decides which of the two arcs between s and e is meant, so it has to lie on
    // the arc and apart from both ends.
    void A(Point s, Point m, Point e) { items.push_back({Item::Arc, {s, m, e}, 0}); }
    // Holds the centre first, then a point on the circle. Curves relies on this order, and both
    // points go through the same turns in Make, so the second stays on the circle.
    void C(Point c, double r) { items.push_back({Item::Circle, {c, {c.x - r, c.y}}, r}); }
    // A polyline is closed by giving its first point again at the end; nothing closes it here.
    void P(std::vector<Point> points) { items.push_back({Item::Polyline, std::move(points), 0}); }
    // A closed outline of lines.
    void Loop(const std::vector<Point> &corners) {
        // The remainder leads the last corner back to the first, so four corners give four lines.
        for (std::size_t k = 0; k < corners.size(); ++k) L(corners[k], corners[(k + 1) % corners.size()]);
    }
    std::vector<Item> items;
};

// r: a radius of the form 5 * 2^-k, so that r * (3/5, 4/5) is dyadic.
using Builder = std::function<void(Sketch &, double r, int variant, std::string &said, Expect &expect)>;

struct Family {
    std::string name;
    // Make draws the variant from 0 to nVariants - 1, so a builder that gains a branch needs this
    // count raised with it, or the branch is never drawn.
    int nVariants;
    bool exactShapes;  // may be turned by Pythagorean angles and scaled
    Builder build;
    // Turned by odd angles (exact shapes by the Pythagorean turns of 22.6, 28.1,
    // 16.3 and 43.6 degrees too, others by any angle, rounded as typed) and
    // placed 1, 100 or 10 000 mm from the origin.
    bool oddTurns = false;
};

// An arc of the circle round (cx, cy) through (0, 0) that dips depth t below
// the line y = 0 (dip) or rises t above it (lens), with n from the Pythagorean
// triple (2n + 1, 2n^2 + 2n, 2n^2 + 2n + 1) t: the circle meets the line at
// x = 0 and x = 2 (2n + 1) t. n = 1 or 3 (mod 5) makes the radius a multiple
// of 5 t, so that the point (4/5, -3/5) of the radius from the centre is exact.
struct Dip {
    double t, c, rho;  // depth, half chord, radius
};
// With t = 1 and n = 1 the half chord is 3 and the radius 5; the centre then lies 5 - 1 = 4 above
// the line, which is the triangle 3, 4, 5.
Dip MakeDip(double t, int n) { return {t, (2 * n + 1) * t, (2.0 * n * n + 2 * n + 1) * t}; }

// A board (x -w..w, y -h..0) whose top, drawn from right to left, is split at
// the given x (ascending); an open cup of height up over it when up > 0.
void Board(Sketch &s, double w, double h, std::vector<double> splits, double up) {
    s.L({-w, -h}, {w, -h});
    s.L({w, -h}, {w, 0});
    // The top's points from right to left: w = 1 with splits at -0.25 and 0.25 gives 1, 0.25,
    // -0.25, -1 and so three lines. Without splits the top is one line. The splits must lie inside
    // -w..w.
    std::vector<double> xs{w};
    for (auto it = splits.rbegin(); it != splits.rend(); ++it) xs.push_back(*it);
    xs.push_back(-w);
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) s.L({xs[k], 0}, {xs[k + 1], 0});
    s.L({-w, 0}, {-w, -h});
    if (up > 0) {
        s.L({w, 0}, {w, up});
        s.L({w, up}, {-w, up});
        s.L({-w, up}, {-w, 0});
    }
}

// The table is built once, at the first call. Its order is part of what a seed means, since Make
// takes the family at seed modulo the table's size: adding, removing or moving a family gives
// other drawings for the same seeds.
const std::vector<Family> &AllFamilies() {
    static const std::vector<Family> families = {
        {"cusp", 4, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             // The arc round (0, r) leaves the line y = 0 at the origin along it.
             const Point o{0, 0}, foot{r, 0}, top{r, r}, mid{0.8 * r, 0.4 * r};
             // mid lies (4/5, -3/5) r from the centre (0, r), so it is on the arc; for r = 5/16 it
             // is the exact point (0.25, 0.125).
             if (v == 0) {
                 said = "corner between a line and an arc leaving it";
                 s.L(o, foot);
                 s.L(foot, top);
                 s.A(top, mid, o);
             } else if (v == 1) {
                 said = "the cusp in a box, the box's bottom split at its foot";
                 s.Loop({o, foot, {2 * r, 0}, {2 * r, 2 * r}, {0, 2 * r}});
                 s.A(o, mid, top);
                 s.L(top, foot);
             } else if (v == 3) {
                 said = "an arc leaving a closed polyline box's corner along its bottom, its foot on the bottom";
                 // The box's bottom is one side from 0 to 2r, so the foot at (r, 0) falls inside
                 // it and not on a drawn corner.
                 s.P({o, {2 * r, 0}, {2 * r, 2 * r}, {0, 2 * r}, o});
                 s.A(o, mid, top);
                 s.L(top, foot);
             } else {
                 said = "two cusps back to back: arcs up and down from one point of a line";
                 s.L({-r, 0}, o);
                 s.L(o, foot);
                 s.A(o, mid, top);
                 s.A(o, {0.8 * r, -0.4 * r}, {r, -r});
                 s.L(top, foot);
                 s.L(foot, {r, -r});
                 s.L({r, -r}, {-r, -r});
                 s.L({-r, -r}, {-r, 0});
             }
         }},
        {"ball", 3, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             // The board reaches 4r to each side and the cup is 3r high, so the ball, 2r high,
             // touches nothing but the board's top.
             const double w = 4 * r;
             if (v == 0) {
                 said = "a ball resting on a board in a cup";
                 Board(s, w, r, {}, 3 * r);
                 // No point of the board is drawn at the touch (0, 0); in the next variant both
                 // the board and the ball have one there.
                 s.C({0, r}, r);
             } else if (v == 1) {
                 said = "a ball split into two arcs at its touch, the board's top split there, in a cup";
                 Board(s, w, r, {0}, 3 * r);
                 s.A({0, 0}, {r, r}, {0, 2 * r});
                 s.A({0, 2 * r}, {-r, r}, {0, 0});
             } else {
                 said = "a ball resting on a board, no cup";
                 Board(s, w, r, {}, 0);
                 s.C({0, r}, r);
             }
         }},
        {"half_disc", 2, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             if (v == 0) {
                 said = "a half disc on the bottom of a box, its ends on the box's upright sides";
                 s.Loop({{0, 0}, {2 * r, 0}, {2 * r, 2 * r}, {0, 2 * r}});
                 s.A({2 * r, 0}, {r, r}, {0, 0});
             } else {
                 said = "a half disc on an upright chord in a box tangent to it";
                 s.L({0, 0}, {0, 2 * r});
                 s.A({0, 0}, {r, r}, {0, 2 * r});
                 // Loop has to come last: its fourth line, from (0, 2r) down to (0, 0), would
                 // repeat the chord, and pop_back removes the newest item.
                 s.Loop({{0, 0}, {3 * r, 0}, {3 * r, 2 * r}, {0, 2 * r}});
                 s.items.pop_back();  // the box's left side is the chord
             }
         }},
        {"stadium", 3, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             const double l = 2 * r;
             auto stadium = [&] {
                 s.L({0, 0}, {l, 0});
                 s.A({l, 0}, {l + r, r}, {l, 2 * r});
                 s.L({l, 2 * r}, {0, 2 * r});
                 s.A({0, 2 * r}, {-r, r}, {0, 0});
             };
             if (v == 0) {
                 said = "a stadium";
                 stadium();
             } else if (v == 1) {
                 said = "a stadium in a box";
                 stadium();
                 // The box stays r away from the stadium on all four sides.
                 s.Loop({{-2 * r, -r}, {l + 2 * r, -r}, {l + 2 * r, 3 * r}, {-2 * r, 3 * r}});
             } else {
                 said = "a stadium lying on a board, its flat side a piece of the board's top, in a cup";
                 // The splits at 0 and l make the flat side a line of the board itself, so only
                 // the other three pieces are drawn here.
                 Board(s, l + 2 * r, r, {0, l}, 3 * r);
                 s.A({l, 0}, {l + r, r}, {l, 2 * r});
                 s.L({l, 2 * r}, {0, 2 * r});
                 s.A({0, 2 * r}, {-r, r}, {0, 0});
             }
         }},
        {"bullet", 2, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             const double l = 2 * r;
             if (v == 0) {
                 said = "a bullet";
                 s.L({0, 0}, {l, 0});
                 s.A({l, 0}, {l + r, r}, {l, 2 * r});
                 s.L({l, 2 * r}, {0, 2 * r});
                 s.L({0, 2 * r}, {0, 0});
             } else {
                 said = "a bullet lying on a board, its flat side a piece of the board's top, in a cup";
                 Board(s, l + 2 * r, r, {0, l}, 3 * r);
                 s.A({l, 0}, {l + r, r}, {l, 2 * r});
                 s.L({l, 2 * r}, {0, 2 * r});
                 s.L({0, 2 * r}, {0, 0});
             }
         }},
        {"polyline", 4, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             if (v == 0) {
                 said = "a closed polyline board with a die of three lines standing on its top";
                 s.P({{0, -2 * r}, {8 * r, -2 * r}, {8 * r, 0}, {0, 0}, {0, -2 * r}});
                 s.L({3 * r, 0}, {3 * r, 2 * r});
                 s.L({3 * r, 2 * r}, {5 * r, 2 * r});
                 s.L({5 * r, 2 * r}, {5 * r, 0});
             } else if (v == 1) {
                 said = "a closed polyline reflector whose side is a piece of the board's top, end to end";
                 // The splits at 2r and 6r give the board a line of its own under the reflector,
                 // and the polyline's first side runs over that same line once more.
                 s.Loop({{0, -2 * r}, {8 * r, -2 * r}, {8 * r, 0}, {6 * r, 0}, {2 * r, 0}, {0, 0}});
                 s.P({{2 * r, 0}, {6 * r, 0}, {6 * r, 2 * r}, {2 * r, 0}});
             } else if (v == 2) {
                 said = "an open polyline die standing on a board's top of one line";
                 s.Loop({{0, -2 * r}, {8 * r, -2 * r}, {8 * r, 0}, {0, 0}});
                 // Both feet fall inside the single line of the top, which has no points at 3r and
                 // 5r.
                 s.P({{3 * r, 0}, {3 * r, 2 * r}, {5 * r, 2 * r}, {5 * r, 0}});
             } else {
                 said = "a closed polyline die whose corner is a corner of an arc lens over it";
                 s.P({{0, 0}, {4 * r, 0}, {4 * r, 2 * r}, {0, 2 * r}, {0, 0}});
                 s.A({4 * r, 2 * r}, {2 * r, 3 * r}, {0, 2 * r});  // round (2r, r/2), radius 5r/2
             }
         }},
        {"near_miss", 8, false,
         [](Sketch &s, double, int v, std::string &said, Expect &expect) {
             // A die of three lines, or an open polyline, whose feet stop short of
             // the board's top.
             const double gaps[] = {0, std::ldexp(1.0, -11), 9 * std::ldexp(1.0, -13), std::ldexp(1.0, -9)};
             // The remainder picks the gap and the half of the range picks the die's kind: v = 6
             // is an open polyline with the gap 9/8192 = 0.0010986.
             const double g = gaps[v % 4];
             const bool polyline = v >= 4;
             char text[160];
             std::snprintf(text, sizeof text, "a die of %s whose feet stop %.9g mm above a board's top",
                           polyline ? "an open polyline" : "three lines", g);
             said = text;
             // A gap of 0 is a real touch, and a gap of GeomZero or more is a real opening; only
             // what lies between the two is to be refused.
             if (g > 0 && g < GeomZero) expect = Expect::Refusal;
             Board(s, 1, 0.25, {}, 0);
             if (polyline) {
                 s.P({{-0.25, g}, {-0.25, 0.5}, {0.25, 0.5}, {0.25, g}});
                 return;
             }
             s.L({-0.25, g}, {-0.25, 0.5});
             s.L({-0.25, 0.5}, {0.25, 0.5});
             s.L({0.25, 0.5}, {0.25, g});
         }},
        {"graze", 4, false,
         [](Sketch &s, double, int v, std::string &said, Expect &expect) {
             if (v < 2) {
                 // An arc between two points of the board's top, as deep as t: with
                 // n, the half chord (2n + 1) t and the radius (2n^2 + 2n + 1) t are
                 // a Pythagorean triple with (2n^2 + 2n) t.
                 const double t = v == 0 ? std::ldexp(1.0, -11) : std::ldexp(1.0, -9);
                 // n falls as t grows, so both arcs span nearly the same chord and differ in
                 // depth: the half chord is 1023/2048 = 0.4995 in the first case and 255/512 =
                 // 0.498 in the second.
                 const double n = v == 0 ? 511 : 127, c = (2 * n + 1) * t;
                 char text[160];
                 std::snprintf(text, sizeof text, "an arc %.9g mm deep over a chord of %.9g mm on a board's top", t,
                               2 * c);
                 said = text;
                 if (t < GeomZero) expect = Expect::Refusal;
                 Board(s, 1, 0.25, {-c, c}, 0.5);
                 s.A({-c, 0}, {0, t}, {c, 0});
             } else {
                 const double d = v == 2 ? std::ldexp(1.0, -11) : std::ldexp(1.0, -8);
                 char text[160];
                 std::snprintf(text, sizeof text, "a line leaving a board's top at its split, %.9g mm above it at 0.5 mm", d);
                 said = text;
                 if (d < GeomZero) expect = Expect::Refusal;
                 // The top is split at both ends of the sliver, so the two lines below close a
                 // thin triangle over its middle piece, d high at its right end.
                 Board(s, 1, 0.25, {0, 0.5}, 0.5);
                 s.L({0, 0}, {0.5, d});
                 s.L({0.5, d}, {0.5, 0});
             }
         }},
        {"tangent_arcs", 4, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             // Circles split into arcs at the point (0, 0) where they touch.
             const Point o{0, 0};
             if (v == 0 || v == 3) {
                 // Inside: round (-2r, 0) of radius 2r and round (-r, 0) of radius r.
                 said = v == 0 ? "two arcs tangent from inside: a ball in a ball, both split at their touch"
                               : "a ball in a ball split at their touch, the outer one also at a third of its turn";
                 if (v == 0) {
                     s.A(o, {-2 * r, 2 * r}, {-4 * r, 0});
                     s.A({-4 * r, 0}, {-2 * r, -2 * r}, o);
                 } else {
                     // Its arcs sweep 127 and 233 degrees; the inner ones 180.
                     const Point q{-2 * r - 2 * r * 3 / 5, 2 * r * 4 / 5};
                     s.A(o, {-2 * r + 2 * r * 3 / 5, 2 * r * 4 / 5}, q);
                     s.A(q, {-4 * r, 0}, o);
                 }
                 s.A(o, {-r, r}, {-2 * r, 0});
                 s.A({-2 * r, 0}, {-r, -r}, o);
             } else if (v == 1) {
                 said = "two arcs tangent from outside: two balls touching, split at their touch, in a box";
                 s.A(o, {-r, r}, {-2 * r, 0});
                 s.A({-2 * r, 0}, {-r, -r}, o);
                 s.A(o, {2 * r, 2 * r}, {4 * r, 0});
                 s.A({4 * r, 0}, {2 * r, -2 * r}, o);
                 s.Loop({{-3 * r, -3 * r}, {5 * r, -3 * r}, {5 * r, 3 * r}, {-3 * r, 3 * r}});
             } else {
                 said = "an arc and a circle tangent from inside: a ball split at its touch in a whole ball";
                 s.C({-2 * r, 0}, 2 * r);
                 s.A(o, {-r, r}, {-2 * r, 0});
                 s.A({-2 * r, 0}, {-r, -r}, o);
             }
         },
         true},
        {"circle_in_circle", 3, true,
         [](Sketch &s, double r, int v, std::string &said, Expect &) {
             if (v == 0) {
                 said = "a circle in a circle touching it from inside";
                 // The points kept with the two circles are (-4r, 0) and (-2r, 0), so their touch
                 // at (0, 0) is not a drawn point of either.
                 s.C({-2 * r, 0}, 2 * r);
                 s.C({-r, 0}, r);
             } else if (v == 1) {
                 said = "two circles touching from outside, in a box";
                 s.C({-r, 0}, r);
                 s.C({2 * r, 0}, 2 * r);
                 s.Loop({{-3 * r, -3 * r}, {5 * r, -3 * r}, {5 * r, 3 * r}, {-3 * r, 3 * r}});
             } else {
                 said = "a ball in a ball in a box, as in a lamp's lens";
                 s.Loop({{-5 * r, -2.5 * r}, {0.5 * r, -2.5 * r}, {0.5 * r, 2.5 * r}, {-5 * r, 2.5 * r}});
                 s.C({-2 * r, 0}, 2 * r);
                 s.C({-r, 0}, r);
             }
         },
         true},
        {"depth", 14, false,
         [](Sketch &s, double, int v, std::string &said, Expect &) {
             // An arc leaving a board's top where it is split, crossing it again
             // after a dip t deep (a crossing within the zero), or a lens t high
             // over the top (a graze within the zero), t from 0.12 to 7.8 zeros.
             static const int ns[] = {101, 51, 26, 13, 6, 3, 1};
             // The variants run through seven depths twice, first as dips and then as lenses. t
             // doubles at each step while n about halves, which keeps the half chord between 0.023
             // and 0.028. For v = 9, k is 2, t is 1/2048, c is 53/2048 and the radius 1405/2048.
             const int k = v % 7;
             const bool dip = v < 7;
             const Dip d = MakeDip(std::ldexp(1.0, -13 + k), ns[k]);
             // Wide enough for q, which lies at c + 0.8 rho, and so for the split below it.
             const double w = 2 * d.c + d.rho;
             char text[200];
             if (dip) {
                 // Round (c, rho - t): down to (c, -t), up across the top at 2c, on to q.
                 const Point q{d.c + 0.8 * d.rho, 0.4 * d.rho - d.t};
                 // q is (0.8, -0.6) rho from the centre, so it lies on the circle. It is above the
                 // top even for n = 1, where rho is 5t: 0.4 * 5t - t = t.
                 std::snprintf(text, sizeof text,
                               "an arc leaving a board's top, dipping %.9g mm below it and crossing it %.9g mm on",
                               d.t, 2 * d.c);
                 // The top is split where the arc leaves it and under q, but not at 2c, so the
                 // crossing there has no drawn point.
                 Board(s, w, 0.25, {0, q.x}, 0);
                 s.A({0, 0}, {d.c, -d.t}, q);
                 s.L(q, {q.x, 0});
             } else {
                 std::snprintf(text, sizeof text, "a lens %.9g mm high over %.9g mm of a board's top", d.t,
                               2 * d.c);
                 Board(s, w, 0.25, {0, 2 * d.c}, 0.5);
                 s.A({0, 0}, {d.c, d.t}, {2 * d.c, 0});
             }
             said = text;
         },
         true},
        {"zero_size", 10, false,
         [](Sketch &s, double, int v, std::string &said, Expect &expect) {
             // Features from just below the zero to three times it.
             static const double sizes[] = {1, 1.25, 1.5, 2, 3};
             // The five sizes come twice, for the die and for the half disc: v = 6 gives a half
             // disc of 1.25/1024 = 0.00122.
             const double f = sizes[v % 5] * std::ldexp(1.0, -10);
             // Set for every size, those above the zero too; Make leaves this expectation as it
             // is.
             expect = Expect::Small;
             char text[200];
             Board(s, 0.125, 0.0625, {-f / 2, f / 2}, 0);
             if (v < 5) {
                 std::snprintf(text, sizeof text, "a die %.9g mm wide of three lines on a board's top", f);
                 s.L({-f / 2, 0}, {-f / 2, f});
                 s.L({-f / 2, f}, {f / 2, f});
                 s.L({f / 2, f}, {f / 2, 0});
             } else {
                 std::snprintf(text, sizeof text, "a half disc %.9g mm across on a board's top", f);
                 s.A({f / 2, 0}, {0, f / 2}, {-f / 2, 0});
             }
             said = text;
         },
         true},
    };
    return families;
}

// Pythagorean turns: (a, b, c) turns by atan(b / a) and grows the drawing c
// times, so that exact points stay exact.
struct PythagoreanTurn {
    // a and b are the legs and c the hypotenuse, so a * a + b * b = c * c must hold in each entry.
    int a, b, c;
};
// The first entry turns nothing. Make uses entries 0 to 2 for the ordinary exact families and 0 to
// 6 for the odd ones, so the order and the length of the table matter there.
constexpr PythagoreanTurn Turns[] = {{1, 0, 1},   {4, 3, 5},   {3, 4, 5},   {12, 5, 13},
                                     {15, 8, 17}, {24, 7, 25}, {21, 20, 29}};

// The eight turns and mirrors of the axes, then a Pythagorean turn.
Point Turn(Point p, int orientation, int pythagorean) {
    double x = p.x, y = p.y;
    // The value 4 mirrors x first, then the lowest two bits count quarter turns. Orientation 5
    // takes (1, 0) to (-1, 0) and on to (0, -1).
    if (orientation & 4) x = -x;
    for (int k = 0; k < (orientation & 3); ++k) {
        const double t = x;
        x = -y;
        y = t;
    }
    const PythagoreanTurn &t = Turns[pythagorean];
    // The result is not divided by c, which keeps it free of rounding but c times larger: the
    // entry 4, 3, 5 takes (0, -1) to (3, -4). Make enlarges the radii by the same factor.
    return {t.a * x - t.b * y, t.b * x + t.a * y};
}

// Seventeen significant digits are enough for any double to be read back as the same value.
std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

// The names stand in the table's order, so the name at seed modulo the size is the family Make
// takes for that seed.
const std::vector<std::string> &Families() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Family &f : AllFamilies()) n.push_back(f.name);
        return n;
    }();
    return names;
}

Drawing Make(std::uint32_t seed) {
    const std::vector<Family> &families = AllFamilies();
    const Family &family = families[seed % families.size()];
    std::mt19937 random(seed);
    // Each call uses up random numbers, so the order of the draws below is part of what a seed
    // means, and a new draw is best added after them. The generator's sequence is fixed by the C++
    // standard, but the way a distribution maps it to a range is not: another standard library may
    // give another drawing.
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int variant = integer(0, family.nVariants - 1);
    const int orientation = integer(0, 7);
    // Families without exact shapes skip this draw and stay at entry 0, which turns nothing.
    const int pythagorean = family.exactShapes ? integer(0, 2) : 0;
    const double radii[] = {5.0 / 32, 5.0 / 16, 5.0 / 8};
    const double r = radii[integer(0, 2)];
    // Mostly millimetres; some at the micrometre (below and above the zero)
    // and at the 100 mm scale.
    const int scaleKind = family.exactShapes ? integer(0, 9) : 0;
    // Kinds 0 to 6 leave the scale at 1, so seven in ten of the exact drawings keep their size.
    const double scale = scaleKind == 7 ? std::ldexp(1.0, -10) : scaleKind == 8 ? std::ldexp(1.0, -6)
                         : scaleKind == 9                        ? 128
                                                                 : 1;
    const bool far = integer(0, 4) == 0;
    // The odd families: any turn, at one of three distances from the origin.
    static const Point places[] = {{1, 0}, {96, -28}, {9600, -2800}};
    // One number serves two tables: it picks a Pythagorean turn for exact shapes and an angle in
    // degrees for the others. Both tables need seven entries.
    const int odd = family.oddTurns ? integer(0, 6) : 0;
    const int place = family.oddTurns ? integer(0, 2) : 0;
    const int turn = family.oddTurns && family.exactShapes ? odd : pythagorean;
    static const double oddDegrees[] = {0, 17.3, 41.7, 73.9, 128.3, 201.1, 333.3};
    const double oddAngle = family.oddTurns && !family.exactShapes ? oddDegrees[odd] * Pi / 180 : 0;

    Drawing d;
    d.family = family.name;
    Sketch sketch;
    std::string said;
    // The builder may set d.expect itself; the test of the scale below can still replace it,
    // except for Small.
    family.build(sketch, r, variant, said, d.expect);
    const double turned = Turns[turn].c;
    // Every shape below the zero: the whole drawing is within it.
    // (The odd families' shapes reach beyond r: there it is read as drawn, or told
    // too small.)
    if (scale * turned * r < GeomZero && d.expect != Expect::Small)
        d.expect = family.oddTurns ? Expect::Small : Expect::Refusal;
    const Point offset = family.oddTurns ? places[place] : far ? Point{2048, -1024} : Point{0, 0};
    // Stays true only if every coordinate of every item fits a float, both where it is and moved
    // by the offset.
    bool exact = true;
    for (Item &item : sketch.items) {
        for (Point &p : item.p) {
            p = Turn({p.x * scale, p.y * scale}, orientation, turn);
            // The right side is worked out in full before p is assigned, so both coordinates use
            // the old p.x.
            if (oddAngle != 0)
                p = {p.x * std::cos(oddAngle) - p.y * std::sin(oddAngle),
                     p.x * std::sin(oddAngle) + p.y * std::cos(oddAngle)};
            // Between 2048 and 4096 floats are 2^-12 apart, so a drawing at the micrometre scale
            // loses its exactness when moved there and is then left at the origin.
            exact &= FloatExact(p.x) && FloatExact(p.y) && FloatExact(p.x + offset.x) && FloatExact(p.y + offset.y);
        }
        item.radius *= scale * turned;
    }
    // A shape that must stay exact is placed only where it does; one rounded
    // as typed anyway is placed wherever its family says.
    const bool placed = ((family.oddTurns || far) && exact) || (family.oddTurns && !family.exactShapes);
    // Moving needs a second pass, because whether the drawing is placed at all depends on the
    // points of all its items.
    for (Item &item : sketch.items)
        for (Point &p : item.p) {
            if (placed) p = {p.x + offset.x, p.y + offset.y};
            // The largest coordinate in size after placing, so it grows with the distance from the
            // origin as well as with the drawing.
            d.extent = std::max({d.extent, std::fabs(p.x), std::fabs(p.y)});
        }
    d.items = std::move(sketch.items);
    std::ostringstream text;
    text << "seed " << seed << ": " << family.name << " " << variant << " (" << said << "), r " << r
         << ", orientation " << orientation << ", turn " << turn << ", scale " << scale;
    if (oddAngle != 0) text << ", turned " << oddDegrees[odd] << " degrees";
    if (placed) text << ", at (" << offset.x << ", " << offset.y << ")";
    d.description = text.str();
    return d;
}

// Writes the drawing as a C++ initialiser that gives back the same doubles. The description goes
// in as it is, so the families' texts must hold no double quotes or backslashes.
std::string Literal(const Drawing &drawing) {
    std::string out = "{\"" + drawing.description + "\", " +
                      (drawing.expect == Expect::Faces     ? "Expect::Faces"
                       : drawing.expect == Expect::Small      ? "Expect::Small"
                       : drawing.expect == Expect::WithinZero ? "Expect::WithinZero"
                                                              : "Expect::Refusal") + ", {";
    for (const Item &item : drawing.items) {
        // Indexed by the item's kind, so the names have to follow the order of the enumerators.
        static const char *kinds[] = {"Item::Line", "Item::Arc", "Item::Circle", "Item::Polyline"};
        out += "{";
        out += kinds[item.kind];
        out += ", {";
        for (std::size_t k = 0; k < item.p.size(); ++k)
            out += (k ? ", {" : "{") + Number(item.p[k].x) + ", " + Number(item.p[k].y) + "}";
        out += "}, " + Number(item.radius) + "}, ";
    }
    out += "}}";
    return out;
}

std::vector<region_reference::Curve> Curves(const Drawing &drawing) {
    using region_reference::Curve;
    std::vector<Curve> curves;
    for (const Item &item : drawing.items) {
        switch (item.kind) {
        case Item::Line:
            curves.push_back({Curve::Segment, item.p[0], {}, item.p[1]});
            break;
        case Item::Arc:
            curves.push_back({Curve::Arc, item.p[0], item.p[1], item.p[2]});
            break;
        case Item::Circle:
            // The order is turned round here: the curve takes the point on the circle first and
            // the centre second, while the item holds the centre first.
            curves.push_back({Curve::Circle, item.p[1], item.p[0], {}});
            break;
        case Item::Polyline:
            // n points give n - 1 segments. The two flags mark the polyline's first and last
            // segment; with only two points, one segment carries both.
            for (std::size_t k = 1; k < item.p.size(); ++k)
                curves.push_back({Curve::Segment, item.p[k - 1], {}, item.p[k], k == 1, k + 1 == item.p.size()});
            break;
        }
    }
    return curves;
}

// Adds the items in order and stops at the first error, whose text is returned; what was entered
// before it stays in the document. An empty text means that everything went in.
QString Enter(DwgComplete &doc, const Drawing &drawing) {
    QString error;
    // Gives the number of the document's point at p. After an error it adds nothing more and
    // returns 0, so callers have to look at error before they use the number.
    auto point = [&](Point p) {
        int n = 0;
        if (error.isEmpty()) doc.FindOrAddPoint(n, error, float(p.x), float(-p.y));
        return n;
    };
    for (const Item &item : drawing.items) {
        if (!error.isEmpty()) break;
        switch (item.kind) {
        case Item::Line: {
            const int a = point(item.p[0]), b = point(item.p[1]);
            if (error.isEmpty()) doc.AddLine(a, b, error);
            break;
        }
        case Item::Arc:
            doc.AddArcBy3Points(error, float(item.p[0].x), float(-item.p[0].y), float(item.p[1].x),
                                float(-item.p[1].y), float(item.p[2].x), float(-item.p[2].y));
            break;
        case Item::Circle:
            doc.AddCircle(error, float(item.p[0].x), float(-item.p[0].y), float(item.radius));
            break;
        case Item::Polyline: {
            std::vector<int> points;
            for (const Point &p : item.p) points.push_back(point(p));
            // This leaves only the switch; the check at the head of the loop then ends the work.
            if (!error.isEmpty()) break;
            doc.SplineKindMode = 2;
            doc.NewSpline(error);
            // Put back before the error is looked at, so that a refused spline does not leave the
            // mode changed.
            doc.SplineKindMode = 0;
            if (error.isEmpty())
                for (int p : points) doc.AppendPointToSpline(doc.CurrentSpline, p);
            break;
        }
        }
    }
    return error;
}

// Reads the current frame's lines, arcs and splines back as curves. ids, if given, grows in step
// with the result: a spline of four points adds three curves and its id three times. The ids are
// appended, so pass an empty list to keep the places equal.
std::vector<region_reference::Curve> ModelCurves(const DwgComplete &doc, std::vector<std::int32_t> *ids) {
    using region_reference::Curve;
    std::vector<Curve> curves;
    // Undoes the change of sign made on entering, so these curves can be laid over those of
    // Curves.
    auto at = [&](int n) { return Point{doc.Points[std::size_t(n)].X, -double(doc.Points[std::size_t(n)].Y)}; };
    auto add = [&](Curve c, std::int32_t id) {
        curves.push_back(c);
        if (ids) ids->push_back(id);
    };
    for (int i = 1; i <= doc.LineCount; ++i) {
        const LineRecType &l = doc.Lines[std::size_t(i)];
        if (l.Frame == doc.CurrentFrame) add({Curve::Segment, at(l.P1), {}, at(l.P2)}, l.Id);
    }
    for (int i = 1; i <= doc.ArcCount; ++i) {
        const ArcRecType &a = doc.Arcs[std::size_t(i)];
        if (a.Frame != doc.CurrentFrame) continue;
        if (a.IsCircle())
            add({Curve::Circle, at(a.EndPoint), at(a.MiddlePoint), {}}, a.Id);
        else
            add({Curve::Arc, at(a.StartPoint), at(a.MiddlePoint), at(a.EndPoint)}, a.Id);
    }
    for (int i = 1; i <= doc.SplineCount; ++i) {
        const SplainRecType &s = doc.Splines[std::size_t(i)];
        if (s.Frame != doc.CurrentFrame) continue;
        for (std::size_t k = 1; k < s.Points.size(); ++k)
            add({Curve::Segment, at(s.Points[k - 1].PointNo), {}, at(s.Points[k].PointNo), k == 1,
                 k + 1 == s.Points.size()},
                s.Id);
    }
    return curves;
}

namespace {

// The signed area an edge adds to its contour when walked forwards (reversed:
// negated), by Green's theorem: a chord p-q adds (px qy - qx py) / 2, an arc
// round c (cx dy - cy dx + r^2 dtheta) / 2.
double EdgeArea(const DwgComplete &doc, std::int32_t signedId) {
    const std::int32_t id = std::abs(signedId);
    auto at = [&](int n) { return Point{doc.Points[std::size_t(n)].X, -double(doc.Points[std::size_t(n)].Y)}; };
    auto chord = [](Point p, Point q) { return (p.x * q.y - q.x * p.y) / 2; };
    double area = 0;
    // A search that finds nothing gives 0, so the next kind is tried; an id found in none of the
    // three adds an area of 0.
    if (const int n = doc.FindLineById(id)) {
        area = chord(at(doc.Lines[std::size_t(n)].P1), at(doc.Lines[std::size_t(n)].P2));
    } else if (const int n = doc.FindArcById(id)) {
        const ArcRecType &a = doc.Arcs[std::size_t(n)];
        if (a.IsCircle()) {
            const Point c = at(a.MiddlePoint), e = at(a.EndPoint);
            // A circle returns its full area at once, whatever the sign of the id.
            return Pi * ((e.x - c.x) * (e.x - c.x) + (e.y - c.y) * (e.y - c.y));
        }
        const Point s = at(a.StartPoint), m = at(a.MiddlePoint), e = at(a.EndPoint);
        // The circle through the three points (circumcentre), in long double.
        const long double ax = s.x, ay = s.y, bx = m.x, by = m.y, cx = e.x, cy = e.y;
        // d is four times the signed area of the triangle s, m, e, so its sign tells which way the
        // arc runs: (1, 0), (0, 1), (-1, 0) gives 4, counterclockwise. The three points must not
        // lie on one line, since d divides below.
        const long double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        const long double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        const long double ox = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
        const long double oy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
        const long double r2 = (ax - ox) * (ax - ox) + (ay - oy) * (ay - oy);
        const bool counterclockwise = d > 0;
        // The difference of two angles can miss by a full turn. From 170 to -170 degrees
        // counterclockwise it is -340, and the loop below makes it 20; clockwise arcs are brought
        // below zero in the same way.
        double turn = std::atan2(double(cy - oy), double(cx - ox)) - std::atan2(double(ay - oy), double(ax - ox));
        if (counterclockwise)
            while (turn <= 0) turn += 2 * Pi;
        else
            while (turn >= 0) turn -= 2 * Pi;
        area = double((ox * (cy - ay) - oy * (cx - ax) + r2 * turn) / 2);
    } else if (const int n = doc.FindSplineById(id)) {
        const SplainRecType &s = doc.Splines[std::size_t(n)];
        for (std::size_t k = 1; k < s.Points.size(); ++k)
            area += chord(at(s.Points[k - 1].PointNo), at(s.Points[k].PointNo));
    }
    return signedId < 0 ? -area : area;
}

// A single edge's share depends on where the origin lies; only the sum round a closed contour is
// its area. The sign tells the walking direction and is dropped.
double ContourArea(const DwgComplete &doc, int c) {
    double area = 0;
    for (const KonturObjectRecType &e : doc.Contours[std::size_t(c)].Objects) area += EdgeArea(doc, e.EdgeId);
    return std::fabs(area);
}

}  // namespace

// Gives the area of each block of the current frame without the contours it owns, in rising order,
// so that two results can be compared whatever the order of the contours.
std::vector<double> BlockAreas(const DwgComplete &doc) {
    std::vector<double> areas;
    for (int i = 1; i <= doc.ContourCount; ++i) {
        const KonturRecType &c = doc.Contours[std::size_t(i)];
        if (c.Frame != doc.CurrentFrame || c.NotABlock) continue;
        double area = ContourArea(doc, i);
        // Only contours owned directly are taken off: a square of 16 that owns one of 4 leaves 12,
        // and anything inside the smaller one is that one's own matter. Owned contours count even
        // when they are no blocks themselves.
        for (int j = 1; j <= doc.ContourCount; ++j)
            if (j != i && doc.Contours[std::size_t(j)].Owner == i && doc.Contours[std::size_t(j)].Frame == c.Frame)
                area -= ContourArea(doc, j);
        areas.push_back(area);
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

}  // namespace region_drawings

#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// What Check finds wrong with a drawing, apart from how it is worded.
//
// Each finding is one fault between one or two objects: its kind, the objects by
// absolute id (in the order the cure names them), the steps that mend it and the
// cure line Check shows ("Split line Id=4 where line Id=9 ends on it."). The finder
// decides the kind and the steps; the wording is made from them alone, so each rule
// can be read and tested without the other.
//
// Following a cure: do the steps in order, then check again; a mended drawing
// either passes or gives the next finding. A Split step names the object and a
// point on it (model units, the coordinates of the points table) where the editor's
// split tool is to cut it; a MoveEnd step names the object, its end point (X, Y) and
// where that end is to go (ToX, ToY), and where that is another object's end
// the two points are merged into one; a Delete step names an object to delete; a
// Move step shifts the whole drawing (every object of the frame). A
// finding without steps has no cure the editor can follow alone, its line says what
// the user is to change: an object within the drawing's zero (draw it larger or
// delete it), edges no walk can order, an object that closes no contour and ends
// beside nothing.
//
// The list is the one of the last validation (DwgKontur::LastFindings), best first:
// the first one is the cure Check shows. DwgKontur::CheckDrawing validates again and
// returns it, without any message box.

enum class FindingKind : std::uint8_t {
    Crossing,           // two objects cross, or meet away from their ends
    SelfCrossing,       // an object crosses or touches itself
    CircleTouched,      // a circle touched by another object (or by a circle)
    EndOnMiddle,        // an end of one object lies on the middle of another
    NearMiss,           // a free end lies just beside another object
    CoincidingEdges,    // two objects lie on each other along a stretch
    Graze,              // two objects share an end and stay within the drawing's zero beyond it
    ZeroAngle,          // edges leave a point along one tangent and one bend: no walk can order them
    BelowTolerance,     // an object no larger than twice the drawing's zero
    OutOfContours,      // an object that closes no contour, with no nearby object to join
    SharpCorner,        // two edges of a block meet at an angle too sharp for the mesh generator
    FarFromOrigin,      // an object so far out that its stored points are coarser than the drawing's zero
};

// Move shifts every object of the frame by (ToX - X, ToY - Y).
enum class CureAction : std::uint8_t { Split, MoveEnd, Delete, Move };

struct CureStep {
    CureAction Action = CureAction::Split;
    std::int32_t Id = 0;  // absolute id of the object acted on
    double X = 0, Y = 0;  // Split: the point on the object; MoveEnd: the end to move
    double ToX = 0, ToY = 0;  // MoveEnd: where the end goes
};

struct DrawingFinding {
    FindingKind Kind = FindingKind::Crossing;
    std::vector<std::int32_t> Ids;  // absolute ids, as the cure names them
    std::vector<CureStep> Steps;
    QString Cure;  // the cure line as Check shows it
    // Absolute ids of the objects the cure tells the user to move or delete
    // together, with a tool that acts on the selection (the marked far ones).
    std::vector<std::int32_t> Together;
};

using DrawingFindings = std::vector<DrawingFinding>;

// What Check leaves selected after the finding, so that the tool its cure
// names acts at once: the objects its steps delete and those it tells to move
// or delete together. Some lie where no click can pick them (within a pixel of
// another object, or far from the rest).
inline std::vector<std::int32_t> CureSelection(const DrawingFinding &f) {
    std::vector<std::int32_t> ids = f.Together;
    for (const CureStep &s : f.Steps)
        if (s.Action == CureAction::Delete) ids.push_back(s.Id);
    return ids;
}

/*
 * Checks the dice drawing against the rules a run needs and words what is wrong. Names pass
 * through DieNameAsRead before they are compared, so blanks, "-" and an empty name count alike
 * throughout. On top of that stand the checks for cut or doubly named dice, for dice against the
 * circuit's lines, and for the outline against the heterostructure's circle. The refusal functions
 * return an empty string when they find nothing, which FirstDiceRefusal relies on to go on to the
 * next rule.
 */
#include "platform/DiceDrawing.h"

#include "platform/Utf16.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

namespace {

std::u16string Number(int n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// A die literally named "No Name" counts as unnamed too, since the reader maps missing names to
// that same text.
bool Unnamed(const std::u16string &name) { return DieNameAsRead(name) == u"No Name"; }

// Two blocks touch when they share an edge number. 0 stands for no edge and is skipped, else two
// blocks that both hold a 0 would seem joined.
bool Touch(const DiceBlock &a, const DiceBlock &b) {
    for (const int edge : a.edges)
        if (edge != 0 && std::find(b.edges.begin(), b.edges.end(), edge) != b.edges.end()) return true;
    return false;
}

// The dice of block `start`'s name joined to it through shared edges, in block order.
std::vector<std::size_t> PiecesOf(const std::vector<DiceBlock> &blocks, std::size_t start) {
    std::vector<std::size_t> pieces{start};
    // The list grows while it is walked, so pieces joined only through others are found: with 1
    // touching 2 and 2 touching 3, starting at 1 adds 2, then 3. The walk is by index because
    // push_back can invalidate iterators.
    for (std::size_t k = 0; k < pieces.size(); ++k)
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].die && DieNameAsRead(blocks[b].name) == DieNameAsRead(blocks[start].name) &&
                std::find(pieces.begin(), pieces.end(), b) == pieces.end() && Touch(blocks[pieces[k]], blocks[b]))
                pieces.push_back(b);
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

}  // namespace

std::u16string DieNameAsRead(const std::u16string &name) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t first = 0, last = name.size();
    while (first < last && blank(name[first])) ++first;
    while (last > first && blank(name[last - 1])) --last;
    const std::u16string trimmed = name.substr(first, last - first);
    return trimmed.empty() || trimmed == u"-" ? u"No Name" : trimmed;
}

// A present but empty "$N=" gives "No Name", while a description without the tag gives nullopt, so
// a caller can tell the two apart.
std::optional<std::u16string> DrawingName(std::string_view description) {
    // The drawing's own reader finds a tag after a ';' or at the start.
    for (std::size_t at = 0; at <= description.size();) {
        // Without a further ';' the find gives npos, which min turns into the end of the text; at
        // then passes the size and the loop ends. For "$M=Si;$N=Lens" the first pair ends at 5 and
        // the second starts at 6.
        const std::size_t end = std::min(description.find(';', at), description.size());
        const std::string_view pair = description.substr(at, end - at);
        if (pair.substr(0, 3) == "$N=") return DieNameAsRead(Utf8ToUtf16(pair.substr(3)));
        at = end + 1;
    }
    return std::nullopt;
}

std::u16string NameDisagreement(int blockId, const std::u16string &name, int nameLine, const std::u16string &drawing,
                                std::u16string_view section) {
    // Both sides are normalised first, so "-" in one copy and blanks in the other are no
    // disagreement.
    const std::u16string read = DieNameAsRead(name), meant = DieNameAsRead(drawing);
    if (read == meant) return u"";
    const std::u16string drawingSection(section);
    return u"Section %BLOCKS, line " + Number(nameLine) + u": #NAME gives block " + Number(blockId) + u" \"" + read +
           u"\", the drawing (" + drawingSection + u") \"" + meant + u"\"; " + drawingSection +
           u" is taken over %BLOCKS, and the next save writes the drawing's name here.";
}

std::u16string PiecesText(const std::vector<int> &ids) {
    static const char16_t *const counts[] = {u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine"};
    const std::size_t n = ids.size();
    // Counts from 2 to 9 are written as words, others as digits. IDs 4, 7 and 9 give "three blocks
    // (ID=4, ID=7 and ID=9)".
    std::u16string text = (n >= 2 && n <= 9 ? std::u16string(counts[n - 2]) : Number(int(n))) + u" blocks (";
    for (std::size_t k = 0; k < n; ++k)
        text += (k == 0 ? u"" : k + 1 == n ? u" and " : u", ") + (u"ID=" + Number(ids[k]));
    return text + u")";
}

// The IDs of all pieces of the die with this ID, in rising order. Empty when the die is one block
// or when no die has the ID.
std::vector<int> CutDiePieces(const std::vector<DiceBlock> &blocks, int id) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].id != id || !blocks[b].die) continue;
        const std::vector<std::size_t> pieces = PiecesOf(blocks, b);
        if (pieces.size() < 2) return {};
        std::vector<int> ids;
        for (const std::size_t p : pieces) ids.push_back(blocks[p].id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    return {};
}

std::u16string DieNameRefusal(const std::vector<DiceBlock> &blocks) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const DiceBlock &block = blocks[b];
        if (!block.die) continue;
        const std::u16string shown = DieNameAsRead(block.name);
        // The cut is tested before the name is looked at, so touching unnamed dice are refused as
        // well. It also comes before the test for a name used twice, because pieces of one die
        // share their name and need the other cure.
        if (const std::vector<int> pieces = CutDiePieces(blocks, block.id); !pieces.empty())
            return u"Die \"" + shown + u"\" is cut into " + PiecesText(pieces) +
                   (pieces.size() == 2
                        ? u" on the Dice page: one die is one block. Delete the cut, or give one of them a name of "
                          u"its own on the Blocks page to make it a die of its own."
                        : u" on the Dice page: one die is one block. Delete the cuts, or give all of them but one a "
                          u"name of its own on the Blocks page to make each a die of its own.");
        // Unnamed dice that do not touch may share "No Name"; only real names have to be unique.
        if (Unnamed(block.name)) continue;
        // Only earlier blocks are searched, so a pair is reported at its second block, with the
        // earlier block's ID first.
        for (std::size_t a = 0; a < b; ++a)
            if (blocks[a].die && DieNameAsRead(blocks[a].name) == shown)
                return u"Die \"" + shown + u"\" names two blocks (ID=" + Number(blocks[a].id) + u" and ID=" +
                       Number(block.id) +
                       u") on the Dice page: one die name belongs to one block. Give one of them a name of its own "
                       u"on the Blocks page.";
    }
    return u"";
}

// Compares the drawn dice with the circuit's lines, first by number and then by ID. The cure is
// chosen before either test because both refusals end with it.
std::u16string DiceLinkingRefusal(const std::vector<LinkedDie> &drawn, const std::vector<LinkedDie> &linking,
                                  bool circuitDrive, int circuitLeds) {
    const auto entry = [&](int id) {
        return std::find_if(linking.begin(), linking.end(), [&](const LinkedDie &d) { return d.id == id; });
    };
    // The die a user mends: the first drawn one the Circuit page does not yet drive.
    std::u16string cure = u" Show the Circuit page: its die list follows the Dice page.";
    for (const LinkedDie &die : drawn) {
        const auto line = entry(die.id);
        // A die needs no mending when it has a line and, if a circuit drives the dice, that line
        // is linked.
        if (line != linking.end() && (!circuitDrive || line->linked)) continue;
        const std::u16string name = u"\"" + DieNameAsRead(die.name) + u"\"";
        cure = circuitDrive ? u" Link " + name + u" on the Circuit page."
                            : u" Give " + name + u" its current on the Circuit page.";
        break;
    }
    // Without a circuit drive c is set to m, so only the drawn dice and the lines are compared.
    const int k = int(drawn.size()), m = int(linking.size()), c = circuitDrive ? circuitLeds : m;
    // The message shows the first pair that differs: 3 drawn with 2 lines gives 3 and 2, and 3
    // drawn with 3 lines but 2 circuit LEDs also gives 3 and 2.
    if (k != m || m != c)
        return u"Different number of LEDs in \"Dice\" (" + Number(k != m ? k : m) + u") and \"Circuit\" (" +
               Number(k != m ? m : c) + u") sheets." + cure;
    for (const LinkedDie &die : drawn)
        if (entry(die.id) == linking.end())
            return u"LED for block ID=" + Number(die.id) + u" not found in circuit. Section %LedLinking holds no block "
                   u"line with ID=" + Number(die.id) + u", the die's block in section %ActiveGeometry." + cure;
    return u"";
}

// The centre of the smallest circle round all points. The negative starting r2 puts the first
// point outside, so it starts the circle; with no points the result is the origin.
std::array<double, 2> EnclosingCircleCentre(const std::vector<std::array<double, 2>> &p) {
    // Welzl's incremental form, in the points' order.
    double r2 = -1, cx = 0, cy = 0;
    auto inside = [&](const std::array<double, 2> &q) {
        // The slack keeps rounding from throwing out points that lie on the circle. The absolute
        // part matters when r2 is 0, as for a repeated point.
        return (q[0] - cx) * (q[0] - cx) + (q[1] - cy) * (q[1] - cy) <= r2 * (1 + 1e-12) + 1e-24;
    };
    auto diameter = [&](const std::array<double, 2> &a, const std::array<double, 2> &b) {
        cx = (a[0] + b[0]) / 2;
        cy = (a[1] + b[1]) / 2;
        r2 = (a[0] - cx) * (a[0] - cx) + (a[1] - cy) * (a[1] - cy);
    };
    auto through = [&](const std::array<double, 2> &a, const std::array<double, 2> &b, const std::array<double, 2> &c) {
        const double bx = b[0] - a[0], by = b[1] - a[1], qx = c[0] - a[0], qy = c[1] - a[1];
        // Coordinates are taken relative to a. For (0,0), (2,0) and (0,2), d is 8 and ux and uy
        // are both 1, so the centre is (1,1) and r2 is 2. A d of 0 means the points are in a line
        // and would divide by zero below.
        const double d = 2 * (bx * qy - by * qx);
        if (d == 0) {
            // In a line: the farthest two span it.
            diameter(a, b);
            if (!inside(c)) diameter(a, c);
            if (!inside(b)) diameter(b, c);
            return;
        }
        const double b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
        const double ux = (qy * b2 - by * q2) / d, uy = (bx * q2 - qx * b2) / d;
        cx = a[0] + ux;
        cy = a[1] + uy;
        r2 = ux * ux + uy * uy;
    };
    // Before each step the circle holds all earlier points. A point outside it must lie on the rim
    // of the new circle, so the circle is rebuilt from that point, then with a second rim point
    // p[j], then with a third p[k].
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (inside(p[i])) continue;
        cx = p[i][0];
        cy = p[i][1];
        r2 = 0;
        for (std::size_t j = 0; j < i; ++j) {
            if (inside(p[j])) continue;
            diameter(p[i], p[j]);
            for (std::size_t k = 0; k < j; ++k)
                if (!inside(p[k])) through(p[i], p[j], p[k]);
        }
    }
    return {cx, cy};
}

// Returns the index in nodes of the first node off the circle, not a node number, or -1 when all
// lie on it. With radius 1000 a node at 1005 passes and one at 1005.02 does not.
int NodeOffHeterostructureCircle(const std::vector<std::array<double, 2>> &nodes, std::array<double, 2> centre,
                                 double radius) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double r = std::hypot(nodes[i][0] - centre[0], nodes[i][1] - centre[1]);
        // 0.5 % itself is within, to a hundred-thousandth of the radius: a
        // node on that limit is judged alike as drawn, as meshed and as
        // rounded in the saved file.
        if (std::fabs(r - radius) > 0.00501 * radius) return int(i);
    }
    return -1;
}

double OutlineCircleRadius(const std::vector<std::array<double, 2>> &nodes, std::array<double, 2> centre) {
    if (nodes.empty()) return 0;
    double least = INFINITY, most = 0;
    for (const auto &node : nodes) {
        const double r = std::hypot(node[0] - centre[0], node[1] - centre[1]);
        least = std::min(least, r);
        most = std::max(most, r);
    }
    // Radii R that pass every node: most / 1.005 <= R <= least / 0.995.
    const double low = most / 1.005, high = least / 0.995;
    return low <= high ? (low + high) / 2 : most;
}

std::u16string HeterostructureCircleCure() {
    return u"The outline of the dice (the outer edges of the Dice page's drawing) must be the circle of the "
           u"heterostructure's radius round the dice: the radius of the lamp's edge with OPTIC=Active, from the "
           u"axis. Every node of an outer edge must lie on it, within 0.5 %: put the corners of the dice on that "
           u"circle and give their outer edges 1 interval on the Grids page, or draw that circle round the dice "
           u"and mesh the block between. A line that cuts a die ends on its outline off the circle: draw the "
           u"circle round it, or delete the cut.";
}

// Exactly one edge is right and gives an empty string; none and several are separate faults with
// separate cures.
std::u16string HeterostructureEdgesFault(const std::vector<int> &ids) {
    if (ids.size() == 1) return u"";
    if (ids.empty())
        return u"the item with OPTIC=Active gives no edge; the heterostructure is one edge. Give OPTIC=Active to "
               u"the line on the die's top from the axis.";
    std::string list;
    for (const int id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
    // A split line is the usual cause: it is split for its nodes, which its
    // intervals give without a split.
    return u"the item with OPTIC=Active gives edges " + Utf8ToUtf16(list) +
           u"; the heterostructure is one edge. Take the split of that line back (Undo on the Lamp page), or "
           u"delete its pieces and draw it again as one line from the axis and give it OPTIC=Active; more nodes "
           u"on it come from its intervals on the Grids page, not from splits.";
}

std::u16string FirstDiceRefusal(const std::function<std::u16string(DiceRule)> &refusalOf) {
    // The order of this list decides which fault is shown when several hold. The callback is not
    // asked about later rules once one refuses.
    for (const DiceRule rule :
         {DiceRule::CutOrNamedTwice, DiceRule::OffTheCircle, DiceRule::GridOffItsEdges, DiceRule::UnheldLedType})
        if (std::u16string refusal = refusalOf(rule); !refusal.empty())
            return refusal;
    return u"";
}

}  // namespace platform

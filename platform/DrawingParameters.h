#pragma once

#include "platform/SectionText.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The two copies of a drawing's block and bound parameters, and the one rule
// that says whether they agree. The drawing ("%Geometry") keeps each table of
// parameter texts under keys, and each block and edge carries a key; the
// sections "%BLOCKSPARAMETERS" and "%BOUNDSPARAMETERS" hold the copy its save
// writes for the solver. Where a hand edit made the copies disagree, the
// drawing's is the project's: the geometry editor takes it on open and writes
// it at the next save, and the solver runs it. Both say so in the same words.

// A parameter text as it is meant: a set of key=value pairs. Their order,
// blanks around keys and values, the case of keys and empty pairs do not count,
// so a hand edit of the layout reads alike.
std::string MeantParameters(std::string_view text);

// What the drawing gives one section. Entries are the table in its order;
// holders are every block (edge) of the drawing with its key (0 for none), in
// the order the section's writer lists them: blocks by number; lines, arcs and
// splines, each in table order. An id is a block's number or an edge's id.
struct DrawingParameterTable {
    struct Entry {
        int key = 0;
        std::string text;
    };
    struct Holder {
        int id = 0;
        int key = 0;
        int line = 0;  // of its record in the file; 0 when not read from one
        std::string description;  // a block's tags ("$M=...;$N=...;"); "" for an edge
    };
    std::vector<Entry> entries;
    std::vector<Holder> holders;

    bool Holds(int id) const;
    // The text the drawing gives the block (edge), nullptr when it gives none.
    const std::string *TextOf(int id) const;
};

// Reads the tables and keys from the body of a drawing section (named section; the lines
// after its name line, which is line nameLine of the file), as the drawing's
// own reader does: "NBlocksParam"/"NBoundsParam" with their "Param<i>" records;
// a block's key after the description of its "Contour#" record, unless the
// contour is marked as no block; an edge's key last in its "Line#", "Arc#" or
// "Splain#" record. *found is false when the body holds no contour table or
// the drawing is older than version 11, which keeps no keys: then the
// sections are the only copy, with nothing to compare them with. False with
// *error ("Section %Geometry, line N: ...", or the section named) when a record cannot be read, a
// table's count and records disagree, a table holds key 0 or a key twice, or a
// block or edge carries a key that names no parameter.
bool ReadDrawingParameters(std::string_view section, std::string_view body, int nameLine, bool *found,
                           DrawingParameterTable *blocks, DrawingParameterTable *bounds, std::string *error);

// Compares the items read from section (named on line nameLine of the file)
// with the drawing's copy, block by block (edge by edge). True when they agree;
// otherwise false, with each disagreement in *warnings: an ID that names
// nothing, an item whose text differs from the drawing's for the IDs it lists,
// and what the drawing gives that no item lists.
bool CompareWithDrawing(std::string_view section, const std::vector<ParameterItem> &items, int nameLine,
                        const DrawingParameterTable &drawing, std::vector<std::string> *warnings);

// The items of the drawing's copy, as its save writes the section: one for
// each entry a block (edge) carries, with those in the holders' order. An item
// is named by the line of the section's item of the same meaning, else of the
// first item that lists one of its IDs, else by the section's name line.
std::vector<ParameterItem> DrawingItems(const DrawingParameterTable &drawing, const std::vector<ParameterItem> &items,
                                        int nameLine);

}  // namespace platform

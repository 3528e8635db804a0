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

// The newest drawing version the geometry editor reads and writes.
inline constexpr int LatestDrawingVersion = 14;

// A parameter text as it is meant: a set of key=value pairs. Their order,
// blanks around keys and values, the case of keys, empty pairs and a pair
// given again do not count,
// and values that are numbers compare as numbers (9.2E-1 is 0.92, "," may be
// the decimal point, as the run reads it), so a hand edit of the layout reads
// alike.
std::string MeantParameters(std::string_view text);

// Whether a table's entry under a key an earlier entry holds gives the same
// parameters (as meant): it is that entry again, taken once. Other parameters
// under one key leave the key's text open, and the drawing is refused.
bool SameParameters(std::string_view a, std::string_view b);

// What the drawing gives one section. Entries are the table in its order;
// holders are every block (edge) of the drawing with its key (0 for none), in
// the order the section's writer lists them: blocks by number; lines, arcs and
// splines, each in table order. An id is a block's number or an edge's id.
struct DrawingParameterTable {
    struct Entry {
        int key = 0;
        std::string text;
        int line = 0;  // of its record in the file; 0 when not read from one
    };
    struct Holder {
        int id = 0;
        int key = 0;
        int line = 0;  // of its record in the file; 0 when not read from one
        std::string description;  // a block's tags ("$M=...;$N=...;"); "" for an edge
    };
    std::vector<Entry> entries;
    std::vector<Holder> holders;
    std::string drawing = "%Geometry";  // the drawing's section, named in messages
    // False for a drawing older than version 11, which keeps no keys: its
    // holders are all of key 0, and the sections are the only copy.
    bool keyed = true;

    bool Holds(int id) const;
    // The text the drawing gives the block (edge), nullptr when it gives none.
    const std::string *TextOf(int id) const;
};

// Reads the tables and keys from the body of a drawing section (named section; the lines
// after its name line, which is line nameLine of the file), as the drawing's
// own reader does: "NBlocksParam"/"NBoundsParam" with their "Param<i>" records;
// a block's key after the description of its "Contour#" record (a contour
// marked as no block is no holder, but its key is checked); an edge's key last
// in its "Line#", "Arc#" or "Splain#" record. Each record is read in the layout
// of the drawing's version, as the geometry editor reads it; a drawing older
// than version 11 gives its holders without keys (keyed false). *found is false
// when the body holds no contour table: no drawing to compare with. False with
// *error ("Section %Geometry, line N: cause") when the version is newer than
// LatestDrawingVersion, a record is not laid out as its version lays it out
// (a grid's UNSTRGRIDBOUNDS records included), or
// cannot be read, a key is no whole number from 0 (1 in a table) to 65535, a
// table's count and records disagree, a table holds a key twice with other
// parameters (with the same ones, it is taken once), or a contour
// or edge carries a key that names no parameter.
bool ReadDrawingParameters(std::string_view section, std::string_view body, int nameLine, bool *found,
                           DrawingParameterTable *blocks, DrawingParameterTable *bounds, std::string *error);

// Compares the items read from section (named on line nameLine of the file)
// with the drawing's copy, block by block (edge by edge). True when they agree;
// otherwise false, with each disagreement in *warnings: an ID that names
// nothing, an item whose text differs from the drawing's for the IDs it lists,
// and what the drawing gives that no item lists.
bool CompareWithDrawing(std::string_view section, const std::vector<ParameterItem> &items, int nameLine,
                        const DrawingParameterTable &drawing, std::vector<std::string> *warnings);

// For a drawing that keeps no keys (keyed false), whose sections are the only
// copy: the refusal of the first ID of items that names no block (edge) of the
// drawing, since no copy would keep that item's text; empty when every ID names one.
std::string IdNamingNothing(std::string_view section, const std::vector<ParameterItem> &items,
                            const DrawingParameterTable &drawing);

// The items of the drawing's copy, as its save writes the section: one for
// each entry a block (edge) carries, with those in the holders' order. An item
// is named by the line of the section's item of the same meaning, else of the
// first item that lists one of its IDs, else by the section's name line.
std::vector<ParameterItem> DrawingItems(const DrawingParameterTable &drawing, const std::vector<ParameterItem> &items,
                                        int nameLine);

}  // namespace platform

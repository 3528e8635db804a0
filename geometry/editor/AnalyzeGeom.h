#pragma once

#include "platform/ConversionMedium.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class DwgComplete;
class GeomEditorServices;

// The editor's geometry check: the document's validation behind the host's wait
// panel, the first fault brought into view on the Geometry page and the result
// shown in a box owned by the current page.
//
// mode 0 only checks ("Analyze Geometry"); mode 1 also prepares a valid geometry
// for meshing and marks it as passed, so later checks return true at once until
// the geometry changes (leaving the Geometry page, GmCheckData). A fault gives a
// warning box ("Geometry") and false; a grid message alone gives an error box
// ("Grids") and still true. showGeometryPage brings the Geometry page to the
// front. The host's main window is enabled again before any box.
//
// With nameBlocksWithoutGrid (a check of the project, GmCheckData) the error
// box also names every block without a grid, which the solver cannot run, and
// says where to mesh it; like any grid message it does not fail the check.
bool CheckGeometry(int mode, DwgComplete &document, GeomEditorServices &editor,
                   const std::function<void()> &showGeometryPage, bool nameBlocksWithoutGrid = false);

// Before a save: an edited geometry whose grids are out of date gets the grids
// that leaving the Geometry page would make, so that the file holds the
// project as the editor shows it. A geometry that fails its check is saved as
// it is, with no marks, and the new grids count as no change of their own (the
// edit that needs them was counted). Returns the blocks that had a grid and
// now go without one, named as Check names them, and why (empty when no block
// goes without a grid).
struct GridsLeftOut {
    QStringList blocks;
    QString why;
};
GridsLeftOut UpdateGridsBeforeSave(DwgComplete &document, GeomEditorServices &editor);

// The question a save asks before it writes a drawing without grids it had:
// "Save without the grids of 4 blocks?" with the blocks and why; empty when
// no block is named.
QString SaveWithoutGridsQuestion(const GridsLeftOut &left);

// What the run refuses of the dice drawing, by the run's own rules. A die (a
// block with a material) cut into blocks that share an edge and one name, or
// one name given to two dice apart (DiceNamesMessage); an outline whose grid
// nodes lie on no one circle: the heterostructure's of `radius` (in the
// drawing's units), or, where it is 0 (not known), any one
// (DiceOutlineMessage). The message names the blocks or the node and the
// cure, as a run does; empty when the drawing passes.
QString DiceNamesMessage(const DwgComplete &document);
QString DiceOutlineMessage(DwgComplete &document, double radius = 0);

// The lamp's heterostructure as the run refuses it: its bound parameter with
// OPTIC=Active given to no edge or to several (a split line), in the run's
// words with the cure; empty when it is one edge or there is none.
QString HeterostructureEdgesMessage(const DwgComplete &document);

// The lamp's blocks no run takes for want of a material, or for one `held`
// (the project's materials) does not name, in the run's words, with where to
// give them one; empty when every block has a held material.
QString UnassignedMaterialsMessage(const DwgComplete &document, const std::vector<std::string> &held);

// The conversion media that the lamp's blocks and the conversion layer on its
// heterostructure use, judged against `media` (the project's) by the run's
// rule: the refusal of one not held, or the warnings of those that convert
// nothing, in the run's words.
platform::MediaVerdict DrawingMediaVerdict(const DwgComplete &document, const std::vector<platform::HeldMedium> &media);

// The dice without an LED type or with one `held` (the project's LED types)
// does not name, in the run's words; empty when every die's type is held.
QString UnheldLedTypesMessage(const DwgComplete &document, const std::vector<std::string> &held);

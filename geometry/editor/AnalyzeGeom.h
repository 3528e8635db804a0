#pragma once

#include <functional>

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
bool CheckGeometry(int mode, DwgComplete &document, GeomEditorServices &editor,
                   const std::function<void()> &showGeometryPage);

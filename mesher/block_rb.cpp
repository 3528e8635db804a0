// The second stage of a surface: the boundary made fine enough for good cells.

#include "mesher/surface.h"

namespace trimora {

void Surface::refine_boundary() {
    report_stage("Refining boundary...");
    refine_boundary_faces();
    purge_deleted_cells();
}

bool Surface::refine_boundary_faces() { return false; }

}  // namespace trimora

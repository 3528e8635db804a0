// The third and fourth stages of a surface: inner nodes, filtering and smoothing.

#include "mesher/surface.h"

namespace trimora {

void Surface::insert_nodes() {
    for (const auto &cell : cells_)
        cell->touch();
    purge_deleted_cells();
}

void Surface::improve() { purge_deleted_cells(); }

}  // namespace trimora

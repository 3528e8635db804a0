#pragma once

#include "mesher/block.h"
#include "mesher/contour.h"
#include "mesher/pool.h"
#include "mesher/triangle.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace trimora {

// The planar block: the region bounded by its contours, meshed into triangles.
// It owns its cells (in creation order), the set of contours whose segments were
// split since it last absorbed boundary nodes, and during triangulation the three
// corner nodes of the enclosing triangle. The contours belong to the mesh.
class Surface : public Block, public Boundary {
public:
    Surface(std::unique_ptr<GParam> params, ProgressReporter *progress);
    ~Surface() override;

    int get_id() const override { return Boundary::get_id(); }
    void prepare() override;
    void absorb_boundary_nodes() override;
    bool is_complete() const override { return changed_.empty(); }
    void purge_deleted_cells() override;
    std::vector<Vertex *> collect_boundary_nodes() const override;
    std::array<Vertex *, 3> make_enclosing_cells(const std::vector<Vertex *> &nodes) override;
    bool refine_boundary_faces() override;
    int filter_valence_limit() const override { return 4; }
    Vec3 to_global(const Vec3 &p) const override { return p; }
    Vec3 to_local(const Vec3 &p) const override { return p; }
    void add_changed_contour(Contour *c) override { changed_.insert(c); }
    void map_nodes_to_local() override;
    void map_nodes_to_global() override;

    void add_contour(Contour *c);
    const std::vector<Contour *> &contours() const { return contours_; }
    const std::set<Contour *, ByCreation> &changed_contours() const { return changed_; }

    // A new cell at the tail of the cell list (node cell links are not changed).
    Triangle *new_cell(Vertex *a, Vertex *b, Vertex *c);
    Triangle *new_cell(Vertex *a, Vertex *b, Vertex *c, Triangle *n0, Triangle *n1, Triangle *n2);
    const std::vector<CellPtr> &cells() const { return cells_; }
    void note_deleted() { ++nDeleted_; }
    void note_active(Triangle *t) {
        if (logActive_)
            activated_.push_back(t);
    }
    Triangle *first_live_cell() const;
    // Half the longest contour segment while the front advances (segments only
    // get shorter then): no point encroaches a segment farther away than that.
    // Unbounded otherwise.
    double encroachment_reach() const { return encroachmentReach_; }

    // Parts of the first stage.
    void insert_boundary_nodes(const std::vector<Vertex *> &nodes);
    void recover_boundary();
    void remove_external_cells(Triangle *seed);

    // The second stage's parts (block_rb.cpp).
    bool fix_encroached_faces();
    void derive_node_spacing();
    // Lowers p's spacing from the nodes of the cells around it (the nearest
    // neighbour, graded by growth_ratio from finer neighbours); true when it fell.
    bool lower_spacing(Vertex *p);
    // Counts one split of a boundary segment of c by the boundary refinement; fails
    // once the refinement spent the splits that the input calls for.
    void spend_boundary_split(const Contour *c);

    // The third and fourth stages' parts (block_in.cpp).
    bool insert_nodes_front();
    Triangle *accept_candidate(Vertex *candidate);
    bool filter();
    bool smooth();
    bool smooth_node(Vertex *p, const Vec3 &mean, const std::vector<RingEntry> &ring);
    bool move_node(Vertex *p, const Vec3 &q, const std::vector<RingEntry> &ring);

    // The segment of a contour of one segment whose end nodes are a and b, or nullptr.
    Segment *single_segment_between(const Vertex *a, const Vertex *b);

protected:
    void triangulate() override;
    void refine_boundary() override;
    void insert_nodes() override;
    void improve() override;

private:
    void for_each_node(const std::function<void(Vertex *)> &f);
    double boundary_split_budget() const;

    friend struct CellRelease;
    // Declared before the cell list, which releases its cells into it.
    Pool<Triangle> cellPool_;
    std::vector<CellPtr> cells_;
    std::vector<Contour *> contours_;
    std::set<Contour *, ByCreation> changed_;
    VertexList corners_;
    std::size_t nDeleted_ = 0;  // deleted cells not purged yet
    double boundarySplitsLeft_ = -1;  // -1: not yet worked out
    // While the front advances: cells that became active, in any order, with repeats.
    bool logActive_ = false;
    double encroachmentReach_ = HUGE_VAL;
    std::vector<Triangle *> activated_;
    // Nodes removed by filtering; the cells they leave are purged before they die.
    VertexList removed_;
    // Contours of one segment by their end nodes, built on first use.
    using EdgeKey = std::pair<std::uint64_t, std::uint64_t>;
    static EdgeKey edge_key(const Vertex *a, const Vertex *b) {
        return a->id() < b->id() ? EdgeKey(a->id(), b->id()) : EdgeKey(b->id(), a->id());
    }
    std::map<EdgeKey, Segment *> singles_;
    bool singlesIndexed_ = false;
};

}  // namespace trimora

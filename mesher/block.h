#pragma once

#include "mesher/gparam.h"
#include "mesher/vertex.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trimora {

class Contour;
class Triangle;

// Receives the stage texts and counters of a block's run. The program attaches none.
class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    virtual void stage(const std::string &text) = 0;
    virtual void pass(int number) = 0;
    virtual void step(const std::string &word, double number, double total) = 0;
};

// Stage flags of Block::generate.
enum StageFlags : unsigned {
    StageTriangulate = 1,
    StageRefineBoundary = 2,
    StageInsertNodes = 4,
    StageImprove = 8,
};

// State bits of a block.
enum BlockState : unsigned {
    StatePrepared = 1,
    StateEncroachedFixed = 2,
    StateSpacingDerived = 8,
};

// A meshed region of the mesh. It owns its parameter set, the nodes it creates
// itself (not on any contour) and a first-in first-out queue of (cell, face)
// pairs that wait for a Delaunay check. Surface is the one kind the program makes.
class Block {
public:
    Block(std::unique_ptr<GParam> params, ProgressReporter *progress);
    virtual ~Block();
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    virtual int get_id() const = 0;
    virtual void prepare() = 0;
    virtual void absorb_boundary_nodes() = 0;
    virtual bool is_complete() const = 0;
    virtual void purge_deleted_cells() = 0;
    virtual std::vector<Vertex *> collect_boundary_nodes() const = 0;
    virtual std::array<Vertex *, 3> make_enclosing_cells(const std::vector<Vertex *> &nodes) = 0;
    virtual bool refine_boundary_faces() = 0;
    virtual int filter_valence_limit() const = 0;
    virtual Vec3 to_global(const Vec3 &p) const = 0;
    virtual Vec3 to_local(const Vec3 &p) const = 0;
    // A contour of this block had a segment split.
    virtual void add_changed_contour(Contour *c) = 0;
    virtual void map_nodes_to_local() = 0;
    virtual void map_nodes_to_global() = 0;

    // Runs the stages whose bits are set, in the order 1, 2, 4, 8.
    void generate(unsigned stageFlags);

    GParam &get_gparam() { return *params_; }
    const GParam &get_gparam() const { return *params_; }
    unsigned state() const { return state_; }
    void add_state(unsigned bits) { state_ |= bits; }
    const VertexList &own_nodes() const { return ownNodes_; }
    Vertex *new_own_node(const Vec3 &p);

    void queue_face(Triangle *cell, int face);
    // Pops pairs until the queue is empty and flips the faces that fail the
    // Delaunay test; true when any face was flipped.
    bool run_flip_queue();
    std::size_t queue_size() const { return flipQueue_.size(); }
    const std::deque<std::pair<Triangle *, int>> &flip_queue() const { return flipQueue_; }

    void report_stage(const std::string &text);
    void report_pass();
    void report_step(const char *word);

protected:
    // The stages of generate.
    virtual void triangulate() = 0;
    virtual void refine_boundary() = 0;
    virtual void insert_nodes() = 0;
    virtual void improve() = 0;

    VertexList ownNodes_;
    unsigned state_ = StatePrepared;
    std::deque<std::pair<Triangle *, int>> flipQueue_;

private:
    std::unique_ptr<GParam> params_;
    ProgressReporter *progress_;
    int passCounter_ = 1;
    int stepCounter_ = 1;
};

using BlockList = std::vector<std::unique_ptr<Block>>;

// The stage run over all blocks, then the closing exchange until every block has
// taken in the boundary nodes that its neighbours added.
void run_blocks(const BlockList &blocks, unsigned stageFlags);

}  // namespace trimora

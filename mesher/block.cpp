/*
 * Drives the meshing of blocks: each one runs its chosen stages, and the cell faces queued along
 * the way are flipped until the queue is empty. Around the stages, nodes are mapped to the block's
 * local coordinates and back to global ones. Afterwards, further passes let blocks take in
 * boundary nodes they still lack.
 */
#include "mesher/block.h"

#include "mesher/triangle.h"

namespace trimora {

Block::Block(std::unique_ptr<GParam> params, ProgressReporter *progress)
    : params_(std::move(params)), progress_(progress) {}

Block::~Block() = default;

// The list owns the node on the heap, so the returned pointer survives growth of the list.
Vertex *Block::new_own_node(const Vec3 &p) {
    ownNodes_.push_back(std::make_unique<Vertex>(p));
    return ownNodes_.back().get();
}

void Block::generate(unsigned stageFlags) {
    if (stageFlags & StageTriangulate)
        triangulate();
    if (stageFlags & StageRefineBoundary)
        refine_boundary();
    if (stageFlags & StageInsertNodes)
        insert_nodes();
    if (stageFlags & StageImprove)
        improve();
}

void Block::queue_face(Triangle *cell, int face) { flipQueue_.emplace_back(cell, face); }

bool Block::run_flip_queue() {
    bool flipped = false;
    while (!flipQueue_.empty()) {
        auto [cell, face] = flipQueue_.front();
        flipQueue_.pop_front();
        // Entries can outlive their cell's use, so a deleted cell must stay allocated until its
        // entries are popped.
        if (cell->is_deleted() || cell->is_fixed_face(face))
            continue;
        Triangle *other = cell->neighbour(face);
        if (!other)
            continue;
        // The shared edge has its own index in each cell: face here, j in the neighbour.
        int j = other->get_nbnum(cell);
        if (cell->wants_flip(face, j)) {
            cell->flip(face, j);
            flipped = true;
        }
    }
    return flipped;
}

void Block::report_stage(const std::string &text) {
    passCounter_ = 1;
    stepCounter_ = 1;
    if (progress_)
        progress_->stage(text);
}

void Block::report_pass() {
    if (progress_)
        progress_->pass(passCounter_);
    // Passes count from 1 within a stage, and steps restart at 1 in each pass.
    ++passCounter_;
    stepCounter_ = 1;
}

void Block::report_step(const char *word) {
    if (progress_)
        progress_->step(word, stepCounter_, 1.0);
    ++stepCounter_;
}

void run_blocks(const BlockList &blocks, unsigned stageFlags) {
    for (const auto &b : blocks) {
        b->prepare();
        b->map_nodes_to_local();
        b->absorb_boundary_nodes();
        b->generate(stageFlags);
        b->map_nodes_to_global();
    }
    // A block without cells cannot take nodes in; stop when a pass completes nobody.
    while (true) {
        int incomplete = 0, completed = 0;
        for (const auto &b : blocks) {
            if (b->is_complete())
                continue;
            // Counted before absorbing: if 2 blocks are incomplete and both complete, another pass
            // still runs and ends the loop at 0.
            ++incomplete;
            b->prepare();
            b->map_nodes_to_local();
            b->absorb_boundary_nodes();
            b->map_nodes_to_global();
            if (b->is_complete())
                ++completed;
        }
        if (incomplete == 0 || completed == 0)
            break;
    }
}

}  // namespace trimora

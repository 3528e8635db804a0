#pragma once

#include "mesher/block.h"
#include "mesher/contour.h"
#include "mesher/gparam.h"

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace trimora {

// Reads contour records until the stream ends: eight values each (six reals, the
// identifier and the code), the rest of the line skipped, bad records dropped.
// Raises input_error for an unknown kind, bad arcs, identifiers below 1 and
// when nothing was read.
ContourList read_contours(std::istream &in, bool countsAsNumbers, bool ignoreSign);

// Ends of contours that lie closer than this share one node: a fraction of the
// shortest contour's chord, so that rounding never parts the ends of a corner.
constexpr double MergedEndsFraction = 0.02;
inline double merged_ends_distance(double shortestChord) { return MergedEndsFraction * shortestChord; }

// Receives a text piece by piece.
using TextSink = std::function<void(std::string_view)>;

// The root of a run: the contours read, the distinct contour end nodes and the
// blocks (the program makes one Surface over all contours). The mesh keeps its
// own copy of the default parameters for discretising the contours.
class Mesh {
public:
    explicit Mesh(const GParam &defaults, ProgressReporter *progress = nullptr);
    ~Mesh();
    Mesh(const Mesh &) = delete;
    Mesh &operator=(const Mesh &) = delete;

    // Reads the contours and creates the block, which takes over blockParams.
    void read(const std::string &name, std::istream &in, std::unique_ptr<GParam> blockParams,
              bool countsAsNumbers, bool ignoreSign);
    // Flag 2 discretises the contours; the four bits of flags / 16 are block stages.
    void generate(unsigned flags);
    // Flag 2 without its check: the contours' nodes, their ends matched within
    // the contour tolerance. Once only; the caller may then ask
    // merged_end_crossing(contours()) what generate would refuse.
    void place_contours();

    // The mesh file of the first block: nodes, triangles with neighbours, and the
    // two boundary groups.
    void write(std::ostream &os) const;
    // The same text as a string (no stream in between for large meshes).
    std::string mesh_text() const;
    // The same text handed to sink in pieces of about a megabyte, so that a large
    // mesh never holds its whole file in memory.
    void write_mesh(const TextSink &sink) const;
    // The plotting file of the first block (one finite-element zone of triangles).
    void write_plot(std::ostream &os) const;

    const std::string &name() const { return name_; }
    GParam &get_gparam() { return params_; }
    const ContourList &contours() const { return contours_; }
    const VertexList &end_nodes() const { return endNodes_; }
    const BlockList &blocks() const { return blocks_; }

private:
    std::string name_;
    GParam params_;
    ProgressReporter *progress_;
    // Destroyed in reverse order: the blocks' cells point at nodes and contours.
    VertexList endNodes_;
    ContourList contours_;
    BlockList blocks_;
};

}  // namespace trimora

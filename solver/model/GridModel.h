#pragma once

#include "platform/DrawingParameters.h"
#include "solver/model/ValueGroup.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TextCursor;

// The solver's grid model of a lamp or of its LED dice: blocks with their own
// meshes, the merged grid of all blocks, the bounds between blocks, the block and
// bound parameter records and the value columns on cells and nodes.
//
// Every array is counted from 1: an array for n elements has n + 1 slots and
// slot 0 is never an element. Lengths are in mm; x is the first plane coordinate
// (the radius of an axisymmetric lamp, axis x = 0), y the second, z = 0 in plane
// grids. Records hold other records by number, not by address: a cell's nodes
// are node numbers of its own block (or of the merged grid), a block bound's
// cells are cell numbers, a bound's sides are block-bound numbers of the merged
// grid. Copies of records are deep copies.

struct TPoint {
    // length = |(x, y)|, phi in [0, 2 pi) in the x-y plane.
    void UpdatePolar();
    // length = |(x, y, z)|, theta from the z axis in [0, pi], phi as above.
    void UpdateSpherical();
    // Unit length unless the vector is shorter than 1e-10 (then unchanged).
    // Inline: every bound a ray meets normalises its normal and direction.
    void Normalize() {
        length = std::sqrt(x * x + y * y + z * z);
        if (length > 1e-10) {
            x /= length;
            y /= length;
            z /= length;
        }
    }
    // Zeroes the reals (the other fields stay).
    void Clear();

    std::int32_t id = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    double length = 0;
    double theta = 0;
    double phi = 0;
    // The node this node coincides with across a bound (0 = none).
    std::int32_t link = 0;
    std::uint8_t active = 1;
    // 'N' no bound, 'I' internal bound, 'E' external, 'D' between materials,
    // 'B' internal bound whose sides are not meshed node for node.
    char kind = 'N';
};

struct TCell {
    int NNodes() const { return n; }
    // Frees the lists and makes n + 1 slots of nodes, neighbours and node numbers
    // (nodes and numbers cleared; edge bounds dropped).
    void SetNodeCount(int count);
    // Deep copy of everything but the block, the output flag and the edge bounds.
    void CopyFrom(const TCell &source);
    // Node k of the cell, wrapping: k = n + 1 is node 1.
    int Node(int k) const { return nodes[static_cast<std::size_t>(k > n ? k - n : k)]; }

    std::int32_t id = 0;
    std::int32_t n = 0;
    TPoint centre;
    double area = 0;
    // Node numbers of the block, 1..n, counter-clockwise after the geometry pass.
    std::vector<int> nodes;
    // Per edge k (node k to node k+1): the cell across it (> 0), or the boundary
    // (<= 0; -b names block bound b).
    std::vector<int> neighbours;
    // The ids that the results file writes for the cell's nodes.
    std::vector<int> nodeNumbers;
    // Per edge the bound it lies on, 0 for an inner edge.
    std::vector<int> edgeBounds;
    std::int32_t block = 0;
    TPoint normal;
    std::uint8_t outputFlag = 0;
    double planeOffset = 0;
    double reach = 0;
    double equivalentRadius = 0;
};

// One stretch of a block's boundary: its cells in order and, once built, the
// chain of m + 1 nodes along it.
struct TBlockBound {
    int NCells() const { return m; }

    std::int32_t m = 0;
    std::int32_t number = 0;
    std::int32_t block = 0;
    std::uint8_t rewritten = 0;
    TPoint referencePoint;
    std::vector<int> codes;   // 1..m, -number as read
    std::vector<int> cells;   // 1..m, cell numbers
    std::vector<int> nodes;   // 0..m node numbers, empty until built
};

// The cells around one node, with distances and then interpolation weights.
struct TNodeCells {
    int Count() const { return static_cast<int>(cells.size()) - 1; }
    // Appends the cell unless it is listed; false when listed.
    bool AddCell(int cell, double weight);

    std::int32_t node = 0;
    std::int32_t block = 0;
    std::uint8_t closed = 0;
    std::vector<int> cells = std::vector<int>(1, 0);
    std::vector<double> weights = std::vector<double>(1, 0.0);
    double weightSum = 0;
};

// One block, or the merged grid of a TGrid, the far-field sphere, a surface grid.
class TGridBlock {
  public:
    int NNodes() const { return Size(nodes); }
    int NCells() const { return Size(cells); }
    int NBounds() const { return Size(blockBounds); }
    int NExtra() const { return Size(extra); }

    TPoint &NodeAt(int i) { return nodes[static_cast<std::size_t>(i)]; }
    const TPoint &NodeAt(int i) const { return nodes[static_cast<std::size_t>(i)]; }
    TCell &CellAt(int i) { return cells[static_cast<std::size_t>(i)]; }
    const TCell &CellAt(int i) const { return cells[static_cast<std::size_t>(i)]; }
    TBlockBound &BoundAt(int i) { return blockBounds[static_cast<std::size_t>(i)]; }
    const TBlockBound &BoundAt(int i) const { return blockBounds[static_cast<std::size_t>(i)]; }

    // Frees the meshes and zeroes the counts and offsets; texts and box stay.
    void Clear();
    bool SetNodeCount(int n);
    bool SetCellCount(int n);
    bool SetBoundCount(int n);
    // Node i gets id i, cell i id i, block bound i number i.
    void Renumber();
    // Copy of everything but the name and the node cells (source renumbered).
    void CopyFrom(TGridBlock &source);
    void Translate(const TPoint &v);
    // Bounding box of the active nodes (node 1 always counts).
    void UpdateBounds();
    // The lamp's corner distance from the axis's origin, as a far field must
    // hold it; after UpdateBounds.
    double CornerDistance() const;
    void StoreCellNodeNumbers();
    // Appends a node number to the extra-node list (growing by step); returns
    // the number under which the results file lists it: node count + extra count.
    int AddExtraNode(int step, int node);
    int ExtraNode(int j) const { return extra[static_cast<std::size_t>(j)]; }

    // Cell geometry (centres, areas, counter-clockwise order), plane and 3-D.
    void ComputeCellGeometry();
    void ComputeCellGeometry3D();
    // Area centroids of the cells of the merged grid.
    void ComputeCellCentroids();
    // The node chain of block bound b from its cells.
    void BuildBoundNodes(int b);
    // The cells around every node in ring order; "" or "Warning: node not found".
    std::u16string BuildNodeCells();
    // Merges coincident nodes of the two sides of every internal bound.
    void LinkBoundNodes();

    TPoint referencePoint;
    double xMax = 0;
    double xMin = 0;
    double yMax = 0;
    double yMin = 0;
    std::u16string label;
    std::u16string features = u"-";
    std::u16string material = u"-";
    // Where the material that is run stands in the file, for messages: the
    // "#WHAT" line, or the drawing's record of the block when it has one.
    int materialLine = 0;
    std::u16string materialSection = u"%BLOCKS";
    std::u16string name;
    int nameLine = 0;  // of its "#NAME" line
    std::uint8_t rectangles = 0;
    int extraCapacity = 0;
    int nodeOffset = 0;
    int cellOffset = 0;
    int boundOffset = 0;
    int materialIndex = 0;
    int blockId = 0;
    std::vector<TPoint> nodes;
    std::vector<int> extra;
    std::vector<TCell> cells;
    std::vector<TBlockBound> blockBounds;
    std::vector<int> lineIds;
    std::vector<TNodeCells> nodeCells;

  private:
    template <typename T>
    static int Size(const std::vector<T> &v) {
        return v.empty() ? 0 : static_cast<int>(v.size()) - 1;
    }
};

// One item of "%BLOCKSPARAMETERS" or "%BOUNDSPARAMETERS": its parameter text and
// the block IDs or line IDs it applies to (at most capacity of them).
struct TParameter {
    int Count() const { return static_cast<int>(ids.size()) - 1; }
    int Id(int i) const { return ids[static_cast<std::size_t>(i)]; }
    // False (nothing stored) when the list is full.
    bool AddId(int id);
    void SetCapacity(int n) {
        capacity = n > 0 ? n : 0;
        ids.assign(1, 0);
    }

    std::u16string text;
    int line = 0;  // of its "#PARAMETER" line in the file, for messages
    int capacity = 0;
    std::vector<int> ids = std::vector<int>(1, 0);
};

// The value of key in the record's text; blanks around a key or value and
// the case of the key do not count.
bool FindParamValue(std::u16string &value, const TParameter &record, const std::u16string &key);

// One bound: a line of the drawing between two blocks (two sides) or between a
// block and the outside (one side), with its merged node chain.
struct TBound {
    int N() const { return static_cast<int>(chain.size()) - 1; }
    // Drops the lists and makes a chain of n points, side cell lists of n - 1
    // segments and zeroed heat arrays; the value columns are dropped.
    void SetNodeCount(int n);
    // The columns "Flow", "Tw", "S" and "W", sectors x (n - 1) + 1 entries each.
    bool AddValues(int sectors);
    // An external bound lying on the axis x = 0.
    bool IsOnAxis() const;
    bool CheckStraight();
    // Builds the merged node chain from the sides and the side cell lists; cells
    // of a side with fewer nodes than the chain get the chain's nodes inserted.
    bool Transform(TGridBlock &whole);
    // Codes the edges of both sides on the bound with the cells across it.
    bool RewriteNeighbours(TGridBlock &whole);
    int SideCell(int side, int segment) const {
        return (side == 1 ? side1Cells : side2Cells)[static_cast<std::size_t>(segment)];
    }

    int lensKind = 0;
    int heatKind = 0;
    int heatIndex = 0;
    double heatFlow = 0;
    double heatValue1 = 0;
    double heatValue2 = 0;
    double heatValue3 = 0;
    int id = 0;
    int sides = 0;
    int heatIndex2 = 0;
    TPoint direction;
    std::uint8_t rewritten = 0;
    std::uint8_t parallelX = 0;
    int side1 = 0;  // block-bound numbers of the merged grid; 0 = none
    int side2 = 0;
    std::vector<int> side1Cells;  // 1..n-1
    std::vector<int> side2Cells;
    std::vector<TPoint> chain;    // 1..n
    std::vector<double> heatWeights;
    std::vector<double> heatConductance1;
    std::vector<double> heatConductance2;
    std::vector<double> heatWall;
    std::vector<double> heatExtra;
    TValueGroup values;
};

struct TBoundList {
    int Count() const { return static_cast<int>(bounds.size()) - 1; }
    TBound &At(int i) { return bounds[static_cast<std::size_t>(i)]; }
    const TBound &At(int i) const { return bounds[static_cast<std::size_t>(i)]; }
    void SetCount(int n);
    void Destroy() { bounds.assign(1, TBound()); }
    // Pairs block bound b (of the merged grid) into the bound of its line ID;
    // false with an error to the host when that bound has two sides already.
    bool Add(int lineId, int blockBound);

    std::vector<TBound> bounds = std::vector<TBound>(1);
};

// One grid model (the lamp grid or the dice grid).
class TGrid {
  public:
    int NBlocks() const { return static_cast<int>(blocks.size()) - 1; }
    TGridBlock &Block(int i) { return blocks[static_cast<std::size_t>(i)]; }
    const TGridBlock &Block(int i) const { return blocks[static_cast<std::size_t>(i)]; }
    int NBlockParameters() const { return static_cast<int>(blockParameters.size()) - 1; }
    int NBoundParameters() const { return static_cast<int>(boundParameters.size()) - 1; }
    TParameter &BlockParameter(int i) { return blockParameters[static_cast<std::size_t>(i)]; }
    TParameter &BoundParameter(int i) { return boundParameters[static_cast<std::size_t>(i)]; }

    // Drops blocks, merged grid, parameters, materials lines and value columns;
    // sectors back to 1. The bounds stay until the next build.
    void Clear();
    bool AddBlock(TGridBlock &block);
    void ComputeOffsets();
    int AddBlockParameter();
    int AddBoundParameter();

    // Reads the blocks and meshes of the geometry section from the project file
    // (Parts of the file: "%GRIDS" and "%BLOCKS"); "" or an error text. With
    // keepMisfits a mesh that reads whole but lies off its block's edges is
    // read, and the first such fault is kept in misfitError for the caller to
    // refuse in its own order, before anything uses the grid.
    std::u16string ReadGrid(const std::string &file, const std::u16string &section, double scale,
                            bool keepMisfits = false);
    std::u16string misfitError;
    // With a misfit kept, the ends of the drawing's edges by ID, scaled as the
    // grids: the outline the drawing has, which such a grid does not show.
    struct EdgeEnd {
        double x = 0, y = 0;
        int point = 0;
    };
    std::map<int, std::array<EdgeEnd, 2>> drawnEnds;
    // The section ReadGrid read last ("%GRIDS" or "%BLOCKS"): the one an error names.
    std::u16string readSection;
    // Reads one parameter section ("%BLOCKSPARAMETERS" when blocks, else
    // "%BOUNDSPARAMETERS") of the drawing whose stretch of the file text is given;
    // "" or an error text naming the section and the line. An ID that names no
    // block (no edge of a block) is sent as a warning. Call after ReadGrid.
    // Where the drawing's copy of the parameters is given and the section
    // disagrees with it, the drawing's is read in its place, with a warning
    // for each disagreement.
    std::u16string ReadParameterSection(std::string_view file, std::string_view stretch, bool blocks,
                                        const platform::DrawingParameterTable *drawing = nullptr);
    // Both parameter sections of a drawing ("%Geometry", the lamp's, or
    // "%ActiveGeometry", the dice's) of the file text, checked against the
    // drawing's own tables and keys when it holds them; the first error text,
    // or "".
    std::u16string ReadParameterSections(std::string_view file, std::string_view drawing = "%Geometry");

    // The merged grid, cell geometry, bounds, node links, kinds and weights.
    bool Build();
    bool MergeBlocks();
    void MarkBoundNodes(bool flag, int activeBound);
    bool LinkBoundCells();
    void ComputeNodeWeights();
    // The merged-grid cell that contains p (with its block), or 0 (block 0).
    int FindCell(int &block, const TPoint &p) const;

    // Writes one frame of the results text file (mode "w" starts the file, "a"
    // appends): a plane frame with the letter when sector < 1, else sector s of
    // the grid's sectors in three dimensions, through ResultOutput(). False,
    // with the reason reported, when the file cannot be written.
    bool WriteResult(const std::string &file, const char *mode, int sector, char letter,
                     const std::u16string &frameName, const std::u16string &category,
                     const std::u16string &text);

    // Heat value columns and materials (GridMaterials.cpp). Material i is line i
    // of the materials section (from 1); its keys are read from pairs closed by
    // ";" (a last pair without one is not seen). A value "#name" is a user
    // function; numbers accept a "," as the decimal point.
    // The heat columns of the cells and nodes for extra entries D (the dice cells)
    // and n sectors at the ambient temperature T0, with the bound values.
    bool AddHeatValues(int extraCount, int nSectors, double ambientK);
    // kapa, density, Cp, tau, RefInd and AbsCf of every cell from its block's
    // material; false with "Error: Invalid parameter in material ..." at the first
    // cell whose conductivity, density or specific heat is not a positive number.
    bool UpdateMaterialProperties(double temperatureK);
    // "" when every block's material exists and each user function it names is
    // in the list, compiled (MaterialFunctionRefusal); else the first refusal.
    // A fault of a material no block holds is sent as a warning.
    std::u16string CheckMaterials() const;
    bool GetMaterialName(int i, std::u16string &name) const;
    // The number under key, or -1 with the user function's index in function (-1
    // when material i or the key is absent, or the value is a number). "OPAQUE"
    // gives 1 when its value is not "N", else -1.
    double GetMaterialParam(int i, const std::u16string &key, int &function) const;
    double IsOpaqueMaterial(int i) const;
    void ClearOutputMarks();
    void ComputeGradT();
    void CopyValue(const std::u16string &source, const std::u16string &target);
    // "I" += x source, entrywise.
    void AddScaledValue(double x, const std::u16string &source);
    // deltaT = T - T_old; the norm of the change over the first sector's cells, or -1.
    double TemperatureChange();
    // T = T_old + x (T - T_old); the norm of T - T_old, or -1.
    double RelaxTemperature(double x);
    void AverageSectors();
    double MeanLedTemperature();
    double BlockTemperature(int i);
    // Moves every node, centroid and bound point by (-dx, -dy, -dz).
    void Translate(double dx, double dy, double dz);

    std::u16string fileName;
    std::vector<TGridBlock> blocks = std::vector<TGridBlock>(1);
    TGridBlock whole;
    std::vector<TParameter> boundParameters = std::vector<TParameter>(1);
    std::vector<TParameter> blockParameters = std::vector<TParameter>(1);
    TLineList materials;
    TValueGroup cellValues;
    int flaggedCellValues = 0;
    TValueGroup nodeValues;
    int flaggedNodeValues = 0;
    TBoundList bounds;
    int sectors = 1;
};

// Point routines.
// The three-dimensional distance; a missing point gives 0 and the warning
// "Warning: NULL pointer." to the host.
double Distance(const TPoint *a, const TPoint *b);
inline double Distance(const TPoint &a, const TPoint &b) { return Distance(&a, &b); }
// Moves p to the foot of its perpendicular on the segment a-b (true) or, when the
// foot lies outside, to the segment's midpoint (false). z is not touched.
bool ProjectOnSegment(const TPoint &a, TPoint &p, const TPoint &b);
// True when p lies in the cell (edges included), by the sum of the triangle areas.
bool PointInCell(const TPoint &p, const TCell &cell, const TGridBlock &block);

// Why a far field of that radius cannot hold the lamp whose whole grid that is,
// with the radius that would: "" when it holds it. The run, the Solver page
// and beamrun say it in these words.
std::u16string FarFieldRadiusRefusal(double radius, TGridBlock &whole);
// The same for a lamp of that size (platform::LampSize of its grid nodes), as
// the project's Check measures it on the grids a save writes.
std::u16string FarFieldRadiusRefusal(double radius, double lampSize);

#pragma once

#include "viewer/model/VvTrig.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace viewer {

struct MaterialItemType {
    std::int32_t number = 0;
    std::string name;
};

struct PointItemType {
    float x = 0, y = 0;
    float X = 0, Y = 0, Z = 0;  // three-dimensional results only, Z negated
    TColor colorCache = 0;
};

struct BoundaryItemType {
    std::int32_t point1 = 0, point2 = 0, reserved = 0;
};

struct BlockItemType {
    std::uint16_t id = 0;
    std::string name;
    std::uint16_t material = 0;
    std::uint16_t kind = 0;
    std::int32_t cellCount = 0;
    std::int32_t firstCell = 0, lastCell = -1;  // 0-based cell indexes
    float box[4] = {};                           // xmin, ymin, xmax, ymax
};

struct CuvetteItemType {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct CellItemType {
    float cx = 0, cy = 0;
    float box[4] = {};  // enlarged by 1 % on each side
    std::uint16_t reserved = 0;
    std::uint16_t n = 0;      // vertex count
    std::uint16_t block = 0;  // 0-based
    std::int32_t vertexStart = 0;  // n + 1 entries in cellVertices, entry 0 repeats entry n
    std::int32_t border[2] = {};
};

struct BoundsDataItemType {
    std::string name, caption;
    std::int32_t columns = 0, rows = 0;
    std::vector<std::string> columnNames;
    std::vector<double> values;  // row by row
};

struct MarkPointItemType {
    float x = 0, y = 0;
    TColor color = 0;
    std::uint8_t code = 1;  // 1 octagon, 2 cross, 3 triangle, 4 square
};

// Limits of the variables 1..100 in one block; empty is +-1e308.
struct BlockLimitsType {
    std::array<double, 102> allMin, allMax, frameMin, frameMax;
};

// One item asked of FindValuesAt: a 0-based variable (negative: the material
// name) and what was found there.
struct FoundValueType {
    std::int32_t variable = 0;
    double value = 0;
    std::string text;
};

// One corner of a triangle of a cell, for interpolation and drawing.
struct TrigCornerType {
    double x = 0, y = 0, value = 0;
    double X = 0, Y = 0, Z = 0;
};

// One checked contour level: its own colour (-1 none) and its palette colour.
struct ContourEntryType {
    double level = 0;
    std::int64_t ownColor = -1;
    TColor levelColor = 0;
};

// Layer of the mesh of the displayed frame: materials, points and their
// values, boundaries, blocks, cells and their values, boundary tables and
// marking points, with the structures that make lookups fast (each point's
// cells, block and cell boxes, block-border edges, a cell index sorted by
// distance from the origin, per-block value limits). Point and cell numbers are
// 1-based, block and cell indexes 0-based where named so. Per-point and per-cell
// lists are held flat: the values of point p are pointValues[(p-1)*V ...].
class ViewBlocks : public ViewTrigs {
  public:
    static constexpr int MaxCellVertices = 100;
    static constexpr int MaxLimitVariables = 101;
    // The stored block list counts in 16 bits.
    static constexpr int MaxBlocks = 65535;

    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level);
    void ReadWrite(int kind);

    std::int32_t NPoints() const { return std::int32_t(points.size()); }
    std::int32_t NCells() const { return std::int32_t(cells.size()); }
    std::int32_t NBlocks() const { return std::int32_t(blocks.size()); }
    // Vertex list entry k (0..n) of a 1-based cell.
    std::int32_t CellVertex(std::int32_t cell, int k) const {
        return cellVertices[std::size_t(cells[std::size_t(cell - 1)].vertexStart + k)];
    }
    double PointValue(std::int32_t point, int variable) const {
        return pointValues[std::size_t(point - 1) * nPointValues + std::size_t(variable)];
    }
    double CellValue(std::int32_t cell, int variable) const {
        return cellValues[std::size_t(cell - 1) * nCellValues + std::size_t(variable)];
    }
    // The cells of a 1-based point, ascending.
    const std::int32_t *PointCellsBegin(std::int32_t point) const {
        return pointCells.data() + pointCellStart[std::size_t(point - 1)];
    }
    const std::int32_t *PointCellsEnd(std::int32_t point) const {
        return pointCells.data() + pointCellStart[std::size_t(point)];
    }

    // Appending while a frame is read; a cell's vertices are n point numbers.
    void AppendCell(float cx, float cy, const std::int32_t *vertices, int n);

    void EnsureBlockFlags();
    bool IsBlockOn(int block);
    void SetBlockOn(int block, bool on);
    bool IsCellBlockOn(std::int32_t cell);
    void SetAllBlocksOn();
    int BlockOfCell(std::int32_t cellIndex) const;
    std::string GetBlockMaterialName(int block) const;
    std::string GetCellMaterialName(std::int32_t cell) const;
    void CheckCellNumber(std::int32_t &cell) const;
    std::string GetUserVariablesList() const;

    double GetValue(int variable, std::int32_t point, std::int32_t cell) const;
    double CellSize(std::int32_t cell) const;
    void FindValuesAt(std::int32_t hintCell, int itemCount, double x, double y,
                      FoundValueType *items, std::int32_t &cell, std::int32_t &corner1,
                      std::int32_t &corner2, std::int32_t &corner3, bool &found);
    void ValueAtPoint(std::int32_t hintCell, int variable, double x, double y, double &value,
                      bool &found);
    // Up to 100 triangles of a cell; the count is returned.
    int TriangulateCell(std::int32_t cell, TColor defaultColor, bool with3d,
                        std::array<TrigCornerType, 3> *triangles);

    void UpdateBlockLimits(int variable);
    void GetVariableLimits(bool allFrames, int variable, double &minimum, double &maximum) const;
    void ResetVariableLimits(int variable);
    void ZeroVariableLimits(int variable);
    void DeleteLimitsColumn(int index);
    void GetBlockVariableRange(int variable, int block, double &minimum, double &maximum) const;
    void SetActiveVariable(int variable);

    // Drawing the frame (VvBlocksDraw.cpp): fill, geometry, grid, contours,
    // boundary data and marking points; stops when the pass goes stale.
    void DrawBlocks(int pass);
    void BuildContourTable();
    bool SelectBoundsDataAt(double x, double y);
    std::int32_t BoundsDataMarkSize(int item, int row) const;

    void ComputeBlockBoxes();
    void FindBorderEdges();
    void BuildCellIndex();
    void SortCellIndex();
    void SortPointCells();
    void ComputeExtents();

    std::vector<MaterialItemType> materialList;
    std::vector<PointItemType> points;
    std::size_t nPointValues = 0;
    std::vector<double> pointValues;
    std::vector<std::int32_t> pointCellStart;  // NPoints() + 1 offsets
    std::vector<std::int32_t> pointCells;
    std::vector<BoundaryItemType> boundaries;
    std::vector<BlockItemType> blocks;
    std::vector<CuvetteItemType> cuvetteBoundaries;
    std::vector<CellItemType> cells;
    std::vector<std::int32_t> cellVertices;
    std::size_t nCellValues = 0;
    std::vector<double> cellValues;
    std::vector<BoundsDataItemType> boundsData;
    std::vector<MarkPointItemType> markPoints;

    std::vector<BlockLimitsType> limits;
    // The block switches and the per-block limits go with the category's view
    // part and the frames (the complete view writes them, before the layers'
    // sections). The limits: block count, column count c (the last variable
    // with an all-frames limit), then per block the chosen pair of variables
    // 1..c (all frames or this frame), then per block all four values. Reading
    // a frame's limits takes only this frame's; the all-frames ones are the
    // category's.
    void ReadWriteBlockOff();
    void ReadEarlierBlockState();
    void ReadWriteBlockLimits(bool allFrames);
    std::vector<bool> blockOn;
    struct IndexEntry {
        float distance2 = 0;
        std::int32_t cell = 0;
    };
    std::vector<IndexEntry> cellIndex;  // by distance from the origin once sorted
    bool cellIndexSorted = false;
    float meanCellSize = 0;
    std::uint16_t valueSource = 1;  // 1 points, 2 cells
    bool threeD = false;
    bool threeDGridLines = false;
    std::int32_t lastFoundCell = 0;
    std::int32_t selectedBoundsData = 0;
    std::int32_t selectedBlock = -1;
    bool frameSelectedBlock = false;
    bool highlightSelectedBlock = false;
    std::vector<ContourEntryType> contourTable;
    std::int32_t selectedContour = -1;  // 1-based
    // Cells tested by the last FindValuesAt: the index keeps it far below NCells().
    std::int32_t cellsTested = 0;
    // The report text of the frame read last, and where it goes when shown.
    std::string pendingReport;
    std::function<void(const std::string &)> reportCallback;

    // Empties the tables of the frame (not the settings of the layer, nor the
    // block switches and limits, which span the frames of a category).
    void ClearTables();

  private:
    void AppendLimitsStatus();
    void DrawCellFill(int pass, bool right);
    void DrawGeometry(int pass, bool right);
    void DrawGrid(int pass, bool right);
    void DrawContours(int pass, bool right);
    void DrawBoundsData(int pass, bool right);
    void DrawMarkPoints(int pass, bool right);
    void DrawSelectedBlockFrame(int pass);
    void ModelToPixel(double x, double y, std::int32_t &column, std::int32_t &row) const;

    bool TestCell(std::int32_t cell, bool givenMode, double x, double y, int itemCount,
                  FoundValueType *items, std::int32_t &corner1, std::int32_t &corner2,
                  std::int32_t &corner3);
    void ReadWriteFrame();
    bool FrameTablesValid() const;
    // Each point's cells as stored; they are rebuilt after reading.
    std::vector<std::int32_t> pointCellsScratch;
};

}  // namespace viewer

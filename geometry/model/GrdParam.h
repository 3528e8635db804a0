#pragma once

#include <cstdint>
#include <vector>

// Node settings of block edges and the node lists built from them. An edge with
// n intervals has n + 1 nodes at fractions of the edge: uniform, or condensed
// towards one end or both ends by a power law. Nothing here can fail; the lists
// grow as needed.

// The node setting of one edge: interval count, exponent and law (0 uniform,
// 1 and 2 condensed towards one end, 3 towards both ends).
struct EdgeGridRecType {
    std::uint16_t Intervals = 0;
    float Ratio = 1.0f;
    std::uint8_t Law = 3;

    bool operator==(const EdgeGridRecType &) const = default;
};

// One grid node along edges, in model coordinates. EdgeNo is the position of
// the edge in its block's edge list, Dir the sign of its id ('+' or '-'), and
// EndFlag 0 for an inner node, 1 for an end of a one-interval edge, 2 for an end
// of an edge with more intervals.
struct GridPointRecType {
    float X = 0;
    float Y = 0;
    std::uint16_t EdgeNo = 0;
    char Dir = '+';
    std::uint8_t EndFlag = 0;
};

// A node list counted from 1 ([0] unused), always used with a separate count of
// the nodes in use; the vector may be longer.
using GridPointsType = std::vector<GridPointRecType>;

// No intervals, ratio 1, law 3.
void InitEdgeGrid(EdgeGridRecType &setting);
// The law a setting gives in the direction asked for: 1 and 3 swap when
// reversed, 2 and 3 become 3 and 2; anything else is uniform (0).
int EffectiveLaw(const EdgeGridRecType &setting, bool reversed);
// Advances k and gives the fraction of node k (k = 1 .. n + 1); false once k
// exceeds n + 1, and at once for a setting without intervals. A ratio within
// 0.001 of 1, not above 0 or not finite is uniform: a power law needs a positive
// exponent.
bool NextNodeFraction(int &k, bool reversed, const EdgeGridRecType &setting, float &fraction);
// -1 for the first node, 1 for the last (k = n + 1), else 0.
int NodeEndFlag(int k, const EdgeGridRecType &setting);
// Folds the setting into a CRC-32: the interval count (low byte first), the law,
// and the ratio as text with two decimals when it is not uniform.
void EdgeGridCrc(const EdgeGridRecType &setting, std::uint32_t &crc);

// Appends a node (EdgeNo 0, EndFlag 0); the list grows by 100 nodes at a time.
void AppendGridPoint(int &count, GridPointsType &list, float x, float y);
// Where two edges meet, the last node of one and the first of the next coincide,
// both with a non-zero EndFlag: the first of such a pair is removed. The ends of
// a one-interval edge at either end of the list are kept.
void CompactGridPoints(int &count, GridPointsType &list);
// Reverses the nodes first..last.
void ReverseGridPoints(int first, int last, GridPointsType &list);

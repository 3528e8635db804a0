#pragma once

#include "viewer/model/VvBlocks.h"

#include <string>
#include <utility>
#include <vector>

namespace viewer {

// Display settings of one vector pair.
struct VectParamType {
    std::string minimumLength = "1E-6";  // fraction of the longest; empty: none skipped
    bool relativeSize = true;
    bool logScale = false;
    double relativeScale = 1;  // pixels per unit of scaled magnitude at zoom 1
    double uniformScale = 1;   // factor of the 20-pixel uniform length
    double density = 0;        // pixels between arrow bases at zoom 1
    TColor color = 0;
    std::uint16_t colorMode = 0;  // 0 colour, 1 black or white, 2 by magnitude
    std::uint16_t baseOpacity = 256;
    bool autoSizePending = true;
    std::string referenceValue;
};

// Layer of the vector fields: pairs of variables read as the two components
// of a vector (a component "NULL" reads 0), up to 50, one of them drawn as
// arrows from the cell centres, thinned by density, longest first.
class ViewVectors : public ViewBlocks {
  public:
    static constexpr int MaxVectorPairs = 50;

    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewBlocks::Create(modelOnly, settings);
    }
    void Destroy() {
        vectorPairs.clear();
        vectorParams.clear();
        ViewBlocks::Destroy();
    }
    void Clear(int level);
    void ReadWrite(int kind);

    // Adds the pairs not held yet (by short names); they count as the file's pairs.
    void AddVectorPairs(const std::vector<std::pair<std::string, std::string>> &pairs);

    // Appends with the default settings; false beyond the 50th pair.
    bool AddVectorPair(const std::string &vx, const std::string &vy);
    bool VectorPairValid(int n) const;
    bool VectorPairExists(const std::string &vx, const std::string &vy) const;
    // The active pair follows its own record; deleting it leaves none active.
    void DeleteVectorPair(int n);
    // One line per pair: Vx;Vy.
    std::string VectorPairsText() const;
    void VectorPairIndices(int n, int &xIndex, int &yIndex) const;
    std::string VectorPairCaption(int n) const;
    // "Vectors: " (or "Vectors: <none>") and one caption per pair, the active
    // one marked " <active>"; lines joined with line feeds.
    std::string VectorsReport() const;
    void SetActivePair(int n);
    VectParamType *ActiveVectorParams();

    // Scale of the active pair's size mode (relative or uniform); 0 without a pair.
    double VectorScale();
    void SetVectorScale(double value);
    void MultiplyVectorScale(double factor);
    // Reference arrow: value v is v x relative scale x zoom pixels long (no log
    // scale applied), and back. Without a pair or scale both give 0.
    double ValueToPixels(double value);
    double PixelsToValue(double pixels);
    // The active pair's reference value, or the largest magnitude when it has none.
    std::string RefVectorText();
    void SetRefVectorText(const std::string &text);
    // The reference vector's label as last drawn.
    std::string refVectorDrawnText;

    void ComputeLengths();
    void CellVector(std::int32_t cell, int xIndex, int yIndex, double &vx, double &vy) const;
    double ScaleLength(double x) const;
    void DefaultVectorSize();
    // Draws the active pair's arrows; nothing in quick draw.
    void DrawVectors(int pass);

    std::vector<std::pair<std::string, std::string>> vectorPairs;
    std::vector<VectParamType> vectorParams;  // one per pair
    std::uint16_t activePair = 0;             // 1-based, 0 none
    std::uint16_t filePairs = 0;              // the first pairs, from the results file
    struct MagnitudeEntry {
        std::int32_t cell = 0;
        double magnitude = 0;
    };
    std::vector<MagnitudeEntry> magnitudes;  // longest first
    double smallestMagnitude = 0, largestMagnitude = 0;
    std::int32_t arrowsDrawn = 0;
};

}  // namespace viewer

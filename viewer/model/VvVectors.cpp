#include "viewer/model/VvVectors.h"

#include "viewer/model/RWUtils.h"
#include "viewer/model/Utils.h"

namespace viewer {

void ViewVectors::Clear(int level) {
    ViewBlocks::Clear(level);
    if (level == ClearAll || level == ClearData) {
        vectorPairs.clear();
        vectorParams.clear();
        activePair = 0;
        filePairs = 0;
    }
}

void ViewVectors::AddVectorPairs(const std::vector<std::pair<std::string, std::string>> &pairs) {
    for (const auto &pair : pairs) {
        bool held = false;
        for (const auto &own : vectorPairs)
            held = held || (SameLeadingName(own.first, pair.first) &&
                            SameLeadingName(own.second, pair.second));
        if (!held)
            AddVectorPair(pair.first, pair.second);
    }
    filePairs = std::uint16_t(vectorPairs.size());
}

bool ViewVectors::VectorPairExists(const std::string &vx, const std::string &vy) const {
    for (const auto &own : vectorPairs)
        if (SameLeadingName(own.first, vx) && SameLeadingName(own.second, vy))
            return true;
    return false;
}

void ViewVectors::DeleteVectorPair(int n) {
    if (n < 1 || n > int(vectorPairs.size()))
        return;
    vectorPairs.erase(vectorPairs.begin() + (n - 1));
    if (std::size_t(n) <= vectorParams.size())
        vectorParams.erase(vectorParams.begin() + (n - 1));
    if (activePair == n)
        activePair = 0;
    else if (activePair > n)
        --activePair;
    if (filePairs >= n)
        --filePairs;
    vectorLengthsStale = true;
}

std::string ViewVectors::VectorPairsText() const {
    std::string text;
    for (const auto &[vx, vy] : vectorPairs)
        text += vx + ";" + vy + "\n";
    return text;
}

void ViewVectors::ReadWrite(int kind) {
    ViewBlocks::ReadWrite(kind);
    if (kind != KindCategory)
        return;
    BsBeginSection("VectPairs");
    std::uint16_t count = std::uint16_t(vectorPairs.size());
    BsWord(count);
    // A model adds its pairs to the results' own.
    std::vector<std::pair<std::string, std::string>> read;
    for (int i = 0; i < count && BsOk(); ++i) {
        std::pair<std::string, std::string> pair =
            BsMode() == BsRead ? std::pair<std::string, std::string>() : vectorPairs[std::size_t(i)];
        BsString(pair.first);
        BsString(pair.second);
        if (BsMode() == BsRead && BsOk())
            read.push_back(pair);
    }
    if (BsMode() == BsRead) {
        if (!applyingModel) {
            vectorPairs.clear();
            vectorParams.clear();
        }
        AddVectorPairs(read);
    }
    BsEndSection();
}

}  // namespace viewer

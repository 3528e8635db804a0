/*
 * Keeps the list of variable pairs that form vector fields, along with the settings of each pair,
 * and reads or writes them as part of a category. Pairs and settings are parallel lists matched by
 * position, though the settings may be shorter until they are next resized. The active pair is a
 * number from 1, with 0 for none, and filePairs counts the pairs at the front of the list that
 * came with the file. Changes to the list therefore have to keep all four in step.
 */
#include "viewer/model/VvVectors.h"

#include "viewer/model/RWUtils.h"
#include "viewer/model/Utils.h"

#include <algorithm>
#include <tuple>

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

// Pairs already held are skipped, so repeated calls add no duplicates. Afterwards the whole list
// counts as the file's, including pairs that were there before.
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

// Order matters: a pair (u, v) doesn't match (v, u).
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
    // Numbers behind the deleted pair move down by one. Deleting pair 2 while 3 is active makes 2
    // active, and a filePairs of 4 becomes 3, because the deleted pair was among the first four.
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

namespace {

// One routine serves both reading and writing, so the order of the calls is the stored layout and
// must not change. A field added later needs a version test and a default for older data, as
// logScale has.
void ReadWriteVectorParams(VectParamType &p, std::uint16_t version) {
    BsString(p.minimumLength);
    BsBoolean(p.relativeSize);
    if (version >= 16)
        BsBoolean(p.logScale);
    else if (BsMode() == BsRead)
        p.logScale = false;
    BsDouble(p.relativeScale);
    BsDouble(p.uniformScale);
    BsDouble(p.density);
    std::uint32_t color = std::uint32_t(p.color);
    BsCardinal(color);
    p.color = TColor(color);
    BsWord(p.colorMode);
    BsWord(p.baseOpacity);
    BsBoolean(p.autoSizePending);
    BsString(p.referenceValue);
}

}  // namespace

// The pairs go with their settings and the active pair's names, so a category
// switch, a view file or a model keeps what the user set for each field.
void ViewVectors::ReadWrite(int kind) {
    ViewBlocks::ReadWrite(kind);
    if (kind != KindCategory)
        return;
    // The previous release kept them in a section of their own.
    const bool earlier = BsMode() == BsRead && earlierLayout;
    if (earlier)
        BsBeginSection("VectPairs");
    else
        BsMark("Vectors");
    std::uint16_t count = std::uint16_t(vectorPairs.size());
    BsWord(count);
    // Checked before any record is read, so that a damaged count can't start a long run of reads.
    if (BsMode() == BsRead && count > MaxVectorPairs) {
        BsSetError(BsBadFormat);
        return;
    }
    // Held in a local until the records have been read. Before version 6 the number isn't stored,
    // and the current filePairs is used instead.
    std::uint16_t fromFile = filePairs;
    if (fileVersion >= 6)
        BsWord(fromFile);
    // The active pair is stored by its names, because its position can differ once a model's pairs
    // are merged into an existing list.
    std::string activeX, activeY;
    if (activePair >= 1 && activePair <= vectorPairs.size())
        std::tie(activeX, activeY) = vectorPairs[activePair - 1u];
    BsString(activeX);
    BsString(activeY);
    if (BsMode() != BsRead) {
        // Pairs without settings get default ones here, so the loop can index both lists.
        vectorParams.resize(vectorPairs.size());
        for (std::size_t i = 0; i < count; ++i) {
            BsString(vectorPairs[i].first);
            BsString(vectorPairs[i].second);
            ReadWriteVectorParams(vectorParams[i], fileVersion);
        }
        return;
    }
    // Read into locals first, so a failure halfway leaves the present pairs and settings
    // untouched.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<VectParamType> params;
    for (int i = 0; i < count && BsOk(); ++i) {
        std::pair<std::string, std::string> pair;
        VectParamType p;
        BsString(pair.first);
        BsString(pair.second);
        ReadWriteVectorParams(p, fileVersion);
        pairs.push_back(pair);
        params.push_back(p);
    }
    // The section is closed before the error check, so this also happens after a failed read.
    if (earlier)
        BsEndSection();
    if (!BsOk())
        return;
    auto known = [&](const std::string &name) { return IsNullName(name) || VariableExists(name); };
    if (!applyingModel) {
        // Kept as stored, also a pair whose variables this category lacks:
        // drawing checks the pair, and the file's own pairs stay the file's.
        vectorPairs = std::move(pairs);
        vectorParams = std::move(params);
        filePairs = std::min<std::uint16_t>(fromFile, std::uint16_t(vectorPairs.size()));
    } else {
        // A model's record lands on the pair of the same names, or is appended.
        vectorParams.resize(vectorPairs.size());
        // With pairs A and B held and B and C in the model, B takes the model's settings and C is
        // appended if its variables are known and there is room. A stays as it is, and so does
        // filePairs.
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            bool copied = false;
            for (std::size_t own = 0; own < vectorPairs.size(); ++own)
                if (SameLeadingName(vectorPairs[own].first, pairs[i].first) &&
                    SameLeadingName(vectorPairs[own].second, pairs[i].second)) {
                    vectorParams[own] = params[i];
                    copied = true;
                }
            if (!copied && known(pairs[i].first) && known(pairs[i].second) &&
                int(vectorPairs.size()) < MaxVectorPairs) {
                vectorPairs.push_back(pairs[i]);
                vectorParams.push_back(params[i]);
            }
        }
    }
    // Looked up after the lists are final. If the names match no pair, none is active.
    activePair = 0;
    if (!activeX.empty() || !activeY.empty())
        for (std::size_t n = 0; n < vectorPairs.size(); ++n)
            if (SameLeadingName(vectorPairs[n].first, activeX) &&
                SameLeadingName(vectorPairs[n].second, activeY))
                activePair = std::uint16_t(n + 1);
    vectorLengthsStale = true;
}

}  // namespace viewer

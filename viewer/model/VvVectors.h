#pragma once

#include "viewer/model/VvBlocks.h"

#include <string>
#include <utility>
#include <vector>

namespace viewer {

// Layer of the vector fields: pairs of variables read as the two components
// of a vector. Their drawing settings come with the vector tools.
class ViewVectors : public ViewBlocks {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewBlocks::Create(modelOnly, settings);
    }
    void Destroy() {
        vectorPairs.clear();
        ViewBlocks::Destroy();
    }
    void Clear(int level);
    void ReadWrite(int kind);

    // Adds the pairs not held yet (by short names).
    void AddVectorPairs(const std::vector<std::pair<std::string, std::string>> &pairs);

    std::vector<std::pair<std::string, std::string>> vectorPairs;
};

}  // namespace viewer

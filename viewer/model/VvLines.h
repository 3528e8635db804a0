#pragma once

#include "viewer/model/VvVectors.h"

namespace viewer {

// Layer of the user lines drawn over the results; its tables come with the
// editing tools.
class ViewLines : public ViewVectors {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewVectors::Create(modelOnly, settings);
    }
    void Destroy() { ViewVectors::Destroy(); }
    void Clear(int level) { ViewVectors::Clear(level); }
    void ReadWrite(int kind) { ViewVectors::ReadWrite(kind); }
};

}  // namespace viewer

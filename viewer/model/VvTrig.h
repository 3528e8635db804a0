#pragma once

#include "viewer/model/VvPolyLines.h"

namespace viewer {

// Layer of the triangle fill of the results; its drawing state comes with the
// drawing pass.
class ViewTrigs : public ViewPolyLines {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewPolyLines::Create(modelOnly, settings);
    }
    void Destroy() { ViewPolyLines::Destroy(); }
    void Clear(int level) { ViewPolyLines::Clear(level); }
    void ReadWrite(int kind) { ViewPolyLines::ReadWrite(kind); }
};

}  // namespace viewer

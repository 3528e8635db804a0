#pragma once

#include "viewer/model/VvMain.h"

namespace viewer {

// Layer of the splines the drawing objects are smoothed with; it holds no
// tables of its own yet.
class ViewSplains : public ViewMain {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewMain::Create(modelOnly, settings);
    }
    void Destroy() { ViewMain::Destroy(); }
    void Clear(int level) { ViewMain::Clear(level); }
    void ReadWrite(int kind) { ViewMain::ReadWrite(kind); }
};

}  // namespace viewer

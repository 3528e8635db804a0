#pragma once

#include "viewer/model/VvLines.h"

namespace viewer {

// Layer of the user text labels; its tables come with the editing tools.
class ViewTexts : public ViewLines {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewLines::Create(modelOnly, settings);
    }
    void Destroy() { ViewLines::Destroy(); }
    void Clear(int level) { ViewLines::Clear(level); }
    void ReadWrite(int kind) { ViewLines::ReadWrite(kind); }
};

}  // namespace viewer

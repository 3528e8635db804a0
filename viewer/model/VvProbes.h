#pragma once

#include "viewer/model/VvText.h"

namespace viewer {

// Layer of the probes placed on the picture; its tables come with the probe
// tools.
class ViewProbes : public ViewTexts {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewTexts::Create(modelOnly, settings);
    }
    void Destroy() { ViewTexts::Destroy(); }
    void Clear(int level) { ViewTexts::Clear(level); }
    void ReadWrite(int kind) { ViewTexts::ReadWrite(kind); }
};

}  // namespace viewer

#pragma once

#include "circuit/DieList.h"
#include "geometry/editor/GeometryExports.h"
#include "platform/SharedLibrary.h"

// A hub for tests: the dice geometry lives in the real geometry library built for
// the dice; its change count is set by the test.
class RotashapeHub : public DiceGeometrySource {
  public:
    RotashapeHub() {
        library.Load(LUCIDRA_BIN_DIR "/libRotashape.so");
        load = library.Function<GmLoadFromFileFn>("GmLoadFromFile");
        save = library.Function<GmSaveToFileFn>("GmSaveToFile");
    }
    bool Ready() const { return load && save; }
    bool Load(const std::u16string &file) { return load(file.c_str(), u"%ActiveGeometry") == 1; }
    int NChanges() override { return changes; }
    bool Save(const std::u16string &file) override {
        ++saves;
        return save(file.c_str(), u"%ActiveGeometry") == 1;
    }

    int changes = 0;
    int saves = 0;

  private:
    platform::SharedLibrary library;
    GmLoadFromFileFn load = nullptr;
    GmSaveToFileFn save = nullptr;
};

// Loaded once for the process: the library keeps its document until its end.
inline RotashapeHub &Hub() {
    static RotashapeHub *hub = new RotashapeHub;
    return *hub;
}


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
        hold = library.Function<GmHoldCheckCopyFn>("GmHoldCheckCopy");
        release = library.Function<GmReleaseCheckCopyFn>("GmReleaseCheckCopy");
        copy = library.Function<GmGetCheckCopyFileFn>("GmGetCheckCopyFile");
    }
    bool Ready() const { return load && save && hold && release && copy; }
    bool Load(const std::u16string &file) { return load(file.c_str(), u"%ActiveGeometry") == 1; }
    int NChanges() override { return changes; }
    bool Save(const std::u16string &file) override {
        ++saves;
        return save(file.c_str(), u"%ActiveGeometry") == 1;
    }

    // The copy the library holds while the host's Check runs, as the hub hands it on.
    int CheckCopy(std::u16string &text) override {
        const char16_t *said = u"";
        const int held = copy ? copy(&said) : -1;
        text = said;
        return held;
    }
    void HoldCheckCopy() { hold(); }
    void ReleaseCheckCopy() { release(); }

    int changes = 0;
    int saves = 0;

  private:
    platform::SharedLibrary library;
    GmLoadFromFileFn load = nullptr;
    GmSaveToFileFn save = nullptr;
    GmHoldCheckCopyFn hold = nullptr;
    GmReleaseCheckCopyFn release = nullptr;
    GmGetCheckCopyFileFn copy = nullptr;
};

// Loaded once for the process: the library keeps its document until its end.
inline RotashapeHub &Hub() {
    static RotashapeHub *hub = new RotashapeHub;
    return *hub;
}


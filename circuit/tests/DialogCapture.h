#pragma once

#include "outside/dialog/DialogExports.h"
#include "platform/SharedLibrary.h"

#include <string>
#include <vector>

// Boxes of the real Dialog library taken instead of shown, for as long as the
// object lives: (entry, text, caption) of each.
class DialogCapture {
  public:
    struct Box {
        std::u16string entry, text, caption;
    };

    DialogCapture() {
        library.Load(LUCIDRA_BIN_DIR "/libDialog.so");
        set = library.Function<DlgSetCaptureFn>("DlgSetCapture");
        if (set)
            set(&Take, this);
    }
    ~DialogCapture() {
        if (set)
            set(nullptr, nullptr);
    }
    DialogCapture(const DialogCapture &) = delete;
    DialogCapture &operator=(const DialogCapture &) = delete;

    bool Ready() const { return set != nullptr; }
    std::vector<Box> boxes;

  private:
    static std::int32_t Take(void *context, const char16_t *entry, const char16_t *text, const char16_t *caption) {
        static_cast<DialogCapture *>(context)->boxes.push_back({entry, text, caption});
        return DlgResultOk;
    }

    platform::SharedLibrary library;
    DlgSetCaptureFn set = nullptr;
};

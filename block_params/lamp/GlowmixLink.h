#pragma once

#include "phosphor/module/GlowmixExports.h"
#include "platform/SharedLibrary.h"

#include <QString>

#include <cstdint>

// The two entries of libGlowmix.so that the lamp form lists conversion media
// with, bound by name from the program folder (the library the hub loaded, so
// the project's media). Without the library, or either entry, there are no media.
class GlowmixLink {
  public:
    // The media names, each closed by ";"; empty without the library.
    QString ListConversion();
    // The phosphor pages' count of unsaved edits; -1 without the library.
    std::int32_t NChanges();

  private:
    bool Bind();

    platform::SharedLibrary library;
    LmGetNChangesFn getNChanges = nullptr;
    LmListConversionFn listConversion = nullptr;
    bool tried = false;
};

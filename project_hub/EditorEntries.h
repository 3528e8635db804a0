#pragma once

#include <cstdint>

// The entries of the editor and service libraries as the hub calls them. Results
// the hub does not use are declared void. Texts are zero-terminated UTF-16,
// windows are void* holding a QWidget*; loads and saves return 1 on success.
namespace hub {
extern "C" {
using ShowEditorFn = void (*)(void *applicationWindow, void *pageWindow);
using OpenGeometryEditorFn = void (*)(void *applicationWindow, void *pageWindow,
                                      std::int32_t axisymmetric, const char16_t *blockLibrary,
                                      const char16_t *lengthUnit, std::int32_t pageWidth,
                                      std::int32_t pageHeight, std::int32_t digits,
                                      const char16_t *editorName);
using NotifyFn = void (*)();
using HandleFn = void *(*)();
using CountFn = std::int32_t (*)();
using FileSectionFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using StoreTextFn = void (*)(const char16_t *text);
using AddGroupFn = void (*)(const char16_t *group, const char16_t *variables);
using ShowModalFn = void (*)(void *parentWindow);
using AddMenuItemFn = void (*)(const char16_t *itemPath, const char16_t *shortcut);
using MessageBoxFn = std::int32_t (*)(void *ownerWindow, const char16_t *text,
                                      const char16_t *caption);
}
}  // namespace hub

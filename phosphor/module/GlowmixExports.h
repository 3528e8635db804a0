#pragma once

#include <cstdint>

// The exports of libGlowmix.so, as the hub and the lamp block-parameter editor
// bind them by name. Texts are zero-terminated UTF-16; a returned text belongs to
// the library and stays valid until the next call of the same export. Integer
// results: 1 success, 0 failure.
extern "C" {
using LmGetVersionFn = const char16_t *(*)();
using LmShowPhosphorFn = void (*)(void *applicationWindow, void *parentWindow);
using LmShowConversionFn = void (*)(void *applicationWindow, void *parentWindow);
using LmOnShowPhosphorPageFn = void (*)();
using LmOnShowConversionPageFn = void (*)();
using LmOnLeavePhosphorPageFn = void (*)();
using LmOnLeaveConversionPageFn = void (*)();
using LmReloadFormulasFn = void (*)();
using LmLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using LmSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using LmGetNChangesFn = std::int32_t (*)();
using LmClearFn = void (*)();
using LmCloseEditorsFn = void (*)();
using LmListConversionFn = const char16_t *(*)();
// The media that convert nothing (no phosphor, or concentration 0 in each),
// each name after the one-character platform::MediumContentCode of why and
// followed by ";", after the Conversion page's ticks are stored.
using LmListClearConversionFn = const char16_t *(*)();
// 1 when every stored value of the phosphors and media can be run; otherwise 0
// after a box that names the phosphor or medium and the field.
using LmCheckDataFn = std::int32_t (*)();
}

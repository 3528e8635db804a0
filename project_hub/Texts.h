/*
 * Defines the hub's texts as UTF-16 constants; CasedeckExports_test.cpp expects several of the
 * same texts from the library, so change both together.
 */
#pragma once

// The hub's fixed texts.
namespace hub {
inline constexpr const char16_t *MainCaptionText = u"Casedeck";
inline constexpr const char16_t *DefaultFileExtText = u".kvr";
inline constexpr const char16_t *FeaturesText = u"slvLED|LED;slvLENS|Lens;";
inline constexpr const char16_t *VerInfoText = u"2.0   (18-APR-2012)";
// "\r" stands between lines, with none after the last.
inline constexpr const char16_t *AboutText =
    u"Home page: https://casedeck.example.org\r"
    u"Technical support: support@casedeck.example.org\r"
    u"Copyright (C) the Casedeck developers. All rights reserved.";
}  // namespace hub

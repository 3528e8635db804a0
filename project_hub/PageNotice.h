#pragma once

#include <string>

namespace hub {

// Shows a text in a page whose editor cannot be opened ("libLED.so not found in
// <folder>."), as a label filling the page window (a QWidget*). Nothing for a null page.
void ShowPageNotice(void *pageWindow, const std::string &text);

}  // namespace hub

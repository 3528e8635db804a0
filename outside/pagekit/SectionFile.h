#pragma once

#include <string>

namespace pagekit {

// Appends a library's section text to the project file the hub is writing.
// On failure error holds "Failed to write file <path>." and false is returned.
bool AppendToFile(const std::string &path, const std::string &text, std::u16string &error);

}  // namespace pagekit

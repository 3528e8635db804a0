/*
 * Appends text to a file byte for byte and judges success only after closing, when buffered output
 * has been flushed too.
 */
#include "outside/pagekit/SectionFile.h"

#include "platform/Utf16.h"

#include <fstream>

namespace pagekit {

bool AppendToFile(const std::string &path, const std::string &text, std::u16string &error) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    out.close();
    if (!out) {
        error = platform::Utf8ToUtf16("Failed to write file " + path + ".");
        return false;
    }
    return true;
}

}  // namespace pagekit

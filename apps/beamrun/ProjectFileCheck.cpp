/*
 * Accepts a path as a project when it is a regular file that opens, holds no zero byte and has a
 * line starting with a percent sign and a letter, such as "%Solver".
 */
#include "apps/beamrun/ProjectFileCheck.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

bool IsProjectFile(const std::string &path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find('\0') != std::string::npos)
        return false;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '%' && at + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[at + 1])))
            return true;
        // Jumps to the next line start, so a percent sign further along a line does not count.
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

// trimoraw: meshes the region bounded by the contours of a contour file.
// Usage: trimoraw <contour file> <mesh file> [-a|-t] [factor]

#include "mesher/program.h"
#include "platform/FileSizeSignal.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    std::vector<std::string> words(argv + 1, argv + argc);
    // Without words there is nothing to mesh and no log to look for.
    if (words.empty()) {
        std::fputs("usage: trimoraw <contour file> <mesh file> [-a|-t] [factor]\n", stderr);
        return 2;
    }
    return trimora::run_trimoraw(words);
}

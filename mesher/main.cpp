// trimoraw: meshes the region bounded by the contours of a contour file.
// Usage: trimoraw <contour file> <mesh file> [-a|-t] [factor]

#include "mesher/program.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    return trimora::run_trimoraw(words);
}

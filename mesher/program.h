#pragma once

#include "mesher/gparam.h"
#include "mesher/mesh.h"

#include <string>
#include <vector>

namespace trimora {

// The settings a command line gives: input and output file, option word and factor.
struct CommandLine {
    std::string input;
    std::string output;
    std::string option;
    double factor = 1.25;
};

// Words after the program name: input, output, "-a" or "-t", factor. The factor is
// the longest decimal number at the start of its word; a word without one, or one
// that is not finite and positive, leaves 1.25.
CommandLine parse_command_line(const std::vector<std::string> &words);

// The block's parameter set: the defaults, with size growth by the factor for the
// option "-a" or when the switch file "pp" exists in the current folder.
GParam block_parameters(const GParam &defaults, const CommandLine &cl, bool switchFile);

// The whole program in the current folder: reads the contours, meshes, writes
// the mesh file (and with "-t" the plotting file) or, on any failure, the error
// log "trimoraw_error.log". Returns 0, or 1 when memory ran out. A failure the
// log cannot hold is said on standard error, and the program returns 1.
int run_trimoraw(const std::vector<std::string> &words);

// Writes text through the safe writer (platform/SafeFile.h): a temporary file
// beside path (beside a link's target, so the link stays) renamed to path, so a
// failure never leaves a partial file under that name.
bool write_file_replacing(const std::string &path, const std::string &text);
// The same for a text that produce hands to its sink piece by piece. When produce
// throws, the temporary file is removed and the exception passes on.
bool write_file_replacing(const std::string &path, const std::function<void(const TextSink &)> &produce);
// The same, with the reason of a failure in *error ("Can not write file <path>: <cause>.").
bool write_file_replacing(const std::string &path, const std::function<void(const TextSink &)> &produce,
                          std::string *error);

}  // namespace trimora

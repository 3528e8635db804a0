// trimoraw's contour file with its options. The first line holds the option
// words as the command line gives them after the two file names, and "pp" for
// the switch file; the rest is the contour file. Every input ends in a mesh or
// in one of the mesher's errors, as the program writes them to its log.

#include "fuzz/FuzzSupport.h"
#include "mesher/contour.h"
#include "mesher/errors.h"
#include "mesher/gparam.h"
#include "mesher/mesh.h"
#include "mesher/program.h"

#include <locale>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Larger meshes are what a user may want; they only make the fuzzer slow.
constexpr long MaxIntervals = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes = fuzz::Bytes(data, size);
    const std::size_t eol = bytes.find('\n');
    std::istringstream options(bytes.substr(0, eol));
    std::vector<std::string> words = {"Grid_In.$$$", "Grid_Out.$$$"};
    bool switchFile = false;
    for (std::string word; options >> word;) {
        if (word == "pp")
            switchFile = true;
        else
            words.push_back(word);
    }
    std::istringstream input(eol == std::string::npos ? std::string() : bytes.substr(eol + 1));
    input.imbue(std::locale::classic());

    const trimora::CommandLine cl = trimora::parse_command_line(words);
    const trimora::GParam defaults(2);
    try {
        trimora::Mesh mesh(defaults, nullptr);
        mesh.read(cl.input, input,
                  std::make_unique<trimora::GParam>(trimora::block_parameters(defaults, cl, switchFile)), true,
                  false);
        long intervals = 0;
        for (const auto &c : mesh.contours())
            intervals += c->distribution().number() > 0 ? c->distribution().number() : 1;
        if (intervals > MaxIntervals)
            return 0;
        mesh.generate(0xF2);
        if (mesh.mesh_text().empty())
            fuzz::Fail("empty mesh text");
    } catch (const trimora::gen_error &) {
    } catch (const std::exception &) {
        // The program's guard logs these too; bad_alloc stays out of reach here.
    }
    return 0;
}

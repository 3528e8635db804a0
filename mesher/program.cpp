#include "mesher/program.h"

#include "mesher/errors.h"
#include "mesher/gparam.h"
#include "mesher/mesh.h"
#include "mesher/segment.h"
#include "platform/SafeFile.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <new>
#include <sstream>

namespace trimora {

namespace {

const char *const ErrorLogName = "trimoraw_error.log";
const char *const PlotFileName = "trimoraw_output.plt";

// The longest decimal number at the start of a word ("2x" gives 2, "1,6" gives 1).
bool LeadingNumber(const std::string &word, double &value) {
    const char *begin = word.data(), *end = word.data() + word.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-'))
            return false;
    }
    double parsed = 0;
    auto [stop, ec] = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (ec != std::errc() || stop == begin)
        return false;
    value = parsed;
    return true;
}

std::string Render(const Mesh &mesh, void (Mesh::*writer)(std::ostream &) const) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    (mesh.*writer)(text);
    return text.str();
}

// The nodes of a mesh of the region's bounding box in triangles as large as the
// mean boundary interval: what a run that ran out of memory was heading for. It
// allocates nothing, as it runs when memory is short.
double NodeEstimate(const Mesh &mesh) {
    double length = 0, segments = 0;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const auto &c : mesh.contours())
        for (const Segment *s = c->first_segment(); s; s = s->next()) {
            length += s->length();
            segments += 1;
            const Vec3 &p = s->get_v(0)->get_coor();
            lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
            lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
        }
    if (segments == 0 || !(length > 0))
        return segments;
    const double h = length / segments;
    const double area = (hi[0] - lo[0]) * (hi[1] - lo[1]);
    return segments + area / (std::sqrt(3.0) / 2 * h * h);
}

std::string RoundedCount(double n) {
    if (!std::isfinite(n) || n < 0)
        return "?";
    // Two significant digits: the estimate is no closer than that.
    const double scale = n < 100 ? 1 : std::pow(10.0, std::floor(std::log10(n)) - 1);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", std::round(n / scale) * scale);
    return text;
}

// The log is how a caller learns of a failure, so the exit status stays as
// it was where the log holds it. Where it cannot be written, the failure goes
// to standard error and the exit status says it: no failure passes unsaid.
int ReportFailure(const std::string &text, int status) {
    std::string logError;
    if (write_file_replacing(ErrorLogName, [&text](const TextSink &sink) { sink(text); }, &logError))
        return status;
    const std::string said = text.rfind('\n', 0) == 0 ? text.substr(1) : text;
    std::fprintf(stderr, "trimoraw: %s\ntrimoraw: no error log: %s\n", said.c_str(), logError.c_str());
    return 1;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string> &words) {
    CommandLine cl;
    if (words.size() > 0)
        cl.input = words[0];
    if (words.size() > 1)
        cl.output = words[1];
    if (words.size() > 2)
        cl.option = words[2];
    double factor = 0;
    // A factor that would make spacings zero, negative or not a number is no factor.
    // One below 1 would shrink the cells away from the boundary without end: it
    // counts as 1, no growth.
    if (words.size() > 3 && LeadingNumber(words[3], factor) && std::isfinite(factor) && factor > 0)
        cl.factor = std::max(factor, 1.0);
    return cl;
}

GParam block_parameters(const GParam &defaults, const CommandLine &cl, bool switchFile) {
    GParam params = defaults;
    if (cl.option == "-a" || switchFile) {
        params.grow_sizes = true;
        params.front_growth = cl.factor;
    }
    return params;
}

bool write_file_replacing(const std::string &path, const std::string &text) {
    return write_file_replacing(path, [&text](const TextSink &sink) { sink(text); });
}

bool write_file_replacing(const std::string &path, const std::function<void(const TextSink &)> &produce) {
    return write_file_replacing(path, produce, nullptr);
}

bool write_file_replacing(const std::string &path, const std::function<void(const TextSink &)> &produce,
                          std::string *error) {
    platform::SafeFile file;
    // A failed piece fails the file: the pieces after it are dropped, and the
    // temporary goes when the file does, also when produce throws.
    if (file.Open(path)) {
        produce([&file](std::string_view piece) { file.Write(piece); });
        if (file.Commit())
            return true;
    }
    if (error)
        *error = file.Error();
    return false;
}

int run_trimoraw(const std::vector<std::string> &words) {
    const CommandLine cl = parse_command_line(words);
    const bool switchFile = std::ifstream("pp").is_open();
    double nodes = 0;  // when memory ran out: the size of the mesh that needed it
    try {
        std::ifstream input(cl.input);
        if (!input.is_open())
            throw input_error("cannot open input file", cl.input);
        input.imbue(std::locale::classic());

        const GParam defaults(2);
        auto blockParams = std::make_unique<GParam>(block_parameters(defaults, cl, switchFile));
        Mesh mesh(defaults, nullptr);
        mesh.read(cl.input, input, std::move(blockParams), true, false);
        bool written = false;
        std::string writeError;
        try {
            mesh.generate(0xF2);
            written = write_file_replacing(
                cl.output, [&mesh](const TextSink &sink) { mesh.write_mesh(sink); }, &writeError);
        } catch (const std::bad_alloc &) {
            nodes = NodeEstimate(mesh);
            throw;
        }

        // The first two lines as ever, for those who match them; the cause after.
        if (!written)
            throw input_error("cannot write output file", cl.output + "\n" + writeError);
        // The plotting file is a by-product: the mesh stands without it, so a
        // failure is said on standard error, not in the log, and the exit
        // status stays.
        std::string plotError;
        if (cl.option == "-t" &&
            !write_file_replacing(
                PlotFileName, [&mesh](const TextSink &sink) { sink(Render(mesh, &Mesh::write_plot)); }, &plotError))
            std::fprintf(stderr, "trimoraw: %s\n", plotError.c_str());
    } catch (const std::bad_alloc &) {
        // The mesh is gone by now, so there is memory for the log again. The
        // caller must see this failure even without reading the log.
        return ReportFailure("\nnot enough memory for a mesh of about " + RoundedCount(nodes) + " nodes", 1);
    } catch (const gen_error &e) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        e.print(text);
        return ReportFailure(text.str(), 0);
    } catch (const std::exception &e) {
        return ReportFailure(std::string("\n") + e.what(), 0);
    } catch (...) {
        return ReportFailure("\nunknown exception.", 0);
    }
    return 0;
}

}  // namespace trimora

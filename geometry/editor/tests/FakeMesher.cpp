// A stand-in for the mesh generator with a known behaviour, set by the
// environment: FAKE_MESHER_ARGS names a file that receives the arguments (one a
// line), FAKE_MESHER_OUTPUT a file copied to the output file (no output when it
// is unset), FAKE_MESHER_SLEEP_MS a delay before anything is written,
// FAKE_MESHER_LOG a text written to the error log in the current folder,
// FAKE_MESHER_STDERR a text written to standard error, FAKE_MESHER_STATUS the
// exit status, FAKE_MESHER_SIGNAL a signal that ends it at the end instead.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char **argv) {
    if (const char *sleep = std::getenv("FAKE_MESHER_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    if (const char *argsFile = std::getenv("FAKE_MESHER_ARGS")) {
        std::ofstream out(argsFile, std::ios::trunc);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    if (const char *log = std::getenv("FAKE_MESHER_LOG"))
        std::ofstream("trimoraw_error.log", std::ios::trunc) << log;
    const char *source = std::getenv("FAKE_MESHER_OUTPUT");
    if (source && argc > 2) {
        std::ifstream in(source, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << text;
    }
    if (const char *said = std::getenv("FAKE_MESHER_STDERR"))
        std::fputs(said, stderr);
    if (const char *signal = std::getenv("FAKE_MESHER_SIGNAL")) {
        std::signal(std::atoi(signal), SIG_DFL);
        std::raise(std::atoi(signal));
    }
    const char *status = std::getenv("FAKE_MESHER_STATUS");
    return status ? std::atoi(status) : 0;
}

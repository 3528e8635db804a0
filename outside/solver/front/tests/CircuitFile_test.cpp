#include "outside/solver/front/CircuitFile.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The circuit's results file is checked at its commit as a set's files are: a
// name that leads to the project (a link planted after the check before the
// run) is refused, naming both, and the project stays byte for byte; a plain
// name is written.
TEST(CircuitFile, AResultLeadingToTheProjectIsRefusedAtTheCommit) {
    std::string pattern = (fs::temp_directory_path() / "CircuitFileTest.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string project = folder + "/lamp.kvr";
    const std::string results = folder + "/lamp_circuit.txt";
    std::ofstream(project, std::ios::binary) << "%Electric\nVersion=6\n%END\n";
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        fs::remove(results);
        if (linked)
            fs::create_symlink("lamp.kvr", results);
        TCircuitFile file;
        ASSERT_EQ(file.Prepare(project, results), "");
        std::ofstream(file.WorkPath(), std::ios::binary | std::ios::app) << "#Report\n";
        const std::string error = file.Finish("");
        EXPECT_EQ(Read(project), "%Electric\nVersion=6\n%END\n");
        if (linked) {
            EXPECT_EQ(error, "Error: Can not write file " + results + ": it leads to " + project +
                                 ", which the run reads.");
            EXPECT_TRUE(fs::is_symlink(results));
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(Read(results), "%Electric\nVersion=6\n%END\n#Report\n");
        }
    }
    fs::remove_all(folder);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace

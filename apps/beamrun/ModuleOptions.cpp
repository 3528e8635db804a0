/*
 * Merges command-line overrides into the module options and, when there are any, sets up a
 * temporary folder that stands in for the program's own. Prepare links the libraries, writes
 * options.mod and returns a path inside that folder; the destructor removes it, so the object must
 * live as long as the solver may use the path.
 */
#include "apps/beamrun/ModuleOptions.h"

#include "platform/HeldTemporaries.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The value of "key=" in a line of "key=value;" items, "" when absent.
std::string Item(const std::string &line, const std::string &key) {
    std::size_t from = 0;
    while (from < line.size()) {
        const std::size_t end = line.find(';', from);
        const std::string item = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
        // The key must start the item and be followed by "=", so N is not found in "Nray=5"; in
        // "ModLens=Y;N=12;" it gives "12".
        if (item.rfind(key + "=", 0) == 0)
            return item.substr(key.size() + 1);
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return "";
}

}  // namespace

std::string ModuleOptionsText(const std::string &programFileText, const std::string &photometric, int facets) {
    bool ies = false;
    int lens = 0;
    std::istringstream lines(programFileText);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A later SaveIES=N does not undo an earlier Y.
        if (Item(line, "SaveIES") == "Y")
            ies = true;
        // A ModLens line without a readable N gives 0, which leaves the lens off.
        if (Item(line, "ModLens") == "Y")
            lens = std::atoi(Item(line, "N").c_str());
    }
    if (!photometric.empty())
        ies = photometric == "Y";
    if (facets >= 0)
        lens = facets;
    // The text is built anew from these two settings; other lines of the program's file are not
    // carried over.
    std::string text = std::string("SaveIES=") + (ies ? "Y" : "N") + ";\n";
    if (lens > 0)
        text += "ModLens=Y;N=" + std::to_string(lens) + ";\n";
    return text;
}

bool SavesPhotometricFile(const std::string &programFileText, const std::string &photometric) {
    // Works because the switch is always written first; the facet count has no bearing on it.
    return ModuleOptionsText(programFileText, photometric, -1).rfind("SaveIES=Y;", 0) == 0;
}

THostFolder::~THostFolder() {
    // The folder goes before its hold is released, so a signal in between still finds it
    // registered.
    if (!folder.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    platform::ReleaseTemporary(held);
}

std::string THostFolder::Prepare(const std::string &programPath, const std::string &photometric, int facets,
                                 std::string &error) {
    if (photometric.empty() && facets < 0)
        return programPath;
    const fs::path program(programPath);
    std::error_code ec;
    const std::string temporaries = fs::temp_directory_path(ec).string();
    // Held before it exists: a signal at any moment leaves no folder behind.
    folder = ec ? "" : platform::MakeHeldFolder(temporaries, "beamrun-host-", &held);
    if (folder.empty()) {
        error = "cannot make a folder for the module options in " + temporaries + ": " +
                (ec ? ec.message() : std::strerror(errno));
        return "";
    }
    // The solver binds its outside libraries from the host folder, and they may
    // bind theirs from their own: every library of ours is linked.
    for (const fs::directory_entry &entry : fs::directory_iterator(program.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            fs::create_symlink(entry.path(), fs::path(folder) / name, ec);
    }
    // Without a readable options.mod the text stays empty, and the overrides apply to SaveIES=N
    // and no lens.
    std::ifstream in(program.parent_path() / "options.mod", std::ios::binary);
    std::ostringstream programFile;
    programFile << in.rdbuf();
    if (!platform::WriteFileWhole((fs::path(folder) / "options.mod").string(),
                                  ModuleOptionsText(programFile.str(), photometric, facets), &error))
        return "";
    return (fs::path(folder) / program.filename()).string();
}

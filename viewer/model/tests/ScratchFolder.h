#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

namespace viewer::testing {

// A folder of this test process's own, removed at the end: parallel CTest runs
// never share a work folder.
class ScratchFolder {
  public:
    ScratchFolder()
        : path(std::filesystem::temp_directory_path() /
               ("viewer_model_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // With a trailing "/".
    std::string Root() const { return path.string() + "/"; }

  private:
    std::filesystem::path path;
};

}  // namespace viewer::testing

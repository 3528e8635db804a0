#include "platform/testing/PrivateFolders.h"

#include "platform/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::testing {

namespace {

class PrivateFolders {
  public:
    PrivateFolders() {
        // A test program started by a test (a death test runs its program
        // again) works in the folders of the test that started it.
        if (const char *inherited = std::getenv(RootVariable); inherited != nullptr && *inherited == '/') {
            root = inherited;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "lucidra-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        root = pattern;
        owner = ::getpid();
        setenv(RootVariable, root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv(ProgramFolderReadOnlyVariable, "1", 1);
        // Instance numbers and project locks of our own: none left in /tmp/<user>,
        // none shared with a copy the developer runs.
        const std::string runtime = root + "/runtime";
        if (::mkdir(runtime.c_str(), 0700) == 0)
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Temporary files and folders that a test forgets to remove go with the
        // rest when the process ends.
        const std::string temporary = root + "/tmp";
        std::error_code failed;
        if (std::filesystem::create_directory(temporary, failed))
            setenv("TMPDIR", temporary.c_str(), 1);
    }
    ~PrivateFolders() {
        if (::getpid() != owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    PrivateFolders(const PrivateFolders &) = delete;
    PrivateFolders &operator=(const PrivateFolders &) = delete;

  private:
    static constexpr const char *RootVariable = "LUCIDRA_TEST_FOLDER";
    std::string root;
    pid_t owner = 0;  // the process that made the folder; 0 when inherited
};

}  // namespace

void UsePrivateFolders() {
    // Static, so that it also goes when a test ends the process with exit().
    static PrivateFolders folders;
}

}  // namespace platform::testing

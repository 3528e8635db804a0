#pragma once

#include <string>
#include <sys/types.h>

// The project file the page runs: the file of the last load or save of the
// page's section. A save is handed a temporary file that the hub then renames
// over the project, so the file is known by its identity (device and inode,
// which a rename keeps) and found again in its folder under its final name.
class TProjectFile {
  public:
    // The file as it is now; forgotten when it cannot be found.
    void Remember(const std::string &path);
    void Forget();
    // The file's current path: the remembered one when it is still the same
    // file, else the file with its identity in the same folder, else the
    // remembered path when a file of that name exists; "" when none.
    std::string Current() const;
    bool Known() const { return !path.empty(); }

  private:
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

#pragma once

#include <string>

namespace platform::testing {

// Makes a folder take no new file, as a user meets such a folder: immutable
// (chattr +i) for root, whom permissions do not bind, read-only (chmod a-w)
// for any other user. Sealed() is false, with the reason in Why(), where this
// machine cannot do it (no right to set the flag, a file system without it):
// the test then skips. The folder is opened again when the object goes.
class SealedFolder {
  public:
    explicit SealedFolder(const std::string &folder);
    ~SealedFolder();
    SealedFolder(const SealedFolder &) = delete;
    SealedFolder &operator=(const SealedFolder &) = delete;

    bool Sealed() const { return sealed; }
    const std::string &Why() const { return why; }
    // What a new file in the folder meets: "Operation not permitted" (immutable)
    // or "Permission denied" (read-only).
    std::string Cause() const;
    // Opens the folder again before the object goes.
    void Open();

  private:
    std::string folder;
    bool sealed = false;
    bool immutable = false;
    unsigned mode = 0;
    std::string why;
};

}  // namespace platform::testing

#pragma once

#include <sys/resource.h>

#include <csignal>

namespace platform::testing {

// Makes this process (and the programs it starts) fail writes past a size as a
// full quota does: write() past the limit fails with "File too large", since
// SIGXFSZ is ignored meanwhile. The earlier limit and signal action come back
// when the object goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    struct rlimit earlier {};
    struct sigaction earlierAction {};
};

}  // namespace platform::testing

#pragma once

// The parent's end of a child started with posix_spawn: reads the pipe the
// child writes to until it closes, then reaps the child.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::testing {

// Appends what the child writes to `output`, closes `fd` and hands back the
// wait status of `pid` (-1 when waiting failed).
inline int ReadUntilClosedAndReap(int fd, pid_t pid, std::string &output) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, std::size_t(n));
    ::close(fd);
    int status = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace platform::testing

/*
 * Sets the process-wide file size limit and, if asked, ignores SIGXFSZ, then puts both back on
 * destruction, so nested objects must end in reverse order.
 */
#include "platform/testing/FileSizeLimit.h"

#include <cstdio>
#include <cstdlib>

namespace platform::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes, Signal signal) {
    if (std::getenv(ChildRunVariable) != nullptr)
        signal = SignalAsItIs;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // With a null action, sigaction only reads the current one into earlierAction.
    if (::sigaction(SIGXFSZ, signal == IgnoreSignal ? &ignore : nullptr, &earlierAction) != 0 ||
        ::getrlimit(RLIMIT_FSIZE, &earlier) != 0) {
        std::perror("FileSizeLimit");
        std::abort();
    }
    struct rlimit limit = earlier;
    // The hard limit stays, so the destructor can raise this one again.
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("FileSizeLimit");
        std::abort();
    }
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &earlier);
    ::sigaction(SIGXFSZ, &earlierAction, nullptr);
}

}  // namespace platform::testing

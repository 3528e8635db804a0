#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::string FolderOf(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string NameOf(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

std::string FileBehindLinks(const std::string &path) {
    std::error_code failed;
    if (!std::filesystem::is_symlink(path, failed))
        return path;
    // A dangling link still names the file that the write creates.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, failed);
    return failed ? path : resolved.string();
}

SafeFile::~SafeFile() { Cancel(); }

bool SafeFile::Open(const std::string &path_) {
    Cancel();
    path = path_;
    error.clear();
    cause.clear();
    mode = 0;
    target = FileBehindLinks(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return FailWith(EISDIR);
        // A read-only file stays read-only: a rename would replace it anyway.
        if (::access(target.c_str(), W_OK) != 0)
            return FailWith(errno);
        mode = old.st_mode & 07777;
    }
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".saving-" +
                             std::to_string(::getpid()) + "-";
    // O_EXCL with a fresh name: never reuse a file another process may be writing.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate = stem + std::to_string(attempt);
        descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary = candidate;
            if (mode != 0 && ::fchmod(descriptor, mode) != 0)
                return FailWith(errno);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return FailWith(errno);
}

bool SafeFile::Write(std::string_view bytes) {
    if (descriptor < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FailWith(errno);
        }
        if (n == 0)
            return FailWith(ENOSPC);
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool SafeFile::Flush() {
    if (descriptor < 0)
        return flushed;
    if (::fsync(descriptor) != 0)
        return FailWith(errno);
    const int closing = ::close(descriptor);
    descriptor = -1;
    if (closing != 0)
        return FailWith(errno);
    flushed = true;
    return true;
}

bool SafeFile::Commit() {
    if (!Flush())
        return false;
    flushed = false;
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return FailWith(errno);
    temporary.clear();
    // Make the rename itself durable.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFile::Cancel() {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    flushed = false;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
}

void SafeFile::Fail(const std::string &reason) {
    if (error.empty()) {
        cause = reason;
        error = "Can not write file " + path + ": " + reason + ".";
    }
    Cancel();
}

bool SafeFile::FailWith(int code) {
    Fail(std::strerror(code));
    return false;
}

std::string WriteFailureCause(const std::string &file) {
    struct stat info {};
    struct rlimit limit {};
    if (::stat(file.c_str(), &info) == 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(info.st_size) >= limit.rlim_cur)
        return std::strerror(EFBIG);
    struct statvfs disk {};
    if (::statvfs(FolderOf(file).c_str(), &disk) == 0) {
        // The blocks kept for root are root's to fill.
        const auto left = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
        if (left == 0)
            return std::strerror(ENOSPC);
    }
    return "";
}

bool WriteFileWhole(const std::string &path, std::string_view bytes, std::string *error) {
    SafeFile file;
    if (file.Open(path) && file.Write(bytes) && file.Commit())
        return true;
    *error = file.Error();
    return false;
}

}  // namespace platform

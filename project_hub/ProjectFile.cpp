#include "project_hub/ProjectFile.h"

#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hub {

namespace {

std::string LineAt(const std::string &text, std::size_t start, std::size_t *next) {
    std::size_t end = text.find('\n', start);
    *next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos)
        end = text.size();
    if (end > start && text[end - 1] == '\r')
        --end;
    return text.substr(start, end - start);
}

bool IsOneOf(const std::string &line, const std::vector<std::string> &names) {
    return std::find(names.begin(), names.end(), line) != names.end();
}

std::string FolderOf(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string SystemError(const std::string &what) { return what + ": " + std::strerror(errno) + "."; }

}  // namespace

bool ReadProjectFile(const std::string &path, const std::vector<std::string> &sectionNames,
                     std::string *text) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    if (text->find('\0') != std::string::npos)
        return false;
    for (std::size_t at = 0, next = 0; at < text->size(); at = next)
        if (IsOneOf(LineAt(*text, at, &next), sectionNames))
            return true;
    return false;
}

std::string SectionStretch(const std::string &text, const std::string &section,
                           const std::vector<std::string> &sectionNames) {
    std::size_t begin = std::string::npos;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        const std::string line = LineAt(text, at, &next);
        if (begin == std::string::npos) {
            if (line == section)
                begin = at;
        } else if (line != section && IsOneOf(line, sectionNames)) {
            return text.substr(begin, at - begin);
        }
    }
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

bool HoldsLine(const std::string &text, const std::string &name) {
    for (std::size_t at = 0, next = 0; at < text.size(); at = next)
        if (LineAt(text, at, &next) == name)
            return true;
    return false;
}

std::string WriteTarget(const std::string &path) {
    namespace fs = std::filesystem;
    std::string file = path;
    // As the system follows links; a loop ends where the write then fails.
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(file, error))
            break;
        fs::path next = fs::read_symlink(file, error);
        if (error)
            break;
        if (next.is_relative())
            next = fs::path(file).parent_path() / next;
        file = next.lexically_normal().string();
    }
    return file;
}

std::string ReadOnlyCause(const std::string &file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "";
    if ((info.st_mode & 0222) == 0)
        return std::strerror(EACCES);
    if (::access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        return std::strerror(errno);
    return "";
}

std::string LastLine(const std::string &text) {
    std::string last;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        std::string line = LineAt(text, at, &next);
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty())
            last = line;
    }
    return last;
}

std::string LastLineOf(const std::string &text, const std::vector<std::string> &names) {
    std::string last;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next)
        if (const std::string line = LineAt(text, at, &next); IsOneOf(line, names))
            last = line;
    return last;
}

TemporaryFile::~TemporaryFile() {
    if (!path.empty())
        ::unlink(path.c_str());
}

bool TemporaryFile::Create(const std::string &target_, std::string *error) {
    // A project opened through a symbolic link stays a link: its target is replaced.
    target = platform::FileBehindLinks(target_);
    // O_EXCL with a fresh name: never reuse a file another process may be writing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            target + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *error = SystemError("Cannot create a file in " + FolderOf(target));
    return false;
}

bool TemporaryFile::Append(const std::string &bytes, std::string *error) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
    out.close();
    if (!out) {
        *error = "Cannot write " + path + ".";
        return false;
    }
    return true;
}

bool TemporaryFile::Commit(std::string *error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = SystemError("Cannot write " + path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    ::close(fd);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        *error = SystemError("Cannot replace " + target);
        return false;
    }
    path.clear();
    return true;
}

}  // namespace hub

#include "solver/model/ResultOutput.h"

#include "solver/model/SolverChannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A further part of a file written on its own: appended in place, every write checked.
bool AppendInPlace(const std::string &path, std::string_view bytes, std::string &error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    int failure = fd < 0 ? errno : 0;
    while (failure == 0 && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : ENOSPC;
        else
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (fd >= 0 && ::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0)
        error = "Can not write file " + path + ": " + std::strerror(failure) + ".";
    return failure == 0;
}

}  // namespace

TResultOutput &ResultOutput() {
    static TResultOutput output;
    return output;
}

bool WriteResultBytes(const std::string &path, bool append, std::string_view bytes) {
    return ResultOutput().Write(path, append, bytes);
}

void ReportResultWriteFailure() { SendMessageUtf8("Error: " + ResultOutput().Error()); }

void TResultOutput::Begin() {
    Cancel();
    collecting = true;
}

platform::SafeFile *TResultOutput::Held(const std::string &path) {
    for (const auto &file : files)
        if (file->Path() == path)
            return file.get();
    return nullptr;
}

bool TResultOutput::Fail(const std::string &reason) {
    if (error.empty())
        error = reason;
    for (const auto &file : files)
        file->Cancel();
    return false;
}

bool TResultOutput::Write(const std::string &path, bool append, std::string_view bytes) {
    if (!collecting) {
        std::string failure;
        const bool written = append ? AppendInPlace(path, bytes, failure)
                                    : platform::WriteFileWhole(path, bytes, &failure);
        error = failure;
        return written;
    }
    if (Failed())
        return false;
    platform::SafeFile *file = Held(path);
    // A run's file starts empty: its first part begins it again.
    if (!file || !append) {
        if (!file) {
            files.push_back(std::make_unique<platform::SafeFile>());
            file = files.back().get();
        }
        if (!file->Open(path))
            return Fail(file->Error());
    }
    if (!file->Write(bytes))
        return Fail(file->Error());
    // The temporary is gone (the folder removed, say): what follows would be lost.
    if (::access(file->TemporaryPath().c_str(), F_OK) != 0) {
        file->Fail(std::strerror(errno));
        return Fail(file->Error());
    }
    return true;
}

bool TResultOutput::Commit() {
    bool whole = !Failed();
    for (const auto &file : files)
        if (whole && !file->Flush())
            whole = Fail(file->Error());
    for (const auto &file : files)
        if (whole && !file->Commit())
            whole = Fail(file->Error());
    files.clear();
    collecting = false;
    return whole;
}

void TResultOutput::Cancel() {
    files.clear();
    collecting = false;
    error.clear();
}

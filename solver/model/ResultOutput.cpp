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

bool TResultOutput::Fail(const std::string &path, const std::string &reason) {
    if (error.empty()) {
        error = reason;
        failedPath = path;
    }
    files.Cancel();
    return false;
}

bool TResultOutput::Write(const std::string &path, bool append, std::string_view bytes) {
    if (!collecting) {
        std::string failure;
        const bool written = append ? AppendInPlace(path, bytes, failure)
                                    : platform::WriteFileWhole(path, bytes, &failure);
        error = failure;
        failedPath = written ? std::string() : path;
        return written;
    }
    if (Failed())
        return false;
    platform::SafeFile *file = files.Find(path);
    // A run's file starts empty: its first part begins it again.
    if (!file || !append) {
        if (!file)
            file = &files.Add();
        if (!file->Open(path))
            return Fail(path, file->Error());
    }
    if (!file->Write(bytes))
        return Fail(path, file->Error());
    // The temporary is gone (the folder removed, say): what follows would be lost.
    if (!file->TemporaryPath().empty() && ::access(file->TemporaryPath().c_str(), F_OK) != 0) {
        file->Fail(std::strerror(errno));
        return Fail(path, file->Error());
    }
    return true;
}

bool TResultOutput::Commit() {
    const bool whole = !Failed() && (files.Commit() || Fail(files.FailedPath(), files.Error()));
    files.Cancel();
    collecting = false;
    return whole;
}

void TResultOutput::Cancel() {
    files.Cancel();
    collecting = false;
    error.clear();
    failedPath.clear();
}

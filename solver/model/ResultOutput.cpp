#include "solver/model/ResultOutput.h"

#include "platform/SafeFile.h"
#include "solver/model/SolverChannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A further part of a file written on its own: the file as it was and the
// part go through the safe writer together, so a write the disk refuses keeps
// the earlier file whole instead of half a part appended.
bool AppendWhole(const std::string &path, std::string_view bytes, std::string &error) {
    platform::SafeFile file;
    if (!file.Open(path)) {
        error = file.Error();
        return false;
    }
    if (!file.InPlace()) {
        const int earlier = ::open(file.Target().c_str(), O_RDONLY | O_CLOEXEC);
        if (earlier < 0 && errno != ENOENT)
            file.Fail(std::strerror(errno));
        char buffer[65536];
        for (ssize_t n; earlier >= 0 && !file.Failed();) {
            n = ::read(earlier, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                file.Fail(std::strerror(errno));
            if (n <= 0)
                break;
            file.Write(std::string_view(buffer, std::size_t(n)));
        }
        if (earlier >= 0)
            ::close(earlier);
    }
    if (!file.Failed() && file.Write(bytes) && file.Commit())
        return true;
    error = file.Error();
    return false;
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

void TResultOutput::Begin(std::vector<std::string> inputs_) {
    Cancel();
    inputs = std::move(inputs_);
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
        const bool written = append ? AppendWhole(path, bytes, failure)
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
    const bool whole = !Failed() && (files.Commit(inputs) || Fail(files.FailedPath(), files.Error()));
    files.Cancel();
    collecting = false;
    return whole;
}

void TResultOutput::Cancel() {
    files.Cancel();
    inputs.clear();
    collecting = false;
    error.clear();
    failedPath.clear();
}

#pragma once

#include "platform/SafeFileSet.h"

#include <string>
#include <string_view>
#include <vector>

// The result files of one run, written as a set (platform::SafeFileSet): while
// a set is open every file goes to a temporary beside it, and Commit replaces
// the earlier files only when every one of them is whole; a rename that fails
// there puts back the files it already replaced. A failed write fails the set
// (every later write to it fails too) and keeps the first reason, "Can not
// write file <path>: <cause>."; Cancel removes the temporaries and leaves the
// earlier files as they were. A file of the set that disappears while it is
// written (its folder removed, say) fails the set at its next write.
//
// Outside a set (a writer called on its own) a write goes to the file at once:
// the first part of a file replaces it whole, a further part replaces it with
// the earlier bytes and the part, through the safe writer all the same.
//
// The solver runs one job per process on one thread, so there is one of these
// (ResultOutput()), used by the run thread only.
class TResultOutput {
  public:
    // Opens a set; its commit writes over none of inputs, the files the run
    // reads (the project, a temperature file), whatever links lead there.
    void Begin(std::vector<std::string> inputs = {});
    bool Collecting() const { return collecting; }

    // Writes the first part of a file (append false) or a further part. False
    // when it could not be written, with the reason in Error().
    bool Write(const std::string &path, bool append, std::string_view bytes);

    // Makes every file of the set whole on the disk, then replaces the earlier
    // files. False with the reason in Error(); the set is closed either way.
    bool Commit();
    void Cancel();

    bool Failed() const { return !error.empty(); }
    const std::string &Error() const { return error; }
    // The file the first failure names; empty when none failed.
    const std::string &FailedPath() const { return failedPath; }

  private:
    bool Fail(const std::string &path, const std::string &reason);

    bool collecting = false;
    platform::SafeFileSet files;  // in the order begun
    std::vector<std::string> inputs;
    std::string error;
    std::string failedPath;
};

TResultOutput &ResultOutput();

// Writes bytes as a part of a results file through ResultOutput().
bool WriteResultBytes(const std::string &path, bool append, std::string_view bytes);
// Sends "Error: " and the reason of the last failed write to the host.
void ReportResultWriteFailure();

#pragma once

#include "platform/ResultsLock.h"

#include <string>
#include <vector>

// The result files a run may write beside its project, and which of them this
// run did write: the files a result set committed in this process since the
// object was made put in place (platform::SettledFile), and only while they
// are still there. A file another process made or changed meanwhile, or one
// an earlier run left, is not this run's.
class TResultFiles {
  public:
    // Notes the files of the project as they are now.
    explicit TResultFiles(const std::string &project);

    // The project path without extension followed by the suffix.
    std::string Path(const std::string &suffix) const;
    // True when this run's commit put the file of the suffix in place.
    bool Written(const std::string &suffix) const;
    // The paths of the files written, in the order of Suffixes().
    std::vector<std::string> WrittenFiles() const;
    // The written files as the run's list shows them. A heat run (heatMode 1
    // to 6) writes its far field and photometric file under the ray-tracing
    // run's names: where it replaced such a file, its line says so.
    std::vector<std::string> WrittenFilesListed(int heatMode) const;

    static const std::vector<std::string> &Suffixes();
    // The suffixes of the files a run writes: ray tracing (heatMode 0), a
    // heat run of mode 1 to 6 or the driving circuit; the photometric file
    // only when the run writes one.
    static std::vector<std::string> SuffixesOfRun(int heatMode, bool circuit, bool photometric);

    // Every file of the suffixes that cannot be written beside the project,
    // as "path: reason". Checked by trying what the write will do, without
    // changing anything (platform::SafeFile::Refusal): a folder that takes no
    // new file or no file of the name, or a sticky folder where another user
    // owns the file, is named in the reason. A result name that is a symbolic
    // link to a file the run reads (the project, or one of inputs) or to
    // another result of the project is refused too: the write would replace
    // that file. First the temporaries that runs now gone left beside any
    // result file of the project are removed, whatever this run writes.
    std::vector<std::string> Unwritable(const std::vector<std::string> &suffixes,
                                        const std::vector<std::string> &inputs = {}) const;

    // Takes the lock that keeps two runs from writing these results at once,
    // held until the run and its commit are over: "" when it is held, or when
    // no lock can be taken where the files of suffixes cannot be written
    // either (which Unwritable then explains). Else the refusal: the run that
    // holds it, or "The results lock <file> cannot be taken: <cause>." (a
    // symbolic link or a folder under its name, a file system without locks).
    std::string Lock(platform::ResultsLock &lock, const std::vector<std::string> &suffixes) const;
    // What runs that were cut while they replaced these results kept of the
    // earlier files (platform::KeptEarlierFilesOf): a warning naming each, or
    // "" when there is none. The files stay for the user.
    std::string KeptEarlierWarning() const;

  private:
    // Why the result of suffix, a symbolic link, must not be written through:
    // it leads to one of inputs or to another result. "" when it may.
    std::string LinkRefusal(const std::string &suffix, const std::vector<std::string> &inputs) const;


    std::string project;
    std::string base;
    // Whether each file was there before the run: a heat run's line says it replaced it.
    std::vector<bool> existedBefore;
    unsigned settledBefore = 0;
};

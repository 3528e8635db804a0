#include "platform/SafeFile.h"

#include "platform/HeldTemporaries.h"
#include "platform/KeptPipes.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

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

// What a temporary's name adds to the target's: "." before it, then
// ".saving-<pid>-<n>" with up to 10 digits of pid and 3 of n. A kept earlier
// file's ".earlier-<pid>-<n>" adds as much.
constexpr std::size_t TemporaryNameExtra = 1 + 8 + 10 + 1 + 3;

// The target's name cut, where it must be, to leave the temporary's name
// within the file system's limit. The cut keeps whole UTF-8 characters.
std::string CutName(const std::string &folder, const std::string &name) {
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const std::size_t room =
        std::size_t(limit) > TemporaryNameExtra + 1 ? std::size_t(limit) - TemporaryNameExtra : 1;
    std::size_t keep = std::min(name.size(), room);
    while (keep > 1 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

// ".<name>.saving-": hidden, and removed as a leftover once its process is gone.
std::string TemporaryStem(const std::string &folder, const std::string &name) {
    return "." + CutName(folder, name) + ".saving-";
}

// "<name>.earlier-": shown beside the file, and never removed as a leftover.
std::string KeptStem(const std::string &folder, const std::string &name) {
    return CutName(folder, name) + ".earlier-";
}

// ".<name>.new-": a set's mark of a file it brings in new; hidden.
std::string NewMarkStem(const std::string &folder, const std::string &name) {
    return "." + CutName(folder, name) + ".new-";
}

// The process of a name "<pid>-<n>" is gone (one of another user counts as
// running), or is this one, which ours then says.
bool OfAProcessGoneOrThis(const char *rest, bool &ours, long long &pid) {
    ours = false;
    pid = 0;
    const char *at = rest;
    for (; *at >= '0' && *at <= '9' && at - rest < 10; ++at)
        pid = pid * 10 + (*at - '0');
    if (at == rest || *at != '-' || pid <= 0 || pid > INT_MAX)
        return false;
    const char *count = ++at;
    while (*at >= '0' && *at <= '9')
        ++at;
    if (at == count || *at != '\0')
        return false;
    ours = pid_t(pid) == ::getpid();
    if (ours)
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// What a pipe's write end says when no process has it open for reading.
const char *const NoReader = "no process reads the pipe";

// Opens a pipe or a device for writing without waiting: a pipe no process
// reads fails with ENXIO at once instead of blocking the writer for ever.
// The writes after it block as any writer's do.
int OpenWithoutWaiting(const std::string &file) {
    int descriptor;
    do
        descriptor = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int failure = errno;
        ::close(descriptor);
        errno = failure;
        return -1;
    }
    return descriptor;
}

bool ParseDescriptor(const std::string &text, int *descriptor) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *descriptor = std::stoi(text);
    return true;
}

}  // namespace

int DescriptorNamed(const std::string &path) {
    if (path.empty())
        return -1;
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    if (failed)
        return -1;
    const std::string name = absolute.lexically_normal().string();
    if (name == "/dev/stdin")
        return 0;
    if (name == "/dev/stdout")
        return 1;
    if (name == "/dev/stderr")
        return 2;
    int descriptor = -1;
    for (const std::string &folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                     std::string("/proc/thread-self/fd/"),
                                     "/proc/" + std::to_string(::getpid()) + "/fd/"})
        if (name.rfind(folder, 0) == 0 && ParseDescriptor(name.substr(folder.size()), &descriptor))
            return descriptor;
    return -1;
}

std::string FileBehindLinks(const std::string &path) {
    std::error_code failed;
    // A descriptor's name is written through the descriptor, never through
    // the file behind it.
    if (DescriptorNamed(path) >= 0 || !std::filesystem::is_symlink(path, failed))
        return path;
    // Link by link, as the system follows them: a dangling link, or one into a
    // path that cannot be resolved, still names the file the write makes
    // there, and never becomes a file itself.
    std::filesystem::path file = path;
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(file, failed); ++hop) {
        const std::filesystem::path to = std::filesystem::read_symlink(file, failed);
        if (failed)
            return path;
        file = to.is_absolute() ? to : file.parent_path() / to;
        if (DescriptorNamed(file.string()) >= 0)
            return file.lexically_normal().string();
    }
    const std::filesystem::path resolved = std::filesystem::canonical(file, failed);
    return failed ? file.string() : resolved.string();
}

std::string TemporaryStemOf(const std::string &target) {
    const std::string folder = FolderOf(target);
    return folder + "/" + TemporaryStem(folder, NameOf(target)) + std::to_string(::getpid()) + "-";
}

std::string KeptStemOf(const std::string &target) {
    const std::string folder = FolderOf(target);
    return folder + "/" + KeptStem(folder, NameOf(target)) + std::to_string(::getpid()) + "-";
}

std::string NewMarkStemOf(const std::string &target) {
    const std::string folder = FolderOf(target);
    return folder + "/" + NewMarkStem(folder, NameOf(target)) + std::to_string(::getpid()) + "-";
}

namespace {

bool Before(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Whether target was written after the earlier file was kept: a later run
// replaced what the cut run left there. The kept file's status changed last
// when it was set aside (its link made, or its target renamed over), so a
// file written since is newer than that.
bool WrittenSinceKept(const struct stat &kept, const struct stat &now) {
    return now.st_mtim.tv_sec != kept.st_ctim.tv_sec ? now.st_mtim.tv_sec > kept.st_ctim.tv_sec
                                                     : now.st_mtim.tv_nsec > kept.st_ctim.tv_nsec;
}

}  // namespace

KeptEarlierFiles KeptEarlierFilesOfSet(const std::vector<std::string> &paths) {
    struct Found {
        std::string kept, path;
        long long pid = 0;
        bool ours = false;
        bool mark = false;     // still the file under the target's name: not renamed
        bool missing = false;  // moved aside, and the target not there
        bool current = false;  // renamed, and the target not written since
        bool newMark = false;  // the mark of a file with no earlier one
        bool madeSince = false;  // its target made after the mark: renamed in
    };
    std::vector<Found> found;
    // Each path's file as it is now, for the files renamed in without an earlier one.
    struct Target {
        std::string path;
        struct stat now {};
    };
    std::vector<Target> targets;
    // The moment each commit began to keep earlier files (their earliest change).
    std::map<long long, struct timespec> keptFrom;
    for (const std::string &path : paths) {
        const std::string target = FileBehindLinks(path);
        if (NameOf(target).empty())
            continue;
        const std::string folder = FolderOf(target);
        const std::string stem = KeptStem(folder, NameOf(target));
        const std::string newStem = NewMarkStem(folder, NameOf(target));
        struct stat now {};
        const bool there = ::stat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode);
        if (there)
            targets.push_back({path, now});
        std::vector<Found> ofPath;
        std::error_code failed;
        for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
             entry.increment(failed)) {
            const std::string name = entry->path().filename().string();
            Found one;
            one.newMark = name.compare(0, newStem.size(), newStem) == 0;
            const std::size_t stemSize = one.newMark ? newStem.size() : stem.size();
            if ((!one.newMark && name.compare(0, stem.size(), stem) != 0) ||
                !OfAProcessGoneOrThis(name.c_str() + stemSize, one.ours, one.pid))
                continue;
            struct stat kept {};
            if (::lstat((folder + "/" + name).c_str(), &kept) != 0)
                continue;
            one.kept = folder + "/" + name;
            one.path = path;
            if (one.newMark) {
                one.madeSince = there && !Before(now.st_ctim, kept.st_ctim);
            } else {
                one.mark = there && kept.st_dev == now.st_dev && kept.st_ino == now.st_ino;
                one.missing = !there;
                one.current = !one.mark && there && !WrittenSinceKept(kept, now);
            }
            const auto [from, first] = keptFrom.emplace(one.pid, kept.st_ctim);
            if (!first && Before(kept.st_ctim, from->second))
                from->second = kept.st_ctim;
            ofPath.push_back(one);
        }
        std::sort(ofPath.begin(), ofPath.end(), [](const Found &a, const Found &b) { return a.kept < b.kept; });
        found.insert(found.end(), ofPath.begin(), ofPath.end());
    }
    // One commit is one process: the renames it did not do (a link still the
    // target's file, an earlier file moved aside from a name left free) and
    // those it did (a kept file's target not written since, or a file that had
    // no earlier one, renamed in after the commit began to keep) together.
    // Where the renames not done are all of files new to the set, no earlier
    // file is among them: the set is incomplete, not of two runs.
    enum class Cut { Not, Mixed, Incomplete };
    const auto cutCommit = [&](long long pid) {
        bool notDone = false, done = false, earlierLeft = false;
        for (const Found &one : found)
            if (one.pid == pid) {
                notDone |= one.mark || one.missing || (one.newMark && !one.madeSince);
                earlierLeft |= one.mark || one.missing;
                done |= one.current || one.madeSince;
            }
        for (const Target &target : targets) {
            const bool kept = std::any_of(found.begin(), found.end(), [&](const Found &one) {
                return one.pid == pid && one.path == target.path;
            });
            done |= !kept && !Before(target.now.st_ctim, keptFrom[pid]);
        }
        return !(notDone && done) ? Cut::Not : earlierLeft ? Cut::Mixed : Cut::Incomplete;
    };
    KeptEarlierFiles result;
    for (const Found &one : found) {
        const Cut cut = cutCommit(one.pid);
        result.mixed |= cut == Cut::Mixed;
        if (cut == Cut::Incomplete && one.newMark && !one.madeSince &&
            std::find(result.notWritten.begin(), result.notWritten.end(), one.path) == result.notWritten.end())
            result.notWritten.push_back(one.path);
        if (!one.mark && !one.newMark)
            result.files.push_back({one.kept, one.path, one.missing});
        else if (cut == Cut::Not && !one.ours)
            ::unlink(one.kept.c_str());
    }
    return result;
}

void RemoveNewMarksOfGone(const std::string &path) {
    const std::string target = FileBehindLinks(path);
    if (NameOf(target).empty())
        return;
    const std::string folder = FolderOf(target);
    const std::string stem = NewMarkStem(folder, NameOf(target));
    std::vector<std::string> gone;
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const std::string name = entry->path().filename().string();
        bool ours = false;
        long long pid = 0;
        if (name.compare(0, stem.size(), stem) == 0 && OfAProcessGoneOrThis(name.c_str() + stem.size(), ours, pid) &&
            !ours)
            gone.push_back(folder + "/" + name);
    }
    for (const std::string &mark : gone)
        ::unlink(mark.c_str());
}

std::vector<std::string> KeptEarlierFilesOf(const std::string &path) {
    std::vector<std::string> kept;
    for (const KeptEarlierFiles::File &file : KeptEarlierFilesOfSet({path}).files)
        kept.push_back(file.kept);
    return kept;
}

std::string UserNamed(uid_t uid) {
    struct passwd entry {};
    struct passwd *found = nullptr;
    char text[4096];
    const std::string number = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &entry, text, sizeof text, &found) != 0 || !found || !found->pw_name)
        return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

std::string StickyFolderRefusal(const std::string &target) {
    const std::string folder = FolderOf(target);
    struct stat file {}, holder {};
    if (::lstat(target.c_str(), &file) != 0 || ::stat(folder.c_str(), &holder) != 0 ||
        (holder.st_mode & S_ISVTX) == 0)
        return "";
    const uid_t self = ::geteuid();
    if (self == 0 || self == file.st_uid || self == holder.st_uid)
        return "";
    return "the folder " + folder + " lets only a file's owner replace it, and " + NameOf(target) + " belongs to " +
           UserNamed(file.st_uid);
}

std::string InputReplacedBy(const std::string &target, const std::vector<std::string> &inputs) {
    struct stat file {}, folder {};
    if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode) ||
        ::stat(FolderOf(target).c_str(), &folder) != 0)
        return "";
    for (const std::string &input : inputs) {
        if (input.empty())
            continue;
        // The name the input's links lead to, in the same folder: one file, one entry.
        const std::string named = FileBehindLinks(input);
        struct stat one {}, holder {};
        if (NameOf(named) == NameOf(target) && ::stat(named.c_str(), &one) == 0 && one.st_dev == file.st_dev &&
            one.st_ino == file.st_ino && ::stat(FolderOf(named).c_str(), &holder) == 0 &&
            holder.st_dev == folder.st_dev && holder.st_ino == folder.st_ino)
            return "it leads to " + input + ", which the run reads";
    }
    return "";
}

void RemoveLeftoversOf(const std::string &path) {
    const std::string target = FileBehindLinks(path);
    if (NameOf(target).empty())
        return;
    const std::string folder = FolderOf(target);
    RemoveLeftovers(folder, TemporaryStem(folder, NameOf(target)));
}

SafeFile::~SafeFile() { Cancel(); }

namespace {

// A write past the file-size limit raises SIGXFSZ, whose default action ends
// the process with its temporary left behind and nothing said. Ignored, the
// write fails with "File too large" like a full disk. A program's own handler
// and an ignored signal stay as they are.
void TakeFileSizeSignal() {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

bool SafeFile::Open(const std::string &path_) {
    TakeFileSizeSignal();
    if (!Prepare(path_))
        return false;
    return inPlace ? OpenInPlace() : CreateTemporary();
}

bool SafeFile::Prepare(const std::string &path_) {
    Cancel();
    path = path_;
    error.clear();
    cause.clear();
    mode = 0;
    inPlace = false;
    inherited = -1;
    folderRefused = false;
    target = FileBehindLinks(path);
    // /dev/stdout, /dev/fd/N: the descriptor the process was given, as the
    // shell set it up (appending for ">>"); the file behind it is never
    // replaced nor opened anew from its start.
    if (const int given = DescriptorNamed(target); given >= 0) {
        const int flags = ::fcntl(given, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            return FailWith(EBADF);
        struct stat kind {};
        if (::fstat(given, &kind) == 0 && S_ISBLK(kind.st_mode)) {
            Fail("Is a block device");
            return false;
        }
        inherited = given;
        inPlace = true;
        return true;
    }
    struct stat old {};
    int found = ::stat(target.c_str(), &old) == 0 ? 0 : errno;
    // A link into /proc (/dev/stdout) leads to a pipe or a terminal that no
    // path names: the system's own lookup finds it.
    if (found == ENOENT && target != path && ::stat(path.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        target = path;
        found = 0;
    }
    // Links that lead round in a circle name no file to write.
    if (found == ELOOP)
        return FailWith(ELOOP);
    if (found == 0) {
        if (S_ISDIR(old.st_mode))
            return FailWith(EISDIR);
        // A disk's device holds a file system, never a file of ours.
        if (S_ISBLK(old.st_mode)) {
            Fail("Is a block device");
            return false;
        }
        // A socket takes no open(); the system's answer, before anything is made.
        if (S_ISSOCK(old.st_mode))
            return FailWith(ENXIO);
        // A read-only file stays read-only: a rename would replace it anyway.
        // Root may write any file, so its write bits decide for root.
        if (::access(target.c_str(), W_OK) != 0)
            return FailWith(errno);
        if ((old.st_mode & 0222) == 0)
            return FailWith(EACCES);
        if (S_ISREG(old.st_mode)) {
            if (std::string sticky = StickyFolderRefusal(target); !sticky.empty()) {
                Fail(sticky);
                return false;
            }
        }
        mode = old.st_mode & 07777;
        // A pipe, a terminal or a character device keeps nothing to replace:
        // it is written in place and stays what it is.
        inPlace = !S_ISREG(old.st_mode);
        if (inPlace)
            return true;
    }
    if (NameOf(target).empty())
        return FailWith(path.empty() ? ENOENT : EISDIR);
    return true;
}

bool SafeFile::OpenInPlace() {
    if (inherited >= 0) {
        descriptor = ::fcntl(inherited, F_DUPFD_CLOEXEC, 0);
    } else {
        struct stat kind {};
        const bool pipe = ::stat(target.c_str(), &kind) == 0 && S_ISFIFO(kind.st_mode);
        descriptor = pipe ? TakePipeEnd(kind.st_dev, kind.st_ino) : -1;
        if (descriptor < 0)
            descriptor = OpenWithoutWaiting(target);
        if (descriptor < 0 && errno == ENXIO && pipe) {
            Fail(NoReader);
            return false;
        }
    }
    if (descriptor < 0)
        return FailWith(errno);
    temporary = target;
    return true;
}

bool SafeFile::CreateTemporary() {
    const std::string folder = FolderOf(target);
    const std::string stemName = TemporaryStem(folder, NameOf(target));
    // Temporaries of writers that were killed (SIGKILL, a crash, a power cut).
    RemoveLeftovers(folder, stemName);
    const std::string stem = folder + "/" + stemName + std::to_string(::getpid()) + "-";
    // O_EXCL with a fresh name: never reuse a file another process may be writing.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate = stem + std::to_string(attempt);
        // Held before it exists, so that no signal finds it made and not held;
        // the first hold also installs the handlers.
        held = HoldTemporary(candidate);
        // A new file gets 0666 less the umask, as any program's new file.
        descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary = candidate;
            if (mode != 0 && ::fchmod(descriptor, mode) != 0)
                return FailWith(errno);
            return true;
        }
        const int failure = errno;
        ReleaseTemporary(held);
        held = -1;
        errno = failure;
        if (failure != EEXIST)
            break;
    }
    folderRefused = true;
    return FailWith(errno);
}

bool SafeFile::Write(std::string_view bytes) {
    if (descriptor < 0)
        return false;
    // A pipe whose reader is gone answers EPIPE, and a SIGPIPE that would end
    // the process: the signal is taken back, the write fails with its cause.
    sigset_t pipeSignal, before, pending;
    bool pipeSignalWasPending = false;
    if (inPlace) {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        pipeSignalWasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    int failure = 0;
    while (failure == 0 && !bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : ENOSPC;
        else
            bytes.remove_prefix(std::size_t(n));
    }
    if (inPlace) {
        if (failure == EPIPE && !pipeSignalWasPending) {
            const struct timespec now {};
            while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    return failure == 0 || FailWith(failure);
}

bool SafeFile::Flush() {
    if (descriptor < 0)
        return flushed;
    // A pipe or a device has no disk to flush to.
    if (!inPlace && ::fsync(descriptor) != 0)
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
    if (inPlace) {
        temporary.clear();
        return true;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return FailWith(errno);
    temporary.clear();
    ReleaseTemporary(held);
    held = -1;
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
    if (!temporary.empty() && !inPlace)
        ::unlink(temporary.c_str());
    temporary.clear();
    ReleaseTemporary(held);
    held = -1;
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

std::string SafeFile::Refusal(const std::string &path) {
    SafeFile trial;
    if (!trial.Prepare(path))
        return trial.cause;
    if (trial.inPlace) {
        struct stat kind {};
        if (trial.inherited >= 0 || ::stat(trial.target.c_str(), &kind) != 0 || !S_ISFIFO(kind.st_mode))
            return "";
        // A pipe no process reads would block the write for ever. A pipe that
        // is read keeps this end open for the write: closing it would end the
        // reader's input before the write begins.
        const int descriptor = OpenWithoutWaiting(trial.target);
        if (descriptor < 0)
            return errno == ENXIO ? NoReader : std::strerror(errno);
        KeepPipeEnd(kind.st_dev, kind.st_ino, descriptor);
        return "";
    }
    if (!trial.CreateTemporary())
        return trial.folderRefused ? "the folder " + FolderOf(trial.target) + " takes no new file: " + trial.cause
                                   : trial.cause;
    trial.Cancel();
    // The temporary's name holds the file's, perhaps cut: the file's own name
    // must also be within the folder's limit.
    const std::string folder = FolderOf(trial.target);
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    if (NameOf(trial.target).size() > std::size_t(limit))
        return "the folder " + folder + " takes no file of that name: " + std::strerror(ENAMETOOLONG);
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

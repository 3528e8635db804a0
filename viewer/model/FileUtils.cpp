/*
 * Manages the work folder, the numbers behind its temporary files, and some path and date texts.
 * InitWorkDirAt sets the folder and the letters that go into the file names, so it has to run
 * before names are made. A number moves between lists: NewTempNumber puts it in use on the current
 * channel, from where it can be set aside, taken back or released, and each list has its own
 * delete function. The lists are held in memory, while Taken also looks at the disk before a
 * number is given out.
 */
#include "viewer/model/FileUtils.h"

#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "platform/ProgramFolder.h"
#include "viewer/model/DebugProc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace viewer {

namespace fs = std::filesystem;

namespace {

// The numbers one channel has handed out and not given back; lastNumber is where the search for
// the next one continues.
struct TempChannel {
    std::uint16_t lastNumber = 0;
    std::vector<std::uint16_t> inUse;
};

std::string dataDir;
std::string instanceLettersText = "A";
TempChannel channels[2];
std::uint16_t currentChannel = 1;
std::vector<std::uint16_t> released;
std::vector<std::uint16_t> setAside;
std::vector<std::string> namedParts;

TempChannel &Current() { return channels[currentChannel - 1]; }

void DeleteQuietly(const std::string &path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string NumberList(const std::vector<std::uint16_t> &numbers) {
    std::string text;
    for (std::uint16_t n : numbers) {
        if (!text.empty())
            text += ',';
        text += std::to_string(n);
    }
    return text;
}

}  // namespace

void InitWorkDir() {
    std::string root = platform::ExecutableFolder();
    if (!platform::MayWriteBesidePrograms(root))
        root = platform::UserCacheFolder("fieldscope");
    InitWorkDirAt(root, InstanceNumber);
}

void InitWorkDirAt(const std::string &root, std::uint16_t instanceNumber) {
    // Number 0 would give empty letters, so it counts as 1.
    instanceLettersText = InstanceLetters(std::max<std::uint16_t>(instanceNumber, 1));
    dataDir = platform::AddSlash(root) + "Data/";
    std::error_code error;
    fs::create_directories(dataDir, error);
    if (!fs::is_directory(dataDir)) {
        ErrorBox(nullptr, QString::fromStdString("Can't create directory " + dataDir), QString());
        std::exit(1);
    }
    channels[0] = TempChannel();
    channels[1] = TempChannel();
    currentChannel = 1;
    released.clear();
    setAside.clear();
    namedParts.clear();
}

bool IsFirstInstance() { return FirstInstance; }

std::string GetDataDir() { return dataDir; }

std::string InstanceLetters(std::uint32_t instanceNumber) {
    static const char letters[] = "ABCDEFGHIJKLMNPQRSTUVWXYZ";
    std::string text;
    // Base 25 with Z standing for the digit zero: 25 leaves remainder 0, written Z, and quotient
    // 1, written A, so the text is AZ; 50 gives BZ. Each digit goes in front, since the lowest
    // comes first.
    for (std::uint32_t n = instanceNumber; n != 0; n /= 25) {
        std::uint32_t r = n % 25;
        text.insert(text.begin(), r == 0 ? 'Z' : letters[r - 1]);
    }
    return text;
}

std::string TempFileName(std::uint16_t number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", unsigned(number));
    return dataDir + "Fieldscope" + digits + instanceLettersText + ".tmp";
}

void SelectTempChannel(std::uint16_t channel) {
    // FatalError throws, so currentChannel stays 1 or 2, which Current relies on for its index.
    if (channel != 1 && channel != 2)
        FatalError("Invalid temporary channel.");
    currentChannel = channel;
}

std::uint16_t CurrentTempChannel() { return currentChannel; }

namespace {

// A number handed out on the other channel whose stream is not written yet
// would otherwise be handed out twice.
bool Taken(std::uint16_t number) {
    for (const TempChannel &channel : channels)
        if (std::find(channel.inUse.begin(), channel.inUse.end(), number) != channel.inUse.end())
            return true;
    if (std::find(setAside.begin(), setAside.end(), number) != setAside.end())
        return true;
    return fs::exists(TempFileName(number));
}

}  // namespace

std::uint16_t NewTempNumber() {
    TempChannel &channel = Current();
    do {
        // Checked before the increment, which would otherwise wrap to 0 and start the search over.
        if (channel.lastNumber == 65535)
            FatalError("Too many temporary files.");
        ++channel.lastNumber;
    } while (Taken(channel.lastNumber));
    channel.inUse.push_back(channel.lastNumber);
    return channel.lastNumber;
}

void ReleaseTempNumber(std::uint16_t number) {
    std::vector<std::uint16_t> &inUse = Current().inUse;
    inUse.erase(std::remove(inUse.begin(), inUse.end(), number), inUse.end());
    if (std::find(released.begin(), released.end(), number) == released.end())
        released.push_back(number);
}

std::string GetReleasedTempNumbers() { return NumberList(released); }

std::string NamedTempFile(const std::string &namePart) {
    if (std::find(namedParts.begin(), namedParts.end(), namePart) == namedParts.end())
        namedParts.push_back(namePart);
    return dataDir + "Fieldscope" + namePart + instanceLettersText + ".tmp";
}

// The channel's count starts again from 0, which works because Taken passes over numbers still in
// use, set aside or present on disk. Released numbers have left inUse, so their files stay.
void DeleteChannelTempFiles() {
    TempChannel &channel = Current();
    for (std::uint16_t n : channel.inUse)
        DeleteQuietly(TempFileName(n));
    for (const std::string &part : namedParts)
        DeleteQuietly(dataDir + "Fieldscope" + part + instanceLettersText + ".tmp");
    channel = TempChannel();
    namedParts.clear();
}

void SetChannelNumbersAside() {
    std::vector<std::uint16_t> &inUse = Current().inUse;
    setAside.insert(setAside.end(), inUse.begin(), inUse.end());
    inUse.clear();
}

void TakeBackChannelNumbers() {
    std::vector<std::uint16_t> &inUse = Current().inUse;
    inUse.insert(inUse.end(), setAside.begin(), setAside.end());
    setAside.clear();
}

void DeleteSetAsideTempFiles() {
    for (std::uint16_t n : setAside)
        DeleteQuietly(TempFileName(n));
    setAside.clear();
}

void ReleaseSetAsideNumber(std::uint16_t number) {
    const auto found = std::find(setAside.begin(), setAside.end(), number);
    if (found == setAside.end())
        return;
    setAside.erase(found);
    if (std::find(released.begin(), released.end(), number) == released.end())
        released.push_back(number);
}

void DeleteReleasedTempFiles() {
    for (std::uint16_t n : released)
        DeleteQuietly(TempFileName(n));
    released.clear();
    // Both counts restart so the freed low numbers can be used again; Taken skips those still
    // held.
    channels[0].lastNumber = 0;
    channels[1].lastNumber = 0;
}

void ClearWorkDir() {
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(dataDir, error)) {
        std::error_code ignored;
        // is_symlink catches links to folders and broken links, which is_regular_file does not
        // accept; remove takes the link and not its target.
        if (entry.is_regular_file(ignored) || entry.is_symlink(ignored))
            fs::remove(entry.path(), ignored);
    }
}

std::string RemoveFileExt(const std::string &path) {
    std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string NoFileText(const std::string &path) {
    struct stat info {};
    // An empty path counts as not found without asking the system. ENOTDIR means that a part of
    // the path before the last name is a file, so nothing can lie there either.
    const int found = path.empty() ? ENOENT : ::stat(path.c_str(), &info) == 0 ? 0 : errno;
    if (found == ENOENT || found == ENOTDIR)
        return "File \"" + path + "\" not found.";
    const char *cause = found != 0                ? std::strerror(found)
                        : S_ISDIR(info.st_mode)   ? std::strerror(EISDIR)
                                                  : "Not a regular file";
    return "Can't read file \"" + path + "\":\r" + cause;
}

std::string MonthAbbrev(int month) {
    static const char *const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string DateTimeToText(const std::tm &time) {
    char text[64];
    // tm counts months from 0 and years from 1900: tm_mon 2 and tm_year 112 print as MAR and 2012.
    std::snprintf(text, sizeof text, "%02d-%s-%d  %02d:%02d", time.tm_mday,
                  MonthAbbrev(time.tm_mon + 1).c_str(), time.tm_year + 1900, time.tm_hour,
                  time.tm_min);
    return text;
}

std::string ShortenPath(const std::string &path) {
    const std::size_t maxTail = 50;
    std::size_t slash = path.find('/');
    if (path.size() <= maxTail || slash == std::string::npos)
        return path;
    std::string head = path.substr(0, slash);
    std::string tail = path.substr(slash + 1);
    bool removed = false;
    // Drops leading folders one at a time until at most 50 characters remain or just the file name
    // is left.
    for (std::size_t next; tail.size() > maxTail && (next = tail.find('/')) != std::string::npos;) {
        tail.erase(0, next + 1);
        removed = true;
    }
    // A file name that is itself longer than 50 characters keeps its last 50.
    if (tail.size() > maxTail)
        return head + "/..." + tail.substr(tail.size() - maxTail);
    // Nothing was dropped when the tail fits from the start: "abcde/" and 48 more characters make
    // 54, but the tail of 48 fits, so the path returns whole.
    return removed ? head + "/.../" + tail : path;
}

}  // namespace viewer

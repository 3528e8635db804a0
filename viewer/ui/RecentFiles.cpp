/*
 * Keeps a fixed array of ten strings, newest first, and moves it to and from numbered settings
 * keys. Add and RemovePath put their paths through ExpandPath, so finding an entry is a plain
 * comparison of absolute, cleaned paths. Load tests the disk for each stored file and asks about
 * the kind of drive only when the file is missing.
 */
#include "viewer/ui/RecentFiles.h"

#include "platform/IniFile.h"
#include "viewer/model/Utils.h"

#include <QDir>
#include <QFileInfo>

#include <sys/vfs.h>

namespace viewer {

namespace {

std::string Key(int n) { return "File " + std::to_string(n); }

// Magic numbers of network file systems (statfs(2)).
bool NetworkFileSystem(long type) {
    // Where long has 32 bits, the CIFS and SMB2 numbers arrive negative; the unsigned cast lets
    // them match.
    switch (static_cast<unsigned long>(type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x65735546:  // FUSE (sshfs and the like)
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string RecentFiles::ExpandPath(const std::string &path) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
        .toStdString();
}

bool RecentFiles::OnRemovableOrNetworkDrive(const std::string &path) {
    const QString expanded = QString::fromStdString(ExpandPath(path));
    for (const char *mounts : {"/media/", "/run/media/", "/mnt/"})
        if (expanded.startsWith(mounts))
            return true;
    // The nearest folder that exists tells the file system.
    QFileInfo folder(expanded);
    // Climbs until a folder exists; the root is its own parent, which ends the loop.
    while (!folder.exists() && folder.absolutePath() != folder.absoluteFilePath())
        folder = QFileInfo(folder.absolutePath());
    struct statfs info {};
    // A failed statfs counts as a local disk, so Load then drops the missing file.
    return statfs(folder.absoluteFilePath().toLocal8Bit().constData(), &info) == 0 &&
           NetworkFileSystem(long(info.f_type));
}

void RecentFiles::Load(const platform::IniFile &ini) {
    entries = {};
    int kept = 0;
    for (int n = 1; n <= Count; ++n) {
        const std::string entry = ini.ReadString("Files", Key(n), "");
        if (entry.empty())
            continue;
        const std::string path = PathOf(entry);
        if (!QFileInfo::exists(QString::fromStdString(path)) && !OnRemovableOrNetworkDrive(path))
            continue;
        // kept trails n and closes gaps: if only File 1 and File 3 survive, they become entries 1
        // and 2.
        entries[std::size_t(kept++)] = entry;
    }
}

void RecentFiles::Save(platform::IniFile &ini) const {
    // Unused entries are written as empty strings too, which overwrites old keys; Load skips them.
    for (int n = 1; n <= Count; ++n)
        ini.WriteString("Files", Key(n), Entry(n));
}

void RecentFiles::Add(char kind, const std::string &path) {
    const std::string entry = std::string(1, kind) + ";" + ExpandPath(path);
    int last = Count;
    for (int n = Count; n >= 1; --n)
        // Names differing in case are different files here.
        if (Entry(n) == entry) {
            last = n;
            break;
        }
    // An equal entry at 4 moves 1..3 down to 2..4 over it. Without a match last is 10, and the
    // oldest is overwritten.
    for (int n = last; n > 1; --n)
        entries[std::size_t(n - 1)] = entries[std::size_t(n - 2)];
    entries[0] = entry;
}

void RecentFiles::Remove(int n) {
    if (n < 1 || n > Count)
        return;
    for (int k = n; k < Count; ++k)
        entries[std::size_t(k - 1)] = entries[std::size_t(k)];
    entries[Count - 1].clear();
}

bool RecentFiles::RemovePath(const std::string &path) {
    const std::string expanded = ExpandPath(path);
    bool removed = false;
    // From the end, because Remove shifts up only entries this loop has already tested.
    for (int n = Count; n >= 1; --n)
        if (!Entry(n).empty() && PathOf(Entry(n)) == expanded) {
            Remove(n);
            removed = true;
        }
    return removed;
}

bool RecentFiles::Empty() const {
    for (const std::string &entry : entries)
        if (!entry.empty())
            return false;
    return true;
}

}  // namespace viewer

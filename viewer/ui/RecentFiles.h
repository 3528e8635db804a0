#pragma once

#include <array>
#include <string>

namespace platform {
class IniFile;
}

namespace viewer {

// The ten recent files of the viewer: entries "C;<path>" (results) and
// "V;<path>" (view file), entry 1 the newest, paths expanded to full paths.
// Kept in the settings section "Files" ("File 1" .. "File 10").
class RecentFiles {
  public:
    static constexpr int Count = 10;

    // Reads the ten keys; an entry whose file is absent from a local disk is
    // dropped, one on a removable or network drive is kept unchecked.
    void Load(const platform::IniFile &ini);
    // Writes the ten keys.
    void Save(platform::IniFile &ini) const;

    // Entry 1 becomes kind;path. An equal entry (compared upper-cased) moves up
    // to the top; otherwise entry 10 falls out.
    void Add(char kind, const std::string &path);
    // Removes entry n (1..10); the entries below move up.
    void Remove(int n);
    // Removes every entry of the path, whatever its kind (the path is expanded
    // as Add does); true when one was removed.
    bool RemovePath(const std::string &path);

    // Entry n (1..10); empty when unused.
    const std::string &Entry(int n) const { return entries[std::size_t(n - 1)]; }
    static char KindOf(const std::string &entry) { return entry.empty() ? '\0' : entry[0]; }
    static std::string PathOf(const std::string &entry) {
        return entry.size() > 2 ? entry.substr(2) : std::string();
    }
    static std::string ExpandPath(const std::string &path);
    // The file may be missing without losing its entry: a removable or network drive.
    static bool OnRemovableOrNetworkDrive(const std::string &path);
    bool Empty() const;

  private:
    std::array<std::string, Count> entries;
};

}  // namespace viewer

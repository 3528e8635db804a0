#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace viewer {

// Results files inside zip archives, read in-process with libzip: the member
// list of an archive, and one member extracted into the work folder where the
// reader opens it by its extension (the caller deletes it afterwards).
// Failures come back as texts in the user's words; a damaged, foreign or
// encrypted archive never crashes and never leaves a file behind.

inline constexpr const char *InvalidExtensionText = "Invalid file extension.";

struct ZipListing {
    std::vector<std::string> members;  // file members, sorted by text; folders left out
    std::string error;                 // empty on success
};

struct ZipExtraction {
    std::string path;     // the work folder followed by the member name; empty on failure
    std::string error;    // empty on success and after a stop
    bool stopped = false;  // the progress callback asked to stop; nothing is left behind
};

// A member never expands beyond this: a view file counts each stored image's
// bytes in 32 bits, so no results file the viewer reads comes near it.
inline constexpr std::uint64_t MaxMemberBytes = 0x7FFFFFFF;
// Nor beyond this many times its packed size once it is larger than
// RatioCheckBytes: results text packs perhaps twenty to one, a bomb of zeros a
// million to one.
inline constexpr std::uint64_t MaxExpansionRatio = 1000;
inline constexpr std::uint64_t RatioCheckBytes = 1 << 20;

// Told the bytes written so far and the member's size (0 when the archive does
// not say); returning false stops the extraction.
using ZipProgress = std::function<bool(std::uint64_t written, std::uint64_t size)>;

ZipListing ListZipMembers(const std::string &archivePath);

// A member whose name is absolute or climbs with ".." is refused, so nothing
// is ever written outside `workDir` (which ends with "/"). The data stream to
// a temporary name beside the target, are checked against the size and CRC
// the archive records and the bounds above, and take the member's name only
// when complete.
ZipExtraction ExtractZipMember(const std::string &archivePath, const std::string &member,
                               const std::string &workDir, const ZipProgress &progress = {});

// The member's name stays inside the folder it is extracted to.
bool IsSafeMemberName(const std::string &member);

// The member's extension matches one of the ";"-separated `allowed` ones
// (".cgs;.vf"), ignoring case.
bool HasAllowedExtension(const std::string &member, const std::string &allowed);

// The caption of a view read from an archive: archive + " -> " + member.
std::string ZipDisplayName(const std::string &archivePath, const std::string &member);

}  // namespace viewer

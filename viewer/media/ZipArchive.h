#pragma once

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
    std::string path;   // the work folder followed by the member name; empty on failure
    std::string error;  // empty on success
};

ZipListing ListZipMembers(const std::string &archivePath);

// A member whose name is absolute or climbs with ".." is refused, so nothing
// is ever written outside `workDir` (which ends with "/"). The data stream to
// a temporary name beside the target, are checked against the size and CRC
// the archive records, and take the member's name only when complete.
ZipExtraction ExtractZipMember(const std::string &archivePath, const std::string &member,
                               const std::string &workDir);

// The member's name stays inside the folder it is extracted to.
bool IsSafeMemberName(const std::string &member);

// The member's extension matches one of the ";"-separated `allowed` ones
// (".cgs;.vf"), ignoring case.
bool HasAllowedExtension(const std::string &member, const std::string &allowed);

// The caption of a view read from an archive: archive + " -> " + member.
std::string ZipDisplayName(const std::string &archivePath, const std::string &member);

}  // namespace viewer

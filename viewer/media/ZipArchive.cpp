/*
 * Lists the file members of a zip archive and unpacks one of them to disk through libzip. Both
 * entry points open the archive afresh and release it on return, so nothing is shared between
 * calls. Extraction runs its checks in order of cost: the name, the sizes the archive declares,
 * the free disk space, and then the real byte count while data streams into a temporary file. That
 * file is renamed to the member's name as the last step, so each earlier return leaves the target
 * name untouched.
 */
#include "viewer/media/ZipArchive.h"

#include <QStorageInfo>
#include <QString>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <zip.h>

namespace viewer {

namespace {

// Discarding closes the archive without writing anything back, which suits handles opened
// read-only. The unique_ptr does not call this for a null handle.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

std::string CantRead(const std::string &archivePath, const std::string &reason) {
    return "Can't read archive " + archivePath + ": " + reason;
}

// Without libzip's stricter consistency checks, which refuse archives other
// tools read; damaged data is still caught by the size and CRC at extraction.
ZipHandle OpenArchive(const std::string &archivePath, std::string *error) {
    int code = 0;
    zip_t *archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        // A failed zip_open leaves only a code and no archive to ask for a text, so an error
        // object is built from the code. It owns the text, which must be copied before
        // zip_error_fini.
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        *error = CantRead(archivePath, zip_error_strerror(&reason));
        zip_error_fini(&reason);
    }
    // A null handle is the sign of failure; by then the error text is set.
    return ZipHandle(archive);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Archives made on Windows may separate folders with "\".
std::string WithSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

bool IsSafeMemberName(const std::string &member) {
    if (member.empty() || IsSeparator(member.front()) || IsSeparator(member.back())) return false;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last part is checked too: "a/.." is split
    // into "a" and "..". Whole parts are compared, so "a..b" passes.
    for (std::size_t i = 0; i <= member.size(); ++i) {
        if (i < member.size() && !IsSeparator(member[i])) continue;
        const std::string part = member.substr(start, i - start);
        // ".." climbs out; "C:" names a drive.
        if (part == ".." || (start == 0 && part.find(':') != std::string::npos)) return false;
        start = i + 1;
    }
    return true;
}

bool HasAllowedExtension(const std::string &member, const std::string &allowed) {
    const std::size_t base = member.find_last_of("/\\");
    const std::size_t dot = member.rfind('.');
    // A dot in a folder name is no extension: "run.1/data" has its last dot before the last
    // separator and is refused.
    if (dot == std::string::npos || (base != std::string::npos && dot < base)) return false;
    // The dot stays in the text compared, so each allowed item must carry its own dot.
    const QString extension = QString::fromStdString(member.substr(dot));
    for (const QString &item : QString::fromStdString(allowed).split(';', Qt::SkipEmptyParts))
        if (extension.compare(item.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::string ZipDisplayName(const std::string &archivePath, const std::string &member) {
    return archivePath + " -> " + member;
}

ZipListing ListZipMembers(const std::string &archivePath) {
    ZipListing listing;
    const ZipHandle archive = OpenArchive(archivePath, &listing.error);
    if (!archive) return listing;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (name == nullptr) {
            // A list cut short by a bad entry is dropped, so members and an error never come back
            // together.
            listing.members.clear();
            listing.error = CantRead(archivePath, zip_strerror(archive.get()));
            return listing;
        }
        // Zip marks a folder by a separator at the end of its name.
        if (*name != '\0' && !IsSeparator(name[std::strlen(name) - 1]))
            listing.members.emplace_back(name);
    }
    std::sort(listing.members.begin(), listing.members.end());
    return listing;
}

ZipExtraction ExtractZipMember(const std::string &archivePath, const std::string &member,
                               const std::string &workDir, const ZipProgress &progress) {
    ZipExtraction result;
    auto fail = [&](const std::string &reason) {
        result.path.clear();
        result.error = "Can't extract " + member + " from " + archivePath + ": " + reason;
        return result;
    };
    if (!IsSafeMemberName(member)) return fail("its name leads outside the work folder.");

    const ZipHandle archive = OpenArchive(archivePath, &result.error);
    if (!archive) return result;
    // The lookup uses the archive's own spelling of the name, as ListZipMembers returns it;
    // backslashes are changed only for the path on disk.
    const zip_int64_t index = zip_name_locate(archive.get(), member.c_str(), 0);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0)
        return fail("the archive holds no such file.");
    const bool sizeKnown = (stat.valid & ZIP_STAT_SIZE) != 0;
    const bool packedKnown = (stat.valid & ZIP_STAT_COMP_SIZE) != 0;
    // What the member may expand to: the viewer's bound, and the ratio to its packed size.
    const zip_uint64_t ratioBound = packedKnown && stat.comp_size < MaxMemberBytes / MaxExpansionRatio
                                        ? std::max<zip_uint64_t>(RatioCheckBytes, stat.comp_size * MaxExpansionRatio)
                                        : MaxMemberBytes;
    // A member packed to 500 bytes may expand to 1048576, as 500 * 1000 is below RatioCheckBytes;
    // one packed to 5000 may reach 5000000. The product is formed only when it stays below
    // MaxMemberBytes, so it can't overflow. With no packed size recorded, MaxMemberBytes alone
    // applies.
    const zip_uint64_t bound = std::min<zip_uint64_t>(MaxMemberBytes, ratioBound);
    const auto tooLarge = [&](zip_uint64_t size) {
        return fail("it expands to " + std::to_string(size) + " bytes" +
                    (size > MaxMemberBytes ? ", more than a results file can hold."
                                           : ", over " + std::to_string(MaxExpansionRatio) +
                                                 " times its packed size; the archive looks damaged or hostile."));
    };
    // A declared size over the bound is refused before any folder or file is made. The read loop
    // tests the real count again, since the declared size may be absent.
    if (sizeKnown && stat.size > bound) return tooLarge(stat.size);

    const std::string target = workDir + WithSlashes(member);
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return fail("can't create the folder " + folder.string() + ".");
    const QStorageInfo storage(QString::fromStdString(folder.string()));
    // Without a declared size or a usable storage reading this test is skipped, and a full disk
    // shows up as a failed write instead.
    if (sizeKnown && storage.isValid() && storage.bytesAvailable() >= 0 &&
        stat.size > zip_uint64_t(storage.bytesAvailable()))
        return fail("not enough free space in " + folder.string() + ".");

    zip_file_t *file = zip_fopen_index(archive.get(), zip_uint64_t(index), 0);
    if (file == nullptr) return fail(zip_strerror(archive.get()));
    // Declared after the archive handle, so it is destroyed first and the member is closed before
    // its archive is discarded.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, zip_fclose);

    // Placing the temporary in the target's own folder keeps the later rename within one file
    // system. Its destructor removes it on each early return below.
    QTemporaryFile temp(QString::fromStdString(target) + ".XXXXXX");
    if (!temp.open()) return fail(temp.errorString().toStdString());
    std::vector<char> buffer(1 << 16);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        // libzip reports a CRC mismatch here, on the read that reaches the end.
        if (n < 0) return fail(zip_error_strerror(zip_file_get_error(file)));
        if (n == 0) break;
        total += zip_uint64_t(n);
        // Both limits are tested before the write, so the block that crosses one never reaches the
        // disk.
        if (sizeKnown && total > stat.size) return fail("the file is larger than the archive says.");
        if (total > bound) return tooLarge(total);
        if (temp.write(buffer.data(), n) != n) return fail(temp.errorString().toStdString());
        // The callback runs after each written block, so `total` counts bytes already handed to
        // the file. A stop clears the result, leaving both path and error empty.
        if (progress && !progress(total, sizeKnown ? stat.size : 0)) {
            result = {};
            result.stopped = true;
            return result;
        }
    }
    if (sizeKnown && total != stat.size) return fail("the file is shorter than the archive says.");
    // Buffered bytes may fail to reach the disk only now, so the flush is checked before the file
    // gets its final name.
    if (!temp.flush()) return fail(temp.errorString().toStdString());
    temp.close();
    const std::string tempName = temp.fileName().toStdString();
    if (std::rename(tempName.c_str(), target.c_str()) != 0) return fail(std::strerror(errno));
    // Auto-removal stays on until the rename has succeeded, so a failed rename still cleans up the
    // temporary.
    temp.setAutoRemove(false);
    result.path = target;
    return result;
}

}  // namespace viewer

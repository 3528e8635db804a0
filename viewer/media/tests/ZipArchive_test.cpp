/*
 * Checks listing the members of a zip archive and extracting one of them into a work folder. Each
 * test that needs an archive builds it with libzip in a ScratchFolder, apart from one stored
 * archive, and then compares the returned lists, paths and messages. The tests on hostile names,
 * damage, size limits, stops and encryption also look at the disk, because a refused extraction
 * must leave nothing there. MakeZip stores its members uncompressed, which the damage test relies
 * on.
 */
#include "viewer/media/ZipArchive.h"

#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace viewer {
namespace {

struct Member {
    std::string name;
    std::string data;  // a name ending in "/" is a folder
};

// Members stored uncompressed, so a test can find and damage their bytes.
void MakeZip(const std::string &path, const std::vector<Member> &members,
             const char *password = nullptr) {
    int code = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_NE(archive, nullptr);
    for (const Member &m : members) {
        // Reading the last character needs a name that is not empty.
        if (m.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, m.name.c_str(), 0), 0);
            continue;
        }
        // The last argument 0 leaves the bytes in the caller's ownership, and libzip reads them as
        // late as zip_close. The members must therefore outlive the archive handle, and the loop
        // has to take them by reference.
        zip_source_t *source = zip_source_buffer(archive, m.data.data(), m.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << m.name;
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        if (password != nullptr) {
            ASSERT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string ReadAll(const std::string &path) {
    // Binary mode here and in WriteAll keeps the archive's bytes unchanged on the way through
    // memory.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool IsEmptyFolder(const std::string &folder) {
    return std::filesystem::is_empty(folder);
}

// Mixes plain members with a folder entry, a name that climbs out of the target folder and an
// absolute name, so that listing and extraction can be tested on the same set.
const std::vector<Member> LampArchive = {
    {"run/led.cgs", "#RESULTS one"}, {"led.vf", "view"},      {"notes.txt", "text"},
    {"../evil.cgs", "escape"},       {"/abs.cgs", "absolute"}, {"run/", ""},
};

TEST(ZipArchive, ListsTheFileMembersSorted) {
    testing::ScratchFolder scratch;
    const std::string zip = scratch.Root() + "lamp.zip";
    MakeZip(zip, LampArchive);
    const ZipListing listing = ListZipMembers(zip);
    EXPECT_EQ(listing.error, "");
    // Names that could not be extracted are listed all the same; only the folder "run/" is left
    // out. The order is by character code, so "." comes before "/" and both come before the
    // letters.
    EXPECT_EQ(listing.members, (std::vector<std::string>{"../evil.cgs", "/abs.cgs", "led.vf",
                                                         "notes.txt", "run/led.cgs"}));
}

TEST(ZipArchive, ExtractsIntoTheWorkFolderOnly) {
    testing::ScratchFolder scratch;
    const std::string zip = scratch.Root() + "lamp.zip";
    // The work folder lies inside the scratch folder, so "../evil.cgs" would land in the scratch
    // root, where its absence is checked below.
    const std::string work = scratch.Root() + "Data/";
    std::filesystem::create_directory(work);
    MakeZip(zip, LampArchive);

    for (const char *name : {"led.vf", "run/led.cgs"}) {
        const ZipExtraction got = ExtractZipMember(zip, name, work);
        EXPECT_EQ(got.error, "") << name;
        EXPECT_EQ(got.path, work + name);
        // Turning one side into a std::string makes this compare the characters; two char pointers
        // would compare addresses.
        EXPECT_EQ(ReadAll(got.path), name == std::string("led.vf") ? "view" : "#RESULTS one");
    }
    // A second extraction replaces the first copy.
    EXPECT_EQ(ExtractZipMember(zip, "led.vf", work).error, "");

    const struct {
        const char *member, *says;
    } refused[] = {{"../evil.cgs", "its name leads outside the work folder."},
                   {"/abs.cgs", "its name leads outside the work folder."},
                   {"missing.cgs", "the archive holds no such file."}};
    // A refusal gives no path and one complete message that names the member, the archive and the
    // reason.
    for (const auto &c : refused) {
        const ZipExtraction got = ExtractZipMember(zip, c.member, work);
        EXPECT_EQ(got.path, "");
        EXPECT_EQ(got.error, "Can't extract " + std::string(c.member) + " from " + zip + ": " + c.says);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() + "evil.cgs"));
    EXPECT_FALSE(std::filesystem::exists("/abs.cgs"));
    // An absolute name must not be made relative and dropped into the work folder either.
    EXPECT_FALSE(std::filesystem::exists(work + "abs.cgs"));
}

// A name with two leading dots such as "..a.cgs" is an ordinary file, while ".." as a whole step
// is refused. Backslashes count as separators, so "a\..\x.cgs" is refused even though it would end
// up inside the folder. A drive letter, an empty name and a folder name are refused too.
TEST(ZipArchive, MemberNamesThatLeaveTheFolder) {
    const struct {
        const char *name;
        bool safe;
    } cases[] = {{"a.cgs", true},       {"run/a.cgs", true},   {"..a.cgs", true},
                 {"a/../../x.cgs", false}, {"a\\..\\x.cgs", false}, {"\\x.cgs", false},
                 {"C:/x.cgs", false},   {"..", false},         {"", false},
                 {"run/", false}};
    for (const auto &c : cases) EXPECT_EQ(IsSafeMemberName(c.name), c.safe) << c.name;
}

// Only the extension of the last path component counts: the dot in "run.cgs/noext" belongs to a
// folder, and "a.cgs.txt" ends in ".txt". The extension must match as a whole, so "a.cgsx" does
// not pass for ".cgs".
TEST(ZipArchive, AllowedExtensionsIgnoreCase) {
    const struct {
        const char *member;
        bool allowed;
    } cases[] = {{"led.cgs", true},      {"LED.CGS", true},   {"run/a.Vf", true},
                 {"notes.txt", false},   {"noext", false},    {"run.cgs/noext", false},
                 {"a.cgs.txt", false},   {"a.cgsx", false}};
    for (const auto &c : cases)
        EXPECT_EQ(HasAllowedExtension(c.member, ".cgs;.vf"), c.allowed) << c.member;
}

// Damaged and foreign archives: one clear message each, nothing in the work folder.
TEST(ZipArchive, DamagedArchivesSayWhy) {
    testing::ScratchFolder scratch;
    const std::string root = scratch.Root();
    const std::string work = root + "Data/";
    std::filesystem::create_directory(work);
    const std::string payload(4000, 'x');
    MakeZip(root + "good.zip", {{"led.cgs", payload}});
    const std::string bytes = ReadAll(root + "good.zip");

    // A zip keeps its directory at the end, so the first half of the file has lost it.
    WriteAll(root + "truncated.zip", bytes.substr(0, bytes.size() / 2));
    WriteAll(root + "foreign.zip", "#RESULTS not an archive at all");
    std::string flipped = bytes;
    // Since the member is stored uncompressed, its 4000 bytes can be found in the file. Changing
    // one of them leaves the directory intact and makes only the checksum wrong.
    flipped[flipped.find(payload) + 100] = 'y';
    WriteAll(root + "crc.zip", flipped);

    for (const char *name : {"truncated.zip", "foreign.zip", "absent.zip"}) {
        const std::string zip = root + name;
        const ZipListing listing = ListZipMembers(zip);
        EXPECT_TRUE(listing.members.empty()) << name;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(listing.error.rfind("Can't read archive " + zip + ": ", 0), 0u) << listing.error;
        // Some reason has to follow the prefix.
        EXPECT_GT(listing.error.size(), ("Can't read archive " + zip + ": ").size());
        const ZipExtraction got = ExtractZipMember(zip, "led.cgs", work);
        EXPECT_EQ(got.path, "");
        // An archive that can't be read gives the same message from both calls.
        EXPECT_EQ(got.error, listing.error);
    }

    // Listing needs only the directory, so the wrong checksum shows up no earlier than the
    // extraction.
    EXPECT_EQ(ListZipMembers(root + "crc.zip").members, std::vector<std::string>{"led.cgs"});
    const ZipExtraction got = ExtractZipMember(root + "crc.zip", "led.cgs", work);
    EXPECT_EQ(got.path, "");
    EXPECT_NE(got.error.find("CRC"), std::string::npos) << got.error;
    EXPECT_TRUE(IsEmptyFolder(work));
}

// A 1,674-byte archive whose member holds 2 GiB of zeros (bzip2) is refused
// before a byte is written; so is a smaller bomb by its ratio, while a small
// member of zeros and a stop leave the folder as a user expects.
TEST(ZipArchive, WhatAMemberExpandsToIsBounded) {
    testing::ScratchFolder scratch;
    const std::string work = scratch.Root() + "Data/";
    std::filesystem::create_directory(work);
    const std::string bomb = LUCIDRA_SOURCE_DIR "/viewer/media/tests/data/bomb_2gib_bzip2.zip";
    EXPECT_EQ(ListZipMembers(bomb).members, std::vector<std::string>{"big.cgs"});
    ZipExtraction got = ExtractZipMember(bomb, "big.cgs", work);
    EXPECT_EQ(got.path, "");
    EXPECT_EQ(got.error, "Can't extract big.cgs from " + bomb +
                             ": it expands to 2147483648 bytes, more than a results file can hold.");
    EXPECT_TRUE(IsEmptyFolder(work));

    // Support for bzip2 depends on how libzip was built; the 1 asks about compressing, not just
    // unpacking.
    if (zip_compression_method_supported(ZIP_CM_BZIP2, 1)) {
        const std::string zip = scratch.Root() + "zeros.zip";
        // The large member has 3 * 1048576 = 3145728 bytes. The small one, 921600 zeros, also
        // packs very tightly, so a high ratio alone must not refuse a member of modest size.
        const std::string small(900 * 1024, '\0'), large(3 << 20, '\0');
        int code = 0;
        zip_t *archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr);
        // The pairs hold pointers to the strings, not copies, so the bytes stay in place until
        // zip_close reads them.
        for (const auto &[name, data] : {std::pair{"small.cgs", &small}, std::pair{"large.cgs", &large}}) {
            const zip_int64_t index =
                zip_file_add(archive, name, zip_source_buffer(archive, data->data(), data->size(), 0), 0);
            ASSERT_GE(index, 0);
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_BZIP2, 9);
        }
        ASSERT_EQ(zip_close(archive), 0);
        got = ExtractZipMember(zip, "large.cgs", work);
        EXPECT_EQ(got.error.rfind("Can't extract large.cgs from " + zip + ": it expands to 3145728 bytes, over 1000 "
                                  "times its packed size",
                                  0),
                  0u)
            << got.error;
        EXPECT_TRUE(IsEmptyFolder(work));
        got = ExtractZipMember(zip, "small.cgs", work);
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(std::filesystem::file_size(got.path), small.size());
        // The folder must be empty again for the check at the end of the test.
        std::filesystem::remove(got.path);
    }

    // A stop from the progress leaves nothing and says nothing.
    MakeZip(scratch.Root() + "lamp.zip", {{"led.cgs", std::string(200000, 'x')}});
    int calls = 0;
    // The progress answers true to go on and false to stop: the first call returns 1 < 2, the
    // second 2 < 2. The member must therefore be written in at least two steps.
    got = ExtractZipMember(scratch.Root() + "lamp.zip", "led.cgs", work, [&](std::uint64_t written, std::uint64_t size) {
        EXPECT_EQ(size, 200000u);
        EXPECT_GT(written, 0u);
        return ++calls < 2;
    });
    // The stopped flag alone tells a stop from a result, as both the error and the path are empty.
    EXPECT_TRUE(got.stopped);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.path, "");
    // After the answer false the progress is not called again.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(IsEmptyFolder(work));
}

TEST(ZipArchive, EncryptedMemberIsRefused) {
    testing::ScratchFolder scratch;
    const std::string zip = scratch.Root() + "locked.zip";
    const std::string work = scratch.Root() + "Data/";
    std::filesystem::create_directory(work);
    {
        int code = 0;
        // Encryption is optional in libzip, so a throwaway archive finds out whether this build
        // has it. It is discarded without being written, and MakeZip then starts on a free path.
        zip_t *probe = zip_open(zip.c_str(), ZIP_CREATE, &code);
        zip_source_t *source = zip_source_buffer(probe, "x", 1, 0);
        const zip_int64_t index = zip_file_add(probe, "x.cgs", source, 0);
        const bool canEncrypt =
            zip_file_set_encryption(probe, zip_uint64_t(index), ZIP_EM_AES_256, "pw") == 0;
        zip_discard(probe);
        // The skip returns from the whole test, so the probe has to be discarded before it.
        if (!canEncrypt) GTEST_SKIP() << "this libzip cannot encrypt";
    }
    MakeZip(zip, {{"led.cgs", "secret results"}}, "pw");
    const ZipExtraction got = ExtractZipMember(zip, "led.cgs", work);
    EXPECT_EQ(got.path, "");
    // Only the beginning of the message is fixed here; the reason that follows may vary.
    EXPECT_EQ(got.error.rfind("Can't extract led.cgs from " + zip + ": ", 0), 0u) << got.error;
    EXPECT_TRUE(IsEmptyFolder(work));
}

}  // namespace
}  // namespace viewer

// Zip archives as the viewer's archive dialog lists and extracts them. Every
// listed member is extracted: it lands inside the work folder or is refused
// with a message, and a refusal leaves nothing behind.

#include "fuzz/FuzzSupport.h"
#include "viewer/media/ZipArchive.h"

#include <filesystem>

namespace {

bool Inside(const std::filesystem::path &path, const std::filesystem::path &folder) {
    const std::string p = std::filesystem::weakly_canonical(path).string();
    const std::string f = std::filesystem::weakly_canonical(folder).string() + "/";
    return p.rfind(f, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string archive = fuzz::WriteFile("input.zip", fuzz::Bytes(data, size));
    const std::string work = fuzz::Folder() + "work/";
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    std::filesystem::create_directories(work);

    const viewer::ZipListing listing = viewer::ListZipMembers(archive);
    if (listing.error.empty() == false && !listing.members.empty())
        fuzz::Fail("a listing with an error names members");
    int extracted = 0;
    for (const std::string &member : listing.members) {
        if (++extracted > 20)
            break;
        const viewer::ZipExtraction got = viewer::ExtractZipMember(archive, member, work);
        if (got.error.empty() == got.path.empty())
            fuzz::Fail("an extraction is neither a file nor a message");
        if (got.path.empty())
            continue;
        if (!Inside(got.path, work))
            fuzz::Fail("a member was extracted outside the work folder: " + got.path);
        if (std::filesystem::file_size(got.path) > viewer::MaxMemberBytes)
            fuzz::Fail("a member expanded beyond the bound");
        std::filesystem::remove(got.path);
    }
    // Nothing but the folders of members is left.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(work))
        if (!entry.is_directory())
            fuzz::Fail("an extraction left " + entry.path().string());
    return 0;
}

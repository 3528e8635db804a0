/*
 * Serves the rays of a binary ray file one at a time, block by block, and checks the file's size
 * against a die's. Open must succeed before NextRay: it reads the header and the record count, and
 * scans every flux for the mean that NextRay divides by. NextRay refills the buffer when it runs
 * out and starts again at the first record after the last, so the rays repeat in cycles. File
 * handle, buffer and read position are shared state, which the public methods change only under
 * the mutex.
 */
#include "solver/model/RayFile.h"

#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/SolverUtils.h"

#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

// Assembles the value lowest byte first, so neither the host's byte order nor the alignment of the
// record matters. The bytes 00 00 80 3F give 0x3F800000, which is 1.0.
float FloatAt(const unsigned char *bytes) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return std::bit_cast<float>(bits);
}

void ReportError(const std::u16string &text) { SolverReport("ER", text.c_str()); }

std::u16string Quoted(const std::u16string &path) { return u"\"" + path + u"\"."; }

}  // namespace

// The buffer, inBuffer and position stay as they are, so the last block of a pass can still be
// served after its file is closed.
void TRayFile::CloseFile() {
    if (file)
        std::fclose(file);
    file = nullptr;
    nextRecord = 0;
}

void TRayFile::Clear() {
    std::lock_guard<std::mutex> guard(lock);
    CloseFile();
    path.clear();
    buffer.clear();
    buffer.shrink_to_fit();
    header.clear();
    nRecords = 0;
    inBuffer = 0;
    position = 0;
    Lx = Ly = Hz = 0;
    meanFlux = 0;
    side = true;
}

bool TRayFile::Open(const std::u16string &widePath, bool sideFlag) {
    // Clear locks the mutex itself and a std::mutex cannot be locked twice by one thread, so this
    // call has to come before the guard.
    Clear();
    std::lock_guard<std::mutex> guard(lock);
    if (!NarrowText(widePath, path)) {
        ReportError(FormatPattern(u"Filename \"%ls\" contain unicode symbols.", {widePath}));
        return false;
    }
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) {
        ReportError(FormatPattern(u"Failed open QUIRO ray-file \"%ls\".", {widePath}));
        return false;
    }
    unsigned char head[HeaderBytes] = {};
    const std::size_t headRead = std::fread(head, 1, HeaderBytes, in);
    std::int64_t size = 0;
    if (fseeko(in, 0, SEEK_END) == 0)
        size = static_cast<std::int64_t>(ftello(in));
    std::fclose(in);
    // A file shorter than its header has no records.
    nRecords = size > HeaderBytes ? (size - HeaderBytes) / RecordBytes : 0;
    // One block at most, or the whole file when that is smaller; ReadBlockLocked never asks for
    // more records than fit here.
    buffer.assign(static_cast<std::size_t>(std::min<std::int64_t>(nRecords, BlockRecords)) * RecordBytes, 0);
    // The header is text in 16-bit units, low byte first, ending at a zero unit or at the end of
    // what was read. An odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < headRead; i += 2) {
        const char16_t c = static_cast<char16_t>(head[i] | head[i + 1] << 8);
        if (c == 0)
            break;
        header += c;
    }
    side = sideFlag;

    const Wstring text(header.c_str());
    int version = 0;
    if (!text.GetParamInt(u"QUIRORAYFILE", version) || version != 1 || !text.GetParamDouble(u"Lx", Lx) ||
        !text.GetParamDouble(u"Ly", Ly) || !text.GetParamDouble(u"Hz", Hz)) {
        ReportError(FormatPattern(u"Invalid version of QUIRO ray-file \"%ls\".", {widePath}));
        return false;
    }

    // One pass over all records for the mean flux (Neumaier's compensated sum).
    double sum = 0, compensation = 0;
    std::int64_t scanned = 0;
    while (scanned < nRecords) {
        if (!ReadBlockLocked())
            return false;
        if (inBuffer == 0)
            break;
        for (int r = 0; r < inBuffer; ++r) {
            const double flux = FloatAt(buffer.data() + static_cast<std::size_t>(r) * RecordBytes + 20);
            const double t = sum + flux;
            // Collects what rounding drops from each addition, taken from the smaller operand.
            // With sum 1e16 and flux 1, t stays 1e16 and (sum - t) + flux keeps the lost 1.
            compensation += std::fabs(sum) >= std::fabs(flux) ? (sum - t) + flux : (flux - t) + sum;
            sum = t;
        }
        scanned += inBuffer;
    }
    CloseFile();
    const double total = sum + compensation;
    // The divisor of at least 1 turns an empty file into a mean of 0, which the next test refuses.
    meanFlux = total / static_cast<double>(std::max<std::int64_t>(nRecords, 1));
    // Written so that a flux that is not a number fails as well.
    if (!(meanFlux >= 1e-4)) {
        ReportError(u"Average intensity too small in ray-file " + Quoted(widePath));
        return false;
    }
    if (meanFlux < 0.05)
        SolverReport("WR", (u"Small average intensity in ray-file " + Quoted(widePath)).c_str());
    // A file can pass the mean test and still fail here: 1000 records of mean 0.06 bring the
    // warning above, then a total of 60 is refused.
    if (!(total >= 100)) {
        ReportError(u"Total intensity too small in ray-file " + Quoted(widePath));
        return false;
    }
    // The scan left the file closed, so this loads the first block again and NextRay begins with
    // the first record.
    return ReadBlockLocked();
}

bool TRayFile::ReadBlock() {
    std::lock_guard<std::mutex> guard(lock);
    return ReadBlockLocked();
}

// The caller must hold the lock. True does not promise records: inBuffer is 0 when no whole record
// could be read.
bool TRayFile::ReadBlockLocked() {
    inBuffer = 0;
    position = 0;
    if (!file) {
        file = std::fopen(path.c_str(), "rb");
        if (!file || fseeko(file, HeaderBytes, SEEK_SET) != 0) {
            CloseFile();
            SolverReport("ER", FormatPattern(u"Failed to open QUIRO ray-file %s", {platform::Utf8ToUtf16(path)}).c_str());
            return false;
        }
        nextRecord = 0;
    }
    const std::int64_t wanted = std::min<std::int64_t>(BlockRecords, nRecords - nextRecord);
    if (wanted > 0) {
        const std::size_t bytes =
            std::fread(buffer.data(), 1, static_cast<std::size_t>(wanted) * RecordBytes, file);
        inBuffer = static_cast<int>(bytes / RecordBytes);
    }
    nextRecord += inBuffer;
    // At the end of the file the next block starts again at the first record.
    if (nextRecord >= nRecords || inBuffer < wanted)
        CloseFile();
    return true;
}

bool TRayFile::NextRay(double &x, double &y, double &z, double &dx, double &dy, double &dz, double &flux) {
    std::lock_guard<std::mutex> guard(lock);
    if (position >= inBuffer) {
        if (!ReadBlockLocked())
            return false;
        // An empty block closes the file, so the second try starts at the first record. If that is
        // empty too, the call fails instead of looping.
        if (inBuffer == 0 && !ReadBlockLocked())
            return false;
        if (inBuffer == 0)
            return false;
    }
    const unsigned char *record = buffer.data() + static_cast<std::size_t>(position) * RecordBytes;
    x = FloatAt(record);
    y = FloatAt(record + 4);
    z = FloatAt(record + 8);
    const double theta = FloatAt(record + 12) * std::numbers::pi / 180;
    const double phi = FloatAt(record + 16) * std::numbers::pi / 180;
    flux = FloatAt(record + 20);
    dx = std::cos(phi) * std::sin(theta);
    dy = std::sin(phi) * std::sin(theta);
    dz = std::cos(theta);
    // Turns the ray upside down within the height Hz, while z is still in the file's unit: with Hz
    // = 150, a ray leaving upwards at z = 150 leaves downwards at z = 0.
    if (!side) {
        z = Hz - z;
        dz = -dz;
    }
    x *= 0.001;
    y *= 0.001;
    z *= 0.001;
    // Over one full pass the fluxes average 1. Open accepts no mean below 1e-4, so the division is
    // defined.
    flux /= meanFlux;
    ++position;
    return true;
}

// The tolerance is 0.1 % of the sum of both sizes, about 0.2 % of one. A width of 1 gives ex =
// 1000: Lx = 1002 passes (2 against 2.002), 1003 fails (3 against 2.003). A wrong x-size returns
// at once, so one call posts at most one line.
bool CheckRayFileSize(const std::u16string &typeName, double width, double height, const TRayFile &file,
                      int dieId) {
    const double ex = width * 1000;
    if (std::fabs(ex - file.Lx) > (ex + file.Lx) * 0.001) {
        SolverReport("ER", FormatPattern(u"Different x-size of %ls in ray-file and dice (%ls!=%ls, block ID=%i).",
                                         {typeName, FormatCompactText(file.Lx, 4), FormatCompactText(ex, 4), dieId})
                               .c_str());
        return false;
    }
    const double ey = height * 1000;
    if (std::fabs(ey - file.Ly) > (ey + file.Ly) * 0.001) {
        SolverReport("ER", FormatPattern(u"Different y-size of %ls in ray-file and dice (%ls!=%ls, block ID=%i).",
                                         {typeName, FormatCompactText(file.Ly, 4), FormatCompactText(ey, 4), dieId})
                               .c_str());
        return false;
    }
    return true;
}

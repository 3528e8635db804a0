/*
 * Reads and writes binary streams on two channels, with one set of field functions serving both
 * directions according to the mode of the open file. Small values gather in a buffer and reach the
 * file as length-prefixed chunks; blobs, section headers and items over 65535 bytes go straight to
 * the file between chunks. The first damage found is kept as the channel's status, which stops
 * later reads and writes. Reader and writer have to call matching fields in the same order between
 * open and close. A written file takes its final name in BsClose.
 */
#include "viewer/model/RWUtils.h"

#include "foundation/FDialogs.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/FileUtils.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

constexpr std::int32_t ChunkSize = 65535;
constexpr int MaxDepth = 10;
const char *const EndMark = "$END";

// State of one open file. In reading, filePos is the offset behind the loaded chunk, so the bytes
// from chunkPos to chunkLength are already counted in it; in writing, chunkPos is the fill of the
// buffer and those bytes are not counted yet.
struct Channel {
    bool open = false;
    std::string fileName;
    // A temporary stream is written beside its file and takes its place on
    // close, so a write the disk refuses leaves the stream parked before.
    std::string writingName;
    // A user's file (a view or model file) goes through the safe writer: its
    // temporary is written in place and renamed over the file on close.
    std::unique_ptr<platform::SafeFile> safe;
    int fd = -1;
    std::uint8_t mode = BsRead;
    std::uint8_t status = 0;
    int depth = 0;
    // Writing keeps the offset of the section's 8-byte end field here, reading the end offset
    // itself.
    std::int64_t sectionEnds[MaxDepth] = {};
    std::vector<std::uint8_t> buffer;
    std::int32_t chunkLength = 0;  // valid bytes when reading
    std::int32_t chunkPos = 0;     // 0-based next byte
    std::int64_t filePos = 0;      // our own offset in the file
    std::int64_t fileSize = 0;     // when reading
};

Channel channels[2];
std::uint16_t current = 1;

Channel &Ch() { return channels[current - 1]; }

// Closes the file; a file written only in part is dropped, and what was there
// before stays.
void CloseFile(Channel &ch) {
    if (ch.fd >= 0)
        ::close(ch.fd);
    ch.fd = -1;
    // status stays as it was, so BsOk and BsErrorText still answer for the closed stream until the
    // channel is opened again or reset.
    ch.open = false;
    ch.buffer = std::vector<std::uint8_t>();
    if (!ch.writingName.empty())
        ::unlink(ch.writingName.c_str());
    ch.writingName.clear();
    ch.safe.reset();
}

// The disk refused bytes: the partial file goes, and the operation stops with
// the file (the user's, or the work folder's stream) and the cause.
[[noreturn]] void WriteFailed(Channel &ch, const std::string &cause) {
    CloseFile(ch);
    std::string text = "Stream write error.\nCan not write file " + ch.fileName + ": " + cause + ".";
    if (cause == std::strerror(ENOSPC) || cause == std::strerror(EDQUOT))
        text += "\nCheck disk free space.";
    FatalError(text);
}

// A failed call's cause: its error code, or a full disk for a write that took nothing.
[[noreturn]] void WriteFailedWith(Channel &ch, ssize_t result) {
    WriteFailed(ch, std::strerror(result < 0 ? errno : ENOSPC));
}

// A whole temporary stream takes the place of the one parked before; a whole
// user's file replaces the earlier one.
void CommitFile(Channel &ch) {
    const int fd = ch.fd;
    // Cleared before the close, so that CloseFile on the failure path does not close the
    // descriptor a second time.
    ch.fd = -1;
    if (::close(fd) != 0)
        WriteFailedWith(ch, -1);
    if (ch.safe) {
        if (!ch.safe->Commit())
            WriteFailed(ch, ch.safe->Cause());
        ch.safe.reset();
        return;
    }
    if (::rename(ch.writingName.c_str(), ch.fileName.c_str()) != 0)
        WriteFailedWith(ch, -1);
    // An empty writingName tells CloseFile that nothing is left to delete.
    ch.writingName.clear();
}

void WriteRaw(Channel &ch, const void *data, std::int64_t n) {
    const char *bytes = static_cast<const char *>(data);
    std::int64_t done = 0;
    // write may take fewer bytes than asked, so the rest is sent again from done; an interrupted
    // call is repeated.
    while (done < n) {
        ssize_t written = ::write(ch.fd, bytes + done, std::size_t(n - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            WriteFailedWith(ch, written);
        done += written;
    }
    ch.filePos += n;
}

bool ReadRaw(Channel &ch, void *data, std::int64_t n) {
    // A length past the end of the file is refused before anything is read, and filePos moves only
    // when all n bytes have arrived.
    if (n < 0 || n > ch.fileSize - ch.filePos)
        return false;
    char *bytes = static_cast<char *>(data);
    std::int64_t done = 0;
    while (done < n) {
        ssize_t got = ::read(ch.fd, bytes + done, std::size_t(n - done));
        if (got <= 0)
            return false;
        done += got;
    }
    ch.filePos += n;
    return true;
}

void Fail(Channel &ch, std::uint8_t code) {
    // Keeps the first error, the later ones being likely results of it.
    if (ch.status == 0)
        ch.status = code;
}

// Lowest byte first on any host: 258 as two bytes is 2, 1.
template <typename U> void StoreLE(U value, std::uint8_t *out) {
    for (std::size_t i = 0; i < sizeof(U); ++i)
        out[i] = std::uint8_t(value >> (8 * i));
}

template <typename U> U LoadLE(const std::uint8_t *in) {
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        value |= U(in[i]) << (8 * i);
    return value;
}

void FlushChunk(Channel &ch) {
    // An empty chunk is never written, because LoadChunk takes a length below 1 for damage.
    if (ch.chunkPos == 0)
        return;
    std::vector<std::uint8_t> out(4 + std::size_t(ch.chunkPos));
    StoreLE(std::uint32_t(ch.chunkPos), out.data());
    std::memcpy(out.data() + 4, ch.buffer.data(), std::size_t(ch.chunkPos));
    ch.chunkPos = 0;
    WriteRaw(ch, out.data(), std::int64_t(out.size()));
}

void Put(Channel &ch, const void *data, std::int64_t n) {
    // Flushes early enough that a chunk of several values holds at most 65533 bytes; a single item
    // of 65534 or 65535 bytes still fits the emptied buffer. For n above ChunkSize the condition
    // holds too, so the raw block follows complete chunks.
    if (ch.chunkPos + 1 + n >= ChunkSize)
        FlushChunk(ch);
    if (n > ChunkSize) {
        WriteRaw(ch, data, n);
        return;
    }
    std::memcpy(ch.buffer.data() + ch.chunkPos, data, std::size_t(n));
    ch.chunkPos += std::int32_t(n);
}

bool ChunkConsumed(const Channel &ch) { return ch.chunkPos >= ch.chunkLength; }

bool LoadChunk(Channel &ch) {
    std::uint8_t head[4];
    if (!ReadRaw(ch, head, 4))
        return false;
    // A length of 2^31 or more turns negative here and fails the test below.
    std::int32_t length = std::int32_t(LoadLE<std::uint32_t>(head));
    if (length < 1 || length > ChunkSize || !ReadRaw(ch, ch.buffer.data(), length))
        return false;
    ch.chunkLength = length;
    ch.chunkPos = 0;
    return true;
}

// Bytes left for the reader: the rest of the chunk and of the file.
std::int64_t Remaining(const Channel &ch) {
    return (ch.chunkLength - ch.chunkPos) + (ch.fileSize - ch.filePos);
}

// Reads n bytes (dest may be null to drop them); false and a status on damage.
bool Get(Channel &ch, void *dest, std::int64_t n) {
    if (ch.status != 0)
        return false;
    if (n == 0)
        return true;
    if (n > ChunkSize) {
        // A raw block follows a flushed chunk, straight from the file.
        if (!ChunkConsumed(ch) || n > ch.fileSize - ch.filePos) {
            Fail(ch, BsBadFormat);
            return false;
        }
        bool done = dest != nullptr ? ReadRaw(ch, dest, n)
                                    : ::lseek(ch.fd, ch.filePos + n, SEEK_SET) >= 0;
        if (!done) {
            Fail(ch, BsBadFormat);
            return false;
        }
        // ReadRaw advances filePos itself; the seek does not.
        if (dest == nullptr)
            ch.filePos += n;
        return true;
    }
    if (ChunkConsumed(ch) && !LoadChunk(ch)) {
        Fail(ch, BsBadFormat);
        return false;
    }
    // A value never straddles two chunks.
    if (ch.chunkPos + n > ch.chunkLength) {
        Fail(ch, BsBadFormat);
        return false;
    }
    if (dest != nullptr)
        std::memcpy(dest, ch.buffer.data() + ch.chunkPos, std::size_t(n));
    ch.chunkPos += std::int32_t(n);
    return true;
}

// Common path of the fixed-size fields: a failed read yields zero, and a write on a channel with
// an error does nothing.
template <typename U> void Field(U &value) {
    Channel &ch = Ch();
    std::uint8_t bytes[sizeof(U)];
    if (ch.mode == BsWrite) {
        if (ch.status != 0)
            return;
        StoreLE(value, bytes);
        Put(ch, bytes, sizeof(U));
        return;
    }
    value = Get(ch, bytes, sizeof(U)) ? LoadLE<U>(bytes) : U(0);
}

void WriteString(Channel &ch, const std::string &text) {
    // The first byte tells the width of the length: 1, 2 or 4 bytes for kinds 1, 2 and 3, so a
    // text of 300 bytes starts with 2, 44, 1.
    std::uint8_t head[5];
    std::size_t headSize;
    if (text.size() < 256) {
        head[0] = 1;
        head[1] = std::uint8_t(text.size());
        headSize = 2;
    } else if (text.size() <= 65535) {
        head[0] = 2;
        StoreLE(std::uint16_t(text.size()), head + 1);
        headSize = 3;
    } else {
        head[0] = 3;
        StoreLE(std::uint32_t(text.size()), head + 1);
        headSize = 5;
    }
    Put(ch, head, std::int64_t(headSize));
    Put(ch, text.data(), std::int64_t(text.size()));
}

// Reads a string; a length beyond the rest of the file is damage, never an allocation.
bool ReadString(Channel &ch, std::string *text) {
    std::uint8_t kind = 0, bytes[4];
    std::int64_t length = 0;
    if (!Get(ch, &kind, 1))
        return false;
    if (kind == 1 && Get(ch, bytes, 1))
        length = bytes[0];
    else if (kind == 2 && Get(ch, bytes, 2))
        length = LoadLE<std::uint16_t>(bytes);
    else if (kind == 3 && Get(ch, bytes, 4))
        length = std::int32_t(LoadLE<std::uint32_t>(bytes));
    else {
        // Also reached when the length of a known kind could not be read; Fail then keeps the
        // earlier status.
        Fail(ch, BsBadFormat);
        return false;
    }
    if (length < 0 || length > Remaining(ch)) {
        Fail(ch, BsBadFormat);
        return false;
    }
    if (text == nullptr)
        return Get(ch, nullptr, length);
    text->resize(std::size_t(length));
    return Get(ch, text->data(), length);
}

void Open(std::uint8_t mode, const std::string &fileName, bool temporary) {
    Channel &ch = Ch();
    // A stream still open here is given up: what it wrote so far is discarded.
    if (ch.open)
        CloseFile(ch);
    ch = Channel();
    ch.fileName = fileName;
    ch.mode = mode == BsWrite ? BsWrite : BsRead;
    std::string cause;
    if (ch.mode == BsRead) {
        ch.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (temporary) {
        ch.writingName = fileName + ".new";
        ch.fd = ::open(ch.writingName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } else {
        // Section ends are written back in place, so the stream keeps a
        // descriptor of its own on the safe writer's temporary.
        ch.safe = std::make_unique<platform::SafeFile>();
        if (ch.safe->Open(fileName))
            ch.fd = ::open(ch.safe->TemporaryPath().c_str(), O_WRONLY | O_CLOEXEC);
        else
            cause = ch.safe->Cause();
    }
    struct stat info;
    if (ch.fd < 0 || ::fstat(ch.fd, &info) != 0) {
        // Taken before CloseFile, whose calls may change errno.
        if (cause.empty())
            cause = std::strerror(errno);
        CloseFile(ch);
        // A vanished stream of the work folder is named alone.
        FatalError(ch.mode == BsRead ? "Can't open file " + fileName
                                     : "Can't open file " + fileName + ": " + cause + ".");
    }
    ch.fileSize = ch.mode == BsRead ? std::int64_t(info.st_size) : 0;
    ch.buffer.assign(ChunkSize, 0);
    ch.open = true;
}

}  // namespace

// Gives up both streams, discarding unfinished writes, and selects channel 1.
void BsInit() {
    for (Channel &ch : channels) {
        CloseFile(ch);
        ch = Channel();
    }
    current = 1;
}

void BsSelectChannel(std::uint16_t channel) {
    // FatalError throws first, so current stays 1 or 2, the range Ch needs.
    if (channel != 1 && channel != 2)
        FatalError("Invalid stream channel.");
    current = channel;
}

std::uint16_t BsCurrentChannel() { return current; }

void BsOpen(std::uint8_t mode, const std::string &fileName) { Open(mode, fileName, false); }

void BsOpenTemp(std::uint8_t mode, std::uint16_t number) { Open(mode, TempFileName(number), true); }

// Reading checks that the end mark comes next, writing adds it and commits. Only a stream without
// error and without open sections is committed; in the other cases BsRelease discards the new
// bytes and the earlier file stays.
void BsClose() {
    Channel &ch = Ch();
    if (!ch.open)
        return;
    if (ch.status == 0) {
        if (ch.mode == BsRead) {
            std::string mark;
            if (!ReadString(ch, &mark) || mark != EndMark)
                Fail(ch, BsBadFormat);
        } else {
            WriteString(ch, EndMark);
            FlushChunk(ch);
        }
    }
    bool sectionsOpen = ch.status == 0 && ch.depth != 0;
    if (ch.status == 0 && !sectionsOpen && ch.mode == BsWrite)
        CommitFile(ch);
    // Released before FatalError, which throws and would leave the file open.
    BsRelease();
    if (sectionsOpen)
        FatalError("Invalig global sect on close.");
}

void BsRelease() { CloseFile(Ch()); }

std::uint8_t BsMode() { return Ch().mode; }

bool BsOk() { return Ch().status == 0; }

std::uint8_t BsStatus() { return Ch().status; }

void BsSetError(std::uint8_t code) { Fail(Ch(), code); }

std::string BsErrorText() {
    switch (Ch().status) {
    case BsIoError: return "I/O error.";
    case BsBadFormat: return "Invalid file format.";
    case BsBadVersion: return "Invalid program version.";
    case BsBadType: return "Invalid file type.";
    default: return "";
    }
}

void BsShowError() {
    std::string text = BsErrorText();
    if (!text.empty())
        ErrorBox(nullptr, QString::fromStdString(text), QString());
}

// Counts whole chunks as they are loaded, so the value moves in steps; a channel that is closed or
// writing gives 0.
float BsProgress(std::uint16_t channel) {
    if (channel != 1 && channel != 2)
        return 0;
    const Channel &ch = channels[channel - 1];
    if (!ch.open || ch.fileSize <= 0)
        return 0;
    return float(double(ch.filePos) / double(ch.fileSize));
}

void BsBeginSection(const std::string &name) {
    Channel &ch = Ch();
    if (ch.status != 0)
        return;
    if (ch.depth == MaxDepth)
        FatalError("Too many nested sections.");
    // The name's length has to fit one byte, so longer names are cut to 255 on both sides.
    std::uint8_t length = std::uint8_t(std::min<std::size_t>(name.size(), 255));
    if (ch.mode == BsWrite) {
        FlushChunk(ch);
        // Written with zeros for the end offset, which BsEndSection fills in. A section "ab" at
        // offset 100 takes 1 + 2 + 8 bytes, so filePos becomes 111 and the end field lies at 103.
        std::vector<std::uint8_t> header(1 + length + 8, 0);
        header[0] = length;
        std::memcpy(header.data() + 1, name.data(), length);
        WriteRaw(ch, header.data(), std::int64_t(header.size()));
        ch.sectionEnds[ch.depth++] = ch.filePos - 8;
        return;
    }
    // The header follows a flushed chunk, straight from the file.
    std::uint8_t n = 0, end[8];
    std::string found;
    bool read = ChunkConsumed(ch) && ReadRaw(ch, &n, 1);
    if (read) {
        found.resize(n);
        read = ReadRaw(ch, found.data(), n) && ReadRaw(ch, end, 8);
    }
    std::int64_t endOffset = read ? std::int64_t(LoadLE<std::uint64_t>(end)) : 0;
    // The end must lie between the header and the end of the file, so later seeks stay inside it.
    if (!read || found != name.substr(0, length) || endOffset < ch.filePos ||
        endOffset > ch.fileSize) {
        Fail(ch, BsBadFormat);
        return;
    }
    ch.sectionEnds[ch.depth++] = endOffset;
}

void BsEndSection() {
    Channel &ch = Ch();
    if (ch.status != 0)
        return;
    if (ch.depth == 0) {
        BsRelease();
        FatalError("Invalig global sect on close.");
    }
    --ch.depth;
    if (ch.mode == BsRead) {
        // Whatever the reader took of the section, the next item follows its end;
        // a reader that ran past the end has read the next item as its own.
        const std::int64_t end = ch.sectionEnds[ch.depth];
        // The writer flushes before it ends a section, so no chunk crosses the end and filePos can
        // be compared with it even while the chunk is partly read.
        if (ch.filePos > end) {
            Fail(ch, BsBadFormat);
        } else if (ch.filePos < end || !ChunkConsumed(ch)) {
            if (::lseek(ch.fd, end, SEEK_SET) < 0) {
                Fail(ch, BsBadFormat);
                return;
            }
            ch.filePos = end;
            // Forgets the loaded chunk, so that the next read loads one from the new position.
            ch.chunkPos = ch.chunkLength = 0;
        }
        return;
    }
    // The last chunk must be out before filePos is taken as the section's end.
    FlushChunk(ch);
    std::uint8_t end[8];
    StoreLE(std::uint64_t(ch.filePos), end);
    // pwrite leaves the write position alone, so the next item still goes to the end of the file.
    const ssize_t written = ::pwrite(ch.fd, end, 8, ch.sectionEnds[ch.depth]);
    if (written != 8)
        WriteFailedWith(ch, written);
}

// Moves to the end of the innermost section but leaves it open: BsEndSection is still due, and
// finds filePos already at the end.
void BsSkipSection() {
    Channel &ch = Ch();
    if (ch.mode != BsRead || ch.status != 0)
        return;
    if (ch.depth == 0) {
        BsRelease();
        FatalError("Invalig global sect on skip.");
    }
    std::int64_t end = ch.sectionEnds[ch.depth - 1];
    if (::lseek(ch.fd, end, SEEK_SET) < 0) {
        Fail(ch, BsBadFormat);
        return;
    }
    ch.filePos = end;
    ch.chunkPos = ch.chunkLength = 0;
}

// Looks ahead with pread, which does not move the file position, so the answer changes nothing for
// the reads that follow. Just the name is compared; BsBeginSection checks the end offset.
bool BsSectionFollows(const std::string &name) {
    Channel &ch = Ch();
    if (ch.mode != BsRead || ch.status != 0 || !ChunkConsumed(ch))
        return false;
    const std::size_t length = std::min<std::size_t>(name.size(), 255);
    if (ch.fileSize - ch.filePos < std::int64_t(1 + length + 8))
        return false;
    std::vector<char> header(1 + length);
    if (::pread(ch.fd, header.data(), header.size(), ch.filePos) != ssize_t(header.size()))
        return false;
    return std::uint8_t(header[0]) == length &&
           std::memcmp(header.data() + 1, name.data(), length) == 0;
}

// A name kept among the chunk's values, unlike a section header; reading a different name sets
// BsBadFormat.
void BsMark(const std::string &name) {
    Channel &ch = Ch();
    if (ch.status != 0)
        return;
    std::uint8_t length = std::uint8_t(std::min<std::size_t>(name.size(), 255));
    if (ch.mode == BsWrite) {
        Put(ch, &length, 1);
        Put(ch, name.data(), length);
        return;
    }
    std::uint8_t n = 0;
    std::string found;
    if (!Get(ch, &n, 1))
        return;
    found.resize(n);
    if (Get(ch, found.data(), n) && found != name.substr(0, length))
        Fail(ch, BsBadFormat);
}

// The bits travel as unsigned, the form in which StoreLE and LoadLE can shift them.
void BsInteger(std::int32_t &value) {
    std::uint32_t bits = std::uint32_t(value);
    Field(bits);
    value = std::int32_t(bits);
}

void BsCardinal(std::uint32_t &value) { Field(value); }
void BsWord(std::uint16_t &value) { Field(value); }
void BsByte(std::uint8_t &value) { Field(value); }

void BsBoolean(bool &value) {
    std::uint8_t byte = value ? 1 : 0;
    Field(byte);
    // A nonzero byte other than 1 also reads as true.
    value = byte != 0;
}

void BsChar(char &value) {
    std::uint8_t byte = std::uint8_t(value);
    Field(byte);
    // A failed read gives a blank instead of the zero Field returns.
    value = BsMode() == BsRead && !BsOk() ? ' ' : char(byte);
}

void BsSingle(float &value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    Field(bits);
    value = std::bit_cast<float>(bits);
}

void BsCoordinate(float &value) {
    BsSingle(value);
    // NaN and infinities count as damage, but just in reading; a write is not checked.
    if (BsMode() == BsRead && BsOk() && !std::isfinite(value))
        BsSetError(BsBadFormat);
}

void BsDouble(double &value) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    Field(bits);
    value = std::bit_cast<double>(bits);
}

namespace {

// count fields of width n, with the bytes of as many single fields: a chunk is
// flushed where a single field would have flushed it, and no value straddles
// two chunks.
template <typename U, typename T> void Fields(T *values, std::size_t count) {
    static_assert(sizeof(U) == sizeof(T));
    constexpr std::int64_t n = sizeof(U);
    constexpr bool native = std::endian::native == std::endian::little;
    Channel &ch = Ch();
    std::size_t done = 0;
    if (ch.mode == BsWrite) {
        while (done < count && ch.status == 0) {
            // Keeps the limit of Put: 8-byte values fill an empty chunk up to (65535 - 2) / 8 =
            // 8191 values, 65528 bytes, and the next one starts a new chunk.
            std::int64_t room = (ChunkSize - 2 - ch.chunkPos) / n;
            if (room <= 0) {
                FlushChunk(ch);
                continue;
            }
            const std::size_t m = std::min<std::size_t>(count - done, std::size_t(room));
            std::uint8_t *to = ch.buffer.data() + ch.chunkPos;
            // A little-endian host holds the values in the file's byte order already, so they are
            // copied in one piece.
            if constexpr (native) {
                std::memcpy(to, values + done, m * n);
            } else {
                for (std::size_t i = 0; i < m; ++i)
                    StoreLE(std::bit_cast<U>(values[done + i]), to + i * n);
            }
            ch.chunkPos += std::int32_t(m * n);
            done += m;
        }
        return;
    }
    while (done < count && ch.status == 0) {
        if (ChunkConsumed(ch) && !LoadChunk(ch)) {
            Fail(ch, BsBadFormat);
            break;
        }
        const std::int64_t whole = (ch.chunkLength - ch.chunkPos) / n;
        if (whole == 0) {
            Fail(ch, BsBadFormat);
            break;
        }
        const std::size_t m = std::min<std::size_t>(count - done, std::size_t(whole));
        const std::uint8_t *from = ch.buffer.data() + ch.chunkPos;
        if constexpr (native) {
            std::memcpy(values + done, from, m * n);
        } else {
            for (std::size_t i = 0; i < m; ++i)
                values[done + i] = std::bit_cast<T>(LoadLE<U>(from + i * n));
        }
        ch.chunkPos += std::int32_t(m * n);
        done += m;
    }
    // The values not read become zero, the same as after a failed single field.
    if (ch.mode == BsRead)
        std::fill(values + done, values + count, T(0));
}

}  // namespace

void BsDoubles(double *values, std::size_t count) { Fields<std::uint64_t>(values, count); }

void BsIntegers(std::int32_t *values, std::size_t count) { Fields<std::uint32_t>(values, count); }

void BsString(std::string &text) {
    Channel &ch = Ch();
    if (ch.mode == BsWrite) {
        if (ch.status == 0)
            WriteString(ch, text);
        return;
    }
    if (!ReadString(ch, &text))
        text.clear();
}

// Taken as one item, so the n bytes have to lie in one chunk when read; writing puts zeros to keep
// the layout.
void BsSkip(std::uint16_t n) {
    Channel &ch = Ch();
    if (ch.mode == BsRead) {
        Get(ch, nullptr, n);
    } else if (ch.status == 0) {
        const std::vector<std::uint8_t> zeros(n, 0);
        Put(ch, zeros.data(), n);
    }
}

void BsSkipString() {
    Channel &ch = Ch();
    if (ch.mode == BsRead) {
        ReadString(ch, nullptr);
    } else {
        std::string empty;
        BsString(empty);
    }
}

// Written outside the chunks at any size, as a 4-byte length and the bytes. Reading therefore
// needs the previous chunk used up, and checks the length against the rest of the file before it
// allocates.
void BsBlob(QByteArray &bytes) {
    Channel &ch = Ch();
    if (ch.status != 0)
        return;
    std::uint8_t head[4];
    if (ch.mode == BsWrite) {
        FlushChunk(ch);
        StoreLE(std::uint32_t(bytes.size()), head);
        WriteRaw(ch, head, 4);
        WriteRaw(ch, bytes.constData(), bytes.size());
        return;
    }
    // -1 stands for a length that could not be read, and falls under the same test as a negative
    // one.
    std::int64_t size = -1;
    if (ChunkConsumed(ch) && ReadRaw(ch, head, 4))
        size = std::int32_t(LoadLE<std::uint32_t>(head));
    if (size < 0 || size > ch.fileSize - ch.filePos) {
        Fail(ch, BsBadFormat);
        bytes.clear();
        return;
    }
    bytes.resize(qsizetype(size));
    if (!ReadRaw(ch, bytes.data(), size)) {
        Fail(ch, BsBadFormat);
        bytes.clear();
    }
}

// Unlike BsSkipString it writes nothing in write mode.
void BsSkipBlob() {
    QByteArray dropped;
    if (BsMode() == BsRead)
        BsBlob(dropped);
}

}  // namespace viewer

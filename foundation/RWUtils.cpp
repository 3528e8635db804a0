/*
 * Exchanges values with a text section of a file or a binary snapshot in memory through one set of
 * Ser routines; the mode given to SerOpen picks format and direction. A caller opens, calls SerKey
 * before the values of each record, and closes; reading must follow the order of writing. All
 * routines share one static state holding the open flag, the first error, the record line and the
 * stream, so one exchange runs at a time. The first error turns the later value calls into no-ops,
 * which lets a caller check once, after SerClose.
 */
#include "foundation/RWUtils.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "platform/Check.h"
#include "platform/NumberText.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"

#include <QByteArray>
#include <QFile>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

// ---------------------------------------------------------------------------
// MemoryStream

void MemoryStream::SetSize(std::size_t size) { bytes.resize(size); }

// Rewinds as well; SetSize leaves the position alone, so after shrinking it can lie past the end.
void MemoryStream::Clear() {
    bytes.clear();
    position = 0;
}

// Overwrites from the position and grows only for the excess: at position 4 of 6 bytes, writing 4
// resizes to 8. A count of 0 returns before memcpy, so data may then be null.
void MemoryStream::Write(const void *data, std::size_t count) {
    if (count == 0)
        return;
    if (position + count > bytes.size())
        bytes.resize(position + count);
    std::memcpy(bytes.data() + position, data, count);
    position += count;
}

bool MemoryStream::Read(void *data, std::size_t count) {
    // The first test keeps the unsigned subtraction from wrapping when the position lies past the
    // end. A failed read changes neither data nor position.
    if (position > bytes.size() || bytes.size() - position < count)
        return false;
    if (count > 0)
        std::memcpy(data, bytes.data() + position, count);
    position += count;
    return true;
}

// Bytes go out lowest first whatever the host's order: 0x1234 is stored as 34 12. The wider
// writers do the same.
void MemoryStream::WriteU16(std::uint16_t value) {
    const std::uint8_t b[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    Write(b, 2);
}

void MemoryStream::WriteU32(std::uint32_t value) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = std::uint8_t(value >> (8 * i));
    Write(b, 4);
}

void MemoryStream::WriteU64(std::uint64_t value) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = std::uint8_t(value >> (8 * i));
    Write(b, 8);
}

bool MemoryStream::ReadU16(std::uint16_t &value) {
    std::uint8_t b[2];
    if (!Read(b, 2))
        return false;
    value = std::uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool MemoryStream::ReadU32(std::uint32_t &value) {
    std::uint8_t b[4];
    if (!Read(b, 4))
        return false;
    // Reached only after a full read, so a short one leaves the caller's value as it was.
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(b[i]) << (8 * i);
    return true;
}

bool MemoryStream::ReadU64(std::uint64_t &value) {
    std::uint8_t b[8];
    if (!Read(b, 8))
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(b[i]) << (8 * i);
    return true;
}

// ---------------------------------------------------------------------------
// Serializer

namespace {

// A snapshot is grown ahead in steps of this size at every key, so that the many
// small writes of a snapshot do not reallocate one by one.
constexpr std::size_t StreamGrowStep = 4096;
// Stream strings carry a 16-bit length; this length value announces a 32-bit one
// after it, so longer strings survive a snapshot too.
constexpr std::uint16_t LongStringMark = 0xFFFF;

// Closes each snapshot: SerClose writes it and, when reading, expects it as the next string.
QString EndOfStream() { return QStringLiteral("$END"); }

// In text read recordLine is the line being parsed; in text write it is the record still being
// collected, not yet in the file. contentPosition counts bytes of the file, readPosition UTF-16
// units of the record line.
struct SerStateType {
    int mode = SerTextRead;
    int error = SerNoError;
    std::int32_t lineCounter = 0;
    QString recordLine;
    // Being 1-based, it also equals the 0-based index of the next unread character, which the
    // token readers rely on.
    qsizetype readPosition = 0;  // 1-based index of the last character consumed
    QString sectionName;
    MemoryStream *stream = nullptr;
    QByteArray content;  // text read: the whole file
    qsizetype contentPosition = 0;
    std::unique_ptr<QFile> file;  // text write
    bool open = false;
    // Size given to a stream when it is opened for writing; SerKey grows it from there.
    std::size_t writeOpenSize = 0;
};

SerStateType &State() {
    static SerStateType state;
    return state;
}

// Keeps the first error, so the message names the cause and not a failure that followed from it.
void Latch(SerStateType &s, int state) {
    if (s.error == SerNoError)
        s.error = state;
}

bool Active(const SerStateType &s) { return s.open && s.error == SerNoError; }

// The cast works because QChar and char16_t are both one UTF-16 unit.
QString FromUtf8(const char *data, qsizetype size) {
    const std::u16string text = platform::Utf8ToUtf16(std::string_view(data, std::size_t(size)));
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

std::string ToUtf8(const QString &text) {
    return platform::Utf16ToUtf8(std::u16string_view(
        reinterpret_cast<const char16_t *>(text.constData()), std::size_t(text.size())));
}

// Next line of the file without its CR LF or LF; false at the end of the file.
bool ReadLine(SerStateType &s, QString &line) {
    const qsizetype size = s.content.size();
    if (s.contentPosition >= size)
        return false;
    const qsizetype newline = s.content.indexOf('\n', s.contentPosition);
    const qsizetype end = newline < 0 ? size : newline;
    qsizetype stop = end;
    // The first test keeps an empty line from looking back at the byte before it. One CR is
    // dropped at most.
    if (stop > s.contentPosition && s.content[stop - 1] == '\r')
        --stop;
    line = FromUtf8(s.content.constData() + s.contentPosition, stop - s.contentPosition);
    // After a final newline the position equals the size, so the next call returns false instead
    // of an extra empty line.
    s.contentPosition = newline < 0 ? size : newline + 1;
    return true;
}

// The file is opened without text translation, so the CR LF written here reaches it unchanged. A
// short write counts as an I/O error.
void WriteLine(SerStateType &s, const QString &line) {
    if (!s.file)
        return;
    const std::string bytes = ToUtf8(line) + "\r\n";
    if (s.file->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        Latch(s, SerIoError);
}

// Strips spaces only; tabs and other white space stay part of the text.
QString TrimBlanks(const QString &text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

// The next record line: blank lines between records are what a hand edit
// leaves, not records. Returns the number of lines taken; past the end of the
// file the line is empty.
int ReadRecordLine(SerStateType &s, QString &line) {
    int nLines = 0;
    bool more = true;
    do {
        more = ReadLine(s, line);
        ++nLines;
    } while (more && TrimBlanks(line).isEmpty());
    return nLines;
}

// Where the record line's "=" stands when the line is key's record (blanks
// around the key and its case do not count); -1 otherwise.
qsizetype RecordKeyEnd(const QString &line, const QString &key) {
    // The first "=" splits the line, so later ones belong to the value. For " Width = 3" and key
    // "width" the result is 7.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || TrimBlanks(line.left(equals)).compare(key, Qt::CaseInsensitive) != 0)
        return -1;
    return equals;
}

// Leaves the record line, stream and open flag to the callers, which reset them where needed.
void CloseFiles(SerStateType &s) {
    if (s.file) {
        s.file->close();
        s.file.reset();
    }
    s.content.clear();
    s.contentPosition = 0;
}

// Text read: the next blank-separated token of the record line (only the blank
// separates). The read position is left on the blank that ends the token.
bool NextTextToken(SerStateType &s, QString &token) {
    const QString &line = s.recordLine;
    qsizetype i = s.readPosition;  // 0-based index of the first unread character
    while (i < line.size() && line[i] == QLatin1Char(' '))
        ++i;
    // Running out of tokens is a format error, so a record with too few values is caught here.
    if (i >= line.size()) {
        Latch(s, SerInvalidFormat);
        return false;
    }
    qsizetype j = i;
    while (j < line.size() && line[j] != QLatin1Char(' '))
        ++j;
    token = line.mid(i, j - i);
    // With "P=12 7" and position 2 the token is "12" and the position becomes 5, the index of the
    // "7". At the end of the line it stops at the line's size.
    s.readPosition = j < line.size() ? j + 1 : line.size();
    return true;
}

// The trailing blank separates this token from the next; SerKey trims the last one when it writes
// the record.
void WriteTextToken(SerStateType &s, const QString &token) {
    s.recordLine += token;
    s.recordLine += QLatin1Char(' ');
}

// The number parsers take byte strings, so a token with any character above 127 is refused before
// it gets to them.
bool ToAscii(const QString &text, std::string &out) {
    out.clear();
    for (QChar c : text) {
        if (c.unicode() > 127)
            return false;
        out.push_back(char(c.unicode()));
    }
    return true;
}

bool ReadIntegerToken(SerStateType &s, std::int64_t low, std::int64_t high, std::int64_t &value) {
    QString token;
    if (!NextTextToken(s, token))
        return false;
    std::string ascii;
    std::int32_t parsed = 0;
    // Parsing is 32-bit signed first, then narrowed to low..high: with 0..255 both -1 and 256 are
    // format errors. Larger unsigned values need SerCardinal.
    if (!ToAscii(token, ascii) || !platform::ParseInt32(ascii, parsed) || parsed < low ||
        parsed > high) {
        Latch(s, SerInvalidFormat);
        return false;
    }
    value = parsed;
    return true;
}

bool ReadRealToken(SerStateType &s, double &value) {
    QString token;
    if (!NextTextToken(s, token))
        return false;
    std::string ascii;
    if (!ToAscii(token, ascii) || !platform::ParseDouble(ascii, value)) {
        Latch(s, SerInvalidFormat);
        return false;
    }
    return true;
}

bool ReadSingleToken(SerStateType &s, float &value) {
    double parsed = 0;
    if (!ReadRealToken(s, parsed))
        return false;
    // Checked before the cast, since converting a double outside the float range is undefined;
    // 1e39 is refused as a format error.
    if (std::fabs(parsed) > double(std::numeric_limits<float>::max())) {
        Latch(s, SerInvalidFormat);
        return false;
    }
    value = float(parsed);
    return true;
}

template <typename Int>
QString IntegerText(Int value) {
    // Large enough for any 64-bit number with its sign, at most 20 characters. to_chars ignores
    // the locale, so no group separators slip in.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

// A value that cannot be read back (infinite or NaN) is written as 0, so that one bad
// number never makes the whole section unreadable; -0 is written as 0.
double WritableReal(double value) { return std::isfinite(value) && value != 0 ? value : 0.0; }

QString SingleText(float value) {
    std::string text = platform::FormatFixed(WritableReal(value), 10);
    // A small negative value that rounds to zero reads back as 0, which would
    // then be written without the sign: write it so at once.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return QString::fromLatin1(text);
}

QString DoubleText(double value) {
    return NormalizeNumberText(
        QString::fromLatin1(platform::FormatScientific(WritableReal(value), 10)));
}

// Stream helpers: a short read latches "invalid file format".
bool StreamRead(SerStateType &s, void *data, std::size_t count) {
    // The stream is dereferenced without a test: SerOpen latches an error for a null stream, and
    // the Ser routines come here only while no error is set.
    if (s.stream->Read(data, count))
        return true;
    Latch(s, SerInvalidFormat);
    return false;
}

bool StreamReadU16(SerStateType &s, std::uint16_t &value) {
    if (s.stream->ReadU16(value))
        return true;
    Latch(s, SerInvalidFormat);
    return false;
}

bool StreamReadU32(SerStateType &s, std::uint32_t &value) {
    if (s.stream->ReadU32(value))
        return true;
    Latch(s, SerInvalidFormat);
    return false;
}

bool StreamReadU64(SerStateType &s, std::uint64_t &value) {
    if (s.stream->ReadU64(value))
        return true;
    Latch(s, SerInvalidFormat);
    return false;
}

void StreamWriteString(MemoryStream &stream, const QString &value) {
    const std::size_t length = std::size_t(value.size());
    // A length of 65534 still fits the short form; 65535 equals the mark, so it is written as the
    // mark plus a 32-bit length. Lengths count UTF-16 units, two for a character outside the basic
    // plane.
    if (length < LongStringMark) {
        stream.WriteU16(std::uint16_t(length));
    } else {
        stream.WriteU16(LongStringMark);
        stream.WriteU32(std::uint32_t(length));
    }
    for (QChar c : value)
        stream.WriteU16(c.unicode());
}

bool StreamReadString(SerStateType &s, QString &value) {
    std::uint16_t shortLength = 0;
    if (!StreamReadU16(s, shortLength))
        return false;
    std::uint32_t length = shortLength;
    if (shortLength == LongStringMark && !StreamReadU32(s, length))
        return false;
    // Tested before the string is allocated, so a damaged length cannot request gigabytes. A
    // length of 10 needs 20 bytes left.
    const std::size_t remaining =
        s.stream->Position() <= s.stream->Size() ? s.stream->Size() - s.stream->Position() : 0;
    if (std::size_t(length) * 2 > remaining) {
        Latch(s, SerInvalidFormat);
        return false;
    }
    QString text(qsizetype(length), Qt::Uninitialized);
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint16_t unit = 0;
        // The result needs no check, because the length test above ensured that enough bytes
        // remain.
        s.stream->ReadU16(unit);
        text[qsizetype(i)] = QChar(unit);
    }
    // Assigned last, so a failed read leaves the caller's string as it was.
    value = text;
    return true;
}

// Text read mode zeroes the value after any error, an earlier one included.
bool ZeroAfterError(const SerStateType &s) { return s.mode == SerTextRead && s.error != SerNoError; }

// The shared shape of the 32-bit integer routines.
void SerSigned32(std::int32_t &value) {
    SerStateType &s = State();
    // An inactive exchange skips the switch but still reaches the zeroing below, so in text read
    // no stale value survives an earlier error.
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead: {
            std::int64_t parsed = 0;
            if (ReadIntegerToken(s, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max(), parsed))
                value = std::int32_t(parsed);
            break;
        }
        case SerTextWrite:
            WriteTextToken(s, IntegerText(value));
            break;
        case SerStreamRead: {
            std::uint32_t raw = 0;
            // The bits travel as unsigned and are reinterpreted, so -1 is stored as FF FF FF FF
            // and comes back as -1.
            if (StreamReadU32(s, raw))
                value = std::int32_t(raw);
            break;
        }
        case SerStreamWrite:
            s.stream->WriteU32(std::uint32_t(value));
            break;
        }
    }
    if (ZeroAfterError(s))
        value = 0;
}

// Serves both byte and word; the type's own maximum is the upper limit for text, so 256 fails for
// a byte and passes for a word.
template <typename Unsigned>
void SerUnsignedSmall(Unsigned &value) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead: {
            std::int64_t parsed = 0;
            if (ReadIntegerToken(s, 0, std::numeric_limits<Unsigned>::max(), parsed))
                value = Unsigned(parsed);
            break;
        }
        case SerTextWrite:
            WriteTextToken(s, IntegerText(unsigned(value)));
            break;
        case SerStreamRead:
            // Chosen at compile time by width: a byte is read straight into value, a word through
            // raw so that its byte order stays fixed.
            if constexpr (sizeof(Unsigned) == 1) {
                StreamRead(s, &value, 1);
            } else {
                std::uint16_t raw = 0;
                if (StreamReadU16(s, raw))
                    value = raw;
            }
            break;
        case SerStreamWrite:
            if constexpr (sizeof(Unsigned) == 1)
                s.stream->WriteU8(value);
            else
                s.stream->WriteU16(value);
            break;
        }
    }
    if (ZeroAfterError(s))
        value = 0;
}

QString ErrorText(const SerStateType &s) {
    switch (s.error) {
    case SerIoError:
        return QStringLiteral("I/O error.");
    case SerSectionMissing:
        return QStringLiteral("Section ") + s.sectionName + QStringLiteral(" not found.");
    case SerInvalidFormat:
        return QStringLiteral("Invalid file format (line ") + IntegerText(s.lineCounter) +
               QLatin1Char(')');
    case SerInvalidVersion:
        return QStringLiteral("Invalid program version.");
    default:
        return QString();
    }
}

}  // namespace

// Starts afresh, clearing the previous error and closing a file left open; a record still being
// collected then is dropped, so call SerClose first. The stream is kept as a pointer and must
// outlive the exchange.
void SerOpen(int mode, const QString &fileName, const QString &sectionName,
             MemoryStream *stream) {
    SerStateType &s = State();
    CloseFiles(s);
    s.mode = mode;
    s.error = SerNoError;
    s.lineCounter = 0;
    s.readPosition = 0;
    s.sectionName = sectionName;
    s.stream = nullptr;
    // Set before anything can fail, so SerClose does its clean-up after a failed open too; the
    // latched error keeps the value routines idle.
    s.open = true;
    switch (mode) {
    case SerTextRead: {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            Latch(s, SerIoError);
            break;
        }
        s.content = file.readAll();
        // readAll returns what it got even when reading breaks off, so the error is asked
        // separately and a partial content discarded.
        if (file.error() != QFileDevice::NoError) {
            s.content.clear();
            Latch(s, SerIoError);
            break;
        }
        // Without a section name, records are read from the top of the file, and SerClose skips
        // its check for "%END".
        if (sectionName.isEmpty())
            break;
        QString line;
        bool found = false;
        // The search leaves the position just behind the section line, so the first SerKey finds
        // the first record. That line is counted, which keeps line numbers relative to the file.
        while (!found && ReadLine(s, line)) {
            ++s.lineCounter;
            found = platform::IsSectionLine(ToUtf8(line), ToUtf8(sectionName));
        }
        if (!found)
            Latch(s, SerSectionMissing);
        break;
    }
    case SerTextWrite:
        s.file = std::make_unique<QFile>(fileName);
        // Appending keeps what the file already holds, so successive exchanges can write one
        // section after another.
        if (!s.file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            s.file.reset();
            Latch(s, SerIoError);
            break;
        }
        if (!sectionName.isEmpty())
            WriteLine(s, sectionName);
        break;
    case SerStreamRead:
    case SerStreamWrite:
        LUCIDRA_CHECK(stream != nullptr);
        if (stream == nullptr) {
            Latch(s, SerIoError);
            break;
        }
        s.stream = stream;
        // Sized before the position goes to 0, so writing starts at the front over any bytes that
        // remain.
        if (mode == SerStreamWrite)
            stream->SetSize(s.writeOpenSize);
        stream->SetPosition(0);
        break;
    default:
        LUCIDRA_CHECK(false && "unknown serializer mode");
        Latch(s, SerIoError);
        break;
    }
    // An empty record line means no record has begun; SerKey and SerClose test this to avoid
    // writing a blank line.
    s.recordLine.clear();
}

// Closing can latch errors of its own, so the result should be checked afterwards; the error
// survives until the next SerOpen. A second call does nothing.
void SerClose() {
    SerStateType &s = State();
    if (!s.open)
        return;
    switch (s.mode) {
    case SerTextRead:
        // A record the exchange did not ask for would be lost by the next save:
        // after the last one only "%END" may follow. A file cut before it is
        // left to whoever reads the file as a whole.
        if (Active(s) && !s.sectionName.isEmpty()) {
            QString line;
            bool more = true;
            do {
                more = ReadLine(s, line);
                ++s.lineCounter;
            } while (more && TrimBlanks(line).isEmpty());
            // Reaching the end of the file is no error here; a further record line, or any line
            // other than the end mark, is.
            if (more && platform::SectionLineName(ToUtf8(line)) != "%END")
                Latch(s, SerInvalidFormat);
        }
        break;
    case SerTextWrite:
        if (s.file) {
            // After an error the pending record is left out, yet the section still gets its end
            // line below.
            if (s.error == SerNoError && !s.recordLine.isEmpty())
                WriteLine(s, s.recordLine);  // the last record line keeps its blank
            WriteLine(s, QStringLiteral("%END"));
            // Written data may still sit in the buffer, so a full disk can first show up at the
            // flush or the close; both are checked.
            if (!s.file->flush())
                Latch(s, SerIoError);
            s.file->close();
            if (s.file->error() != QFileDevice::NoError)
                Latch(s, SerIoError);
        }
        break;
    case SerStreamRead:
        // The snapshot and the exchange routines disagree when "$END" is not next.
        if (Active(s)) {
            QString end;
            if (StreamReadString(s, end) && end != EndOfStream())
                Latch(s, SerInvalidFormat);
        }
        break;
    case SerStreamWrite:
        // The marker tells where the data ends, since SerKey may have grown the stream beyond it.
        // It is written even after an error.
        if (s.stream)
            StreamWriteString(*s.stream, EndOfStream());
        break;
    default:
        break;
    }
    CloseFiles(s);
    s.recordLine.clear();
    s.stream = nullptr;
    s.open = false;
}

// Looks ahead for an optional record: the position is put back and neither the line counter nor
// the current record changes, so SerKey can then read the same line. In the other modes the answer
// is false.
bool SerNextKeyIs(const QString &key) {
    SerStateType &s = State();
    if (!Active(s) || s.mode != SerTextRead)
        return false;
    const qsizetype position = s.contentPosition;
    QString line;
    ReadRecordLine(s, line);
    s.contentPosition = position;
    return RecordKeyEnd(line, key) >= 0;
}

// Starts a record. In text read the next non-blank line must carry this key, so records are taken
// strictly in order. Snapshots store no keys, and there the order of the value calls alone matches
// data to variables.
void SerKey(const QString &key) {
    SerStateType &s = State();
    if (!Active(s))
        return;
    switch (s.mode) {
    case SerTextRead: {
        QString line;
        s.lineCounter += ReadRecordLine(s, line);
        s.recordLine = line;
        s.readPosition = 0;
        const qsizetype equals = RecordKeyEnd(line, key);
        if (equals < 0) {
            Latch(s, SerInvalidFormat);
            return;
        }
        // The "=" counts as consumed: for "Size=5" it stands at index 4 and reading goes on at 5.
        s.readPosition = equals + 1;
        break;
    }
    case SerTextWrite:
        // A record can be written only once the next key or SerClose shows that it is complete,
        // because the values are appended to it piece by piece. The first key finds nothing to
        // write.
        if (!s.recordLine.isEmpty())
            WriteLine(s, TrimBlanks(s.recordLine));
        s.recordLine = key + QLatin1Char('=');
        break;
    case SerStreamWrite:
        // The first test prevents the subtraction from wrapping. With size 8192 and position 5000
        // only 3192 bytes are left, so the stream grows to 12288. Larger records still grow it
        // inside Write.
        if (s.stream->Position() > s.stream->Size() ||
            s.stream->Size() - s.stream->Position() < StreamGrowStep)
            s.stream->SetSize(s.stream->Size() + StreamGrowStep);
        break;
    default:
        break;
    }
}

void SerInteger(std::int32_t &value) { SerSigned32(value); }

// Colours share the signed routine, so one with its top bit set appears in the text as a negative
// number.
void SerColor(TColor &value) { SerSigned32(value); }

// Has its own text parsing because ReadIntegerToken goes through a signed 32-bit number and would
// refuse values above 2147483647.
void SerCardinal(std::uint32_t &value) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead: {
            QString token;
            if (NextTextToken(s, token)) {
                std::uint32_t parsed = 0;
                bool ok = false;
                ParseCardinal(token, parsed, ok);
                if (ok)
                    value = parsed;
                else
                    Latch(s, SerInvalidFormat);
            }
            break;
        }
        case SerTextWrite:
            WriteTextToken(s, CardinalToStr(value));
            break;
        case SerStreamRead:
            StreamReadU32(s, value);
            break;
        case SerStreamWrite:
            s.stream->WriteU32(value);
            break;
        }
    }
    if (ZeroAfterError(s))
        value = 0;
}

void SerByte(std::uint8_t &value) { SerUnsignedSmall(value); }

void SerWord(std::uint16_t &value) { SerUnsignedSmall(value); }

// Text output is rounded and turns infinity or NaN into 0, while a snapshot stores the exact bits,
// so it returns such values unchanged.
void SerSingle(float &value) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead:
            ReadSingleToken(s, value);
            break;
        case SerTextWrite:
            WriteTextToken(s, SingleText(value));
            break;
        case SerStreamRead: {
            std::uint32_t raw = 0;
            if (StreamReadU32(s, raw))
                value = std::bit_cast<float>(raw);
            break;
        }
        case SerStreamWrite:
            s.stream->WriteU32(std::bit_cast<std::uint32_t>(value));
            break;
        }
    }
    if (ZeroAfterError(s))
        value = 0;
}

void SerDouble(double &value) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead:
            ReadRealToken(s, value);
            break;
        case SerTextWrite:
            WriteTextToken(s, DoubleText(value));
            break;
        case SerStreamRead: {
            std::uint64_t raw = 0;
            // Goes through raw so that a short read does not touch value; unlike text read, stream
            // read does not zero it.
            if (StreamReadU64(s, raw))
                value = std::bit_cast<double>(raw);
            break;
        }
        case SerStreamWrite:
            s.stream->WriteU64(std::bit_cast<std::uint64_t>(value));
            break;
        }
    }
    if (ZeroAfterError(s))
        value = 0;
}

// The y axis is flipped in text form only: y = 3 is written as -3 and read back as 3. Snapshots
// keep the sign as it is in memory.
void SerPoint(float &x, float &y) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead: {
            float px = 0, py = 0;
            // Both numbers are read before either is assigned, so x and y stay a pair.
            if (ReadSingleToken(s, px) && ReadSingleToken(s, py)) {
                x = px;
                y = -py;  // files keep y upwards
            }
            break;
        }
        case SerTextWrite:
            WriteTextToken(s, SingleText(x));
            // Negating a y of 0 gives -0, which WritableReal turns into a plain 0.
            WriteTextToken(s, SingleText(-y));
            break;
        case SerStreamRead: {
            std::uint32_t rx = 0, ry = 0;
            if (StreamReadU32(s, rx) && StreamReadU32(s, ry)) {
                x = std::bit_cast<float>(rx);
                y = std::bit_cast<float>(ry);
            }
            break;
        }
        case SerStreamWrite:
            s.stream->WriteU32(std::bit_cast<std::uint32_t>(x));
            s.stream->WriteU32(std::bit_cast<std::uint32_t>(y));
            break;
        }
    }
    if (ZeroAfterError(s)) {
        x = 0;
        y = 0;
    }
}

void SerBoolean(bool &value) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead: {
            QString token;
            if (NextTextToken(s, token)) {
                // The match is exact, so a lower-case letter or a digit is a format error.
                if (token == QLatin1String("Y"))
                    value = true;
                else if (token == QLatin1String("N"))
                    value = false;
                else
                    Latch(s, SerInvalidFormat);
            }
            break;
        }
        case SerTextWrite:
            WriteTextToken(s, value ? QStringLiteral("Y") : QStringLiteral("N"));
            break;
        case SerStreamRead: {
            std::uint8_t raw = 0;
            if (StreamRead(s, &raw, 1))
                value = raw != 0;
            break;
        }
        case SerStreamWrite:
            s.stream->WriteU8(value ? 1 : 0);
            break;
        }
    }
    if (ZeroAfterError(s))
        value = false;
}

// Does not zero its value after an error: on failure the character stays what the caller passed
// in. The text form is a token of exactly one character, so a blank cannot be represented there.
void SerChar(QChar &value) {
    SerStateType &s = State();
    if (!Active(s))
        return;
    switch (s.mode) {
    case SerTextRead: {
        QString token;
        if (NextTextToken(s, token)) {
            if (token.size() == 1)
                value = token[0];
            else
                Latch(s, SerInvalidFormat);
        }
        break;
    }
    case SerTextWrite:
        WriteTextToken(s, QString(value));
        break;
    case SerStreamRead: {
        std::uint16_t raw = 0;
        if (StreamReadU16(s, raw))
            value = QChar(raw);
        break;
    }
    case SerStreamWrite:
        s.stream->WriteU16(value.unicode());
        break;
    }
}

void SerString(QString &value) {
    SerStateType &s = State();
    if (Active(s)) {
        switch (s.mode) {
        case SerTextRead: {
            // Strings are found by their apostrophes and not by blanks, so they may contain blanks
            // or be empty. A missing closing apostrophe is a format error.
            const qsizetype opening = s.recordLine.indexOf(QLatin1Char('\''), s.readPosition);
            const qsizetype closing =
                opening < 0 ? -1 : s.recordLine.indexOf(QLatin1Char('\''), opening + 1);
            if (closing < 0) {
                Latch(s, SerInvalidFormat);
                break;
            }
            value = s.recordLine.mid(opening + 1, closing - opening - 1);
            // For "N='a b' 5" the closing apostrophe is at index 6 and the position becomes 8, the
            // index of the "5". At the end of a line this lies one past its size, which the next
            // read takes as the end.
            s.readPosition = closing + 2;  // 1-based: just past the closing apostrophe
            break;
        }
        case SerTextWrite:
            // An apostrophe would end the string early and a line break would split
            // the record: both are changed in the caller's string too, so the model
            // keeps what the file holds.
            value.replace(QLatin1Char('\''), QLatin1Char('"'));
            value.replace(QLatin1Char('\r'), QLatin1Char(' '));
            value.replace(QLatin1Char('\n'), QLatin1Char(' '));
            s.recordLine += QLatin1Char('\'') + value + QStringLiteral("' ");
            break;
        case SerStreamRead:
            StreamReadString(s, value);
            break;
        // A snapshot carries any character, so the string is stored without the replacements made
        // for text.
        case SerStreamWrite:
            StreamWriteString(*s.stream, value);
            break;
        }
    }
    if (ZeroAfterError(s))
        value.clear();
}

// For values that belong in snapshots but not in files: in the text modes nothing is read or
// written and value stays as it is.
void SerRuntimeInt(std::int32_t &value) {
    SerStateType &s = State();
    if (!Active(s))
        return;
    if (s.mode == SerStreamRead) {
        std::uint32_t raw = 0;
        if (StreamReadU32(s, raw))
            value = std::int32_t(raw);
    } else if (s.mode == SerStreamWrite) {
        s.stream->WriteU32(std::uint32_t(value));
    }
}

void SerRuntimeInt(std::uint32_t &value) {
    // The round trip through the signed type keeps all 32 bits, so values above 2147483647
    // survive, and in text modes the caller gets the same number back.
    std::int32_t signedValue = std::int32_t(value);
    SerRuntimeInt(signedValue);
    value = std::uint32_t(signedValue);
}

int SerMode() { return State().mode; }

// Stays valid after SerClose, and is true before the first SerOpen as well.
bool SerOk() { return State().error == SerNoError; }

int SerErrorState() { return State().error; }

// Lets a caller report its own finding, such as a value it cannot accept, and so stop the rest of
// the exchange. It cannot replace an earlier error, and passing SerNoError does not clear one.
void SerSetError(int state) {
    if (state != SerNoError)
        Latch(State(), state);
}

QString SerErrorText() { return ErrorText(State()); }

// Shows nothing when there is no error, so it may be called after each exchange without a test.
void SerShowError(QWidget *owner) {
    const QString text = SerErrorText();
    if (!text.isEmpty())
        ErrorBox(owner, text, QString());
}

// Abandons an exchange without the closing work of SerClose: the pending record, "%END" and "$END"
// are not written and nothing is checked. The error state is kept.
void SerMarkClosed() {
    SerStateType &s = State();
    CloseFiles(s);
    s.recordLine.clear();
    s.stream = nullptr;
    s.open = false;
}

// Takes effect at the next open for stream writing, which then starts from an empty stream; a
// stream already open keeps its size.
void SerResetStreamSize() { State().writeOpenSize = 0; }

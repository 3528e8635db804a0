#pragma once

#include "foundation/ColorType.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QWidget;

// The sectioned serializer: one symmetric exchange routine per document layer reads
// or writes, depending on the mode the serializer was opened in, a text section of a
// project file, a fragment file or an in-memory snapshot (MemoryStream).
//
// There is one serializer per module (module-wide state, window thread only;
// exchanges never nest). Errors are latched: the first one wins, after it SerKey and
// the typed routines do nothing (text reads then give zero values), and the caller
// checks SerOk or calls SerShowError once after SerClose.
//
// Calling order: SerResetStreamSize, SerOpen, per record SerKey and its typed calls,
// SerClose, then SerOk / SerShowError.
//
// Text layout: the section line (omitted for an empty section name), one record line
// per key ("Key=" then tokens, each followed by one blank; the last record line keeps
// its trailing blank, the others are trimmed), then "%END". Files are UTF-8 with
// CR LF; CR LF and LF are read alike, and lines may be of any length.
// Stream layout: the raw values in call order, little-endian, then the string "$END".

// Growable in-memory byte stream of the serializer's stream modes (undo snapshots).
// Size is the logical size; writing past it extends it; reading past it fails.
class MemoryStream {
  public:
    std::size_t Size() const { return bytes.size(); }
    void SetSize(std::size_t size);  // new bytes are zero; the position is kept
    std::size_t Position() const { return position; }
    void SetPosition(std::size_t newPosition) { position = newPosition; }
    const std::uint8_t *Data() const { return bytes.data(); }
    void Clear();  // size and position 0

    // Writes at the position and moves it on; the gap, if any, is filled with zeros.
    void Write(const void *data, std::size_t count);
    // Reads count bytes and moves on; false (nothing read, position kept) when fewer remain.
    bool Read(void *data, std::size_t count);

    // Little-endian fields.
    void WriteU8(std::uint8_t value) { Write(&value, 1); }
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteU64(std::uint64_t value);
    bool ReadU8(std::uint8_t &value) { return Read(&value, 1); }
    bool ReadU16(std::uint16_t &value);
    bool ReadU32(std::uint32_t &value);
    bool ReadU64(std::uint64_t &value);

  private:
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

// Modes.
enum : int { SerTextRead = 0, SerTextWrite = 1, SerStreamRead = 2, SerStreamWrite = 3 };
// Error states.
enum : int {
    SerNoError = 0,
    SerIoError = 1,          // "I/O error."
    SerSectionMissing = 2,   // "Section <name> not found."
    SerInvalidFormat = 3,    // "Invalid file format (line <n>)"
    SerInvalidVersion = 4    // "Invalid program version."
};

// Starts an exchange and clears the error. Text read: the file is read and, for a
// non-empty section name, lines are skipped up to the one equal to it (state 2 when
// none is; state 1 when the file cannot be read). Text write: the file is appended to
// or created and the section line written. Stream modes use *stream (not owned; it
// must outlive the exchange): read from position 0, write after cutting it to size 0.
void SerOpen(int mode, const QString &fileName, const QString &sectionName,
             MemoryStream *stream);
// Ends the exchange. Text read of a section: the next non-blank line must be "%END", else state 3.
// Text write: writes the pending line and "%END". Stream read: "$END" must follow, else 3; write: writes it.
void SerClose();
// Starts a record: reads the next line, which must begin with key + "=" (state 3
// otherwise), or writes the pending line and starts key + "=".
void SerKey(const QString &key);
// Text read: whether the next record SerKey would read is key's; reads nothing.
// False in the other modes and while an error is latched.
bool SerNextKeyIs(const QString &key);

// Typed routines: read into or write from the value according to the mode. A call
// without SerKey before it adds to / takes from the current record line.
void SerInteger(std::int32_t &value);
void SerColor(TColor &value);
void SerCardinal(std::uint32_t &value);
void SerByte(std::uint8_t &value);
void SerWord(std::uint16_t &value);
void SerSingle(float &value);   // text: fixed, exactly 10 decimals
void SerDouble(double &value);  // text: 10 significant digits, tidied (1.5E0, 1E-3, 0E0)
void SerPoint(float &x, float &y);  // text: x and the negated y
void SerBoolean(bool &value);   // text: "Y" / "N"
void SerChar(QChar &value);     // text: a one-character token; a failed read keeps the value
// Text write replaces every apostrophe (and line break) in the caller's string first.
void SerString(QString &value);
// Run-time fields: exchanged in the stream modes only, nothing in the text modes.
void SerRuntimeInt(std::int32_t &value);
void SerRuntimeInt(std::uint32_t &value);

int SerMode();
bool SerOk();
int SerErrorState();
// Latches the state unless an error is already latched (4: version too new).
void SerSetError(int state);
// The message of the latched error; empty when there is none.
QString SerErrorText();
// Shows SerErrorText in an error box with an empty caption; nothing without an error.
void SerShowError(QWidget *owner);
// Marks the serializer closed (a file left open by an abandoned exchange is closed).
void SerMarkClosed();
// Size to which a stream opened for writing is cut: 0.
void SerResetStreamSize();

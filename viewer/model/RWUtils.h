#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

namespace viewer {

// The viewer's sectioned binary stream: view and model files and the numbered
// temporary streams of the work folder. Fields are written one by one,
// little-endian, through a 65,535-byte chunk buffer; named sections carry the
// offset of their end so a reader can skip them. Two independent channels;
// every routine works on the current one. One routine per layer serves both
// directions: each field routine reads or writes by the channel's mode.
//
// Errors in the data set a status (the first one sticks); from then on every
// field reads 0 and nothing is written, so a reader runs to its end and the
// caller tests BsOk once. A damaged stream never makes a read run past the end
// of the file nor allocates from a length it holds. A write that did not reach
// the disk, and a vanished temporary stream, delete the partial file and raise
// FatalErrorException (DebugProc.h) with the user's text: "Stream write
// error." and "Can not write file <path>: <cause>." (with "Check disk free
// space." when the disk is full). Nothing is written in place: a file is
// written beside itself (through platform::SafeFile, links followed and the
// earlier mode kept; a temporary stream beside its parked one) and replaces
// the earlier one only on a BsClose with every section closed, so a failed
// write keeps the file or the stream as it was.

enum : std::uint8_t { BsRead = 0, BsWrite = 1 };
enum : std::uint8_t { BsIoError = 1, BsBadFormat = 2, BsBadVersion = 3, BsBadType = 4 };

void BsInit();
void BsSelectChannel(std::uint16_t channel);
std::uint16_t BsCurrentChannel();
// Mode 0 opens an existing file for reading, mode 1 creates (replaces) it. A
// file that cannot be opened raises FatalErrorException ("Can't open file
// <path>", for writing followed by ": <cause>.").
void BsOpen(std::uint8_t mode, const std::string &fileName);
void BsOpenTemp(std::uint8_t mode, std::uint16_t number);
void BsClose();
void BsRelease();
std::uint8_t BsMode();
bool BsOk();
std::uint8_t BsStatus();
void BsSetError(std::uint8_t code);
// The text of the current channel's status; empty for 0.
std::string BsErrorText();
// Shows BsErrorText in the error box; nothing when the status is 0.
void BsShowError();
float BsProgress(std::uint16_t channel);

void BsBeginSection(const std::string &name);
void BsEndSection();
void BsSkipSection();
// Whether a section of this name begins here; nothing is read. Tells the
// layouts of different releases apart.
bool BsSectionFollows(const std::string &name);
void BsMark(const std::string &name);

void BsInteger(std::int32_t &value);
void BsCardinal(std::uint32_t &value);
void BsWord(std::uint16_t &value);
void BsByte(std::uint8_t &value);
void BsBoolean(bool &value);
void BsChar(char &value);
void BsSingle(float &value);
// A single that places something on the picture: read, one that is not a
// finite number makes the file "Invalid file format.". Any finite one is
// kept: a picture zoomed far out places lines and probes at any of them, and
// the drawing keeps their pixels in range.
void BsCoordinate(float &value);
void BsDouble(double &value);
void BsString(std::string &text);
// Whole arrays: the same bytes as count single fields, without their cost.
void BsDoubles(double *values, std::size_t count);
void BsIntegers(std::int32_t *values, std::size_t count);
// On writing a skip writes n zero bytes, a skipped string an empty one: only
// the layout of an older version has them.
void BsSkip(std::uint16_t n);
void BsSkipString();
// An object's own stream image (the report's rich text), stored as int32 size and bytes.
void BsBlob(QByteArray &bytes);
void BsSkipBlob();

}  // namespace viewer

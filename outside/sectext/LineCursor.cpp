/*
 * Reads text by lines or words, finds sections and writes lines ending in "\r\n". The cursor logic
 * moves only through Fetch, Tell and Seek, so it works alike on a stream and on lines held in
 * memory. Reading words leaves a half-read line in partLine, which NextLine, Restart and
 * GoToSection have to respect. Writing whole files goes through FileWriter, which remembers a
 * failed write until Close reports it.
 */
#include "outside/sectext/LineCursor.h"

#include "platform/SectionText.h"

#include <filesystem>
#include <system_error>

namespace sectext {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void DropLineEnd(std::string &line) {
    // std::getline has already removed the '\n', so only the '\r' of a "\r\n" end is left.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A folder opens like a file on Linux and then reads as empty: refuse it.
bool IsFolder(const std::string &path) {
    // With the error_code overload a missing path answers false instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

// ---- LineCursor -------------------------------------------------------------

bool LineCursor::FetchCounted(std::string &line) {
    if (!Fetch(line))
        return false;
    // Counted only on success, so a failed read at the end does not move the index.
    ++lineIndex;
    return true;
}

void LineCursor::Restart() {
    Seek(0);
    partLine.clear();
    partPos = 0;
    hasPartLine = false;
    lineIndex = 0;
}

bool LineCursor::NextLine(std::string &line) {
    // The rest of a line begun by NextWord counts as the next line: after "a" was taken from "a b
    // c", this gives "b c". A rest of blanks alone is dropped and a fresh line is fetched.
    if (hasPartLine) {
        hasPartLine = false;
        std::size_t start = partPos;
        while (start < partLine.size() && IsBlank(partLine[start]))
            ++start;
        if (start < partLine.size()) {
            line.assign(partLine, start, std::string::npos);
            return true;
        }
    }
    return FetchCounted(line);
}

bool LineCursor::NextWord(std::string &word) {
    for (;;) {
        if (hasPartLine) {
            std::size_t start = partPos;
            while (start < partLine.size() && IsBlank(partLine[start]))
                ++start;
            if (start < partLine.size()) {
                std::size_t end = start;
                while (end < partLine.size() && !IsBlank(partLine[end]))
                    ++end;
                word.assign(partLine, start, end - start);
                // The position stays on the blank behind the word, and the next call skips it.
                // Lines without words are passed over, so false means that no further line could
                // be fetched.
                partPos = end;
                return true;
            }
            hasPartLine = false;
        }
        if (!FetchCounted(partLine))
            return false;
        partPos = 0;
        hasPartLine = true;
    }
}

bool LineCursor::GoToSection(std::string_view name) {
    name = Trimmed(name);
    if (name.empty())
        return false;
    // Remember where we are: a section that is not there must not cost the caller
    // the rest of the file.
    const std::int64_t position = Tell();
    // Seek brings back only the position in the source, so the line count and the half-read line
    // are saved beside it.
    const int savedIndex = lineIndex;
    const bool savedHasPart = hasPartLine;
    const std::string savedPart = partLine;
    const std::size_t savedPos = partPos;

    // The half-read line must not survive a successful search, or the next read would return its
    // rest instead of text from the section.
    hasPartLine = false;
    if (platform::SearchSectionLine(
            name, savedIndex, [this](std::string &line) { return FetchCounted(line); }, [this] { Restart(); }))
        return true;
    // The saved state is put back only if the source really moved back; otherwise it would not
    // match the position.
    if (position >= 0 && Seek(position)) {
        lineIndex = savedIndex;
        hasPartLine = savedHasPart;
        partLine = savedPart;
        partPos = savedPos;
    }
    return false;
}

// ---- FileLineReader ---------------------------------------------------------

bool FileLineReader::Open(const std::string &path) {
    if (IsFolder(path))
        return false;
    stream.open(path, std::ios::in | std::ios::binary);
    atStart = true;
    return stream.is_open();
}

bool FileLineReader::Fetch(std::string &line) {
    if (!stream.is_open() || !std::getline(stream, line))
        return false;
    if (atStart) {
        atStart = false;
        if (std::string_view(line).substr(0, ByteOrderMark.size()) == ByteOrderMark)
            line.erase(0, ByteOrderMark.size());
    }
    DropLineEnd(line);
    return true;
}

std::int64_t FileLineReader::Tell() {
    if (!stream.is_open())
        return -1;
    // Reading past the end leaves flags set that make tellg answer -1; clearing them yields the
    // end position.
    stream.clear();
    return static_cast<std::int64_t>(stream.tellg());
}

bool FileLineReader::Seek(std::int64_t position) {
    if (!stream.is_open() || position < 0)
        return false;
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position));
    // The first line will be read again, so Fetch has to strip its byte order mark again.
    if (position == 0)
        atStart = true;
    return static_cast<bool>(stream);
}

// ---- LineList ---------------------------------------------------------------

bool LineList::Open(const std::string &filePath, int openMode) {
    lines.clear();
    next = 0;
    // The mode stays 0 until every step has succeeded. Mode 1 needs a readable file, mode 2 starts
    // with an empty list without reading, and mode 3 reads the file if it can be opened and
    // otherwise starts empty.
    mode = 0;
    path = filePath;
    if (openMode == 1) {
        if (!ReadAllLines(filePath, lines))
            return false;
    } else if (openMode == 3) {
        std::ifstream probe(filePath, std::ios::binary);
        if (probe.is_open() && !ReadAllLines(filePath, lines))
            return false;
    } else if (openMode != 2) {
        return false;
    }
    if (openMode != 1) {
        // Find out now, not at the end, whether the file can be written at all;
        // "a" neither truncates nor changes an existing file.
        std::FILE *f = std::fopen(filePath.c_str(), "ab");
        if (!f)
            return false;
        // A file that was missing exists from here on, with no content.
        std::fclose(f);
    }
    mode = openMode;
    Restart();
    return true;
}

// Mode 1 has nothing to store and counts as success. Otherwise the file is replaced by the list,
// with "\r\n" ends whatever it had before.
bool LineList::Save() const { return mode == 1 || WriteAllLines(path, lines); }

bool LineList::Fetch(std::string &line) {
    if (next >= lines.size())
        return false;
    line = lines[next++];
    return true;
}

bool LineList::Seek(std::int64_t position) {
    // Positions are line indexes here, not bytes. The list's size is allowed, because next stands
    // there once all lines are fetched.
    if (position < 0 || static_cast<std::size_t>(position) > lines.size())
        return false;
    next = static_cast<std::size_t>(position);
    return true;
}

// ---- FileWriter -------------------------------------------------------------

FileWriter::~FileWriter() {
    if (file)
        std::fclose(file);
}

bool FileWriter::Open(const std::string &path, bool append) {
    if (file)
        return false;
    bool closeLastLine = false;
    if (append) {
        // A file whose last line has no line end would swallow our first line.
        if (std::FILE *in = std::fopen(path.c_str(), "rb")) {
            // The seek fails on an empty file, which therefore gets no extra line end. A file
            // holding "abc" does get one, so a first line "x" gives "abc\r\nx\r\n".
            if (std::fseek(in, -1, SEEK_END) == 0) {
                int last = std::fgetc(in);
                closeLastLine = last != EOF && last != '\n';
            }
            std::fclose(in);
        }
    }
    file = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!file)
        return false;
    failed = false;
    if (closeLastLine)
        Write("\r\n");
    return true;
}

bool FileWriter::Write(std::string_view text) {
    if (!file)
        return false;
    // A short write stays recorded, so later writes and Close report failure even if their own
    // output succeeds.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
        failed = true;
    return !failed;
}

bool FileWriter::WriteLine(std::string_view text) { return Write(text) && Write("\r\n"); }

bool FileWriter::Close() {
    if (!file)
        return false;
    // fclose stands first so that the file is closed even after a failed write; its own result
    // matters because buffered data may fail only now.
    bool ok = std::fclose(file) == 0 && !failed;
    file = nullptr;
    return ok;
}

// ---- whole files ------------------------------------------------------------

bool ReadAllLines(const std::string &path, std::vector<std::string> &lines) {
    // Lines are added behind those already in the vector; LineList::Open clears it beforehand.
    if (IsFolder(path))
        return false;
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        return false;
    std::string line;
    bool first = true;
    while (std::getline(stream, line)) {
        if (first && std::string_view(line).substr(0, ByteOrderMark.size()) == ByteOrderMark)
            line.erase(0, ByteOrderMark.size());
        first = false;
        DropLineEnd(line);
        lines.push_back(line);
    }
    // The loop ends at the end of the file and on a read error alike; bad() tells the error apart.
    return !stream.bad();
}

bool WriteAllLines(const std::string &path, const std::vector<std::string> &lines) {
    FileWriter writer;
    if (!writer.Open(path, false))
        return false;
    // Single results can be ignored, since the writer keeps any failure for Close.
    for (const std::string &line : lines)
        writer.WriteLine(line);
    return writer.Close();
}

}  // namespace sectext

#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace sectext {

// Reads lines and blank-separated words from a source of lines, forward only.
// Words run across line ends; a line read after some words of a line returns the
// rest of that line when anything but blanks is left, else the next line. Lines
// are counted from 1; LineIndex() is the number of the line last taken from the
// source (0 before the first). Texts are UTF-8 bytes, kept as they are.
class LineCursor {
  public:
    virtual ~LineCursor() = default;

    bool NextLine(std::string &line);
    bool NextWord(std::string &word);
    // Moves to the line after a line that, without its surrounding blanks,
    // equals the name, searching forward from the current line and then from
    // the first line. When there is none the position stays where it was and
    // the result is false.
    bool GoToSection(std::string_view name);
    int LineIndex() const { return lineIndex; }

  protected:
    // The next line of the source without its line end; false at the end.
    virtual bool Fetch(std::string &line) = 0;
    // A position of the source that Seek can return to.
    virtual std::int64_t Tell() = 0;
    virtual bool Seek(std::int64_t position) = 0;
    // Back to the first line.
    void Restart();

  private:
    bool FetchCounted(std::string &line);

    std::string partLine;  // the line that words are being taken from
    std::size_t partPos = 0;
    bool hasPartLine = false;
    int lineIndex = 0;
};

// The lines of a text file opened for reading. CR LF and LF end lines alike;
// a byte-order mark at the start of the file is dropped; no length limit.
class FileLineReader final : public LineCursor {
  public:
    bool Open(const std::string &path);

  protected:
    bool Fetch(std::string &line) override;
    std::int64_t Tell() override;
    bool Seek(std::int64_t position) override;

  private:
    std::ifstream stream;
    bool atStart = true;
};

// Lines held in memory (the list entries): read like a file, appended to at the
// end, written to their file on Save.
class LineList final : public LineCursor {
  public:
    // Mode 1 reads the file (which must exist), 2 starts empty and replaces the
    // file on Save, 3 starts with the file's lines (none when it is missing) and
    // writes them back with the new ones on Save.
    bool Open(const std::string &path, int mode);
    int Mode() const { return mode; }
    int NLines() const { return static_cast<int>(lines.size()); }
    void SeekToStart() { Restart(); }
    void Append(std::string line) { lines.push_back(std::move(line)); }
    bool Save() const;

  protected:
    bool Fetch(std::string &line) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(next); }
    bool Seek(std::int64_t position) override;

  private:
    std::string path;
    int mode = 0;
    std::vector<std::string> lines;
    std::size_t next = 0;
};

// A text file opened for writing (mode 2 replaces it) or appending (mode 3 adds
// to it; a last line without its line end is closed first). Lines end in CR LF.
class FileWriter {
  public:
    FileWriter() = default;
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;
    ~FileWriter();

    bool Open(const std::string &path, bool append);
    bool Write(std::string_view text);
    bool WriteLine(std::string_view text);
    // Flushes and closes; false when any write or the close failed.
    bool Close();

  private:
    std::FILE *file = nullptr;
    bool failed = false;
};

// Reads a whole text file into lines, as FileLineReader does; false when the
// file cannot be read.
bool ReadAllLines(const std::string &path, std::vector<std::string> &lines);
// Writes the lines with CR LF ends, replacing the file.
bool WriteAllLines(const std::string &path, const std::vector<std::string> &lines);

}  // namespace sectext

#pragma once

#include <string>
#include <string_view>

// Forward reading of a whole 8-bit text file held in memory: blank-separated
// tokens, the rest of a line, whole lines and the search for the next line that
// contains a text. Lines end with LF or CR LF; a line may be of any length. The
// bytes are kept as they are (UTF-8 or not); callers convert names with
// platform::Utf8ToUtf16, which keeps invalid bytes.
class TextCursor {
  public:
    // Loads the file; false (and an empty text) when it cannot be read.
    bool Open(const std::string &path);
    void OpenText(std::string text);
    void Rewind() { position = 0; }
    bool AtEnd() const { return position >= text.size(); }
    const std::string &Text() const { return text; }
    std::size_t Position() const { return position; }
    // Bytes left after the cursor (a bound for counts read from the text).
    std::size_t Remaining() const { return position < text.size() ? text.size() - position : 0; }

    // The next blank-separated token; false at the end of the text.
    bool ReadToken(std::string &token);
    // The rest of the current line after the cursor, without its line end; the
    // cursor moves to the start of the next line. False at the end of the text.
    bool ReadLine(std::string &line);
    // Reads lines (the rest of the current one first) until one contains key;
    // true with that line in line and the cursor after it; false at the end.
    bool FindLineWith(std::string_view key, std::string &line);
    bool FindLineWith(std::string_view key) {
        std::string line;
        return FindLineWith(key, line);
    }

  private:
    std::string text;
    std::size_t position = 0;
};

// Parsers of whole tokens, independent of the locale: a decimal integer (optional
// sign) and a finite real (a "," is read as the decimal point). False when the
// token holds anything else.
bool ParseIntToken(std::string_view token, int &value);
bool ParseRealToken(std::string_view token, double &value);
// The leading decimal integer of a text (after blanks, with an optional sign), 0
// when there is none; digits beyond the int range give 0 as well.
int LeadingInt(std::string_view text);

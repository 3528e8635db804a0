#include "viewer/model/RdData.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>


namespace viewer {

namespace {

struct Reader {
    std::FILE *file = nullptr;
    std::int64_t fileSize = 0;
    int lineEndWidth = 1;
    std::int64_t bytesRead = 0;
    std::int64_t lineCount = 0;
    std::string currentLine;
    std::size_t lineLength = 0;  // usable part, up to a "!" comment
    std::size_t linePos = 0;     // 1-based next character; 0 = no line yet
    std::size_t tokenStart = 0;
    std::string sectionName;
    bool nanFound = false;
};

Reader reader;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string &text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

enum class TokenClass { Integer, Real, Text };

TokenClass Classify(const std::string &upper) {
    if (upper.empty())
        return TokenClass::Text;
    TokenClass cls = TokenClass::Integer;
    int points = 0, exponents = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        char c = upper[i];
        if (c == '+' || c == '-') {
            if (i != 0 && upper[i - 1] != 'E')
                return TokenClass::Text;
            cls = TokenClass::Real;
        } else if (c == ',' || c == '.') {
            if (++points > 1)
                return TokenClass::Text;
            cls = TokenClass::Real;
        } else if (c == 'E') {
            if (++exponents > 1)
                return TokenClass::Text;
            cls = TokenClass::Real;
        } else if (c < '0' || c > '9') {
            return TokenClass::Text;
        }
    }
    return cls;
}

// Loads the next line with something usable; false at the end of the file.
bool NextUsableLine() {
    // Lines are read into the one buffer, so a long file costs no allocations.
    std::string &line = reader.currentLine;
    while (ReadDataLine(line)) {
        std::size_t comment = line.find('!');
        if (comment != std::string::npos)
            line.resize(comment);
        TabsToSpaces(line);
        reader.lineLength = line.size();
        reader.linePos = 1;
        if (reader.lineLength != 0)
            return true;
    }
    reader.lineLength = 0;
    reader.linePos = 1;
    return false;
}

char At(std::size_t pos) { return reader.currentLine[pos - 1]; }

std::string KindMessage(const std::string &kind, bool withEquals) {
    std::string message;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = kind.find('|', start);
        if (!message.empty())
            message += " or ";
        message += '"' + kind.substr(start, bar - start) + '"';
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return message + (withEquals ? "=" : "") + " expected.";
}

bool KeywordMatches(const std::string &kind, const std::string &upperToken) {
    std::size_t start = 0;
    while (true) {
        std::size_t bar = kind.find('|', start);
        if (Upper(kind.substr(start, bar - start)) == upperToken)
            return true;
        if (bar == std::string::npos)
            return false;
        start = bar + 1;
    }
}

}  // namespace

bool OpenDataFile(const std::string &path) {
    CloseDataFile();
    reader = Reader();
    reader.file = std::fopen(path.c_str(), "rb");
    if (reader.file == nullptr)
        return false;
    char head[1000];
    std::size_t n = std::fread(head, 1, sizeof head, reader.file);
    bool lf = std::find(head, head + n, '\n') != head + n;
    bool cr = std::find(head, head + n, '\r') != head + n;
    reader.lineEndWidth = lf && cr ? 2 : 1;
    std::fseek(reader.file, 0, SEEK_END);
    reader.fileSize = std::ftell(reader.file);
    std::fseek(reader.file, 0, SEEK_SET);
    return true;
}

void CloseDataFile() {
    if (reader.file != nullptr)
        std::fclose(reader.file);
    reader.file = nullptr;
}

bool ReadDataLine(std::string &line) {
    line.clear();
    if (reader.file == nullptr)
        return false;
    // getline keeps NUL bytes and lines of any length; its buffer is reused.
    static char *raw = nullptr;
    static std::size_t capacity = 0;
    ssize_t n = ::getline(&raw, &capacity, reader.file);
    if (n < 0)
        return false;
    line.assign(raw, std::size_t(n));
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++reader.lineCount;
    reader.bytesRead += std::int64_t(line.size()) + reader.lineEndWidth;
    return true;
}

void ReadToken(const std::string &kindText, std::string &token, std::string &error) {
    if (!error.empty())
        return;
    std::string kind = kindText;
    char separator = ' ';
    if (kind.size() > 1 && kind.back() == '=') {
        separator = '=';
        kind.pop_back();
    }
    auto isSkipped = [&](char c) { return c == separator || c == ' '; };
    while (true) {
        if (reader.linePos == 0 || reader.linePos > reader.lineLength) {
            if (!NextUsableLine()) {
                token.clear();
                error = "Unexpected end of file.";
                return;
            }
        }
        reader.tokenStart = reader.linePos;
        while (reader.linePos <= reader.lineLength && isSkipped(At(reader.linePos)))
            ++reader.linePos;
        if (reader.linePos <= reader.lineLength)
            break;
    }
    std::size_t start = reader.linePos;
    while (reader.linePos <= reader.lineLength && At(reader.linePos) != separator)
        ++reader.linePos;
    token = reader.currentLine.substr(start - 1, reader.linePos - start);
    if (reader.linePos <= reader.lineLength)
        ++reader.linePos;  // past the separator
    if (separator == '=')
        token = Trimmed(token);

    std::string upper = Upper(token);
    if (upper == "NAN" || upper == "INF" || upper == "+INF" || upper == "-INF") {
        token = upper = "0";
        reader.nanFound = true;
    }
    TokenClass cls = Classify(upper);
    if (cls == TokenClass::Real) {
        std::size_t comma = token.find(',');
        if (comma != std::string::npos)
            token[comma] = '.';
    } else if (cls == TokenClass::Integer) {
        std::size_t zeros = token.find_first_not_of('0');
        token.erase(0, std::min(zeros, token.size() - 1));
        if (token.size() > 9)
            cls = TokenClass::Text;
    }

    std::string message;
    if (kind == "I") {
        if (cls != TokenClass::Integer)
            message = "Integer value expected.";
    } else if (kind == "R") {
        if (cls == TokenClass::Text)
            message = "Real value expected.";
    } else if (kind.size() >= 2 && !KeywordMatches(kind, upper)) {
        message = KindMessage(kind, separator == '=');
    }
    if (!message.empty()) {
        std::string prefix;
        if (!reader.sectionName.empty())
            prefix = "Section  " + reader.sectionName + "\r";
        error = prefix + "Line " + std::to_string(reader.lineCount) + ", positions " +
                std::to_string(reader.tokenStart) + " - " + std::to_string(reader.linePos) +
                ".\r" + message;
        return;
    }
    if (!token.empty() && token[0] == '#' && upper != "#END")
        reader.sectionName = token;
}

namespace {

// The next token's span on a blank-separated line, loading lines as needed.
bool PlainTokenSpan(std::size_t &start, std::size_t &end) {
    while (true) {
        if (reader.linePos == 0 || reader.linePos > reader.lineLength) {
            if (!NextUsableLine())
                return false;
        }
        std::size_t pos = reader.linePos;
        while (pos <= reader.lineLength && At(pos) == ' ')
            ++pos;
        if (pos <= reader.lineLength) {
            start = pos;
            end = pos;
            while (end <= reader.lineLength && At(end) != ' ')
                ++end;
            return true;
        }
        reader.linePos = reader.lineLength + 1;
    }
}

void TakePlainToken(std::size_t end) {
    reader.tokenStart = reader.linePos;
    reader.linePos = end <= reader.lineLength ? end + 1 : end;
}

}  // namespace

bool ReadPlainInteger(std::int32_t &value) {
    std::size_t start, end;
    if (!PlainTokenSpan(start, end))
        return false;
    const char *first = reader.currentLine.data() + start - 1;
    const char *last = reader.currentLine.data() + end - 1;
    const char *digits = first;
    while (digits + 1 < last && *digits == '0')
        ++digits;
    if (last - digits > 9)
        return false;
    for (const char *c = first; c != last; ++c)
        if (*c < '0' || *c > '9')
            return false;
    auto [stop, ec] = std::from_chars(digits, last, value);
    if (ec != std::errc() || stop != last)
        return false;
    TakePlainToken(end);
    return true;
}

bool ReadPlainReal(double &value) {
    std::size_t start, end;
    if (!PlainTokenSpan(start, end))
        return false;
    const char *first = reader.currentLine.data() + start - 1;
    const char *last = reader.currentLine.data() + end - 1;
    // Only what the classification takes for a number the same way: a sign
    // first or after the exponent, digits, one point, one exponent.
    int points = 0, exponents = 0;
    for (const char *c = first; c != last; ++c) {
        if (*c >= '0' && *c <= '9')
            continue;
        if (*c == '.') {
            if (++points > 1)
                return false;
        } else if (*c == 'e' || *c == 'E') {
            if (++exponents > 1)
                return false;
        } else if (*c == '-' || *c == '+') {
            // from_chars takes no leading "+": that one goes the long way.
            bool afterExponent = c != first && (c[-1] == 'e' || c[-1] == 'E');
            if (!afterExponent && (c != first || *c == '+'))
                return false;
        } else {
            return false;
        }
    }
    auto [stop, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || stop != last)
        return false;
    TakePlainToken(end);
    return true;
}

void ReadWholeLine(std::string &line) {
    ReadDataLine(line);
    TabsToSpaces(line);
    line = Trimmed(line);
}

namespace {

// The rest of the usable line between open and close; false when only blanks
// precede open, close follows, and no second open comes before it.
bool EnclosedText(char open, char close, std::string &text) {
    std::size_t pos = std::max<std::size_t>(reader.linePos, 1);
    while (pos <= reader.lineLength && At(pos) == ' ')
        ++pos;
    if (reader.linePos == 0 || pos > reader.lineLength || At(pos) != open)
        return false;
    std::size_t end = pos + 1;
    while (end <= reader.lineLength && At(end) != close) {
        if (open != close && At(end) == open)
            return false;
        ++end;
    }
    if (end > reader.lineLength)
        return false;
    text = Trimmed(reader.currentLine.substr(pos, end - pos - 1));
    reader.linePos = end + 1;
    return true;
}

}  // namespace

void ReadQuotedText(std::string &text, std::string &error) {
    if (!error.empty())
        return;
    if (!EnclosedText('"', '"', text))
        error = "Line " + std::to_string(reader.lineCount) + ". Quatered text expected.";
}

void ReadBracketText(std::string &text, std::string &error) {
    if (!error.empty())
        return;
    if (!EnclosedText('(', ')', text))
        error = "Line " + std::to_string(reader.lineCount) + ". Text in brackets expected.";
}

bool MoreOnLine() {
    if (reader.linePos == 0)
        return false;
    for (std::size_t pos = reader.linePos; pos <= reader.lineLength; ++pos)
        if (At(pos) != ' ')
            return true;
    return false;
}

void DropLineRest() {
    if (reader.linePos != 0)
        reader.linePos = reader.lineLength + 1;
}

bool DataEof() {
    if (reader.file == nullptr)
        return true;
    int c = std::getc(reader.file);
    if (c == EOF)
        return true;
    std::ungetc(c, reader.file);
    return false;
}

void TabsToSpaces(std::string &text) { std::replace(text.begin(), text.end(), '\t', ' '); }

std::string LinePrefix() { return "Line " + std::to_string(reader.lineCount) + ".\r"; }

void SetSectionName(const std::string &name) { reader.sectionName = name; }

bool NanFound() { return reader.nanFound; }

float ReadProgress() {
    return reader.fileSize > 0 ? float(double(reader.bytesRead) / double(reader.fileSize)) : 0;
}

std::int64_t LineCount() { return reader.lineCount; }

std::int64_t RemainingBytes() { return std::max<std::int64_t>(reader.fileSize - reader.bytesRead, 0); }

bool TokenToDouble(const std::string &token, double &value) {
    std::string text = Trimmed(token);
    std::size_t comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

bool TokenToInt(const std::string &token, std::int32_t &value) {
    std::string text = Trimmed(token);
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

}  // namespace viewer

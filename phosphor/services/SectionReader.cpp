/*
 * Reads one named section of a file line by line, checks its structure and reports damage with the
 * section name and line number. A reader is created and opened, its lines are taken through the
 * checking methods, and End confirms the closing line. All reading goes through Read, which stops
 * at the first line beginning with "%" and remembers it for End. The checks report through Fail
 * and return false, so a caller can stop at the first error. The name of the current section is
 * shared by all readers, so that ReportDamagedLine can name it too.
 */
#include "phosphor/services/SectionReader.h"

#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "platform/KeyedRecord.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Empty while no section is being read. Readers save the value on construction and put it back on
// destruction, so nested readers must end in reverse order of their creation.
std::u16string &CurrentSection() {
    static std::u16string section;
    return section;
}

// Folds only A to Z; all other characters must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameKey(const std::u16string &a, const char16_t *b) {
    const std::u16string_view other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(other[i]))
            return false;
    return true;
}

std::u16string LineText(int line) { return FormatPattern(u"line %i: ", {line}); }

}  // namespace

std::u16string TrimmedText(const std::u16string &text) {
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return u"";
    const std::size_t last = text.find_last_not_of(u" \t");
    return text.substr(first, last - first + 1);
}

bool IsBlankText(const std::u16string &text) { return text.find_first_not_of(u" \t") == std::u16string::npos; }

// Strips blanks around items, keys and values: " a = 1 ; b=2 " becomes "a=1;b=2". Only the first
// "=" of an item separates, and a later one stays in the value.
std::u16string PlainParameterText(const std::u16string &text) {
    const std::u16string line = TrimmedText(text);
    std::u16string plain;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(u';', start);
        const std::u16string piece = line.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        const std::size_t equals = piece.find(u'=');
        if (equals == std::u16string::npos)
            plain += TrimmedText(piece);
        else
            plain += TrimmedText(piece.substr(0, equals)) + u"=" + TrimmedText(piece.substr(equals + 1));
        // A closing ";" leaves one empty last piece, so "a=1;" keeps its semicolon.
        if (end == std::u16string::npos)
            break;
        plain += u';';
        start = end + 1;
    }
    return plain;
}

void ReportDamagedLine(int file, const std::u16string &cause) {
    const int line = SectextLineIndex(file);
    // Outside a section the report carries only the line number, and the cause is dropped.
    if (CurrentSection().empty()) {
        ReportMessage("ER", u"#ER_IFF", line, u"");
        return;
    }
    ReportMessage("ER", u"#ER_SCD", CurrentSection().c_str(), (LineText(line) + cause).c_str());
}

SectionReader::SectionReader(int file_, const char16_t *section_)
    : file(file_), section(section_ ? section_ : u""), outerSection(CurrentSection()) {
    // Comes after outerSection has taken the old name; the destructor needs that to restore it.
    CurrentSection() = section;
}

// The pointer leads into the shared string itself, which is safe to pass because section copies it
// before the body assigns to that string.
SectionReader::SectionReader(int file_) : SectionReader(file_, CurrentSection().c_str()) {}

SectionReader::~SectionReader() { CurrentSection() = outerSection; }

bool SectionReader::Open() {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FNF", u"", u"");
        return false;
    }
    if (!SectextGoToSection(section.c_str(), file)) {
        ReportMessage("ER", u"#ER_SNF", section.c_str(), u"");
        return false;
    }
    ended = false;
    return true;
}

int SectionReader::Line() const { return SectextLineIndex(file); }

bool SectionReader::Read(Wbuffer &line) {
    // Once the end is met the file is not touched again, so repeated calls cannot run into the
    // next section.
    if (ended)
        return false;
    if (!SectextReadLine(line, file)) {
        ended = true;
        // An empty endLine tells End that the file ran out without a section line.
        endLine.clear();
        return false;
    }
    // Any section line ends this one: "%END", or the next section when the end
    // line was deleted (the end check names that).
    const std::u16string trimmed = TrimmedText(line.Str());
    // Tests for a prefix after trimming, so an indented "%END" ends the section as well.
    if (trimmed.rfind(u"%", 0) == 0) {
        ended = true;
        endLine = trimmed;
        return false;
    }
    return true;
}

// max itself is allowed: with max 5, a count of 5 passes and 6 fails.
bool SectionReader::Count(int n, int max, const char16_t *key) {
    if (n < 0)
        return Fail(FormatPattern(u"the count %ls=%i is below 0.", {std::u16string(key), n}));
    // A written count beyond int reads as the int's limit: that number was never written.
    if (n == std::numeric_limits<int>::max())
        return Fail(FormatPattern(u"the count %ls is above %i.", {std::u16string(key), max}));
    if (n > max)
        return Fail(FormatPattern(u"the count %ls=%i is above %i.", {std::u16string(key), n, max}));
    return true;
}

// Blank lines count as lines here, unlike in NonBlank.
bool SectionReader::AnyLine(Wbuffer &line, const std::u16string &what) {
    if (Read(line))
        return true;
    return Fail(u"the section ends where " + what + u" was expected.");
}

bool SectionReader::ParameterLine(Wbuffer &line, const std::u16string &what) {
    if (!AnyLine(line, what))
        return false;
    // Keys are read without regard to case, so "wlmax" repeats "WlMax".
    const std::u16string text = line.Str();
    if (const std::u16string cause = platform::RepeatedKeyCause(text); !cause.empty())
        return Fail(cause);
    // A key given again with the same value is held once, so an edit of it
    // on a page changes the one item and the save cannot contradict itself.
    if (const std::u16string folded = platform::FoldedRecord(text); folded != text)
        line.Assign(folded.c_str());
    return true;
}

bool SectionReader::NonBlank(Wbuffer &line) {
    while (Read(line))
        if (!IsBlankText(line.Str()))
            return true;
    return false;
}

bool SectionReader::NonBlank(Wbuffer &line, const std::u16string &what) {
    return NonBlank(line) || Fail(u"the section ends where " + what + u" was expected.");
}

// Accepts the keys in any order and case, then rewrites the line in the order and spelling of the
// list. With keys A and B, "b=2;A=1;C=3" becomes "A=1;B=2;" and C is reported as a warning. A
// missing key, a conflicting repeat or an item without a key fails.
bool SectionReader::Keys(Wbuffer &line, std::initializer_list<const char16_t *> keys) {
    std::u16string expected;
    for (const char16_t *key : keys)
        expected += std::u16string(key) + u"=...;";
    if (!NonBlank(line))
        return Fail(u"the section ends where \"" + expected + u"\" was expected.");
    // values and found run parallel to keys: index k means the same key in all three.
    std::vector<std::u16string> values(keys.size());
    std::vector<bool> found(keys.size(), false);
    std::vector<std::u16string> unknown;
    const std::u16string text = line.Str();
    const std::u16string wrongLine = u"\"" + TrimmedText(text) + u"\" where \"" + expected + u"\" was expected.";
    if (const std::u16string cause = platform::RepeatedKeyCause(text); !cause.empty())
        return Fail(cause);
    for (const platform::KeyedItem<char16_t> &item : platform::KeyedItems(text)) {
        if (!item.keyed)
            return Fail(wrongLine);
        const std::u16string key(item.key);
        std::size_t k = 0;
        for (const char16_t *known : keys) {
            if (SameKey(key, known))
                break;
            ++k;
        }
        if (k == keys.size()) {
            // Each unknown spelling is kept once, so a repeated key gives one warning.
            if (std::find(unknown.begin(), unknown.end(), key) == unknown.end())
                unknown.push_back(key);
            continue;
        }
        // The same value again is the same line.
        found[k] = true;
        values[k] = std::u16string(item.value);
    }
    std::u16string plain;
    std::size_t k = 0;
    for (const char16_t *key : keys) {
        if (!found[k])
            return Fail(wrongLine);
        plain += std::u16string(key) + u"=" + values[k] + u";";
        ++k;
    }
    // Warned about only after every expected key was found, so a rejected line produces its error
    // alone.
    for (const std::u16string &key : unknown)
        ReportMessage("WR", u"#WR_SCK", section.c_str(),
                      (LineText(Line()) + u"the key \"" + key + u"\" means nothing here and is left out.").c_str());
    line.Assign(plain.c_str());
    return true;
}

bool SectionReader::Mark(const char16_t *mark) {
    Wbuffer line;
    if (!NonBlank(line))
        return Fail(u"the section ends where \"" + std::u16string(mark) + u"\" was expected.");
    // Compared exactly, including case, unlike the keys of a line.
    if (TrimmedText(line.Str()) != mark)
        return Fail(u"\"" + TrimmedText(line.Str()) + u"\" where \"" + mark + u"\" was expected.");
    return true;
}

// Skips non-blank lines until one equals mark. With marked set, the first skipped line must begin
// with "#", or the search fails at once; the lines after it may hold anything but stop.
bool SectionReader::SkipTo(const char16_t *mark, const char16_t *stop, bool marked) {
    Wbuffer line;
    int first = 0, last = 0;
    for (;;) {
        if (!NonBlank(line))
            return Fail(u"the section ends where \"" + std::u16string(mark) + u"\" was expected.");
        const std::u16string text = TrimmedText(line.Str());
        if (text == mark)
            break;
        if (stop && text == stop)
            return Fail(u"\"" + text + u"\" where \"" + mark + u"\" was expected.");
        if (marked && first == 0 && text.rfind(u"#", 0) != 0)
            return Fail(u"\"" + text + u"\" where \"" + mark + u"\" was expected.");
        last = Line();
        if (first == 0)
            first = last;
    }
    // Reached only when mark was found, so a failed search reports its error without this warning.
    if (first > 0)
        ReportMessage("WR", u"#WR_SCK", section.c_str(),
                      (first == last ? LineText(first) + u"the line means nothing here and is left out."
                                     : FormatPattern(u"lines %i to %i: ", {first, last}) +
                                           u"the lines mean nothing here and are left out.")
                          .c_str());
    return true;
}

bool SectionReader::End(const std::u16string &what) {
    Wbuffer line;
    // Blank lines before the end are accepted; any other line left over is an error that quotes
    // it.
    if (NonBlank(line))
        return Fail(u"\"" + TrimmedText(line.Str()) + u"\" where the section's \"%END\" was expected" +
                    (what.empty() ? u"." : u": " + what + u"."));
    // endLine may come from an earlier read that already met the end. Another section's line fails
    // here, and so does the empty text left by the end of the file.
    if (endLine != u"%END")
        return Fail(u"the section has no \"%END\" line.");
    return true;
}

bool SectionReader::Fail(const std::u16string &cause) { return FailAt(Line(), cause); }

// Names this reader's own section instead of the shared one, so the report stays right while a
// nested reader exists. With an empty name only the line number is reported.
bool SectionReader::FailAt(int line, const std::u16string &cause) {
    if (section.empty())
        ReportMessage("ER", u"#ER_IFF", line, u"");
    else
        ReportMessage("ER", u"#ER_SCD", section.c_str(), (LineText(line) + cause).c_str());
    return false;
}

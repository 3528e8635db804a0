#pragma once

#include "phosphor/services/Wstring.h"

#include <initializer_list>
#include <string>

// Reading one section of a project file that users and their scripts edit by
// hand ("%LED", "%Glowmix", "%Conversion"). The reader stays inside the section:
// its end line ("%END") is never read past. What the section holds is checked
// against what it says: a count, a mark line or a key that does not match the
// body is damage, reported once through the module log as
//   "Section %X cannot be read: line N: <cause>."
// with the file's own line number, and the read returns false. On the
// section's own key lines (counts, names, table headers) blanks around keys and
// values are dropped and keys are read regardless of case; a key such a line
// does not know is named in a warning. Parameter lines are taken whole.
//
// While a reader exists, the module's other reports of a bad line (the table
// blocks', ReportInvalidLine) name its section too. Readers nest: an inner one
// names its own section until it is gone.
class SectionReader {
  public:
    SectionReader(int file, const char16_t *section);
    // Goes on with the section being read (a block inside it), or with none.
    explicit SectionReader(int file);
    ~SectionReader();
    SectionReader(const SectionReader &) = delete;
    SectionReader &operator=(const SectionReader &) = delete;

    int File() const { return file; }
    const std::u16string &Section() const { return section; }
    // Goes to the section line; "#ER_SNF" with the section when it is not there.
    bool Open();

    // The next line, whatever it holds (a parameter text, a result line); what
    // names the line in a refusal when the section ends first.
    bool AnyLine(Wbuffer &line, const std::u16string &what);
    // The same for a line of "key=value;" items: a key given again with another
    // value is damage named at the line.
    bool ParameterLine(Wbuffer &line, const std::u16string &what);
    // The next line. False at the section's end (not reported).
    bool Read(Wbuffer &line);
    // The next line that is not blank. False at the section's end (not reported).
    bool NonBlank(Wbuffer &line);
    // The same, reported when the section ends first (what names the line).
    bool NonBlank(Wbuffer &line, const std::u16string &what);
    // The next line that is not blank must hold the keys, each once; it is
    // rewritten as "Key=value;" in the order of keys, with the keys spelled as
    // given and the values without surrounding blanks.
    bool Keys(Wbuffer &line, std::initializer_list<const char16_t *> keys);
    // The next line that is not blank must be the mark (blanks around it aside).
    bool Mark(const char16_t *mark);
    // Reads up to the mark line. Lines before it that are not blank are left
    // out, named in a warning; a line equal to stop (or the section's end)
    // before the mark is damage. With marked, the lines left out must start
    // with a part's own "#" line: any other line there is damage.
    bool SkipTo(const char16_t *mark, const char16_t *stop, bool marked = false);
    // The next line that is not blank must be the section's end line; what
    // says why in a refusal ("more LED types than N=1").
    bool End(const std::u16string &what);
    // A record count just read: at least 0 and at most max, else damage named at
    // its line. Records are then collected as they are read, never made ahead
    // from the count, so a count the body does not hold costs no memory: the
    // body ends where a record was expected and that line is named.
    bool Count(int n, int max, const char16_t *key);
    // Reports the damage at the line last read; false.
    bool Fail(const std::u16string &cause);
    bool FailAt(int line, const std::u16string &cause);
    // The number of the line last read.
    int Line() const;
    // The section's end line as read ("%END", or the next section's line when
    // the end line is missing); "" at the end of the file.
    const std::u16string &EndLine() const { return endLine; }

  private:

    int file;
    std::u16string section;
    std::u16string outerSection;
    bool ended = false;
    std::u16string endLine;  // the section line that ended the section, "" at the file's end
};

// A line as written by hand made plain: blanks around the line, around each key
// and each value dropped (blanks inside a value stay; a last ";" stays or stays
// away as it was).
std::u16string PlainParameterText(const std::u16string &text);
// The text without blanks and tabs around it.
std::u16string TrimmedText(const std::u16string &text);
// True when the line holds nothing but blanks and tabs.
bool IsBlankText(const std::u16string &text);
// "Section %X cannot be read: line N: cause." through the module log, naming the
// section being read ("#ER_IFF" with the line when none is).
void ReportDamagedLine(int file, const std::u16string &cause);

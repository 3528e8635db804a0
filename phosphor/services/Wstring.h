#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Wide strings of the optics code: UTF-16, zero-terminated, lengths and indices in
// UTF-16 units. Every string owns its text; nothing is shared between strings.
// Out-of-range indices are ignored (CharAt gives 0, Truncate and the splits -1).
//
// Parameter strings are lists of "key=value;" pairs: keys are case-sensitive, a
// key matches only at the start of the text or right after a ";", and a value
// runs to the next ";" or the end of the text.

// One argument of the small printf-style formatter below: an integer, a double
// or a text. A conversion that does not match its argument's kind is converted
// (a number printed for "%ls", a text read as 0 for "%i"), never undefined.
class FormatArg {
  public:
    FormatArg(int value) : kind(Kind::Int), intValue(value) {}
    FormatArg(double value) : kind(Kind::Double), doubleValue(value) {}
    FormatArg(const char16_t *value) : kind(Kind::Text), textValue(value ? value : u"") {}
    FormatArg(const std::u16string &value) : kind(Kind::Text), textValue(value.c_str()) {}

    enum class Kind { Int, Double, Text };
    Kind kind;
    int intValue = 0;
    double doubleValue = 0;
    const char16_t *textValue = u"";
};

// printf-style formatting, always with "." as the decimal point: %i %d %u %x %c,
// %f %e %E %g (with l or h ignored), %s and %ls for texts, %%; flags "-", "0",
// "+", " ", width and precision. Missing arguments count as 0 or "".
std::u16string FormatPattern(std::u16string_view pattern, std::initializer_list<FormatArg> args);

// Compact number text: fixed form with at most n digits after the point for
// magnitudes in [0.001, 99999], exponent form otherwise, with trailing zeros, the
// "+" and leading exponent zeros removed. The pointer refers to one buffer per
// thread that the next call overwrites; FormatCompactText returns a copy.
const char16_t *FormatCompact(double x, int n);
std::u16string FormatCompactText(double x, int n);

// Length of a zero-terminated text (0 for nullptr).
int TextLength(const char16_t *text);

class Wbuffer;

class Wstring_base {
  public:
    virtual ~Wstring_base() = default;

    virtual void Assign(const char16_t *text) = 0;
    virtual void Append(const char16_t *text) = 0;
    // Cuts the text at index; -1 and no change when the index is outside the text.
    virtual int Truncate(int index) = 0;

    const char16_t *Text() const { return text.c_str(); }
    int Length() const { return static_cast<int>(text.size()); }
    const std::u16string &Str() const { return text; }
    // Writable array of Length()+1 characters; call Recount after writing a terminator.
    char16_t *Data() { return text.data(); }

    char16_t CharAt(int i) const;
    void SetCharAt(int i, char16_t ch);
    void Recount();
    void CopyTo(char16_t *buffer) const;
    void AssignFrom(const Wstring_base &other) { Assign(other.Text()); }
    void AssignFrom(const char16_t *other) { Assign(other); }
    void AppendFrom(const Wstring_base &other) { Append(other.Text()); }
    void AppendFrom(const char16_t *other) { Append(other); }
    int CountSubstring(const char16_t *sub) const;
    // Appends one formatted piece (at most 1023 characters) and returns the text.
    const char16_t *AppendFormat(const char16_t *pattern, FormatArg a);
    // Replaces each marker-delimited decimal code (with "$": "$10$") by that character.
    int ReplaceCodes(char16_t marker);

    bool GetParam(const char16_t *key, Wstring_base &value) const;
    bool GetParam(const char16_t *key, std::u16string &value) const;
    bool GetParamDouble(const char16_t *key, double &x) const;
    bool GetParamInt(const char16_t *key, int &n) const;
    bool GetParamBool(const char16_t *key, bool &b) const;
    // True when the key existed and its value was replaced in place, false when
    // the pair was appended.
    bool SetParam(const char16_t *key, const char16_t *value);
    bool SetParamText(const char16_t *key, const Wstring_base &value) {
        return SetParam(key, value.Text());
    }
    bool SetParamBool(const char16_t *key, bool b) { return SetParam(key, b ? u"Y" : u"N"); }
    bool SetParamInt(const char16_t *key, int n);

  protected:
    Wstring_base() = default;
    Wstring_base(const Wstring_base &) = default;
    Wstring_base &operator=(const Wstring_base &) = default;
    // The value of key as [start, end), blanks around it left out; false when
    // no pair names the key.
    bool FindParam(const char16_t *key, std::size_t &start, std::size_t &end) const;

    std::u16string text;
};

// A string whose storage always fits its text exactly. Holds "" when new.
class Wstring : public Wstring_base {
  public:
    Wstring() = default;
    explicit Wstring(const char16_t *text) { Assign(text); }
    Wstring(const Wstring &other) : Wstring_base(other) {}
    Wstring &operator=(const Wstring &other) {
        Assign(other.Text());
        return *this;
    }

    void Assign(const char16_t *value) override;
    void Append(const char16_t *value) override;
    int Truncate(int index) override;

    bool Equals(const char16_t *other) const;
};

class SectextFile;

// A growable buffer for building long texts and reading lines, with a token
// position for NextToken (0 after every Assign and Truncate).
class Wbuffer : public Wstring_base {
  public:
    Wbuffer() = default;
    explicit Wbuffer(int capacity) { InitWithCapacity(capacity); }
    explicit Wbuffer(const char16_t *value) { Assign(value); }
    Wbuffer(const Wbuffer &other) = default;
    Wbuffer &operator=(const Wbuffer &other) = default;

    void InitWithCapacity(int n) { Reserve(n); }
    void Reserve(int n);
    int Capacity() const { return capacity; }
    int TokenPosition() const { return tokenPosition; }

    void Assign(const char16_t *value) override;
    void Append(const char16_t *value) override;
    int Truncate(int index) override;

    bool Contains(const char16_t *sub) const;
    int CountChar(char16_t ch) const;
    int ReplaceChar(char16_t from, char16_t to);
    int SplitFirst(char16_t ch, Wstring_base &rest);
    int SplitLast(char16_t ch, Wstring_base &rest);
    int TruncateAtLast(char16_t ch);
    int ExtractBetween(Wstring_base &out, char16_t ch);
    void Trim();
    bool IsBlank() const;
    bool IsComment() const;
    // The next blank- or tab-separated token from position; the consumed part is
    // blanked so it is never read twice. Token length, or -1 when there is none.
    int NextToken(Wstring_base &out, int &position);
    // NextToken with the own token position, reading further lines of an open
    // sectioned file while the buffer has no token left; false at the end.
    bool NextTokenFromFile(int file, Wstring_base &out);
    // Moves an open sectioned file to the line after the next line holding name.
    bool GoToSection(int file, const char16_t *name);
    // The leading number; "," or "." (whichever comes first) is the decimal point.
    double ToDouble() const;
    int ToInt() const;
    void AssignInt(int n);
    const char16_t *AppendFormat2(const char16_t *pattern, FormatArg a, FormatArg b);

  private:
    int tokenPosition = 0;
    int capacity = 0;
};

// Reads the leading number of a text the way Wbuffer::ToDouble does.
double TextToDouble(std::u16string_view text);
// The whole text as a finite number: blanks around it allowed, "," read as the
// decimal point when there is no "."; false for empty text, text after the
// number, or a value out of range.
bool TextToNumber(std::u16string_view text, double &x);
// Leading decimal integer after optional blanks and sign; 0 when there is none.
int TextToInt(std::u16string_view text);

/*
 * Formats and reads numbers as text and implements the string classes built on them. FormatPattern
 * is a printf-like formatter over typed arguments, and TextToDouble and TextToInt read a leading
 * number without ever failing, while TextToNumber accepts a text only as a whole. Wstring_base
 * works on "key=value;" strings: the getters and SetParam go through FindParam, which yields the
 * bounds of a value within the text. Wstring trims its storage to its content, whereas Wbuffer
 * keeps room for reuse and a token position that its Assign and Truncate reset. Null text pointers
 * are taken as empty throughout.
 */
#include "phosphor/services/Wstring.h"

#include "phosphor/services/Sectext.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

// A formatted piece is at most 1023 characters (a buffer of 1024 with its terminator).
constexpr std::size_t MaxPiece = 1023;

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

// Widens byte by byte, which is right for ASCII only; the callers here pass formatted numbers.
std::u16string Widen(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

double ArgAsDouble(const FormatArg &a) {
    switch (a.kind) {
    case FormatArg::Kind::Int:
        return a.intValue;
    case FormatArg::Kind::Double:
        return a.doubleValue;
    case FormatArg::Kind::Text:
        return TextToDouble(a.textValue);
    }
    return 0;
}

// A double loses its fraction (2.9 gives 2), and a text is read by TextToInt and therefore stays
// within the range of int.
long long ArgAsInt(const FormatArg &a) {
    switch (a.kind) {
    case FormatArg::Kind::Int:
        return a.intValue;
    case FormatArg::Kind::Double:
        if (!std::isfinite(a.doubleValue))
            return 0;
        // Casting a double outside the range of long long is undefined, so it is clamped first.
        // The bound 9.2e18 lies just below 2^63, about 9.223e18.
        return static_cast<long long>(std::clamp(a.doubleValue, -9.2e18, 9.2e18));
    case FormatArg::Kind::Text:
        return TextToInt(a.textValue);
    }
    return 0;
}

struct Conversion {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    // -1 means that no precision was given, which differs from 0: "%f" then uses 6 decimals and
    // "%s" does not cut.
    int precision = -1;
};

std::string FormatDouble(double v, char conversion, const Conversion &conv) {
    // Returned before the conversion is looked at, so these words stay in lower case for 'E' and
    // 'G' too.
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    int precision = conv.precision < 0 ? 6 : conv.precision;
    char buffer[400];
    std::to_chars_result r{};
    switch (conversion) {
    case 'e':
    case 'E':
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific,
                          precision);
        break;
    case 'g':
    case 'G':
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general,
                          precision == 0 ? 1 : precision);
        // In the general form the precision counts significant digits, of which there is at least
        // one.
        break;
    default:
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed,
                          std::min(precision, 300));
        break;
    }
    // The buffer bounds the result: the largest double has 309 digits before the point, which fits
    // with 6 decimals but not with 300. A number that does not fit is written as "0".
    if (r.ec != std::errc())
        return "0";
    std::string s(buffer, r.ptr);
    if (conversion == 'E' || conversion == 'G')
        for (char &c : s)
            if (c == 'e')
                c = 'E';
    return s;
}

std::u16string Pad(std::u16string body, const Conversion &conv, bool numeric) {
    // The sign is added before the width is measured, so it counts towards the width.
    if (numeric && !body.empty() && body[0] != u'-') {
        if (conv.plus)
            body.insert(body.begin(), u'+');
        else if (conv.space)
            body.insert(body.begin(), u' ');
    }
    // The width is a minimum; a longer body is returned whole.
    if (static_cast<int>(body.size()) >= conv.width)
        return body;
    std::size_t fill = static_cast<std::size_t>(conv.width) - body.size();
    // Tested before the zero flag, so "%-05d" fills with blanks on the right and does not turn 5
    // into 50000.
    if (conv.left)
        return body + std::u16string(fill, u' ');
    if (conv.zero && numeric) {
        // The zeros go behind a sign: 5 with "%+05d" has the body "+5" and 3 characters to fill,
        // inserted at 1 to give "+0005".
        std::size_t at = (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' '))
                             ? 1
                             : 0;
        body.insert(at, fill, u'0');
        return body;
    }
    return std::u16string(fill, u' ') + body;
}

}  // namespace

std::u16string FormatPattern(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
    std::u16string out;
    const FormatArg *next = args.begin();
    const FormatArg none(u"");
    // Arguments are used up in order. When they run out each further conversion gets the empty
    // text, which prints as nothing for "%s" and as 0 for a number; surplus arguments are ignored.
    auto take = [&]() -> const FormatArg & { return next != args.end() ? *next++ : none; };
    std::size_t i = 0;
    while (i < pattern.size()) {
        char16_t c = pattern[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        std::size_t start = i++;
        if (i < pattern.size() && pattern[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Conversion conv;
        for (; i < pattern.size(); ++i) {
            char16_t f = pattern[i];
            if (f == u'-')
                conv.left = true;
            else if (f == u'0')
                conv.zero = true;
            else if (f == u'+')
                conv.plus = true;
            else if (f == u' ')
                conv.space = true;
            else
                break;
        }
        // The bound keeps width from overflowing: it stops growing at six digits, and a seventh
        // digit is then taken as the conversion character, which copies the piece out as written.
        while (i < pattern.size() && pattern[i] >= u'0' && pattern[i] <= u'9' && conv.width < 100000)
            conv.width = conv.width * 10 + (pattern[i++] - u'0');
        if (i < pattern.size() && pattern[i] == u'.') {
            ++i;
            // A point without digits means precision 0, so "%.f" writes 2.7 as "3".
            conv.precision = 0;
            while (i < pattern.size() && pattern[i] >= u'0' && pattern[i] <= u'9' &&
                   conv.precision < 100000)
                conv.precision = conv.precision * 10 + (pattern[i++] - u'0');
        }
        // Length modifiers carry no information here, since each argument knows its own kind.
        while (i < pattern.size() && (pattern[i] == u'l' || pattern[i] == u'h'))
            ++i;
        // The pattern ended inside a conversion; the unfinished piece is copied from its "%" on.
        if (i >= pattern.size()) {
            out.append(pattern.substr(start));
            break;
        }
        char16_t conversion = pattern[i++];
        switch (conversion) {
        case u'd':
        case u'i':
        case u'u': {
            // "%u" shares this path, so a negative value keeps its minus sign and does not wrap
            // around.
            std::string digits = std::to_string(ArgAsInt(take()));
            out += Pad(Widen(digits), conv, true);
            break;
        }
        case u'x':
        case u'X': {
            char buffer[32];
            // The low 32 bits are kept, so -1 is written as "ffffffff" and not with 16 digits.
            auto r = std::to_chars(buffer, buffer + sizeof buffer,
                                   static_cast<unsigned long long>(ArgAsInt(take())) & 0xFFFFFFFFull,
                                   16);
            std::string s(buffer, r.ptr);
            if (conversion == u'X')
                std::transform(s.begin(), s.end(), s.begin(), [](char ch) {
                    return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                });
            out += Pad(Widen(s), conv, true);
            break;
        }
        case u'c': {
            // The argument is a character code of which the low 16 bits count; a text argument is
            // read as a number, so "65" gives "A".
            long long code = ArgAsInt(take());
            out += Pad(std::u16string(1, static_cast<char16_t>(code & 0xFFFF)), conv, false);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            out += Pad(Widen(FormatDouble(ArgAsDouble(take()), static_cast<char>(conversion), conv)),
                       conv, true);
            break;
        case u's': {
            const FormatArg &a = take();
            std::u16string body;
            // Any kind of argument may be printed as text: an integer in decimal, a double as "%g"
            // with 6 significant digits. Precision then limits the number of characters, so "%.2s"
            // turns "abc" into "ab".
            if (a.kind == FormatArg::Kind::Text)
                body = a.textValue;
            else if (a.kind == FormatArg::Kind::Int)
                body = Widen(std::to_string(a.intValue));
            else
                body = Widen(FormatDouble(a.doubleValue, 'g', Conversion{}));
            if (conv.precision >= 0 && body.size() > static_cast<std::size_t>(conv.precision))
                body.resize(static_cast<std::size_t>(conv.precision));
            out += Pad(std::move(body), conv, false);
            break;
        }
        default:
            // An unknown conversion is copied as written and takes no argument, so the following
            // ones still get theirs.
            out.append(pattern.substr(start, i - start));
            break;
        }
    }
    return out;
}

std::u16string FormatCompactText(double x, int n) {
    // The clamp to 1..30 keeps the results well within the buffer: at most five digits before the
    // point in the fixed form, plus 30 decimals.
    if (n < 1)
        n = 1;
    if (n > 30)
        n = 30;
    std::string s;
    char buffer[400];
    const double magnitude = std::fabs(x);
    if (!std::isfinite(x)) {
        s = std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
        return Widen(s);
    }
    if (magnitude < 0.001 || magnitude > 99999) {
        // Exponent form with n-2 decimals of the mantissa, then shortened.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific,
                               n - 2 < 0 ? 0 : n - 2);
        s.assign(buffer, r.ptr);
        // Zero arrives here because its magnitude is below 0.001; "0.0000e+00" holds no other
        // characters than these and becomes "0".
        if (s.find_first_not_of("0.e-+") == std::string::npos)
            return u"0";
        // Shortens the exponent first, then the mantissa. With n = 6, 0.00012 is "1.2000e-04": the
        // exponent's zero goes, giving "1.2000e-4", then the mantissa's zeros, giving "1.2e-4".
        // 123456 goes from "1.2346e+05" to "1.2346e5".
        std::size_t e = s.find('e');
        if (e != std::string::npos) {
            std::size_t k = e + 1;
            if (k < s.size() && s[k] == '-')
                ++k;
            std::size_t end = k;
            while (end < s.size() && (s[end] == '0' || s[end] == '+'))
                ++end;
            s.erase(k, end - k);
            std::size_t before = e;
            while (before > 0 && (s[before - 1] == '0' || s[before - 1] == '.'))
                --before;
            s.erase(before, e - before);
        }
        if (s.empty())
            s = "0";
        return Widen(s);
    }
    auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, n);
    s.assign(buffer, r.ptr);
    // The text is cut here, not rounded: 12345.678 with n = 4 is "12345.6780" and keeps 7
    // characters, "12345.6". Seven are enough for a sign, the five digits possible here and the
    // point, so the whole part is never cut.
    std::size_t keep = n >= 6 ? static_cast<std::size_t>(n) + 1 : 7;
    if (s.size() > keep)
        s.resize(keep);
    std::size_t point = s.find('.');
    if (point != std::string::npos && point != 0) {
        // Stripping zeros stops at the point at the latest, so "100.000" becomes "100." and then
        // "100", never "1".
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return Widen(s);
}

// The result lies in one buffer per thread and is overwritten by the next call on that thread:
// copy it before formatting a second number, also within one expression.
const char16_t *FormatCompact(double x, int n) {
    // A plain array: a per-thread object with a destructor would keep a library
    // that links this code loaded after its host has unloaded it.
    constexpr std::size_t Size = 512;
    thread_local char16_t buffer[Size];
    const std::u16string text = FormatCompactText(x, n);
    const std::size_t length = std::min(text.size(), Size - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer);
    buffer[length] = 0;
    return buffer;
}

int TextLength(const char16_t *text) {
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Strict counterpart of TextToDouble: false for a blank text, one with foreign characters, one
// longer than 256 characters and one that is not finite. x is written only on success, so a
// caller's default survives.
bool TextToNumber(std::u16string_view text, double &x) {
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(u" \t") - first + 1);
    if (text.size() > 256)
        return false;
    std::string ascii;
    const bool hasPoint = text.find(u'.') != std::u16string_view::npos;
    for (char16_t c : text) {
        if (c >= 128)
            return false;
        // A comma counts as the decimal point only if the text has no point: "1,5" is passed on as
        // "1.5", while "1,234.5" keeps its comma.
        ascii += c == u',' && !hasPoint ? '.' : static_cast<char>(c);
    }
    double value = 0;
    if (!platform::ParseDouble(ascii, value) || !std::isfinite(value))
        return false;
    x = value;
    return true;
}

double TextToDouble(std::u16string_view text) {
    // Only the leading number counts; the first "," or "." is the decimal point.
    std::string ascii;
    const std::size_t limit = std::min<std::size_t>(text.size(), 1024);
    bool separatorSeen = false;
    for (std::size_t i = 0; i < limit; ++i) {
        char16_t c = text[i];
        if (c == 0)
            break;
        // Only the first separator is turned into a point; a second one ends the number, so
        // "1,234.5" reads as 1.234.
        if ((c == u',' || c == u'.') && !separatorSeen) {
            separatorSeen = true;
            c = u'.';
        }
        // Characters beyond ASCII become a byte that ends the number. Plain narrowing could turn
        // one into a digit: U+0131 would become "1".
        ascii += c < 128 ? static_cast<char>(c) : '\x7f';
    }
    std::size_t i = 0;
    while (i < ascii.size() && (ascii[i] == ' ' || (ascii[i] >= '\t' && ascii[i] <= '\r')))
        ++i;
    std::size_t start = i;
    bool negative = false;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
        negative = ascii[i] == '-';
        // The number handed to from_chars starts behind the sign, because from_chars does not
        // accept a "+"; the minus is applied at the end.
        start = ++i;
    }
    std::size_t digits = 0;
    while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9')
        ++i, ++digits;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9')
            ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." are numbers while
    // "." and "-" read as 0.
    if (digits == 0)
        return 0;
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < ascii.size() && (ascii[k] == '+' || ascii[k] == '-'))
            ++k;
        // The exponent is taken only if a digit follows; otherwise the "e" belongs to the text
        // behind the number, and "3eV" reads as 3.
        if (k < ascii.size() && ascii[k] >= '0' && ascii[k] <= '9') {
            while (k < ascii.size() && ascii[k] >= '0' && ascii[k] <= '9')
                ++k;
            i = k;
        }
    }
    double value = 0;
    auto r = std::from_chars(ascii.data() + start, ascii.data() + i, value,
                             std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0, overflow as the largest finite magnitude.
        std::string_view number(ascii.data() + start, i - start);
        bool tiny = number.find("e-") != std::string_view::npos ||
                    number.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : 1.7976931348623157e308;
    } else if (r.ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

int TextToInt(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Once the value is past the int range further digits are skipped, not added, so the long
        // long cannot overflow. "3000000000" ends up clamped to 2147483647. The bound is INT_MAX +
        // 1 so that "-2147483648" is read exactly.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - u'0');
        ++i;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// ---- Wstring_base --------------------------------------------------------------

char16_t Wstring_base::CharAt(int i) const {
    // Outside the text the result is 0, like the terminator, so a loop may run until it meets 0.
    return i >= 0 && i < Length() ? text[static_cast<std::size_t>(i)] : 0;
}

void Wstring_base::SetCharAt(int i, char16_t ch) {
    if (i >= 0 && i < Length())
        text[static_cast<std::size_t>(i)] = ch;
}

void Wstring_base::Recount() {
    // Cuts the text at the first zero character, which SetCharAt can have written inside it
    // without changing the length.
    std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
}

void Wstring_base::CopyTo(char16_t *buffer) const {
    // The terminator is copied too, so the buffer must have room for Length() + 1 characters.
    if (buffer)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
}

int Wstring_base::CountSubstring(const char16_t *sub) const {
    std::u16string_view needle(sub ? sub : u"");
    // An empty text is found at every position and would never move the search forward, so the
    // loop below would not end.
    if (needle.empty())
        return 0;
    int count = 0;
    // The search goes on behind each match, so matches do not overlap: "aa" occurs once in "aaa"
    // and twice in "aaaa".
    for (std::size_t at = text.find(needle); at != std::u16string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

const char16_t *Wstring_base::AppendFormat(const char16_t *pattern, FormatArg a) {
    std::u16string piece = FormatPattern(pattern ? pattern : u"", {a});
    // The limit applies to the piece appended by one call, not to the whole text.
    if (piece.size() > MaxPiece)
        piece.resize(MaxPiece);
    Append(piece.c_str());
    return Text();
}

int Wstring_base::ReplaceCodes(char16_t marker) {
    int count = 0;
    // Position of the marker that opened the code being read, or -1 outside a code.
    std::ptrdiff_t open = -1;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != marker) {
            ++i;
            continue;
        }
        if (open < 0) {
            open = static_cast<std::ptrdiff_t>(i);
            ++i;
            continue;
        }
        const std::size_t close = i;
        const std::size_t from = static_cast<std::size_t>(open);
        // Markers 255 or more characters apart are not treated as a pair; both stay in the text,
        // and the scan looks for a new opening marker behind them.
        if (close - from >= 255) {
            open = -1;
            ++i;
            continue;
        }
        int n = TextToInt(std::u16string_view(text).substr(from + 1, close - from - 1));
        if (n > 0 && n <= 0xFFFF) {
            // The whole code, markers included, shrinks to one character: "$65$" becomes "A". The
            // scan therefore has to go back to where the code began.
            text.replace(from, close - from + 1, 1, static_cast<char16_t>(n));
            ++count;
            open = -1;
            i = from;
            // The new character is scanned too, as the text now stands.
            if (text[i] == marker) {
                // A code may itself produce the marker, which then opens the next code: "$36$65$"
                // first becomes "$65$" and then "A", counted as two replacements.
                open = static_cast<std::ptrdiff_t>(i);
            }
            ++i;
            continue;
        }
        ++i;
    }
    return count;
}

namespace {

bool IsParamBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// Folds the ASCII letters only; any other letter must match exactly, even in the tolerant pass.
char16_t FoldCase(char16_t ch) { return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch; }

bool SameKey(const std::u16string &text, std::size_t from, std::size_t to, const std::u16string &key) {
    if (to - from != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (FoldCase(text[from + i]) != FoldCase(key[i]))
            return false;
    }
    return true;
}

} // namespace

// start and end are written only on success and enclose the value without the blanks around it;
// for an empty value they are equal. Within a pass the first matching pair wins.
bool Wstring_base::FindParam(const char16_t *key, std::size_t &start, std::size_t &end) const {
    const std::u16string wanted = key ? key : u"";
    // A key written exactly wins; otherwise a hand-edited line is read as meant:
    // blanks around its keys and values and the case of its keys do not count.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass covers the whole text before the next begins: in "a=1;A=2;" the key "A" finds
        // 2, although the tolerant pass would have stopped at "a=1".
        std::size_t piece = 0;
        while (piece <= text.size()) {
            std::size_t stop = text.find(u';', piece);
            if (stop == std::u16string::npos)
                stop = text.size();
            const std::size_t equals = text.find(u'=', piece);
            // An "=" behind the stop belongs to a later pair, so a piece without one is passed
            // over. As the first "=" ends the key, the value may contain more of them.
            if (equals != std::u16string::npos && equals < stop) {
                std::size_t from = piece, to = equals;
                bool match = false;
                if (pass == 0) {
                    match = text.compare(from, to - from, wanted) == 0;
                } else {
                    while (from < to && IsParamBlank(text[from]))
                        ++from;
                    while (to > from && IsParamBlank(text[to - 1]))
                        --to;
                    match = SameKey(text, from, to, wanted);
                }
                if (match) {
                    start = equals + 1;
                    end = stop;
                    while (start < end && IsParamBlank(text[start]))
                        ++start;
                    while (end > start && IsParamBlank(text[end - 1]))
                        --end;
                    return true;
                }
            }
            piece = stop + 1;
        }
    }
    return false;
}

bool Wstring_base::GetParam(const char16_t *key, std::u16string &value) const {
    // Cleared first, so a missing key leaves an empty value and not the caller's old one. The
    // return value tells a missing key from an empty value.
    value.clear();
    std::size_t start = 0, end = 0;
    if (!FindParam(key, start, end))
        return false;
    value = text.substr(start, end - start);
    return true;
}

bool Wstring_base::GetParam(const char16_t *key, Wstring_base &value) const {
    // The value is taken out into a separate string first, so the target may even be the object
    // being searched.
    std::u16string found;
    bool ok = GetParam(key, found);
    value.Assign(found.c_str());
    return ok;
}

bool Wstring_base::GetParamDouble(const char16_t *key, double &x) const {
    std::u16string value;
    bool ok = GetParam(key, value);
    // The result tells whether the key exists, not whether its value is a number: "x=abc;" gives 0
    // and true.
    x = ok ? TextToDouble(value) : 0;
    return ok;
}

bool Wstring_base::GetParamInt(const char16_t *key, int &n) const {
    std::u16string value;
    bool ok = GetParam(key, value);
    n = ok ? TextToInt(value) : 0;
    return ok;
}

bool Wstring_base::GetParamBool(const char16_t *key, bool &b) const {
    std::u16string value;
    bool ok = GetParam(key, value);
    // Exactly "Y" is true; "y", "1" and a missing key all give false.
    b = ok && value == u"Y";
    return ok;
}

bool Wstring_base::SetParam(const char16_t *key, const char16_t *value) {
    // Copied before the text changes, since the pointer may refer to the text of this very object.
    const std::u16string newValue = value ? value : u"";
    std::size_t start = 0, end = 0;
    std::u16string result;
    bool replaced = FindParam(key, start, end);
    // With "a = 1 ;b=2;" and the new value 7 for "a", the bounds enclose just the "1" and the
    // result is "a = 7 ;b=2;". The function returns true for such a replacement and false when it
    // adds a pair.
    if (replaced) {
        // Only the value changes: the key and the blanks around it stay as written.
        result = text.substr(0, start) + newValue + text.substr(end);
    } else {
        result = text;
        // A last pair without its ";" must not swallow the new pair.
        if (!result.empty() && result.back() != u';')
            result += u';';
        result += key ? key : u"";
        result += u'=';
        result += newValue;
        result += u';';
    }
    Assign(result.c_str());
    return replaced;
}

bool Wstring_base::SetParamInt(const char16_t *key, int n) {
    std::u16string value = Widen(std::to_string(n));
    return SetParam(key, value.c_str());
}

// ---- Wstring -------------------------------------------------------------------

void Wstring::Assign(const char16_t *value) {
    // The copy is made first because value may point into this string, as when it is assigned its
    // own tail.
    std::u16string copy = value ? value : u"";
    text = std::move(copy);
    text.shrink_to_fit();
}

void Wstring::Append(const char16_t *value) {
    // Joined in a separate string so that a string can be appended to itself.
    std::u16string joined = text;
    joined += value ? value : u"";
    text = std::move(joined);
}

int Wstring::Truncate(int index) {
    // An index equal to the length removes nothing and is refused like any other outside the text.
    if (index < 0 || index >= Length())
        return -1;
    text.resize(static_cast<std::size_t>(index));
    text.shrink_to_fit();
    return index;
}

// Case and blanks count here, unlike in the tolerant pass of FindParam.
bool Wstring::Equals(const char16_t *other) const { return text == (other ? other : u""); }

// ---- Wbuffer -------------------------------------------------------------------

void Wbuffer::Reserve(int n) {
    // Reserving discards the present text, so it belongs before filling the buffer.
    text.clear();
    if (n > 0) {
        text.reserve(static_cast<std::size_t>(n));
        capacity = n;
    } else {
        capacity = 0;
    }
}

void Wbuffer::Assign(const char16_t *value) {
    // A new text is read from its start, so the token position of the old one must not survive.
    tokenPosition = 0;
    std::u16string copy(value ? value : u"");
    text = std::move(copy);
    if (capacity < Length())
        capacity = Length();
}

void Wbuffer::Append(const char16_t *value) {
    std::u16string added(value ? value : u"");
    // The token position stays, so tokens already taken are not read again and NextTokenFromFile
    // goes on into the added text.
    text += added;
    if (capacity < Length())
        capacity = Length();
}

int Wbuffer::Truncate(int index) {
    // Reset even when the index is refused below.
    tokenPosition = 0;
    if (index < 0 || index >= Length())
        return -1;
    text.resize(static_cast<std::size_t>(index));
    return index;
}

bool Wbuffer::Contains(const char16_t *sub) const {
    // An empty or null text is contained in any buffer, whereas CountSubstring counts it 0 times.
    return text.find(sub ? sub : u"") != std::u16string::npos;
}

int Wbuffer::CountChar(char16_t ch) const {
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

int Wbuffer::ReplaceChar(char16_t from, char16_t to) {
    int n = 0;
    for (char16_t &c : text)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

// Keeps what precedes the first ch and hands the remainder to rest without ch itself: "a=b=c"
// splits at "=" into "a" and "b=c", where SplitLast gives "a=b" and "c". If ch does not occur, the
// text stays whole and rest is emptied.
int Wbuffer::SplitFirst(char16_t ch, Wstring_base &rest) {
    std::size_t at = text.find(ch);
    if (at == std::u16string::npos) {
        rest.Assign(u"");
        return -1;
    }
    std::u16string after = text.substr(at + 1);
    rest.Assign(after.c_str());
    Truncate(static_cast<int>(at));
    return static_cast<int>(at);
}

int Wbuffer::SplitLast(char16_t ch, Wstring_base &rest) {
    std::size_t at = text.rfind(ch);
    if (at == std::u16string::npos) {
        rest.Assign(u"");
        return -1;
    }
    std::u16string after = text.substr(at + 1);
    rest.Assign(after.c_str());
    Truncate(static_cast<int>(at));
    return static_cast<int>(at);
}

int Wbuffer::TruncateAtLast(char16_t ch) {
    std::size_t at = text.rfind(ch);
    if (at == std::u16string::npos)
        return -1;
    return Truncate(static_cast<int>(at));
}

int Wbuffer::ExtractBetween(Wstring_base &out, char16_t ch) {
    out.Assign(u"");
    std::size_t first = text.find(ch);
    if (first == std::u16string::npos)
        return -1;
    std::size_t second = text.find(ch, first + 1);
    // Two adjacent marks enclose nothing and count as no match; the text is then left unchanged.
    if (second == std::u16string::npos || second < first + 2)
        return -1;
    std::u16string between = text.substr(first + 1, second - first - 1);
    // The marks are blanked and not removed, so the length stays and the next call finds the next
    // pair: from "a" "b" in double quotes the first call takes a and returns 2, the second takes b
    // and returns 6.
    text[first] = u' ';
    text[second] = u' ';
    out.Assign(between.c_str());
    return static_cast<int>(second);
}

void Wbuffer::Trim() {
    // The end is found first and bounds the search for the start, so a text of blanks alone
    // becomes empty. Line ends are not trimmed.
    std::size_t end = text.size();
    while (end > 0 && IsBlankOrTab(text[end - 1]))
        --end;
    std::size_t start = 0;
    while (start < end && IsBlankOrTab(text[start]))
        ++start;
    std::u16string trimmed = text.substr(start, end - start);
    Assign(trimmed.c_str());
}

bool Wbuffer::IsBlank() const {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; });
}

bool Wbuffer::IsComment() const {
    std::size_t i = 0;
    while (i < text.size() && IsBlankOrTab(text[i]))
        ++i;
    // At least three characters are required from the first slash on, so a bare "//" at the end of
    // the text does not count as a comment.
    return text.size() - i >= 3 && text[i] == u'/' && text[i + 1] == u'/';
}

// Takes the next token from position on and returns its length, or -1 with an empty out when none
// is left. out must be a different object from this buffer, because the text is still written
// after out has been assigned.
int Wbuffer::NextToken(Wstring_base &out, int &position) {
    const int n = Length();
    int i = std::clamp(position, 0, n);
    while (i < n && IsBlankOrTab(text[static_cast<std::size_t>(i)]))
        ++i;
    int end = i;
    while (end < n && !IsBlankOrTab(text[static_cast<std::size_t>(end)]))
        ++end;
    position = end;
    if (end == i) {
        out.Assign(u"");
        return -1;
    }
    std::u16string token = text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i));
    out.Assign(token.c_str());
    // Blanks out everything up to and including the separator behind the token, keeping the length
    // so that position stays valid. "ab cd" gives "ab", position 2 and the text "   cd". The
    // minimum stops at the last character when the token ends the text.
    const int last = std::min(end, n - 1);
    for (int k = 0; k <= last; ++k)
        text[static_cast<std::size_t>(k)] = u' ';
    return end - i;
}

bool Wbuffer::NextTokenFromFile(int file, Wstring_base &out) {
    // Lines are read until one yields a token, so blank lines are passed over. If reading fails,
    // out is already empty from the last NextToken call.
    while (NextToken(out, tokenPosition) < 0) {
        if (!SectextReadLine(*this, file))
            return false;
    }
    return true;
}

bool Wbuffer::GoToSection(int file, const char16_t *name) {
    // File numbers start at 1; anything lower is refused before the search.
    if (file < 1)
        return false;
    return SectextGoToSection(name, file);
}

double Wbuffer::ToDouble() const { return TextToDouble(text); }

int Wbuffer::ToInt() const { return TextToInt(text); }

void Wbuffer::AssignInt(int n) {
    std::u16string value = Widen(std::to_string(n));
    Assign(value.c_str());
}

const char16_t *Wbuffer::AppendFormat2(const char16_t *pattern, FormatArg a, FormatArg b) {
    // a serves the first conversion and b the second, with the same limit per piece as
    // AppendFormat.
    std::u16string piece = FormatPattern(pattern ? pattern : u"", {a, b});
    if (piece.size() > MaxPiece)
        piece.resize(MaxPiece);
    Append(piece.c_str());
    return Text();
}

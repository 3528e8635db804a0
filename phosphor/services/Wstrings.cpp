/*
 * Keeps two kinds of growable lists, plain lines and code=text entries with "%ls" placeholders,
 * and reads or writes them as blocks of an open sectioned text file. Lines enter the entry list
 * through Add, which has Parse split and check them and keeps only accepted ones; IndexOf then
 * serves both lookup and replacement. Both lists carry a logical capacity that grows on demand.
 * The entry list needs its name set before Read or Write, since the name is also the key of the
 * count line that precedes the entries.
 */
#include "phosphor/services/Wstrings.h"

#include "phosphor/services/Sectext.h"

#include <algorithm>

namespace {

// Capacities may come from files: they size the list logically, while memory is
// only reserved up to a modest bound and otherwise taken as entries arrive.
constexpr int MaxReserved = 4096;

}  // namespace

// ---- Wstrings ------------------------------------------------------------------

int Wstrings::Add(const char16_t *text) {
    // Capacity is no upper limit: a full list grows by at least one, whatever the step.
    if (Count() >= capacity)
        capacity += std::max(growthStep, 1);
    items.push_back(std::make_unique<Wstring>(text));
    return Count() - 1;
}

void Wstrings::Delete(int i) {
    if (i < 0 || i >= Count())
        return;
    items.erase(items.begin() + i);
}

void Wstrings::Clear() { items.clear(); }

void Wstrings::SetCapacity(int n) {
    items.clear();
    capacity = std::max(n, 0);
    // A capacity of 1000000 is kept as such but reserves only 4096 slots; a negative one becomes
    // 0.
    items.reserve(static_cast<std::size_t>(std::min(capacity, MaxReserved)));
}

// Appends to the lines already held. The end line is recognised by containing the end text
// anywhere, and is consumed but not stored. Without an end text, reading until no line is left
// counts as success.
bool Wstrings::ReadBlock(int file, const char16_t *start, const char16_t *end) {
    if (file < 1)
        return false;
    Wbuffer line(1024);
    std::u16string_view s(start ? start : u"");
    if (!s.empty() && !SectextGoToSection(start, file))
        return false;
    // A block whose end line never comes is cut short: the lines read so far are
    // kept, and the result says so.
    const bool useEnd = TextLength(end) > 0;
    while (SectextReadLine(line, file)) {
        if (useEnd && line.Contains(end))
            return true;
        Add(line.Text());
    }
    return !useEnd;
}

bool Wstrings::WriteBlock(int file, const char16_t *start, const char16_t *end) const {
    if (file <= 0)
        return false;
    if (TextLength(start) > 0)
        SectextWriteLine(start, file);
    for (const auto &item : items)
        SectextWriteLine(item->Text(), file);
    if (TextLength(end) > 0)
        SectextWriteLine(end, file);
    return true;
}

// ---- WStringParam --------------------------------------------------------------

bool WStringParam::Parse(const char16_t *line, int entryIndex) {
    index = entryIndex;
    Wbuffer work(line ? line : u"");
    work.Trim();
    // Decoding comes before counting and splitting, so "$37$ls" counts as a "%ls" argument and a
    // decoded "=" can act as the separator.
    work.ReplaceCodes(u'$');
    argCount = work.CountSubstring(u"%ls");
    const int percents = work.CountChar(u'%');
    Wstring rest;
    const int at = work.SplitFirst(u'=', rest);
    text.Assign(rest.Text());
    code.clear();
    // Equal counts mean that every "%" starts a "%ls"; "a=%i" has one percent sign but no "%ls"
    // and is rejected. A rejected entry has an empty code although its text is already set.
    if (percents != argCount || at < 0 || work.Length() > 255)
        return false;
    code = work.Text();
    return true;
}

bool WStringParam::HasCode(const char16_t *other) const { return code == (other ? other : u""); }

// ---- WStringParams -------------------------------------------------------------

void WStringParams::SetName(int maxArguments_, const char16_t *listName) {
    maxArguments = maxArguments_;
    name.Assign(listName);
}

void WStringParams::SetCapacity(int n) {
    items.clear();
    capacity = std::max(n, 0);
    items.reserve(static_cast<std::size_t>(std::min(capacity, MaxReserved)));
}

void WStringParams::Clear() { items.clear(); }

// The returned position is the same whether the line was kept or rejected, so callers compare
// Count() before and after.
int WStringParams::Add(const char16_t *line) {
    if (Count() >= capacity) {
        if (growthStep < 1)
            growthStep = 1;
        capacity += growthStep;
    }
    const int position = Count();
    auto entry = std::make_unique<WStringParam>();
    if (entry->Parse(line, position) && entry->argCount <= maxArguments)
        items.push_back(std::move(entry));
    return position;
}

// Add does not refuse duplicate codes; the first entry wins here, and so in TextOf and SetText.
int WStringParams::IndexOf(const char16_t *code) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->HasCode(code))
            return static_cast<int>(i);
    return -1;
}

// The pointer refers to the entry's own text and must not be used after that text is reassigned or
// the list cleared. An unknown code and an empty text both give "".
const char16_t *WStringParams::TextOf(const char16_t *code) const {
    const int i = IndexOf(code);
    return i < 0 ? u"" : items[static_cast<std::size_t>(i)]->text.Text();
}

bool WStringParams::SetText(const char16_t *code, const char16_t *text) {
    const int i = IndexOf(code);
    if (i >= 0) {
        items[static_cast<std::size_t>(i)]->text.Assign(text ? text : u"");
        return true;
    }
    std::u16string line = code ? code : u"";
    line += u'=';
    line += text ? text : u"";
    // A new pair passes through the checks in Add, so only a higher count proves it was stored.
    const int before = Count();
    Add(line.c_str());
    return Count() > before;
}

bool WStringParams::Read(int file, const char16_t *start, const char16_t *end,
                         Wstring_base &report) {
    if (name.Length() == 0) {
        report.Assign(u"Name not specified.");
        return false;
    }
    report.Assign(name.Text());
    report.Append(u": ");
    if (file <= 0) {
        report.Append(u"failed to open file.");
        return false;
    }
    Clear();
    enum class State { NotFound, SeekCapacity, Reading };
    State state = State::NotFound;
    if (TextLength(start) == 0 || SectextGoToSection(start, file))
        state = State::SeekCapacity;
    int ignored = 0;
    const bool useEnd = TextLength(end) > 0;
    Wbuffer line(1024);
    if (state != State::NotFound) {
        while (SectextReadLine(line, file)) {
            if (line.IsComment())
                continue;
            // Comment lines are skipped first, so an end text inside a comment does not close the
            // block.
            if (useEnd && line.Contains(end))
                break;
            if (state == State::Reading) {
                const int before = Count();
                if (Add(line.Text()) < 0 || Count() == before)
                    ++ignored;
            } else {
                int n = 0;
                // Lines before "name=n;" are passed over without counting as ignored. After it,
                // each line is taken as an entry, and n is only a starting size: with n=2 and a
                // growth step of 1, three accepted lines report capacity=3.
                if (line.GetParamInt(name.Text(), n)) {
                    SetCapacity(n);
                    state = State::Reading;
                }
            }
        }
    }
    report.AppendFormat(u"capacity=%i, ", capacity);
    report.AppendFormat(u"items=%i, ", Count());
    report.AppendFormat(u"ignored=%i.", ignored);
    return true;
}

bool WStringParams::Write(int file, const char16_t *start, const char16_t *end) const {
    if (name.Length() == 0 || file < 1)
        return false;
    if (TextLength(start) > 0)
        SectextWriteLine(start, file);
    Wbuffer line;
    // Read stores nothing until it has seen this line, so it must precede the entries.
    line.AppendFormat2(u"%ls=%i;", name.Text(), Count());
    SectextWriteLine(line.Text(), file);
    for (const auto &item : items) {
        line.Assign(item->code.c_str());
        line.Append(u"=");
        line.Append(item->text.Text());
        SectextWriteLine(line.Text(), file);
    }
    if (TextLength(end) > 0)
        SectextWriteLine(end, file);
    return true;
}

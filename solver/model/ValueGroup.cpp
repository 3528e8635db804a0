/*
 * Stores named columns and finds them by a linear search on the name. Items 0 to last are in use;
 * those beyond are spares from SetCapacity, which Add fills before it grows the list. Each column
 * is a separate heap object, so growth moves only the pointers to them. Warnings go to the host
 * through SendMessageText.
 */
#include "solver/model/ValueGroup.h"

#include "phosphor/services/Wstring.h"
#include "solver/model/SolverChannel.h"

#include <atomic>

namespace {

// The atomic counter gives groups made on different threads different numbers. A copied group
// draws none and keeps the name of its source.
int NextGroupNumber() {
    static std::atomic<int> counter{0};
    return ++counter;
}

void Fill(TValue &column, const std::u16string &name, const std::u16string &title,
          const std::u16string &unit, const std::u16string &defineName, const double *values,
          int count) {
    column.name = name;
    column.title = title;
    column.unit = unit;
    column.defineName = defineName;
    column.text1.clear();
    column.text2.clear();
    column.flag2 = 0;
    // The old entries are overwritten before values is read, so values must not point into this
    // column. Null values leave count zeros, and a negative count leaves the column empty.
    column.data.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0.0);
    if (values)
        for (int i = 0; i < count; ++i)
            column.data[static_cast<std::size_t>(i)] = values[i];
}

}  // namespace

void TValue::Resize(int n) { data.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0); }

TValueGroup::TValueGroup() { name = FormatPattern(u"#GV%i", {NextGroupNumber()}); }

// Copies the columns themselves, spares included, so the two groups share no data and have equal
// capacity.
TValueGroup::TValueGroup(const TValueGroup &other) : name(other.name), caption(other.caption), last(other.last) {
    items.reserve(other.items.size());
    for (const auto &item : other.items)
        items.push_back(std::make_unique<TValue>(*item));
}

TValueGroup &TValueGroup::operator=(const TValueGroup &other) {
    if (this != &other) {
        // The full copy exists before the old columns go, so a failed allocation leaves this group
        // as it was. Column pointers taken from this group earlier are invalid afterwards.
        TValueGroup copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TValueGroup::Destroy() {
    items.clear();
    last = -1;
}

void TValueGroup::SetCapacity(int n) {
    items.clear();
    for (int i = 0; i < n; ++i)
        items.push_back(std::make_unique<TValue>());
    last = -1;
}

// Stops at last, so the unnamed spare columns are not found by an empty name.
TValue *TValueGroup::Find(const std::u16string &columnName) {
    for (int i = 0; i <= last; ++i)
        if (items[static_cast<std::size_t>(i)]->name == columnName)
            return items[static_cast<std::size_t>(i)].get();
    return nullptr;
}

int TValueGroup::IndexOf(const std::u16string &columnName) const {
    for (int i = 0; i <= last; ++i)
        if (items[static_cast<std::size_t>(i)]->name == columnName)
            return i;
    return -1;
}

void TValueGroup::Add(const std::u16string &columnName, const std::u16string &title,
                      const std::u16string &unit, const std::u16string &defineName,
                      const double *values, int count) {
    if (TValue *existing = Find(columnName)) {
        Fill(*existing, columnName, title, unit, defineName, values, count);
        SendMessageText(FormatPattern(u"Warning: Add Value: Value with name '%ls' already exist",
                                      {columnName}));
        return;
    }
    // Growth keeps every column where it is, with its flags.
    if (last >= Capacity() - 1)
        items.push_back(std::make_unique<TValue>());
    // After SetCapacity(2), two new names fill the spares and the third appends an item.
    ++last;
    Fill(*items[static_cast<std::size_t>(last)], columnName, title, unit, defineName, values, count);
}

void TValueGroup::AddConst(const std::u16string &columnName, double x, const std::u16string &unit, int n) {
    // The extra entry is the unused entry 0: n = 3 gives 4 entries, and n below 0 an empty column.
    const int count = n + 1 > 0 ? n + 1 : 0;
    std::vector<double> values(static_cast<std::size_t>(count), x);
    Add(columnName, columnName, unit, columnName, values.data(), count);
}

// To test for a column without a warning, use IndexOf.
TValue *TValueGroup::Get(const std::u16string &columnName) {
    if (TValue *column = Find(columnName))
        return column;
    SendMessageText(FormatPattern(u"Warning: Get Value: value with name '%ls' in group '%ls' not found",
                                  {columnName, caption}));
    return nullptr;
}

// An unknown name or an index outside the column changes nothing and is not reported.
void TValueGroup::SetAt(const std::u16string &columnName, int i, double x) {
    for (int k = 0; k <= last; ++k) {
        TValue &column = *items[static_cast<std::size_t>(k)];
        if (column.name == columnName && i >= 0 && i < column.Count()) {
            column.data[static_cast<std::size_t>(i)] = x;
            return;
        }
    }
}

void TValueGroup::SetDefineName(const std::u16string &columnName, const std::u16string &defineName) {
    for (int k = 0; k <= last; ++k)
        if (items[static_cast<std::size_t>(k)]->name == columnName)
            items[static_cast<std::size_t>(k)]->defineName = defineName;
}

void TValueGroup::MarkForOutput(const std::u16string &columnName, std::uint8_t flag) {
    if (TValue *column = Find(columnName))
        column->outputFlag = flag;
}

bool TValueGroup::Divide(const std::u16string &numerator, const std::u16string &target,
                         const std::u16string &divisor, std::uint8_t flag) {
    TValue *a = Find(numerator);
    TValue *t = Find(target);
    TValue *d = Find(divisor);
    // Equal counts let one index serve all three columns. A missing column or a differing count
    // returns false before the target or its output flag changes.
    if (!a || !t || !d || a->Count() != t->Count() || a->Count() != d->Count())
        return false;
    for (int i = 1; i < a->Count(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // Where the divisor is too small the target keeps its earlier value, so the caller should
        // fill it beforehand. 6 over 2 stores 3; 6 over 0 stores nothing.
        if (d->data[k] > 1e-16)
            t->data[k] = a->data[k] / d->data[k];
    }
    MarkForOutput(target, flag);
    return true;
}

// Source and target may be the same column, which scales it in place. Entry 0 stays as it was and,
// unlike Divide, no output flag is set.
bool TValueGroup::Scale(const std::u16string &source, const std::u16string &target, double x) {
    TValue *s = Find(source);
    TValue *t = Find(target);
    if (!s || !t || s->Count() != t->Count())
        return false;
    for (int i = 1; i < s->Count(); ++i)
        t->data[static_cast<std::size_t>(i)] = x * s->data[static_cast<std::size_t>(i)];
    return true;
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Named columns of reals on grid elements. Entry k of a column belongs to
// element k (elements count from 1, so a column for n elements has n + 1 entries
// and entry 0 is no element). The result writers put the columns whose output
// flag is exactly 1 into the results files.

class TValue {
  public:
    // Drops the data and gives the column n entries of 0.
    void Resize(int n);
    int Count() const { return static_cast<int>(data.size()); }

    std::u16string name;
    double real1 = 0;
    double real2 = 0;
    std::vector<double> data;
    std::u16string title;
    std::u16string unit;
    std::u16string text1;
    std::u16string text2;
    std::u16string defineName;
    std::uint8_t outputFlag = 0;
    std::uint8_t flag2 = 0;
};

// A named group of columns, owned by a grid or scene. Columns are only added or
// replaced; a column found with Get keeps its address while the group lives
// (also when the group grows), until SetCapacity or Destroy drops the columns.
class TValueGroup {
  public:
    // Made with the name "#GV<n>", n counting the groups of the process from 1.
    TValueGroup();
    TValueGroup(const TValueGroup &other);
    TValueGroup &operator=(const TValueGroup &other);
    TValueGroup(TValueGroup &&) = default;
    TValueGroup &operator=(TValueGroup &&) = default;

    void Destroy();
    // Drops every column and makes n empty ones (none in use).
    void SetCapacity(int n);
    // Stores a column of count entries copied from values; a column of the same
    // name is replaced in place (output flag kept) with a warning to the host.
    void Add(const std::u16string &name, const std::u16string &title, const std::u16string &unit,
             const std::u16string &defineName, const double *values, int count);
    // A column of n + 1 entries, all x.
    void AddConst(const std::u16string &name, double x, const std::u16string &unit, int n);
    int IndexOf(const std::u16string &name) const;
    // The column, or nullptr with a warning to the host.
    TValue *Get(const std::u16string &name);
    void SetAt(const std::u16string &name, int i, double x);
    void SetDefineName(const std::u16string &name, const std::u16string &defineName);
    void MarkForOutput(const std::u16string &name, std::uint8_t flag);
    // target[i] = numerator[i] / divisor[i] where divisor[i] > 1e-16 (i >= 1).
    bool Divide(const std::u16string &numerator, const std::u16string &target,
                const std::u16string &divisor, std::uint8_t flag);
    // target[i] = x source[i] (i >= 1).
    bool Scale(const std::u16string &source, const std::u16string &target, double x);

    int Count() const { return last + 1; }
    int Capacity() const { return static_cast<int>(items.size()); }
    TValue &Item(int i) { return *items[static_cast<std::size_t>(i)]; }
    const TValue &Item(int i) const { return *items[static_cast<std::size_t>(i)]; }

    std::u16string name;
    std::u16string caption;

  private:
    TValue *Find(const std::u16string &name);

    std::vector<std::unique_ptr<TValue>> items;
    int last = -1;
};

// A list of whole text lines, such as the lines of the materials section.
class TLineList {
  public:
    void Add(const std::u16string &line) { lines.push_back(line); }
    void Destroy() { lines.clear(); }
    int Count() const { return static_cast<int>(lines.size()); }
    const std::u16string &Line(int i) const { return lines[static_cast<std::size_t>(i)]; }

  private:
    std::vector<std::u16string> lines;
};

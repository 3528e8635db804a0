#pragma once

#include "phosphor/model/Phosphor.h"
#include "phosphor/services/Wstrings.h"

#include <memory>
#include <vector>

// The phosphor set of a project with the chart settings of the phosphor page,
// stored as one section of a sectioned text file ("%Glowmix" in the project):
//
//   %Glowmix
//   Version=2;
//   N=<count>;
//   #PHOSPHOR / Name=...; / <parameter string> / table blocks / #END   (per phosphor)
//   #ChartSett / Charts=13; / <code>=<axis settings> ... / #End
//   %END
//
// Version 1 sets (no "#PHOSPHOR" and "#END" record lines, no "#EffRefInd") are
// upgraded on reading; newer versions are refused with "#ER_IFV" and the set
// left as it was. Failures are reported through the module log and return false.
class TPhosphorList {
  public:
    static constexpr int CurrentVersion = 2;
    // More phosphors than this in one section are refused as out of memory.
    static constexpr int MaxCount = 100000;

    TPhosphorList();

    void Clear();
    bool SetCount(int n);
    TPhosphor &Add();
    bool Delete(int index);
    int IndexOf(const char16_t *phosphorName) const;
    void DefaultCharts();

    bool Read(int file, const char16_t *section);
    bool Write(int file, const char16_t *section) const;

    int Count() const { return static_cast<int>(items.size()); }
    TPhosphor &Item(int i) { return *items[static_cast<std::size_t>(i)]; }
    const TPhosphor &Item(int i) const { return *items[static_cast<std::size_t>(i)]; }

    Wstring name;
    int version = CurrentVersion;
    WStringParams charts;

  private:
    std::vector<std::unique_ptr<TPhosphor>> items;
};

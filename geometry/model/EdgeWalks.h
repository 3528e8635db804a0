#pragma once

#include "foundation/Utils.h"
#include "geometry/model/DwMain.h"

#include <QString>

#include <cstdint>

// The walks every edge table (lines, arcs, splines) makes over its records in the
// same way: each layer runs the layer below, then the walk over its own table.
// Tables count from 1 (slot 0 unused); records carry Id, Flags, SelOrder, Frame,
// BoundKey, Coinside and SavedCoinside.
namespace edge_walks {

template <typename Table>
bool AnySelected(const Table &table, int count) {
    for (int i = 1; i <= count; ++i)
        if (HasMark(table[i].Flags, Of::Selected)) return true;
    return false;
}

template <typename Table>
int CountSelected(const Table &table, int count) {
    int n = 0;
    for (int i = 1; i <= count; ++i)
        if (HasMark(table[i].Flags, Of::Selected)) ++n;
    return n;
}

// Selected and base-edge marks go (highlighted records keep them), found-by-id
// marks always; changed is set when a record changed.
template <typename Table>
void ClearSelection(Table &table, int count, bool &changed) {
    for (int i = 1; i <= count; ++i) {
        auto &r = table[i];
        const ObjectFlags before = r.Flags;
        if (!HasMark(r.Flags, Of::Highlighted)) {
            if (HasMark(r.Flags, Of::Selected)) r.SelOrder = 0;
            ExcludeMark(r.Flags, Of::Selected);
            ExcludeMark(r.Flags, Of::BaseEdge);
        }
        ExcludeMark(r.Flags, Of::FoundById);
        if (r.Flags != before) changed = true;
    }
}

// Id of the first record marked as the base edge, or 0.
template <typename Table>
std::int32_t FindBaseEdge(const Table &table, int count) {
    for (int i = 1; i <= count; ++i)
        if (HasMark(table[i].Flags, Of::BaseEdge)) return table[i].Id;
    return 0;
}

// One line a record with the bound key: its id.
template <typename Table>
void WriteIdsWithBoundKey(const Table &table, int count, std::uint16_t key, OutputTextFileType &file) {
    for (int i = 1; i <= count; ++i)
        if (table[i].BoundKey == key) file.WriteLine(QString::number(table[i].Id));
}

template <typename Table>
void HighlightSelected(Table &table, int count) {
    for (int i = 1; i <= count; ++i)
        if (HasMark(table[i].Flags, Of::Selected)) IncludeMark(table[i].Flags, Of::Highlighted);
}

template <typename Table>
void ClearMark(Table &table, int count, int element) {
    for (int i = 1; i <= count; ++i) ExcludeMark(table[i].Flags, element);
}

// The first (or last) selected record by selection order, against the best so far.
template <typename Table>
void FindSelectedByOrder(const Table &table, int count, bool first, int &bestOrder, std::int32_t &id) {
    for (int i = 1; i <= count; ++i) {
        const auto &r = table[i];
        if (!HasMark(r.Flags, Of::Selected)) continue;
        if (bestOrder < 0 || (first ? r.SelOrder < bestOrder : r.SelOrder > bestOrder)) {
            bestOrder = r.SelOrder;
            id = r.Id;
        }
    }
}

template <typename Table>
void SaveCoinsideMarks(Table &table, int count) {
    for (int i = 1; i <= count; ++i) table[i].SavedCoinside = table[i].Coinside;
}

template <typename Table>
void RestoreCoinsideMarks(Table &table, int count) {
    for (int i = 1; i <= count; ++i) table[i].Coinside = table[i].SavedCoinside;
}

// State bits of the selected records' coincide marks: 1 none, 2 set, 4 automatic.
template <typename Table>
void GetSelectedCoinsideState(const Table &table, int count, int &state) {
    for (int i = 1; i <= count; ++i) {
        const auto &r = table[i];
        if (!HasMark(r.Flags, Of::Selected)) continue;
        state |= HasMark(r.Flags, Of::AutoCoinside) ? 4 : r.Coinside ? 2 : 1;
    }
}

template <typename Table>
void SetSelectedCoinside(Table &table, int count, bool value) {
    for (int i = 1; i <= count; ++i)
        if (HasMark(table[i].Flags, Of::Selected)) table[i].Coinside = value;
}

// State bits of the selected records' bound keys: 1 one without, 2 one with, 4 two
// different keys; key is the key of the latest selected record with one.
template <typename Table>
void GetSelectedBoundsParamKey(const Table &table, int count, int &state, std::uint16_t &key, int &bestOrder,
                               std::uint16_t &lastKey) {
    for (int i = 1; i <= count; ++i) {
        const auto &r = table[i];
        if (!HasMark(r.Flags, Of::Selected)) continue;
        if (r.BoundKey == 0) {
            state |= 1;
            continue;
        }
        if ((state & 2) && r.BoundKey != lastKey) state |= 4;
        state |= 2;
        lastKey = r.BoundKey;
        if (r.SelOrder > bestOrder) {
            bestOrder = r.SelOrder;
            key = r.BoundKey;
        }
    }
}

template <typename Table>
void SetSelectedBoundsParamKey(Table &table, int count, std::uint16_t key) {
    for (int i = 1; i <= count; ++i)
        if (HasMark(table[i].Flags, Of::Selected)) table[i].BoundKey = key;
}

// Every record of the frame with the picked key takes the picked state; every
// other record is unselected. Nothing happens for key 0.
template <typename Table>
void ApplyKeySelection(Table &table, int count, std::uint8_t frame, std::uint16_t key, bool selected) {
    if (key == 0) return;
    for (int i = 1; i <= count; ++i) {
        auto &r = table[i];
        if (r.Frame == frame && r.BoundKey == key && selected)
            IncludeMark(r.Flags, Of::Selected);
        else
            ExcludeMark(r.Flags, Of::Selected);
    }
}

template <typename Table>
void GetSelectedBoundsParamKeys(const Table &table, int count, QString &list) {
    for (int i = 1; i <= count; ++i) {
        if (!HasMark(table[i].Flags, Of::Selected)) continue;
        const QString k = QString::number(table[i].BoundKey);
        if (!InCommaList(k, list)) AddListItem(list, k);
    }
}

template <typename Table>
bool IsBoundsParamKeyUsed(const Table &table, int count, std::uint16_t key) {
    for (int i = 1; i <= count; ++i)
        if (table[i].BoundKey == key) return true;
    return false;
}

// Exactly the records of the frame with the key are selected, numbered on from counter.
template <typename Table>
void SelectByBoundsParamKey(Table &table, int count, std::uint8_t frame, std::uint16_t key,
                            std::uint16_t &counter) {
    for (int i = 1; i <= count; ++i) {
        auto &r = table[i];
        if (r.Frame == frame && r.BoundKey == key) {
            IncludeMark(r.Flags, Of::Selected);
            if (counter < 65535) ++counter;
            r.SelOrder = counter;
        } else {
            ExcludeMark(r.Flags, Of::Selected);
            r.SelOrder = 0;
        }
    }
}

}  // namespace edge_walks

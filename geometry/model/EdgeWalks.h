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

// The id, selection, coincide-mark and bound-key members that the arc and spline
// layers answer alike: the layer below (Below) first, then the walk over the
// layer's own table. Layer supplies EdgeRecords() ([0] unused), EdgeCount(),
// SelectEdge(mode, n), FindEdgeById(id), EdgeEnds(n, ends) (false for a record
// without two ends, as a circle) and EdgeKind, its letter in kind filters.
template <class Below, class Layer>
class EdgeLayer : public Below {
  public:
    using Below::Below;

    // ---- The table as a store of objects with ids ----
    void IsEmpty(bool &empty) const {
        Below::IsEmpty(empty);
        if (Count() > 0) empty = false;
    }
    void CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const {
        Below::CollectUsedIds(low, high, mask);
        for (int i = 1; i <= Count() && mask != 0x7FFFFFFFu; ++i) {
            const std::int32_t id = Records()[i].Id;
            if (id >= low && id < high) mask |= BitMask(std::uint16_t(id - low + 1));
        }
    }
    void ObjectFrame(std::int32_t id, int &frame) const {
        Below::ObjectFrame(id, frame);
        const int n = Self().FindEdgeById(id);
        if (n) frame = Records()[n].Frame;
    }
    void ResetIdIterator() {
        Below::ResetIdIterator();
        idIteratorPos = 0;
    }
    void NextId(std::int32_t &id) {
        Below::NextId(id);
        if (id == 0 && idIteratorPos < Count()) id = Records()[++idIteratorPos].Id;
    }
    // result 1 marked as found, 2 found in a hidden frame; the layers below answer first.
    void MarkById(std::int32_t id, int &result) {
        Below::MarkById(id, result);
        if (result != 0) return;
        for (int i = 1; i <= Count(); ++i) {
            auto &r = Records()[i];
            if (r.Id != id) continue;
            if (this->FrameState(r.Frame) == 2) {
                result = 2;
            } else {
                IncludeMark(r.Flags, Of::FoundById);
                this->ObjectsFoundById = true;
                result = 1;
            }
            return;
        }
    }
    bool ObjectExists(std::int32_t id) const { return Below::ObjectExists(id) || Self().FindEdgeById(id) != 0; }

    // ---- Selection, coincide marks and bound keys ----
    void SelectOneContactObjects(int &count) {
        Below::SelectOneContactObjects(count);
        for (int i = 1; i <= Count(); ++i) {
            std::uint16_t ends[2];
            if (this->FrameState(Records()[i].Frame) == 2 || !Self().EdgeEnds(i, ends)) continue;
            if (!this->AnyFreeEnd(ends)) continue;
            Self().SelectEdge('Y', i);
            ++count;
        }
    }
    bool IsSelectedById(std::int32_t id) const {
        if (Below::IsSelectedById(id)) return true;
        const int n = Self().FindEdgeById(id);
        return n != 0 && HasMark(Records()[n].Flags, Of::Selected);
    }
    void SelectById(char mode, std::int32_t id) {
        Below::SelectById(mode, id);
        const int n = Self().FindEdgeById(id);
        if (n != 0) Self().SelectEdge(mode, n);
    }
    void RememberCounts() {
        Below::RememberCounts();
        addedBase = Count();
    }
    void SelectAddedObjects() {
        Below::SelectAddedObjects();
        for (int i = addedBase + 1; i <= Count(); ++i) Self().SelectEdge('Y', i);
    }
    void AnySelected(bool &any) const {
        Below::AnySelected(any);
        if (!any) any = edge_walks::AnySelected(Records(), Count());
    }
    void FindBaseEdge(std::int32_t &id) const {
        Below::FindBaseEdge(id);
        if (id == 0) id = edge_walks::FindBaseEdge(Records(), Count());
    }
    void CountSelected(const QString &kinds, int &count) const {
        Below::CountSelected(kinds, count);
        if (this->KindIn(kinds, Layer::EdgeKind)) count += edge_walks::CountSelected(Records(), Count());
    }
    void ClearSelection(bool &changed) {
        Below::ClearSelection(changed);
        edge_walks::ClearSelection(Records(), Count(), changed);
    }
    void HighlightSelected() {
        Below::HighlightSelected();
        edge_walks::HighlightSelected(Records(), Count());
    }
    void ClearHighlight() {
        Below::ClearHighlight();
        edge_walks::ClearMark(Records(), Count(), Of::Highlighted);
    }
    void FindSelectedByOrder(bool first, std::int32_t &id) {
        Below::FindSelectedByOrder(first, id);
        edge_walks::FindSelectedByOrder(Records(), Count(), first, this->BestSelOrder, id);
    }
    void SaveCoinsideMarks() {
        Below::SaveCoinsideMarks();
        edge_walks::SaveCoinsideMarks(Records(), Count());
    }
    void RestoreCoinsideMarks() {
        Below::RestoreCoinsideMarks();
        edge_walks::RestoreCoinsideMarks(Records(), Count());
    }
    void GetCoinside(std::int32_t id, bool &marked) const {
        Below::GetCoinside(id, marked);
        const int n = Self().FindEdgeById(id);
        if (n) marked = Records()[n].Coinside || HasMark(Records()[n].Flags, Of::AutoCoinside);
    }
    void SetCoinside(std::int32_t id, bool value) {
        Below::SetCoinside(id, value);
        const int n = Self().FindEdgeById(id);
        if (n && !HasMark(Records()[n].Flags, Of::AutoCoinside)) Records()[n].Coinside = value;
    }
    void GetSelectedCoinsideState(int &state) const {
        Below::GetSelectedCoinsideState(state);
        edge_walks::GetSelectedCoinsideState(Records(), Count(), state);
    }
    void SetSelectedCoinside(bool value) {
        Below::SetSelectedCoinside(value);
        edge_walks::SetSelectedCoinside(Records(), Count(), value);
    }
    void GetSelectedBoundsParamKey(int &state, std::uint16_t &key) {
        Below::GetSelectedBoundsParamKey(state, key);
        edge_walks::GetSelectedBoundsParamKey(Records(), Count(), state, key, this->BestSelOrder,
                                              this->LastKeySeen);
    }
    void SetSelectedBoundsParamKey(std::uint16_t key) {
        Below::SetSelectedBoundsParamKey(key);
        edge_walks::SetSelectedBoundsParamKey(Records(), Count(), key);
    }
    void ApplyKeySelection() {
        Below::ApplyKeySelection();
        edge_walks::ApplyKeySelection(Records(), Count(), this->CurrentFrame, this->PickedBoundKey,
                                      this->PickedKeySelected);
    }
    void GetSelectedBoundsParamKeys(QString &list) const {
        Below::GetSelectedBoundsParamKeys(list);
        edge_walks::GetSelectedBoundsParamKeys(Records(), Count(), list);
    }
    void IsBoundsParamKeyUsed(std::uint16_t key, bool &used) const {
        Below::IsBoundsParamKeyUsed(key, used);
        if (!used) used = edge_walks::IsBoundsParamKeyUsed(Records(), Count(), key);
    }
    void SelectByBoundsParamKey(std::uint16_t key) {
        Below::SelectByBoundsParamKey(key);
        edge_walks::SelectByBoundsParamKey(Records(), Count(), this->CurrentFrame, key, this->SelectionCounter);
    }
    void WriteIdsWithParamKey(std::uint16_t key) {
        Below::WriteIdsWithParamKey(key);
        edge_walks::WriteIdsWithBoundKey(Records(), Count(), key, this->OutputTextFile);
    }
    void ClearMark(int element) {
        Below::ClearMark(element);
        edge_walks::ClearMark(Records(), Count(), element);
    }
    void SetFlagOfId(int element, std::int32_t id) {
        Below::SetFlagOfId(element, id);
        const int n = Self().FindEdgeById(id);
        if (n) IncludeMark(Records()[n].Flags, element);
    }
    void ClearFlagOfId(int element, std::int32_t id) {
        Below::ClearFlagOfId(element, id);
        const int n = Self().FindEdgeById(id);
        if (n) ExcludeMark(Records()[n].Flags, element);
    }

  private:
    Layer &Self() { return static_cast<Layer &>(*this); }
    const Layer &Self() const { return static_cast<const Layer &>(*this); }
    auto &Records() { return Self().EdgeRecords(); }
    const auto &Records() const { return Self().EdgeRecords(); }
    int Count() const { return Self().EdgeCount(); }

    int addedBase = 0;
    int idIteratorPos = 0;
};

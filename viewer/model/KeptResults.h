#pragma once

#include "viewer/model/VvComplete.h"

#include <QByteArray>

#include <optional>

namespace viewer {

// The results a view shows, kept while another file is read into it: Restore
// gives them back as they were (the read failed), Drop deletes their streams
// (it succeeded). The view's in-memory part is copied, its temporary streams
// are set aside in the work folder; a keeper that was neither restored nor
// dropped drops on destruction. One at a time.
class KeptResults {
  public:
    explicit KeptResults(ViewComplete &view);
    ~KeptResults();
    KeptResults(const KeptResults &) = delete;
    KeptResults &operator=(const KeptResults &) = delete;

    // Empties what was read since and puts the kept results back in the view,
    // with its report text; the view's busy counts stay as they are now.
    void Restore();
    void Drop();
    // Drops them, handing the kept categories' view parts back as
    // ViewComplete::DeleteCategoryStreams does, for ApplyModel to apply to
    // what was read.
    void DropKeepingCategoryParts();

  private:
    ViewComplete &view;
    std::optional<ViewComplete> copy;
    QByteArray report;
};

}  // namespace viewer

#pragma once

#include <functional>
#include <string>

class QWidget;

// What the Solver page needs from its host and the libraries around it. The
// library fills it from Comm, Dialog and the hub bound by name; an entry left
// empty means the service is missing, and the page does without it.
struct TPageHost {
    // Answers of AskYesNoCancel.
    enum Answer { Yes, No, Cancel };

    std::string programFolder;  // libBeamcore.so is loaded from here
    std::string hostPath;       // the host program's path in that folder

    // Comm: the page fills the host's page widget and follows its size.
    std::function<bool(QWidget *page, QWidget *pageWindow)> dock;
    // Comm: false while any computation of the suite runs.
    std::function<bool()> canClose;
    std::function<void()> beginCounts;
    std::function<void()> endCounts;
    // Dialog: a warning with OK, and a question.
    std::function<void(const std::string &text, const std::string &caption)> warn;
    std::function<Answer(const std::string &text, const std::string &caption)> askYesNoCancel;
    // The hub: the sum of every library's change count, and a project save.
    std::function<int()> projectChanges;
    std::function<bool(const std::string &file)> saveProject;
    // The host: what waits on the pages is settled before a run (stored, or
    // Apply, Discard or Cancel asked; the page applies its own settings first);
    // false when the run must not start.
    std::function<bool()> settleEdits;
    // The hub's Project > Check: false when the geometry failed its check
    // (the geometry libraries showed why).
    std::function<bool()> checkProject;
    // The hub: the blocks of the drawings without a grid, as the run names
    // them ("Grid in 2 blocks not found: ..."); "" when every block has one.
    std::function<std::string()> blocksWithoutGrid;
};

#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class DwgComplete;

// What lies under the mouse on the Blocks page, found by one background thread:
// the edge within 3 pixels (its bound key) or else the innermost block. The
// thread calls nothing of Qt and reads only the shared state below and the
// document, both under the search lock; the window thread changes the document
// only while the search is paused (or disabled), so every value the thread reads
// changes only while the window thread holds the lock. The window thread never
// waits for a running search when it asks for the result.
class HoverSearch final {
  public:
    // What the last search found.
    enum State : std::uint16_t { Nothing = 0, Bound = 1, Block = 2 };
    // Kinds of PollResult: 0 nothing, 1 a block, 2 a bound.
    enum Kind : int { KindNone = 0, KindBlock = 1, KindBound = 2 };
    // Bits of the shown-info mask: 0x10 searches edges, any of 0x0F blocks.
    static constexpr std::uint16_t BoundBit = 0x10;
    static constexpr std::uint16_t BlockBits = 0x0F;

    explicit HoverSearch(const DwgComplete &document);
    ~HoverSearch();
    HoverSearch(const HoverSearch &) = delete;
    HoverSearch &operator=(const HoverSearch &) = delete;

    // Clears the results, enables the search and starts the thread (again after Stop).
    void Start();
    // Asks the thread to end and joins it; the object may be started again.
    void Stop();
    bool Running() const { return thread.joinable(); }

    // Sets the enabled flag; the next result counts as changed.
    void Set(bool on);
    // Returns the enabled flag and clears it; returns only after a running search
    // has finished. Give the value back to Set: pauses nest.
    bool Pause();
    // The next poll of the thread searches again and the next result counts as changed.
    void Reset();
    // The window thread's view of the mouse, at each mouse move and timer tick:
    // its paint-box position, whether it is inside the active area, and the mask of
    // what the page shows (0 when the page shows nothing: no search).
    void StoreMouse(int x, int y, bool inside, std::uint16_t mask);
    // The latest result, without waiting: false (kind and text untouched) when
    // nothing changed or a search holds the lock. Texts are the document's info
    // texts ("<No Parameters>" for an edge without a bound key).
    bool PollResult(int &kind, QString &text);

    // One poll of the thread (steps under the lock), also for tests that run no thread.
    void SearchOnce();
    // The search lock, which the thread holds for a whole poll; tests hold it to
    // stand for a running search.
    std::mutex &SearchLock() { return lock; }
    // The search itself on a document: the state and what was found.
    static State Search(const DwgComplete &document, int x, int y, std::uint16_t mask, int &block,
                        std::uint16_t &boundKey);

  private:
    void Loop();

    const DwgComplete &document;
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    // ---- Guarded by lock ----
    bool stopRequested = false;
    bool enabled = true;
    int mouseX = 0, mouseY = 0;
    bool mouseInside = false;
    std::uint16_t shownMask = 0;
    int lastX = -1, lastY = -1;
    std::uint16_t state = Nothing;
    int block = 0;
    std::uint16_t boundKey = 0;
    std::uint16_t reportedState = Nothing;
    int reportedBlock = 0;
    std::uint16_t reportedKey = 0;
};

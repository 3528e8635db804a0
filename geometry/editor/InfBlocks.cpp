/*
 * A background thread repeatedly searches the document at the mouse position that the window
 * thread stores, and the window thread polls for what was found. One mutex covers the mouse, the
 * result and the last reported result. The last searched position decides whether a search is due,
 * and the reported values decide whether a poll returns a change.
 */
#include "geometry/editor/InfBlocks.h"

#include "geometry/model/DwComplete.h"

#include <chrono>

HoverSearch::HoverSearch(const DwgComplete &document) : document(document) {}

// A std::thread destroyed while still joinable ends the program, so the thread is joined first.
HoverSearch::~HoverSearch() { Stop(); }

void HoverSearch::Start() {
    if (thread.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock);
        stopRequested = false;
        enabled = true;
        state = reportedState = Nothing;
        block = reportedBlock = 0;
        boundKey = reportedKey = 0;
        lastX = lastY = -1;
    }
    thread = std::thread([this] { Loop(); });
}

void HoverSearch::Stop() {
    // The lock is released before the join, because the thread needs it to see the request and
    // leave its loop.
    if (!thread.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock);
        stopRequested = true;
    }
    wake.notify_all();
    thread.join();
}

void HoverSearch::Set(bool on) {
    const std::lock_guard<std::mutex> hold(lock);
    enabled = on;
    reportedState = Nothing;
}

bool HoverSearch::Pause() {
    const std::lock_guard<std::mutex> hold(lock);
    const bool previous = enabled;
    enabled = false;
    return previous;
}

void HoverSearch::Reset() {
    const std::lock_guard<std::mutex> hold(lock);
    lastX = lastY = -1;
    reportedState = Nothing;
}

void HoverSearch::StoreMouse(int x, int y, bool inside, std::uint16_t mask) {
    const std::lock_guard<std::mutex> hold(lock);
    mouseX = x;
    mouseY = y;
    // Forgetting the searched position forces a new search under a resting mouse, for instance
    // when the mask goes from 0x10 to 0x1F.
    if (inside != mouseInside || mask != shownMask) lastX = lastY = -1;
    mouseInside = inside;
    shownMask = mask;
}

HoverSearch::State HoverSearch::Search(const DwgComplete &document, int x, int y, std::uint16_t mask, int &block,
                                       std::uint16_t &boundKey) {
    block = 0;
    boundKey = 0;
    // Edges come first: with mask 0x1F a block is looked for only when no edge is near. The
    // separate found flag is needed because an edge may have key 0.
    if (mask & BoundBit) {
        bool found = false;
        document.FindBoundAtScreenPoint(x, y, boundKey, found);
        if (found) return Bound;
        boundKey = 0;
    }
    if (mask & BlockBits) {
        block = document.FindBlockAtScreenPoint(x, y);
        if (block > 0) return Block;
    }
    return Nothing;
}

void HoverSearch::SearchOnce() {
    const std::lock_guard<std::mutex> hold(lock);
    // Set leaves the last position alone, so after a pause a resting mouse keeps its old result
    // until Reset.
    if (!enabled || (mouseX == lastX && mouseY == lastY)) return;
    if (!mouseInside || shownMask == 0) {
        state = Nothing;
        block = 0;
        boundKey = 0;
    } else {
        state = Search(document, mouseX, mouseY, shownMask, block, boundKey);
    }
    lastX = mouseX;
    lastY = mouseY;
}

void HoverSearch::Loop() {
    std::unique_lock<std::mutex> hold(lock);
    do {
        // SearchOnce takes the same non-recursive mutex, so holding it across the call would
        // deadlock.
        hold.unlock();
        SearchOnce();
        hold.lock();
        // A resting mouse costs nothing: the search only runs after it moved.
        const auto pause = enabled ? std::chrono::milliseconds(20) : std::chrono::milliseconds(100);
        // The predicate catches a stop requested before the wait began, so that wake-up is not
        // lost.
        wake.wait_for(hold, pause, [this] { return stopRequested; });
    } while (!stopRequested);
}

bool HoverSearch::PollResult(int &kind, QString &text) {
    const std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
    // A search in progress: nothing new yet, and the window thread never waits.
    if (!hold.owns_lock()) return false;
    if (!enabled) {
        const bool changed = reportedState != Nothing;
        reportedState = Nothing;
        kind = KindNone;
        text.clear();
        return changed;
    }
    bool changed = state != reportedState;
    reportedState = state;
    if (state == Nothing) {
        if (changed) {
            kind = KindNone;
            text.clear();
        }
    } else if (state == Bound) {
        // Moving from one edge to another leaves the state at Bound, so the key is compared as
        // well.
        changed = changed || boundKey != reportedKey;
        if (changed) {
            kind = KindBound;
            text = boundKey == 0 ? QStringLiteral("<No Parameters>") : document.GetBoundInfoText(boundKey);
            reportedKey = boundKey;
        }
    } else {
        changed = changed || block != reportedBlock;
        if (changed) {
            kind = KindBlock;
            text = block == 0 ? QString() : document.GetBlockInfoText(block);
            reportedBlock = block;
        }
    }
    return changed;
}

#pragma once

#include <functional>

class QWidget;

namespace viewer {

// What a long drawing pass lets through while it gives the event loop a turn:
// everything but the user's input, and of that only the wheel and mouse moves
// over the picture (a zoom or a drag starts a newer pass, which supersedes
// this one); Esc ends the pass (`endPass`). Other input, Esc included, waits
// until the turn is over and then goes to its receivers. The first turn of a pass shows the busy cursor, since the pass
// has lasted longer than a moment. Nested turns (a newer pass drawing inside
// an older one's turn) work the same.
void PumpDuringPass(QWidget *picture, const std::function<void()> &endPass);

}  // namespace viewer

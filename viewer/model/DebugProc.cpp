/*
 * Turns a fatal text into a counted error box and an exception carrying the same text, in that
 * order.
 */
#include "viewer/model/DebugProc.h"

#include "foundation/FDialogs.h"

namespace viewer {

namespace {

int boxesShown = 0;

}  // namespace

void FatalError(const std::string &text) {
    ++boxesShown;
    ErrorBox(nullptr, QString::fromLocal8Bit(text.data(), qsizetype(text.size())), QString());
    throw FatalErrorException(text);
}

int FatalBoxesShown() { return boxesShown; }

}  // namespace viewer

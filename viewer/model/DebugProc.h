#pragma once

#include <stdexcept>
#include <string>

namespace viewer {

// Raised by FatalError. The operation that started the work (a read, a command)
// catches it and stops; the program keeps running. what() is the text shown.
class FatalErrorException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Shows the text in an error box with an empty caption (through foundation's
// DialogService) and aborts the current operation by raising
// FatalErrorException. For programming errors and lost work-folder files.
[[noreturn]] void FatalError(const std::string &text);

// How many boxes FatalError has shown so far: a command that compares the
// count before and after shows a failure text only when no box has told it.
int FatalBoxesShown();

}  // namespace viewer

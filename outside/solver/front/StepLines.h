#pragma once

#include <string>

// The solver's step lines as a front shows them. A line that ends in "+"
// opens a step ("Write to "x_rtr.cgs"+"); a later line that begins with "+"
// closes it ("+Ok.", "+Error.", "+file not file."). The closing joins its
// opening on the same display line ("Write to "x_rtr.cgs" Ok."); where other
// lines came between (an error line of the write), the step's text is shown
// again with its outcome ("Write to "x_rtr.cgs" Error."). A closing with no
// step open (the solver closes its far-field set-up without having opened
// it) says "Ok." of nothing shown: it is left out; another outcome shows
// without its "+". A closing that is an error message of its own ("+Error:
// "x.ies" could not be written.") never joins its step: it ends the step and
// is a line of its own. No line a front shows begins with "+".
//
// One display's lines in order; not thread-safe.
class TStepLines {
  public:
    enum class Show {
        Line,     // a line of its own
        Opening,  // a step's opening, without its "+": its closing may complete it
        Closing,  // replaces the opening shown last with the whole step
        Nothing,  // nothing to show
    };
    struct Shown {
        Show how = Show::Nothing;
        std::string text;
    };

    // The next line of the run as it is to be shown.
    Shown Take(const std::string &line);

  private:
    std::string opening;     // the open step's text, without its "+"
    bool open = false;       // a step is open
    bool openLast = false;   // and its opening is the last line shown
};

/*
 * Writes solver messages and progress to one stream so that a message does not land on the bar.
 * Output with a bar follows one pattern under the lock: erase the bar, print, draw it again,
 * flush. Line also passes each text through the step joiner and holds back an opening until the
 * next shown line settles how it is printed. The private helpers take no lock themselves; the
 * mutex is not recursive, so they must be called with it held and must not call the public
 * methods.
 */
#include "apps/beamrun/MessageDisplay.h"

#include <algorithm>

const char *TMessageDisplay::StageName(int stage) {
    switch (stage) {
    case 0:
        return "starting";
    case 1:
        return "reading project";
    case 2:
        return "ray tracing";
    case 3:
        return "heat";
    case 4:
        return "done";
    case 5:
        return "colour";
    case 6:
        return "writing results";
    case 7:
        return "heat results";
    case 8:
        return "emission set-up";
    case CircuitStage:
        return "driving circuit";
    default:
        return "idle";
    }
}

void TMessageDisplay::Print(const std::string &text) {
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
}

void TMessageDisplay::ClearBar() {
    if (barShown) {
        // Returns to the start of the line and erases it with a terminal control sequence, so the
        // next text starts on a clean line.
        std::fputs("\r\033[K", out);
        barShown = false;
    }
}

void TMessageDisplay::DrawBar() {
    if (!withBar || stage < 0)
        return;
    constexpr int width = 30;
    // Integer division rounds down: 47 percent fills 47 * 30 / 100 = 14 of the 30 places, and only
    // 100 fills them all.
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    std::string bar = "\r\033[K[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(width - filled), '.') + "] " +
                      std::to_string(std::clamp(percent, 0, 100)) + "% " + StageName(stage) +
                      (detail.empty() ? "" : ": " + detail);
    std::fputs(bar.c_str(), out);
    barShown = true;
}

void TMessageDisplay::Line(const std::string &line) {
    std::lock_guard<std::mutex> guard(lock);
    if (line.rfind("Error:", 0) == 0) {
        if (firstError.empty())
            firstError = line;
        if (writeError.empty() && line.find("Can not write file") != std::string::npos)
            writeError = line;
    }
    ClearBar();
    const TStepLines::Shown shown = steps.Take(line);
    // The closing text already contains the step's opening, so the held copy is dropped; printing
    // it too would show the step twice.
    if (shown.how == TStepLines::Show::Closing) {
        holding = false;
        held.clear();
        Print(shown.text);
    } else if (shown.how != TStepLines::Show::Nothing) {
        // Another line came before the outcome, so the opening is printed first to keep the order
        // of arrival.
        if (holding) {
            Print(held);
            holding = false;
            held.clear();
        }
        if (shown.how == TStepLines::Show::Opening) {
            holding = true;
            held = shown.text;
        } else {
            Print(shown.text);
        }
    }
    DrawBar();
    std::fflush(out);
}

void TMessageDisplay::Detail(const std::string &text) {
    std::lock_guard<std::mutex> guard(lock);
    detail = text;
    if (withBar) {
        ClearBar();
        DrawBar();
        std::fflush(out);
    }
}

void TMessageDisplay::Progress(int newStage, int newPercent) {
    std::lock_guard<std::mutex> guard(lock);
    if (newStage != stage)
        detail.clear();
    stage = newStage;
    percent = newPercent;
    if (withBar) {
        ClearBar();
        DrawBar();
    } else if (stage >= 0 && stage != 4) {
        // Plain output: one line when the stage changes and at every tenth.
        const int decile = std::clamp(percent, 0, 100) / 10;
        // 47 percent is reported as 40, once per tenth. While an opening is held the line is
        // skipped but still noted as reported, so that tenth does not appear later.
        if (stage != lastPlainStage || decile != lastPlainDecile) {
            if (!holding)
                Print("[" + std::string(StageName(stage)) + " " + std::to_string(decile * 10) + "%]");
            lastPlainStage = stage;
            lastPlainDecile = decile;
        }
    }
    std::fflush(out);
}

void TMessageDisplay::Finish() {
    std::lock_guard<std::mutex> guard(lock);
    ClearBar();
    if (holding) {
        Print(held);
        holding = false;
        held.clear();
    }
    // From here on DrawBar returns at once, so a late message cannot put the bar back under the
    // closing lines.
    withBar = false;
    std::fflush(out);
}

bool TMessageDisplay::ErrorSeen() const {
    std::lock_guard<std::mutex> guard(lock);
    return !firstError.empty();
}

std::string TMessageDisplay::FirstError() const {
    std::lock_guard<std::mutex> guard(lock);
    return firstError;
}

std::string TMessageDisplay::WriteError() const {
    std::lock_guard<std::mutex> guard(lock);
    return writeError;
}

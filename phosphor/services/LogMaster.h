#pragma once

#include "phosphor/services/Wstring.h"
#include "phosphor/services/Wstrings.h"

#include <cstdint>
#include <functional>

// The message log of the optics code. A report names a catalog code such as
// "#ER_FOF" with up to two argument texts and a type (message, warning, error);
// the catalog turns the code into an English text. The log hands a pending
// message to a receiving window through a small two-message protocol, which
// stands in for window messages: the sender calls LogWindow::SendLogMessage
// synchronously, the receiver (usually the log itself) rebuilds and shows it.

enum LogType : int { LogTypeMessage = 1, LogTypeWarning = 2, LogTypeError = 3 };

// Protocol message numbers (WM_USER+1 and WM_USER+2 where the log talks to a window).
constexpr unsigned LogShowMessage = 1025;  // wParam 1: format and show, lParam = type
constexpr unsigned LogCharMessage = 1026;  // wParam 0-2: clear text/arg1/arg2, 3-5: append lParam

// The receiving window of the log protocol.
class LogWindow {
  public:
    virtual ~LogWindow() = default;
    virtual void SendLogMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};

// The pending message: its type, arguments and text.
class TLogMessage {
  public:
    void SetError(const char16_t *textOrCode, int nArguments) { Set(LogTypeError, textOrCode, nArguments); }
    void SetWarning(const char16_t *textOrCode, int nArguments) {
        Set(LogTypeWarning, textOrCode, nArguments);
    }
    void SetMessage(const char16_t *textOrCode, int nArguments) {
        Set(LogTypeMessage, textOrCode, nArguments);
    }
    void SetArgText(int which, const char16_t *value);
    void SetArgInt(int which, int value);
    void SetWindow(LogWindow *receiver) { window = receiver; }
    void EnablePosting(bool enabled) { postEnabled = enabled; }
    // "Warning: " for a warning, "Error: " for an error, "" for a message.
    void Prefix(Wstring_base &out) const;
    // Sends the message to the window (nothing unless posting is enabled and a
    // window is set): with characters the text and arguments are streamed one
    // character at a time first; then the show message with the type.
    void PostToWindow(bool withCharacters);

    int Type() const { return type; }
    int ArgCount() const { return argCount; }
    bool Pending() const { return pending; }
    const Wbuffer &Text() const { return text; }
    const Wbuffer &Arg1() const { return arg1; }
    const Wbuffer &Arg2() const { return arg2; }
    bool PostEnabled() const { return postEnabled; }
    LogWindow *Window() const { return window; }

  protected:
    void Set(int newType, const char16_t *textOrCode, int nArguments);

    bool postEnabled = false;
    LogWindow *window = nullptr;
    int type = LogTypeMessage;
    int argCount = 0;
    bool pending = false;
    Wbuffer arg1;
    Wbuffer arg2;
    Wbuffer text;
};

class TLogMaster : public TLogMessage {
  public:
    TLogMaster();

    // Fills the three lists with the library's catalog.
    void FillCatalog();
    // Turns the pending text into the final text. A code (shorter than 9
    // characters, beginning with "#") is looked up in the list of the type; its
    // entry's "%ls" slots take the arguments in order, and an unknown code reads
    // "<list name> <code>.". Any other text is kept literally.
    void Format();

    // The receiving side of the protocol: rebuilds the pending message from the
    // character messages and, on the show message, formats it and passes it to
    // the show handler. A show message with another wParam is reported as
    // "#ER_USM". Returns false for messages that are not part of the protocol.
    bool ReceiveWindowMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
    std::function<void(int type, const std::u16string &text)> onShow;

    WStringParams &List(int forType);
    WStringParams errors;
    WStringParams warnings;
    WStringParams messages;
    int maxCodeLength = 9;
    char16_t codeMarker = u'#';
};

// Fills lists with the library's catalog lines (used by TLogMaster::FillCatalog).
void FillPhosphorCatalog(WStringParams &messages, WStringParams &errors, WStringParams &warnings);

/*
 * Holds one pending message, streams it to a window and turns its catalog code into the final
 * text. The fields are set first, PostToWindow sends them, and a receiver that passes the calls to
 * ReceiveWindowMessage rebuilds the fields, runs Format and hands the result to onShow. Sender and
 * receiver can be the same object, so a post may overwrite the pending fields before it returns.
 * FillCatalog loads the lists in which Format looks up codes.
 */
#include "phosphor/services/LogMaster.h"

#include <string>

// arg1 and arg2 keep their former texts here, so a slot that argCount covers but nobody sets again
// shows the old text.
void TLogMessage::Set(int newType, const char16_t *textOrCode, int nArguments) {
    text.Assign(textOrCode);
    type = newType;
    // Only two argument slots exist: -1 becomes 0 and 5 becomes 2.
    argCount = nArguments < 0 ? 0 : (nArguments > 2 ? 2 : nArguments);
    pending = true;
}

void TLogMessage::SetArgText(int which, const char16_t *value) {
    if (which == 1)
        arg1.Assign(value);
    else if (which == 2)
        arg2.Assign(value);
}

void TLogMessage::SetArgInt(int which, int value) {
    std::u16string digits = FormatPattern(u"%i", {value});
    SetArgText(which, digits.c_str());
}

void TLogMessage::Prefix(Wstring_base &out) const {
    out.Assign(type == LogTypeWarning ? u"Warning: " : type == LogTypeError ? u"Error: " : u"");
}

void TLogMessage::PostToWindow(bool withCharacters) {
    if (!postEnabled || !window)
        return;
    // Copies: the receiver rebuilds the very message these fields hold.
    if (withCharacters) {
        const std::u16string t = text.Str(), a1 = arg1.Str(), a2 = arg2.Str();
        const int count = argCount;
        // Must come first: it empties the receiver's text and sets its argCount to 0, which marks
        // 1 and 2 below raise again to the number of arguments streamed.
        window->SendLogMessage(LogCharMessage, 0, 0);
        for (char16_t c : t)
            window->SendLogMessage(LogCharMessage, 3, c);
        if (count >= 1) {
            window->SendLogMessage(LogCharMessage, 1, 0);
            for (char16_t c : a1)
                window->SendLogMessage(LogCharMessage, 4, c);
        }
        if (count == 2) {
            window->SendLogMessage(LogCharMessage, 2, 0);
            for (char16_t c : a2)
                window->SendLogMessage(LogCharMessage, 5, c);
        }
    }
    // Without characters the receiver formats whatever its own fields hold, which fits when it is
    // this same log.
    window->SendLogMessage(LogShowMessage, 1, type);
}

TLogMaster::TLogMaster() {
    // These names open the fallback text for unknown codes, such as "Error #ER_XYZ.".
    errors.SetName(2, u"Error");
    warnings.SetName(2, u"Warning");
    messages.SetName(2, u"Message");
}

WStringParams &TLogMaster::List(int forType) {
    return forType == LogTypeError ? errors : forType == LogTypeWarning ? warnings : messages;
}

void TLogMaster::FillCatalog() {
    messages.Reset(40);
    errors.Reset(200);
    warnings.Reset(20);
    FillPhosphorCatalog(messages, errors, warnings);
}

void TLogMaster::Format() {
    // A slot beyond argCount may still hold an earlier message's text, so it is overwritten before
    // any pattern uses it.
    if (argCount < 2)
        arg2.Assign(u"<unknow>");
    if (argCount < 1)
        arg1.Assign(u"<unknow>");
    WStringParams *list = type == LogTypeError     ? &errors
                          : type == LogTypeWarning ? &warnings
                          : type == LogTypeMessage ? &messages
                                                   : nullptr;
    std::u16string result;
    // With the default limit of 9, "#ER_FOF" (7 characters) is looked up, while a text of 9
    // characters is kept literally even if it begins with the marker.
    if (list && text.Length() < maxCodeLength && text.CharAt(0) == codeMarker) {
        const int at = list->IndexOf(text.Text());
        if (at < 0) {
            result = list->Name().Str() + u" " + text.Str() + u".";
        } else {
            // Only the "%ls" slots of the entry are filled; nothing else is interpreted.
            const WStringParam &entry = list->Item(at);
            const std::u16string &pattern = entry.text.Str();
            int slot = 0;
            for (std::size_t i = 0; i < pattern.size();) {
                if (pattern.compare(i, 3, u"%ls") == 0) {
                    ++slot;
                    // Slots beyond the entry's own argCount vanish from the text, and a third slot
                    // is always empty.
                    if (slot <= entry.argCount)
                        result += slot == 1 ? arg1.Str() : slot == 2 ? arg2.Str() : u"";
                    i += 3;
                } else {
                    result += pattern[i++];
                }
            }
        }
    } else {
        result = text.Str();
    }
    // The result replaces the code, so Text() returns the final wording from here on.
    text.Assign(result.c_str());
    pending = false;
}

bool TLogMaster::ReceiveWindowMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
    if (message == LogCharMessage) {
        // One UTF-16 unit per message; a surrogate pair arrives as two messages and is joined
        // again by their order.
        const char16_t c = static_cast<char16_t>(lParam & 0xFFFF);
        const char16_t one[2] = {c, 0};
        switch (wParam) {
        case 0:
            text.Assign(u"");
            argCount = 0;
            break;
        case 1:
            arg1.Assign(u"");
            argCount = 1;
            break;
        case 2:
            arg2.Assign(u"");
            argCount = 2;
            break;
        case 3:
            text.Append(one);
            break;
        case 4:
            arg1.Append(one);
            break;
        case 5:
            arg2.Append(one);
            break;
        default:
            break;
        }
        return true;
    }
    if (message == LogShowMessage) {
        if (wParam == 1) {
            type = static_cast<int>(lParam);
            Format();
            if (onShow)
                onShow(type, text.Str());
        } else {
            // This replaces the pending message. The post below sends wParam 1, so a log that
            // receives its own posts does not come back into this branch.
            SetError(u"#ER_USM", 2);
            SetArgInt(1, static_cast<int>(wParam));
            SetArgInt(2, static_cast<int>(lParam));
            PostToWindow(false);
        }
        return true;
    }
    return false;
}

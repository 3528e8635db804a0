/*
 * Builds the texts for die blocks and the LEDs they can be linked to, and makes or removes those
 * links. An entry made by LedChoicesFor is parsed again by LinkBlockToEntry, so both must agree on
 * its format. A link is stored on both sides, and the two sides have to change together.
 */
#include "circuit/LinkEditing.h"

#include "circuit/WText.h"
#include "platform/DiceDrawing.h"

#include <cstdio>

namespace {

std::u16string Printf(const char *format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return ToU16(buffer);
}

bool ValidBlock(const OLedLinc &linc, int block) { return block >= 1 && block <= linc.Nblock(); }
bool ValidLed(const OLedLinc &linc, int led) { return led >= 1 && led <= linc.NNetLeds(); }

}  // namespace

// Gives for example "Red"-"D1"(ID  5) = ID 7 (count 2); and ends in "none;" when N is not
// positive.
std::u16string BlockEntryText(const OBlockLed &block) {
    std::u16string text = u"\"" + block.ledTypeName + u"\"-";
    text += platform::DieNameAsRead(block.name) == u"No Name" ? std::u16string(u"<No Name>")
                                                               : u"\"" + block.name + u"\"";
    text += Printf("(ID %2.1i) = ", block.id);
    if (block.N <= 0)
        return text + u"none;";
    text += Printf("ID %i", block.N);
    return text + (block.C < 1 ? std::u16string(u";") : Printf(" (count %i);", block.C));
}

LedChoices LedChoicesFor(const OLedLinc &linc, int block) {
    LedChoices choices;
    if (!ValidBlock(linc, block))
        return choices;
    const OBlockLed &b = linc.Block(block);
    for (int i = 1; i <= linc.NNetLeds(); ++i) {
        const ONetLed &led = linc.NetLed(i);
        // Offers LEDs of the block's own type that are free or already linked to this block.
        if (led.ledType != b.ledType || (led.linkedBlock >= 1 && led.linkedBlock != b.id))
            continue;
        std::u16string entry = Printf("ID =%4.1i;", led.elementId);
        if (led.position > 0)
            entry += Printf("count=%i;", led.position);
        entry += led.ledTypeName + u";";
        if (i == b.linkedLed)
            choices.selected = static_cast<int>(choices.entries.size());
        choices.entries.push_back(entry);
    }
    return choices;
}

bool LinkBlockToEntry(OLedLinc &linc, int block, const std::u16string &entry) {
    if (!ValidBlock(linc, block))
        return false;
    int id = 0, position = 0;
    // The key includes the space because the entry reads "ID =   7;". Without a count in the
    // entry, position stays 0.
    GetParamInt(entry, u"ID ", id);
    GetParamInt(entry, u"count", position);
    const int k = linc.FindNetLed(id, position, false);
    if (!ValidLed(linc, k))
        return false;
    // Done only after the LED was found, so a bad entry keeps the old link. Without it the former
    // LED would still name this block.
    UnlinkBlock(linc, block);
    OBlockLed &b = linc.Block(block);
    ONetLed &led = linc.NetLed(k);
    b.linkedLed = k;
    b.N = led.elementId;
    b.C = led.position;
    // The sides differ: the LED stores the block's id, while linkedLed stores the LED's index.
    led.linkedBlock = b.id;
    return true;
}

void UnlinkBlock(OLedLinc &linc, int block) {
    if (!ValidBlock(linc, block))
        return;
    OBlockLed &b = linc.Block(block);
    // Saved before the fields are zeroed, as it is needed to free the LED.
    const int k = b.linkedLed;
    b.linkedLed = b.N = b.C = 0;
    if (ValidLed(linc, k))
        linc.NetLed(k).linkedBlock = 0;
}

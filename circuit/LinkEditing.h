#pragma once

#include "circuit/OLedLinc.h"

#include <string>
#include <vector>

// The link dialog's texts and edits over the LED linking state. Blocks count
// from 1; the circuit LEDs are those of the last passed check.

// '"type"-"name"(ID  1) = ' and then "ID 7;", "ID 7 (count 2);" or "none;".
std::u16string BlockEntryText(const OBlockLed &block);

// The circuit LEDs that may drive a block: of its LED type and free or its own.
struct LedChoices {
    std::vector<std::u16string> entries;  // "ID =   7;count=2;W;"
    int selected = -1;                    // the entry of the block's own LED
};
LedChoices LedChoicesFor(const OLedLinc &linc, int block);

// Links the block to the LED an entry names; the LED it had before becomes free.
// False (nothing changed) when the entry names no circuit LED.
bool LinkBlockToEntry(OLedLinc &linc, int block, const std::u16string &entry);
// The block drives by no LED and its LED becomes free.
void UnlinkBlock(OLedLinc &linc, int block);

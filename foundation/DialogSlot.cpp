/*
 * Holds the one dialog slot, created on the first call.
 */
#include "foundation/DialogSlot.h"

DialogSlot &ProcessDialogSlot() {
    static DialogSlot slot;
    return slot;
}

/*
 * Runs a block after a backspace whose selection began at position 0.
 */
#include "projects/UITextFieldEx.h"

void UITextFieldEx::deleteBackward()
{
    // Read before the base call, since deleting the first character also leaves the caret at 0.
    const bool atStart = selectedRange().location == 0;
    platform::TextField::deleteBackward();
    if (atStart && backSpaceBlock_) {
        // The copy keeps the block alive if it replaces itself while running.
        auto block = backSpaceBlock_;
        block();
    }
}

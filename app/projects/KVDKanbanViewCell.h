#pragma once

// What a board card does while it is dragged: the board view tells the card
// that starts moving, and every shown card after the drop.
class KVDKanbanViewCell {
public:
    virtual ~KVDKanbanViewCell() = default;
    virtual void prepareForMovement() { }
    virtual void finishMovement() { }
};

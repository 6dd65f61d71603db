#pragma once
#include <memory>

// One link of a small ring: the banner keeps its two labels in two nodes that
// point at each other, so "the next label" is always one step away.
class LinkedListNode {
public:
    std::shared_ptr<LinkedListNode> next() const { return next_.lock(); }
    void setNext(const std::shared_ptr<LinkedListNode>& node) { next_ = node; }
    std::shared_ptr<void> payload() const { return payload_; }
    void setPayload(std::shared_ptr<void> payload) { payload_ = std::move(payload); }

private:
    std::weak_ptr<LinkedListNode> next_;
    std::shared_ptr<void> payload_;
};

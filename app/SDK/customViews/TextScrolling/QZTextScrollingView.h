#pragma once
#include "SDK/customViews/TextScrolling/LinkedListNode.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Label;
}

// One clipped line of text that gives way to the next with a vertical slide:
// the old line leaves upwards while the new one comes in from below. Two
// labels take turns. Main thread only.
class QZTextScrollingView : public platform::View {
public:
    static constexpr double kSlideSeconds = 1;

    explicit QZTextScrollingView(platform::Rect frame = {});
    ~QZTextScrollingView() override;

    // The block runs when the new line has arrived.
    void setNextLine(const std::string& text, std::function<void()> animationDoneBlock = nullptr);

    // --- The placement steps of a slide ---
    void viewWillEnter(platform::Label& label) const;
    void viewWillLeave(platform::Label& label) const;
    void viewEnter(platform::Label& label) const;
    void viewLeave(platform::Label& label) const;

    std::shared_ptr<LinkedListNode> currentNode() const { return currentNode_.lock(); }
    void setCurrentNode(const std::shared_ptr<LinkedListNode>& node) { currentNode_ = node; }
    const std::vector<std::shared_ptr<LinkedListNode>>& nodes() const { return nodes_; }
    void setNodes(std::vector<std::shared_ptr<LinkedListNode>> nodes) { nodes_ = std::move(nodes); }
    // The label of the current node: the line on screen.
    std::shared_ptr<platform::Label> currentLabel() const;

    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<LinkedListNode>> nodes_;
    std::weak_ptr<LinkedListNode> currentNode_;
    // The label of a slide under way: the line about to be shown.
    std::weak_ptr<platform::Label> arriving_;
};

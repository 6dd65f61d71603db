#pragma once
#include "platform/ui/View.h"
#include "work/detailPage/views/SimpleStackView/StackStuff.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class LayoutConstraint;
}

// Lays a column (or a row) of views out with constraints from one list of
// entries: spacings, views and triples (inset, view or "-", inset). The
// content is kept normalised: spacings and triples alternate, beginning and
// ending with a spacing (an empty stack is the list holding only 0). A bare
// view gets the stack's margins as its insets; "-" becomes a separator line
// 0.5 points high.
//
// Entries of the wrong kind are programming errors: they stop the screen's
// construction with std::logic_error and the product's text.
class SimpleStackView : public platform::View {
public:
    explicit SimpleStackView(platform::Rect frame = {});
    ~SimpleStackView() override;

    // Replaces the whole content; views that leave it leave the stack.
    void setArrangedStuffs(const std::vector<StackStuff>& stuffs);
    // A number lengthens the last spacing; anything else is appended,
    // followed by a spacing 0.
    void addArrangedStuff(const StackStuff& stuff);
    std::vector<StackStuff> arrangedStuffs() const { return content_; }
    // Every view of the content in order (separator lines included).
    std::vector<std::shared_ptr<platform::View>> arrangedViews() const;
    // Takes the content's views and the stack's constraints out; the content
    // stays until the next setArrangedStuffs, which callers follow with.
    void removeAllArrangedSubviewsAndConstraints();

    // Rebuilds the constraints from the content as it is now. The stack does
    // this whenever its content changes.
    void updateConstraints();

    // These act on entries formatted and constraints built afterwards.
    platform::LayoutConstraintAxis layoutConstraintAxis() const { return axis_; }
    void setLayoutConstraintAxis(platform::LayoutConstraintAxis axis) { axis_ = axis; }
    // Leading and trailing insets of a bare view (top and bottom in a row).
    double marginLeft() const { return marginLeft_; }
    void setMarginLeft(double margin) { marginLeft_ = margin; }
    double marginRight() const { return marginRight_; }
    void setMarginRight(double margin) { marginRight_ = margin; }
    platform::Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(platform::Color color) { separatorColor_ = color; }

    // Called once for every change of the stack's frame.
    void setFrameChanged(std::function<void()> block) { frameChanged_ = std::move(block); }
    platform::Rect oldFrame() const { return oldFrame_; }
    const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraintsAdded() const { return constraintsAdded_; }

    void layoutSubviews() override;

protected:
    void boundsSizeChanged(platform::Size old) override;

private:
    StackStuff format(const StackStuff& stuff);
    void takeOutArrangedViews();
    void applyContent();
    void checkFrameChange();
    [[noreturn]] void fail(const std::string& text) const;
    std::string selfDescription() const;

    std::vector<StackStuff> content_ { StackStuff(0.0) };
    std::vector<std::shared_ptr<platform::LayoutConstraint>> constraintsAdded_;
    std::function<void()> frameChanged_;
    platform::Rect oldFrame_;
    platform::LayoutConstraintAxis axis_;
    double marginLeft_ = 14;
    double marginRight_ = 14;
    platform::Color separatorColor_ = platform::Color::rgb(237, 237, 237);
};

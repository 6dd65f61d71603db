#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "work/detailPage/views/SimpleStackView/StackStuff.h"

class QRBTask;
class QRBTaskPropertyButton;
class SimpleStackView;
namespace platform {
class Button;
class LayoutConstraint;
}

// The task detail's block of seven property rows (principals, priority, due
// date, attachments, sub-tasks, customer, cc scope). Collapsed it shows only
// the rows that carry a value; a switch button expands it to every row. A
// row opens the screen that changes its property; the panel itself sends
// nothing. Row views are made once and refilled on every redraw. Main thread.
class QRBTaskPropertyView : public platform::View {
public:
    static constexpr int kRowCount = 7;
    static constexpr double kSwitchAnimation = 0.3;
    static constexpr double kSwitchSize = 24;

    static std::shared_ptr<QRBTaskPropertyView> viewFromNib();

    explicit QRBTaskPropertyView(platform::Rect frame = {});

    // Rebuilds the stack from the task without refilling the rows.
    void setTask(std::shared_ptr<QRBTask> task);
    const std::shared_ptr<QRBTask>& task() const { return task_; }
    // Refills every row, the switch, and rebuilds the stack.
    void updateProperty();
    bool switchButtonShow() const { return switchButtonShow_; }
    bool isPropertyShow() const { return isPropertyShow_; }

    // The switch button's tap: expands or collapses, animated.
    void onSwitchButtonClick();
    // A row's tap (keys 1 to 7, top to bottom).
    void launch(int key);

    // --- Read by the detail's tests and benchmark ---
    const std::shared_ptr<SimpleStackView>& simpleView() const { return simpleView_; }
    const std::shared_ptr<platform::Button>& switchButton() const { return switchButton_; }
    // The row view of a key once made, else none.
    std::shared_ptr<QRBTaskPropertyButton> rowView(int key) const;
    std::shared_ptr<platform::View> separatorView(int key) const;
    bool isRowShown(int key) const;
    const std::vector<StackStuff>& aryProperty() const { return aryProperty_; }
    // How many row views have been made in the panel's life.
    std::size_t rowViewsLoaded() const { return rowViewsLoaded_; }

    void layoutSubviews() override;

private:
    void build();
    std::shared_ptr<QRBTaskPropertyButton> cellView(int key);
    void updateMemberCell();
    void updateLevelCell();
    void updateDuedateCell();
    void updateAccessoryCell();
    void updateSublistCell();
    void updateCustomCell();
    void updateScop();
    void updateOpenOrClosePropertyButton();
    void configDetail();
    void layoutTopmostStack();
    std::string currentUserId() const;

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<SimpleStackView> simpleView_;
    std::shared_ptr<platform::Button> switchButton_;
    std::shared_ptr<platform::LayoutConstraint> bottomConstraint_;
    std::array<std::shared_ptr<QRBTaskPropertyButton>, kRowCount> cellViews_ {};
    std::array<std::shared_ptr<platform::View>, kRowCount> separators_ {};
    std::array<bool, kRowCount> shown_ {};
    std::array<bool, kRowCount> needBringToFront_ {};
    std::vector<StackStuff> aryProperty_;
    std::size_t rowViewsLoaded_ = 0;
    bool switchButtonShow_ = false;
    bool isPropertyShow_ = false;
};

#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class PlaceholderTextView;
class ScrollView;
}

// The reason for approving or rejecting. The action button hands the reason
// to commentBlock and covers the screen until the caller answers with
// kSetApproveWithCommentVCEnabledNotification sent with this screen as the
// object (another screen's answer leaves this one covered). The caller pops
// it after a success; "取消" closes it without sending.
class ApproveWithCommentVC : public platform::ViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kCancelTitle = "取消";

    ApproveWithCommentVC();
    ~ApproveWithCommentVC() override;

    bool isReject = false;
    bool isReim = false;
    // In UTF-16 units, as the phone counts.
    std::int64_t minLength = 0;
    std::int64_t maxLength = std::numeric_limits<std::int64_t>::max();
    std::function<void(const std::string& reason)> commentBlock;

    // "批准该审批", "驳回该报销" …
    std::string actionTitle() const;
    std::string reason() const;
    std::shared_ptr<platform::PlaceholderTextView> reasonView() const { return reasonView_; }
    std::shared_ptr<platform::Button> actionButton() const { return actionButton_; }
    bool isWaiting() const { return waiting_; }
    // What the action button does.
    void commit();

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange range, const std::string& replacement) override;
    void textViewDidChange(platform::TextView&) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;

private:
    void updateButton();
    void stopWaiting();

    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::PlaceholderTextView> reasonView_;
    std::shared_ptr<platform::Button> actionButton_;
    bool waiting_ = false;
};

#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
class PlaceholderTextView;
}
class ReviewDeputeVC;

class ReviewDeputeVCDelegate {
public:
    virtual ~ReviewDeputeVCDelegate() = default;
    virtual void deputeVC(ReviewDeputeVC& /*screen*/, unsigned /*mode*/) { }
};

// Hands an approval on: to another person who decides instead (mode 0,
// "委托他人"), or approved with the next approver named (mode 1). The
// record's filer cannot be chosen; one request at a time.
class ReviewDeputeVC : public platform::ViewController, public platform::TextViewDelegate {
public:
    static constexpr unsigned kModeDepute = 0;
    static constexpr unsigned kModeApproveAndDepute = 1;
    static constexpr unsigned kModeNone = 2;
    static constexpr const char* kCancelTitle = "取消";

    static std::shared_ptr<ReviewDeputeVC> initDeputeModeWithReviewType(const std::string& type,
        const std::string& reviewId, const std::string& creatorId);
    static std::shared_ptr<ReviewDeputeVC> initApproveAndDeputeModeWithReviewType(const std::string& type,
        const std::string& reviewId, const std::string& creatorId);
    ReviewDeputeVC();
    ~ReviewDeputeVC() override;

    std::weak_ptr<ReviewDeputeVCDelegate> delegate;
    unsigned deputeMode() const { return mode_; }
    const std::string& selectedContactID() const { return selectedContactID_; }
    std::int64_t maxLength = std::numeric_limits<std::int64_t>::max();

    std::string nameTitle() const;
    std::string buttonTitle() const;
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::PlaceholderTextView> causeView() const { return causeView_; }
    std::shared_ptr<platform::Button> confirmButton() const { return confirmButton_; }
    bool isSending() const { return sending_; }

    // Opens the company picker in single selection.
    void choosePerson();
    // What the picker's choice does: the filer is refused with a message.
    bool didPickContact(const std::string& userId);
    void confirm();

    void viewDidLoad() override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange range, const std::string& replacement) override;
    void textViewDidChange(platform::TextView&) override;

private:
    void setSelectedContactID(std::string id);

    unsigned mode_ = kModeNone;
    std::string reviewType_;
    std::string reviewId_;
    std::string creatorId_;
    std::string selectedContactID_;
    bool sending_ = false;
    std::shared_ptr<platform::Label> nameTitleLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::PlaceholderTextView> causeView_;
    std::shared_ptr<platform::Button> confirmButton_;
};

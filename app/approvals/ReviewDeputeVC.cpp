/*
 * Lets the user name another person for an approval, with an optional note, in one of two modes:
 * handing it over, or approving it and naming the next approver. The mode set by the factory
 * functions decides the wording and is sent along with the request. A tap on the name row opens
 * the contact picker, didPickContact checks and stores the answer, and confirm sends it.
 * selectedContactID_ and sending_ together control the confirm button, which setSelectedContactID
 * brings up to date.
 */
#include "approvals/ReviewDeputeVC.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "approvals/ReviewActionRules.h"
#include "approvals/ReviewRequests.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PlaceholderTextView.h"

std::shared_ptr<ReviewDeputeVC> ReviewDeputeVC::initDeputeModeWithReviewType(const std::string& type,
    const std::string& reviewId, const std::string& creatorId)
{
    auto screen = std::make_shared<ReviewDeputeVC>();
    screen->mode_ = kModeDepute;
    screen->reviewType_ = type;
    screen->reviewId_ = reviewId;
    screen->creatorId_ = creatorId;
    return screen;
}

std::shared_ptr<ReviewDeputeVC> ReviewDeputeVC::initApproveAndDeputeModeWithReviewType(const std::string& type,
    const std::string& reviewId, const std::string& creatorId)
{
    // Takes all fields from the other factory and then changes the mode, so a field added there
    // applies to both.
    auto screen = initDeputeModeWithReviewType(type, reviewId, creatorId);
    screen->mode_ = kModeApproveAndDepute;
    return screen;
}

ReviewDeputeVC::ReviewDeputeVC() = default;
ReviewDeputeVC::~ReviewDeputeVC() = default;

std::string ReviewDeputeVC::nameTitle() const
{
    // Also the title of the contact picker. Without a mode it is empty, and confirm refuses to
    // send.
    return mode_ == kModeApproveAndDepute ? "选择下一审批人" : mode_ == kModeDepute ? "选择委托人" : "";
}

std::string ReviewDeputeVC::buttonTitle() const
{
    return mode_ == kModeApproveAndDepute ? "通过该审批" : mode_ == kModeDepute ? "委托该审批" : "";
}

void ReviewDeputeVC::viewDidLoad()
{
    ViewController::viewDidLoad();
    std::weak_ptr<ReviewDeputeVC> weak = std::static_pointer_cast<ReviewDeputeVC>(sharedFromThis());
    view()->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    setEdgesForExtendedLayout(platform::RectEdge::None);
    navigationItem().setLeftBarButtonItem(barButtonWithTitle(kCancelTitle, [](platform::BarButtonItem&) {
        popOrDismissTop(true);
    }));
    // Leaves 12 on each side: a view 375 wide gives 351. The name label then runs from 135 to 336,
    // 15 short of the edge.
    const double width = view()->bounds().size.width - 24;

    auto background = std::make_shared<platform::View>(platform::Rect { { 12, 12 }, { width, 200 } });
    background->setBackgroundColor(platform::Color::whiteColor());
    background->setCornerRadius(8);
    background->setClipsToBounds(true);
    view()->addSubview(background);

    auto nameRow = std::make_shared<platform::Button>(platform::Rect { { 0, 0 }, { width, 48 } });
    nameRow->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->choosePerson();
    });
    background->addSubview(nameRow);
    nameTitleLabel_ = std::make_shared<platform::Label>(platform::Rect { { 15, 0 }, { 120, 48 } });
    nameTitleLabel_->setText(nameTitle());
    // Both labels lie on top of the name row's button; with interaction off, a tap on them still
    // reaches the button.
    nameTitleLabel_->setUserInteractionEnabled(false);
    background->addSubview(nameTitleLabel_);
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect { { 135, 0 }, { width - 150, 48 } });
    nameLabel_->setTextAlignment(platform::TextAlignment::Right);
    nameLabel_->setUserInteractionEnabled(false);
    background->addSubview(nameLabel_);

    causeView_ = std::make_shared<platform::PlaceholderTextView>(platform::Rect { { 10, 52 }, { width - 20, 140 } });
    causeView_->setFont(platform::Font::systemFont(15));
    causeView_->setPlaceholderColor(platform::Color::rgb(150, 154, 161));
    // The two modes ask for different notes, both marked as optional in the placeholder.
    if (mode_ == kModeApproveAndDepute)
        causeView_->setPlaceholder("请输入审批说明...（选填）");
    else if (mode_ == kModeDepute)
        causeView_->setPlaceholder("请输入委托说明...（选填）");
    // Makes this screen the one asked about edits, which is how the length limit below takes
    // effect.
    causeView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(weak.lock()));
    background->addSubview(causeView_);

    // The white box ends at 12 + 200 = 212, so 224 leaves another 12 between box and button.
    confirmButton_ = std::make_shared<platform::Button>(platform::Rect { { 12, 224 }, { width, 44 } });
    confirmButton_->setTitle(buttonTitle());
    confirmButton_->setTitleColor(platform::Color::whiteColor());
    confirmButton_->setCornerRadius(4);
    confirmButton_->setClipsToBounds(true);
    platform::Size one { 1, 1 };
    confirmButton_->setBackgroundImage(platform::Image::solid(one, platform::Color::rgb(1, 145, 234)));
    confirmButton_->setBackgroundImage(platform::Image::solid(one, platform::Color::rgb(43, 149, 255)),
        platform::ControlState::Highlighted);
    confirmButton_->setBackgroundImage(platform::Image::solid(one, platform::Color::rgb(169, 207, 245)),
        platform::ControlState::Disabled);
    confirmButton_->setEnabled(false);
    confirmButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->confirm();
    });
    view()->addSubview(confirmButton_);
    // Assigns the id to itself to bring the new button in line with it, as a person may have been
    // set before the view loaded.
    setSelectedContactID(selectedContactID_);
}

void ReviewDeputeVC::choosePerson()
{
    // An empty list rather than one empty id when nobody has been chosen yet.
    std::vector<std::string> chosen;
    if (!selectedContactID_.empty())
        chosen.push_back(selectedContactID_);
    auto picker = QZContactBookViewController::createWithSelectedIds(chosen);
    picker->setTitle(nameTitle());
    picker->setSelGroup(false);
    picker->setNeedFavorite(true);
    picker->setSelectMode(1);
    std::weak_ptr<ReviewDeputeVC> weak = std::static_pointer_cast<ReviewDeputeVC>(sharedFromThis());
    // The picker may outlast this screen, so the callback holds it weakly and does nothing once it
    // is gone.
    picker->setSingleSelectBlock([weak](const std::string& userId) {
        if (auto screen = weak.lock())
            screen->didPickContact(userId);
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(picker, true);
}

// Returns whether the person was accepted. The creator of the approval is refused with a message;
// the earlier choice stays and the picker is not closed from here.
bool ReviewDeputeVC::didPickContact(const std::string& userId)
{
    if (userId == creatorId_) {
        AlertBox::showMessage(kReviewDeputeSelfRefused, 2);
        return false;
    }
    // The label exists only after viewDidLoad; the id is stored either way.
    if (nameLabel_)
        nameLabel_->setText(ContactBook::nameFromUserID(userId));
    setSelectedContactID(userId);
    if (auto navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // Pops only while something lies above this screen, so a call made when it is already on
        // top changes nothing.
        if (!stack.empty() && stack.back().get() != this)
            navigation->popToViewController(this, true);
    }
    return true;
}

void ReviewDeputeVC::setSelectedContactID(std::string id)
{
    selectedContactID_ = std::move(id);
    // Enabled only with a person chosen and no request under way, so picking someone while sending
    // does not open the way for a second request.
    if (confirmButton_)
        confirmButton_->setEnabled(!selectedContactID_.empty() && !sending_);
}

void ReviewDeputeVC::confirm()
{
    // A second tap during a request, a missing person or a missing mode ends here without a
    // message.
    if (sending_ || selectedContactID_.empty() || mode_ == kModeNone)
        return;
    // Set before the request goes out, so that sending_ already blocks repeats while the answer is
    // pending.
    sending_ = true;
    confirmButton_->setEnabled(false);
    showHudInView(view());
    std::weak_ptr<ReviewDeputeVC> weak = std::static_pointer_cast<ReviewDeputeVC>(sharedFromThis());
    reviewrequests::depute(reviewType_, reviewId_, static_cast<int>(mode_), selectedContactID_, causeView_->text(),
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            // The screen may have been closed in the meantime; then neither the listener nor the
            // navigation is touched.
            if (!screen)
                return;
            // Must be cleared before setSelectedContactID below, which would otherwise leave the
            // button disabled.
            screen->sending_ = false;
            hideHudInView(screen->view());
            screen->setSelectedContactID(screen->selectedContactID_);
            // A message means failure: it is shown and the screen stays open with person and note,
            // so the user can try again.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            // On success a listener takes over, including closing the screen; without one the
            // screen closes itself.
            if (auto listener = screen->delegate.lock())
                listener->deputeVC(*screen, screen->mode_);
            else
                popOrDismissTop(true);
        });
}

bool ReviewDeputeVC::textViewShouldChangeText(platform::TextView& textView, platform::TextRange range,
    const std::string& replacement)
{
    // Zero or a negative limit means no limit.
    if (maxLength <= 0)
        return true;
    // Below the limit any edit passes, even one that overshoots; textViewDidChange cuts it
    // afterwards. At the limit only edits that do not lengthen the text pass: with a limit of 10
    // and 10 units present, replacing 3 by 2 or deleting works, while typing one more is refused.
    return static_cast<std::int64_t>(platform::utf16Length(textView.text())) < maxLength
        || range.length >= platform::utf16Length(replacement);
}

void ReviewDeputeVC::textViewDidChange(platform::TextView&)
{
    // Trims what the check above let through: with a limit of 10, pasting 5 units after 8 gives
    // 13, cut back to the first 10. Lengths are in UTF-16 units in both places, so the two agree.
    if (maxLength > 0 && static_cast<std::int64_t>(platform::utf16Length(causeView_->text())) > maxLength)
        causeView_->setText(platform::utf16Substr(causeView_->text(), 0, static_cast<std::size_t>(maxLength)));
}

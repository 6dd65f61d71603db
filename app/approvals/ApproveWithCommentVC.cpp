/*
 * Takes a written reason and hands it to commentBlock. viewDidLoad lays a text box and one action
 * button in a scroll view; an edit passes the length limits and then decides whether the button is
 * enabled. A tap runs commit, which raises waiting_ and covers the view before it calls the block.
 * stopWaiting takes the cover off again, either on the notification sent for this screen or when
 * the screen has left its navigation stack. isReject and isReim have to be set before the view
 * loads, because texts and colours are fixed there.
 */
#include "approvals/ApproveWithCommentVC.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "approvals/ReviewActionRules.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PlaceholderTextView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kReasonMargin = 12;
constexpr double kReasonHeight = 160;
constexpr double kActionHeight = 44;

} // namespace

ApproveWithCommentVC::ApproveWithCommentVC() = default;

ApproveWithCommentVC::~ApproveWithCommentVC()
{
    // viewDidLoad registered under this address, so the entry has to go before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string ApproveWithCommentVC::actionTitle() const
{
    // The leading std::string turns the following + into appends. With isReject false and isReim
    // true the result is "批准该报销".
    return std::string(isReject ? "驳回" : "批准") + "该" + (isReim ? "报销" : "审批");
}

std::string ApproveWithCommentVC::reason() const
{
    // Before viewDidLoad there is no text box, and the reason is then an empty text.
    return reasonView_ ? reasonView_->text() : std::string();
}

void ApproveWithCommentVC::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The screen owns the views that keep the handlers below; a strong pointer in them would form
    // a cycle and the screen would never be freed.
    std::weak_ptr<ApproveWithCommentVC> weak = std::static_pointer_cast<ApproveWithCommentVC>(sharedFromThis());
    view()->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    setEdgesForExtendedLayout(platform::RectEdge::None);
    navigationItem().setLeftBarButtonItem(barButtonWithTitle(kCancelTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            popOrDismissTop(true);
    }));

    auto bounds = view()->bounds();
    scrollView_ = std::make_shared<platform::ScrollView>(bounds);
    scrollView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Bouncing lets the page be dragged even when its content fits, and dragging is what puts the
    // keyboard away.
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(weak.lock()));
    view()->addSubview(scrollView_);

    double width = bounds.size.width - 2 * kReasonMargin;
    auto container = std::make_shared<platform::View>(platform::Rect { { kReasonMargin, kReasonMargin }, { width, kReasonHeight } });
    container->setBackgroundColor(platform::Color::whiteColor());
    container->setCornerRadius(8);
    container->setClipsToBounds(true);
    scrollView_->addSubview(container);

    const char* verb = isReject ? "驳回" : "批准";
    reasonView_ = std::make_shared<platform::PlaceholderTextView>(platform::Rect { { 0, 0 }, { width, kReasonHeight } });
    reasonView_->setFont(platform::Font::systemFont(15));
    reasonView_->setPlaceholder(std::string("请输入") + verb + "原因");
    reasonView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(weak.lock()));
    container->addSubview(reasonView_);

    // The button starts at 12 * 2 + 160 = 184, one margin below the text box, and the content ends
    // one margin below the button, at 12 * 3 + 160 + 44 = 240.
    actionButton_ = std::make_shared<platform::Button>(
        platform::Rect { { kReasonMargin, kReasonMargin * 2 + kReasonHeight }, { width, kActionHeight } });
    actionButton_->setTitle(actionTitle());
    actionButton_->setTitleColor(platform::Color::whiteColor());
    actionButton_->setCornerRadius(4);
    actionButton_->setClipsToBounds(true);
    platform::Size one { 1, 1 };
    auto normal = isReject ? platform::Color::rgb(255, 116, 108) : platform::Color::rgb(1, 145, 234);
    auto pressed = isReject ? platform::Color::rgb(255, 139, 133) : platform::Color::rgb(43, 149, 255);
    actionButton_->setBackgroundImage(platform::Image::solid(one, normal));
    actionButton_->setBackgroundImage(platform::Image::solid(one, pressed), platform::ControlState::Highlighted);
    actionButton_->setBackgroundImage(platform::Image::solid(one, normal.withAlpha(0.5)), platform::ControlState::Disabled);
    actionButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->commit();
    });
    scrollView_->addSubview(actionButton_);
    scrollView_->setContentSize({ bounds.size.width, kReasonMargin * 3 + kReasonHeight + kActionHeight });

    // Only the answer to this screen's own request uncovers it: a detail
    // answering another reason screen must not free this one.
    platform::NotificationCenter::defaultCenter().addObserver(this, kSetApproveWithCommentVCEnabledNotification,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock())
                screen->stopWaiting();
        },
        this);
    // The text is still empty here, so the button starts enabled only when minLength is zero or
    // less.
    updateButton();
}

void ApproveWithCommentVC::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Being covered by a pushed screen also ends up here; such a screen still has its navigation
    // controller and keeps waiting.
    if (waiting_ && !navigationController())
        stopWaiting();
}

void ApproveWithCommentVC::commit()
{
    if (waiting_ || !actionButton_ || !actionButton_->isEnabled())
        return;
    // Tested before waiting_ is raised: without a block nobody would answer, and the screen would
    // stay covered.
    if (!commentBlock)
        return;
    // Raised before the call, because the block may answer at once; raised afterwards, it would
    // cover the screen again after its answer had come.
    waiting_ = true;
    showHudInView(view());
    commentBlock(reason());
}

void ApproveWithCommentVC::stopWaiting()
{
    waiting_ = false;
    if (isViewLoaded())
        hideHudInView(view());
}

bool ApproveWithCommentVC::textViewShouldChangeText(platform::TextView& textView, platform::TextRange range,
    const std::string& replacement)
{
    // Zero or a negative limit means no limit.
    if (maxLength <= 0)
        return true;
    // With maxLength 10 and 10 units typed, replacing two units by two passes and inserting one is
    // refused. With 9 units typed a paste of five passes, and textViewDidChange cuts the 14 units
    // back to 10.
    return static_cast<std::int64_t>(platform::utf16Length(textView.text())) < maxLength
        || range.length >= platform::utf16Length(replacement);
}

void ApproveWithCommentVC::textViewDidChange(platform::TextView&)
{
    if (maxLength > 0 && reasonView_
        && static_cast<std::int64_t>(platform::utf16Length(reasonView_->text())) > maxLength)
        reasonView_->setText(platform::utf16Substr(reasonView_->text(), 0, static_cast<std::size_t>(maxLength)));
    // Comes after the cut, so the button is judged by the text that stays.
    updateButton();
}

void ApproveWithCommentVC::scrollViewWillBeginDragging(platform::ScrollView&)
{
    if (auto* window = view()->window())
        if (auto* responder = window->firstResponder())
            responder->resignFirstResponder();
}

void ApproveWithCommentVC::updateButton()
{
    // The cast keeps the comparison signed: against an unsigned length a negative minLength would
    // turn into a huge one. With minLength 5, four units leave the button disabled and five enable
    // it.
    if (actionButton_)
        actionButton_->setEnabled(static_cast<std::int64_t>(platform::utf16Length(reason())) >= minLength);
}

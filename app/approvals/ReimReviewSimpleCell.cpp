/*
 * Fills one table row in either of two modes, picked by isDetail_. The long setData stores the
 * mode, the flow title and the icon choice, then hands over to the short one, which draws the row.
 * The short one leaves those fields alone, so a direct call draws in the mode last stored. Each
 * drawing path ends by asking for layout, because layoutSubviews places the icon by the width of
 * the detail text.
 */
#include "approvals/ReimReviewSimpleCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "approvals/QZAllReviewModel.h"
#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

platform::Color flowBlue() { return platform::Color::rgb(40, 136, 229); }
platform::Color flowRed() { return platform::Color::rgb(255, 68, 40); }
platform::Color flowDeepBlue() { return platform::Color::rgb(25, 147, 231); }

} // namespace

ReimReviewSimpleCell::ReimReviewSimpleCell()
    : TableViewCell(platform::TableViewCellStyle::Value1, "ReimReviewSimpleCell")
    , statusIcon_(std::make_shared<platform::ImageView>())
{
    textLabel()->setFont(platform::Font::systemFont(15));
    detailTextLabel()->setFont(platform::Font::systemFont(15));
    statusIcon_->setHidden(true);
    contentView()->addSubview(statusIcon_);
    setDetailIconRightShown(true);
}

ReimReviewSimpleCell::~ReimReviewSimpleCell() = default;

void ReimReviewSimpleCell::setData(const Json& entries, const Json& processes, const std::shared_ptr<Contact>& approver,
    const std::shared_ptr<Contact>& owner, const std::string& status, bool isDetail, const std::string& statusTitle,
    bool isSystem)
{
    isDetail_ = isDetail;
    statusTitle_ = statusTitle;
    isCustom_ = !isSystem;
    setData(entries, processes, approver, owner, status);
}

void ReimReviewSimpleCell::setData(const Json&, const Json&, const std::shared_ptr<Contact>& approver,
    const std::shared_ptr<Contact>& owner, const std::string& status)
{
    if (isDetail_) {
        textLabel()->setText(kConfirmTitle);
        statusIcon_->setImage(bundleImage(isCustom_ ? "createApprovalFlow_custom" : "createApprovalFlow_system"));
        // A blank title means that no flow is chosen yet: the prompt takes its place and the icon
        // is hidden.
        const bool none = isBlankString(statusTitle_);
        statusIcon_->setHidden(none);
        detailTextLabel()->setText(none ? std::string(kNoFlow) : statusTitle_);
        detailTextLabel()->setTextColor(flowBlue());
        setNeedsLayout();
        return;
    }
    textLabel()->setText(kRecordTitle);
    statusIcon_->setHidden(true);
    // A status the client does not know has no name, never a word past the list.
    auto name = approvalStatusName(status);
    auto approverName = approver ? approver->fullname() : std::string();
    // This joined form survives for "2" and for codes that no branch below handles; the other
    // branches replace it and so drop the approver's name.
    auto text = approverName.empty() ? name : name + "-" + approverName;
    if (status == "2") {
        detailTextLabel()->setTextColor(flowBlue());
    } else if (status == "3" || status == "5" || status == "6") {
        detailTextLabel()->setTextColor(flowRed());
        // Without an owner the record counts as someone else's. For "3" and "5" the owner reads
        // "被驳回" and others read the status name; "6" shows its name to everybody.
        bool mine = owner && QZUser::isCurrentUser(owner->cid());
        text = mine && status != "6" ? std::string("被驳回") : name;
    } else if (status == "4" || status == "1") {
        detailTextLabel()->setTextColor(flowDeepBlue());
        text = name;
    } else if (status == "9") {
        detailTextLabel()->setTextColor(flowDeepBlue());
        text = "审批通过";
    }
    detailTextLabel()->setText(text);
    setNeedsLayout();
}

void ReimReviewSimpleCell::setDetailIconRightShown(bool shown)
{
    setAccessoryType(shown ? platform::TableViewCellAccessoryType::DisclosureIndicator
                           : platform::TableViewCellAccessoryType::None);
}

bool ReimReviewSimpleCell::isDetailIconRightShown() const
{
    // The accessory type is the only record of the arrow, so there is no separate flag to keep in
    // step.
    return accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator;
}

void ReimReviewSimpleCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The icon sits just left of the flow's name.
    auto detail = detailTextLabel()->frame();
    // The base layout has to run first, as the label's frame is read here.
    auto fitted = detailTextLabel()->sizeThatFits({ detail.width(), detail.height() });
    // With a label ending at 300, 200 wide and its text 80 wide, x is 300 - 80 - 24 = 196; the
    // 20-point icon ends at 216, 4 points before right-aligned text. A text wider than the label
    // counts as the label's width, which keeps the icon beside the label.
    double x = detail.maxX() - std::min(fitted.width, detail.width()) - 24;
    statusIcon_->setFrame({ { x, (contentView()->bounds().height() - 20) / 2 }, { 20, 20 } });
}

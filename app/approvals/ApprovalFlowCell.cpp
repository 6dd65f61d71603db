/*
 * Draws one approval flow as an icon, a title that may wrap and a check mark. setApprovalObject
 * fills the cell from JSON, setChecked chooses the mark, and layoutSubviews places the three
 * parts. fittingHeight works out the needed height from the current title, so the flow has to be
 * set first.
 */
#include "approvals/ApprovalFlowCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Space kept free on each side of the title. Both fittingHeight and layoutSubviews use these, so
// the text is measured at the width it is drawn with.
constexpr double kFlowTitleLeft = 50;
constexpr double kFlowTitleRight = 50;

// Returns the text under a key, or an empty string if the value is missing or not a string. A
// numeric id of 7 therefore gives "", not "7".
std::string flowTextAt(const Json& flow, const char* key)
{
    if (!flow.is_object())
        return {};
    auto it = flow.find(key);
    return it != flow.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

ApprovalFlowCell::ApprovalFlowCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
    , title_(std::make_shared<platform::Label>())
    , icon_(std::make_shared<platform::ImageView>())
    , checkImage_(std::make_shared<platform::ImageView>())
{
    title_->setFont(platform::Font::systemFont(15));
    // Zero means no limit on lines, so long titles wrap and the row grows.
    title_->setNumberOfLines(0);
    contentView()->addSubview(icon_);
    contentView()->addSubview(title_);
    contentView()->addSubview(checkImage_);
    setChecked(false);
}

ApprovalFlowCell::~ApprovalFlowCell() = default;

void ApprovalFlowCell::setApprovalObject(const Json& flow)
{
    curProcessId_ = flowTextAt(flow, "id");
    title_->setText(flowTextAt(flow, "title"));
    // Only the string "1" selects the custom icon; a missing type or the number 1 gets the system
    // one.
    icon_->setImage(bundleImage(flowTextAt(flow, "type") == "1" ? "createApprovalFlow_custom" : "createApprovalFlow_system"));
    setNeedsLayout();
}

void ApprovalFlowCell::setChecked(bool checked)
{
    checked_ = checked;
    checkImage_->setImage(bundleImage(checked ? "checkBox" : "uncheckBox"));
}

// At a width of 355 the title may use 355 - 50 - 50 = 255. The text height plus 24 is returned,
// but at least 44; the lower limit of 1 keeps the width positive in very narrow cells.
double ApprovalFlowCell::fittingHeight(double width) const
{
    auto fitted = title_->sizeThatFits({ std::max(1.0, width - kFlowTitleLeft - kFlowTitleRight), 10000 });
    return std::max(44.0, fitted.height + 24);
}

void ApprovalFlowCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const auto box = contentView()->bounds();
    // The icon and the check mark are 22 square and centred vertically: in a box 60 high they
    // start at 19. The mark starts 37 from the right edge, which leaves 15 beside it, the same
    // margin as the icon has on the left.
    icon_->setFrame({ { 15, (box.height() - 22) / 2 }, { 22, 22 } });
    title_->setFrame({ { kFlowTitleLeft, 0 }, { std::max(1.0, box.width() - kFlowTitleLeft - kFlowTitleRight), box.height() } });
    checkImage_->setFrame({ { box.width() - 37, (box.height() - 22) / 2 }, { 22, 22 } });
}

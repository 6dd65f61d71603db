/*
 * Draws one step of an approval as a timeline row: a dot with a line above and below it, the
 * status, the person with the time, and a reason if there is one. reviewStepLook turns the JSON
 * entry into texts and colours without touching a view; setData applies them and lays the row out
 * from top to bottom, since the height of the reason depends on its text. setData ends by changing
 * the cell's own height, so a caller reads the frame after it, and the width must be right before
 * it.
 */
#include "approvals/ReviewStatusCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "approvals/QZAllReviewModel.h"
#include "contacts/Contact.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Left edge of the three texts; the dot and the lines stand in the strip before it.
constexpr double kTextLeft = 44;
constexpr double kStatusTop = 12;
constexpr double kLineHeight = 20;

// Result codes are compared as texts. "7" marks a step passed on to someone else: the entry after
// it gets the "被委托" role below.
bool isApprovedOrDelegated(const std::string& result) { return result == "2" || result == "7"; }
bool isRefusal(const std::string& result) { return result == "3" || result == "5"; }

} // namespace

// The two colours are chosen separately: the reason's follows from the result alone, the status's
// also from needHighline and reach. previous may be null, as for a step with none before it.
ReviewStepLook reviewStepLook(const Json& entry, const Json* previous, bool firstUnProcess, bool needHighline,
    bool reach)
{
    ReviewStepLook look;
    auto result = jsonStringAtPath(entry, "result");
    look.iconName = jsonStringAtPath(entry, "type") == "1" ? "createApprovalFlow_custom" : "createApprovalFlow_system";
    // The icon name is always filled in, but only an entry with result "1" shows it.
    look.showsIcon = result == "1";

    auto person = Contact::fromDict(jsonObjectAtPath(entry, "ownerInfo"));
    // An entry without a usable owner keeps its line, with the role and the time but no name.
    std::string name = person ? person->fullname() : std::string();
    auto endTime = jsonStringAtPath(entry, "endTime");
    std::string time = endTime.empty() ? std::string() : formatedDateString(endTime);
    std::string role;
    // The entry's own result goes before the previous one's: after a "7", a "2" is labelled
    // "经办人(被委托):", but a "4" is still "撤回人:".
    if (result == "1")
        role = "提交人:";
    else if (result == "4")
        role = "撤回人:";
    else if (previous && jsonStringAtPath(*previous, "result") == "7")
        role = "经办人(被委托):";
    else
        role = "经办人:";
    look.reviewerText = role + name + "     " + time;

    look.statusText = approvalStepResultName(result);
    if (isApprovedOrDelegated(result))
        look.reasonColor = platform::Color::rgb(24, 147, 231);
    else if (isRefusal(result))
        look.reasonColor = platform::Color::rgb(255, 68, 40);
    else
        look.reasonColor = platform::Color::rgb(0, 0, 0);
    // Comes after the lookup so that it replaces whatever name the result gave.
    if (firstUnProcess)
        look.statusText = "审批中";

    // Highlighted steps are red for "3", "5" and "6" and blue for the rest; without the highlight,
    // reach alone chooses between dark and pale grey. "6" is tested separately because isRefusal
    // leaves it out, so its reason stays black.
    if (needHighline)
        look.statusColor = isRefusal(result) || result == "6" ? platform::Color::rgb(252, 70, 51)
                                                               : platform::Color::rgb(25, 147, 231);
    else
        look.statusColor = reach ? platform::Color::rgb(78, 83, 91) : platform::Color::rgb(139, 144, 151);

    auto cause = jsonObjectAtPath(entry, "cause");
    // The type is tested first because get_ref throws on a value that is not a string. An empty
    // reasonText is what tells setData to hide the reason.
    if (cause.is_string() && !cause.get_ref<const std::string&>().empty())
        look.reasonText = (isApprovedOrDelegated(result) ? "批准原因: " : "驳回原因: ") + cause.get<std::string>();
    return look;
}

ReviewStatusCell::ReviewStatusCell(platform::Rect frame)
    : TableViewCell(platform::TableViewCellStyle::Default, "ReviewStatusCell")
    , statusLabel_(std::make_shared<platform::Label>())
    , reviewerLabel_(std::make_shared<platform::Label>())
    , reasonLabel_(std::make_shared<MZEmojiLabel>())
    , vline1_(std::make_shared<platform::View>())
    , vline2_(std::make_shared<platform::View>())
    , dot_(std::make_shared<platform::View>())
    , statusIcon_(std::make_shared<platform::ImageView>())
{
    setFrame(frame);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const auto lineColour = platform::Color::rgb(220, 223, 228);
    vline1_->setBackgroundColor(lineColour);
    vline2_->setBackgroundColor(lineColour);
    dot_->setBackgroundColor(platform::Color::rgb(190, 195, 202));
    statusLabel_->setFont(platform::Font::systemFont(15));
    reviewerLabel_->setFont(platform::Font::systemFont(13));
    reviewerLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    reasonLabel_->setFont(platform::Font::systemFont(13));
    // Zero means no limit on lines, so a long reason wraps and is measured at its full height.
    reasonLabel_->setNumberOfLines(0);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (auto view : { vline1_, vline2_, dot_, std::static_pointer_cast<platform::View>(statusIcon_),
             std::static_pointer_cast<platform::View>(statusLabel_), std::static_pointer_cast<platform::View>(reviewerLabel_),
             std::static_pointer_cast<platform::View>(reasonLabel_) })
        contentView()->addSubview(view);
}

ReviewStatusCell::~ReviewStatusCell() = default;

// Links are reported from the reason label only. The pointer is weak, so the caller has to keep
// the delegate alive.
void ReviewStatusCell::setLinkDelegate(std::weak_ptr<MZEmojiLabelDelegate> delegate)
{
    reasonLabel_->setDelegate(std::move(delegate));
}

// The two unnamed arguments have no effect. A cell may be filled again with another step, so the
// hidden flags are set both ways and not just switched on.
void ReviewStatusCell::setData(const Json& entry, const Json* previous, const Json&, bool last, bool,
    bool firstUnProcess, bool needHighline, bool reach)
{
    const double width = bounds().width();
    auto look = reviewStepLook(entry, previous, firstUnProcess, needHighline, reach);

    vline1_->setHidden(bFirstCell_);
    dot_->setFrame({ { 20, kStatusTop + 6 }, { 8, 8 } });
    dot_->setCornerRadius(4);
    dot_->setBackgroundColor(look.statusColor);

    statusIcon_->setImage(bundleImage(look.iconName));
    statusIcon_->setHidden(!look.showsIcon);
    if (look.statusText)
        statusLabel_->setText(*look.statusText);
    statusLabel_->setTextColor(look.statusColor);
    statusLabel_->setFrame({ { kTextLeft, kStatusTop }, { width - kTextLeft - 40, kLineHeight } });
    statusIcon_->setFrame({ { width - 36, kStatusTop }, { 20, 20 } });
    reviewerLabel_->setText(look.reviewerText);
    reviewerLabel_->setFrame({ { kTextLeft, kStatusTop + kLineHeight + 4 }, { width - kTextLeft - 12, kLineHeight } });

    // Bottom of the content so far: 12 + 20 + 4 + 20 = 56, the full height of a row without a
    // reason that is not the last.
    double height = reviewerLabel_->frame().maxY();
    if (look.reasonText.empty()) {
        reasonLabel_->setHidden(true);
    } else {
        reasonLabel_->setHidden(false);
        reasonLabel_->setText(look.reasonText);
        reasonLabel_->setTextColor(look.reasonColor);
        const double top = height + 4;
        const double labelWidth = width - kTextLeft - 12;
        // The large height is only an upper bound for measuring; the label takes the height the
        // wrapped text needs. A text 32 high starts at 60 and brings the row to 92.
        auto fitted = reasonLabel_->sizeThatFits({ labelWidth, 10000 });
        reasonLabel_->setFrame({ { kTextLeft, top }, { labelWidth, fitted.height } });
        height = top + fitted.height;
    }
    if (last)
        height += kTrailingSpace;
    // The dot covers 18 to 26 and is centred on x = 24, as are the lines, so the upper line ends
    // at 18 and the lower one starts at 26. In a row 56 high the lower line is 30 long; max keeps
    // its length from going negative.
    vline1_->setFrame({ { 23.5, 0 }, { 1, kStatusTop + 6 } });
    vline2_->setFrame({ { 23.5, kStatusTop + 14 }, { 1, std::max(0.0, height - kStatusTop - 14) } });
    vline2_->setHidden(last);
    // Only the height changes; the position and width given by the table stay.
    auto frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

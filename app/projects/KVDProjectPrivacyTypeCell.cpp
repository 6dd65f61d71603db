/*
 * Draws a table row with picture, title and wrapping explanation for a visibility code.
 * setPrivacyType looks the code up in a fixed table and passes the texts on to
 * setInfoWithMarkName, which can also be called directly with other content. fittingHeight and
 * layoutSubviews work out the same geometry separately, one to tell the table the height and the
 * other to place the parts, so a change to one must be made in the other.
 */
#include "projects/KVDProjectPrivacyTypeCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kPrivacyMarkSide = 30;
// The picture starts at 14 and is 30 wide, which leaves a gap of 14 before the text.
constexpr double kPrivacyTextLeft = 58;
// Kept free at the right edge, so that the text does not run under the checkmark accessory.
constexpr double kPrivacyCheckRoom = 44;

struct PrivacyRow {
    const char* title;
    const char* description;
    const char* image;
};

// Indexed directly by the visibility code, so the order is part of the meaning: code 2 gives
// "团队项目". A new code needs its row at the matching place and a wider range check in
// setPrivacyType.
const PrivacyRow kPrivacyRows[] = {
    { "私有项目", "仅限加入该项目的成员可查看和编辑项目。", "project_privacy_personal" },
    { "公开项目", "所有成员可查看该项目信息。仅加入该项目的成员可以编辑项目。", "project_privacy_public" },
    { "团队项目", "团队成员可查看该项目信息。仅加入该项目的成员可以编辑项目。", "project_privacy_team" },
};

} // namespace

KVDProjectPrivacyTypeCell::KVDProjectPrivacyTypeCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    markImage_ = std::make_shared<platform::ImageView>();
    projectPrivacyLabel_ = std::make_shared<platform::Label>();
    projectPrivacyLabel_->setFont(platform::Font::systemFont(16));
    projectPrivacyLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    projectPrivacyDescription_ = std::make_shared<platform::Label>();
    projectPrivacyDescription_->setFont(platform::Font::systemFont(12));
    projectPrivacyDescription_->setTextColor(platform::Color::white(0.55));
    // Zero means no limit on lines, so the explanation can wrap as far as it needs.
    projectPrivacyDescription_->setNumberOfLines(0);
    for (const auto& part : { std::static_pointer_cast<platform::View>(markImage_), std::static_pointer_cast<platform::View>(projectPrivacyLabel_),
                              std::static_pointer_cast<platform::View>(projectPrivacyDescription_) })
        contentView()->addSubview(part);
}

void KVDProjectPrivacyTypeCell::setPrivacyType(std::int64_t code)
{
    privacyType_ = code;
    // Guards the array access below. The code is stored even so, but texts and picture stay as
    // they were, which on a new cell means empty.
    if (code < 0 || code > 2)
        return;
    const PrivacyRow& row = kPrivacyRows[code];
    setInfoWithMarkName(row.title, row.description, row.image);
}

void KVDProjectPrivacyTypeCell::setInfoWithMarkName(const std::string& title, const std::string& description, const std::string& imageName)
{
    projectPrivacyLabel_->setText(title);
    projectPrivacyDescription_->setText(description);
    markImage_->setImage(bundleImage(imageName));
    // The explanation's frame depends on its text, so new text needs a new layout.
    setNeedsLayout();
}

void KVDProjectPrivacyTypeCell::setChecked(bool on)
{
    setAccessoryType(on ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);
}

bool KVDProjectPrivacyTypeCell::isChecked() const
{
    // The accessory itself is the state; no separate flag has to be kept in step with it.
    return accessoryType() == platform::TableViewCellAccessoryType::Checkmark;
}

double KVDProjectPrivacyTypeCell::fittingHeight(double width) const
{
    // The lower bound keeps the measuring width positive for very narrow or still unsized cells.
    // At width 320 the text gets 320 - 58 - 44 = 218.
    const double textWidth = std::max(10.0, width - kPrivacyTextLeft - kPrivacyCheckRoom);
    const double description = platform::measureText(projectPrivacyDescription_->text(), projectPrivacyDescription_->font(), textWidth).height;
    // Top margin, title, gap, explanation, bottom margin. The first three add up to 36, the
    // explanation's top in layoutSubviews; an explanation 30 high makes a row of 78.
    return 12 + 20 + 4 + description + 12;
}

void KVDProjectPrivacyTypeCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double textWidth = std::max(10.0, width - kPrivacyTextLeft - kPrivacyCheckRoom);
    markImage_->setFrame({ 14, 12, kPrivacyMarkSide, kPrivacyMarkSide });
    projectPrivacyLabel_->setFrame({ kPrivacyTextLeft, 12, textWidth, 20 });
    const double description = platform::measureText(projectPrivacyDescription_->text(), projectPrivacyDescription_->font(), textWidth).height;
    projectPrivacyDescription_->setFrame({ kPrivacyTextLeft, 36, textWidth, description });
}

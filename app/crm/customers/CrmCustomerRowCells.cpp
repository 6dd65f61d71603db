/*
 * Builds two table rows entirely in code: one with a check box beside three stacked texts, one
 * with a round picture, a name, a department and a button. Each constructor creates the subviews
 * and adds them to the content view, and layoutSubviews computes their frames from the current
 * bounds, so a change of row size needs no other code. The texts are not set here.
 */
#include "crm/customers/CrmCustomerRowCells.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

CrmCustomerInfoCell::CrmCustomerInfoCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    checkImage_ = std::make_shared<platform::ImageView>();
    checkImage_->setImage(bundleImage("uncheckBox"));
    contentView()->addSubview(checkImage_);
    // Used only while the constructor runs, so capturing this is fine; it also adds the label to
    // the content view.
    const auto label = [this](double size, platform::Color color) {
        auto l = std::make_shared<platform::Label>();
        l->setFont(platform::Font::systemFont(size));
        l->setTextColor(color);
        l->setNumberOfLines(0);
        contentView()->addSubview(l);
        return l;
    };
    titleLabel_ = label(15, platform::Color::rgb(51, 51, 51));
    oldLabel_ = label(13, platform::Color::rgb(139, 144, 151));
    replayLabel_ = label(13, platform::Color::rgb(40, 136, 229));
    splitLine_ = std::make_shared<platform::ImageView>();
    splitLine_->setBackgroundColor(platform::Color::rgb(228, 228, 228));
    contentView()->addSubview(splitLine_);
    // With no selection highlight, the check box picture alone shows the state.
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void CrmCustomerInfoCell::setSelected(bool selected, bool animated)
{
    platform::TableViewCell::setSelected(selected, animated);
    // The picture follows every call, including those that clear the selection; only the base
    // class uses animated.
    checkImage_->setImage(bundleImage(selected ? "checkBox" : "uncheckBox"));
}

void CrmCustomerInfoCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    // Read after the base layout, so the frames use whatever bounds it leaves.
    const auto size = contentView()->bounds().size;
    checkImage_->setFrame(platform::Rect(15, (size.height - 24) / 2, 24, 24));
    titleLabel_->setFrame(platform::Rect(50, 10, size.width - 65, 20));
    oldLabel_->setFrame(platform::Rect(50, 34, size.width - 65, 28));
    // The lowest text ends at 64 + 28 = 92, so a shorter row cuts into it.
    replayLabel_->setFrame(platform::Rect(50, 64, size.width - 65, 28));
    splitLine_->setFrame(platform::Rect(15, size.height - 0.5, size.width - 15, 0.5));
}

CrmOwnerFollowUpPeopleCell::CrmOwnerFollowUpPeopleCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    avatrIcon_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(15, 10, 40, 40));
    contentView()->addSubview(avatrIcon_);
    name_ = std::make_shared<platform::Label>();
    name_->setFont(platform::Font::systemFont(15));
    contentView()->addSubview(name_);
    department_ = std::make_shared<platform::Label>();
    department_->setFont(platform::Font::systemFont(12));
    department_->setTextColor(platform::Color::rgb(139, 144, 151));
    contentView()->addSubview(department_);
    changeOwner_ = std::make_shared<platform::Button>();
    contentView()->addSubview(changeOwner_);
}

void CrmOwnerFollowUpPeopleCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    avatrIcon_->setFrame(platform::Rect(15, (size.height - 40) / 2, 40, 40));
    // The text ends 95 from the right edge, 10 before the button: at width 320 it spans 65 to 225
    // and the button 235 to 305.
    name_->setFrame(platform::Rect(65, size.height / 2 - 20, size.width - 160, 20));
    department_->setFrame(platform::Rect(65, size.height / 2 + 2, size.width - 160, 18));
    changeOwner_->setFrame(platform::Rect(size.width - 85, (size.height - 30) / 2, 70, 30));
}

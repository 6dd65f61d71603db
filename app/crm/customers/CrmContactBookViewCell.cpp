/*
 * Draws one row of the address book import: picture, name, company, job title and a tick box. The
 * reuse identifier given at construction fixes whether the row has one line of text or two. A user
 * of the cell calls setUser first and enableSelectMode after it, since the second looks at the
 * contact set by the first. Taps on the two buttons go out through the callbacks onClickSelectBox
 * and onClickViewMember, and layoutSubviews places everything from the row's current size and
 * mode.
 */
#include "crm/customers/CrmContactBookViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringAdditions.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The pictures every row shows, looked up once for the process: each
// look-up goes to the disk, and the import fills a screen of rows at every
// reload and tick.
const std::shared_ptr<platform::Image>& bookPersonPicture()
{
    static const std::shared_ptr<platform::Image> picture = bundleImage("im_icon_default_personal.png");
    return picture;
}

// Unticked, ticked, locked.
const std::shared_ptr<platform::Image>& bookTickPicture(int state)
{
    static const std::shared_ptr<platform::Image> pictures[] = { bundleImage("uncheckBox.png"),
        bundleImage("checkBox.png"), bundleImage("checkGrayBox.png") };
    // There is no range check here; enableSelectMode turns away states outside 0 to 2 before it
    // asks for a picture.
    return pictures[state];
}

} // namespace

// Makes all the views once, and a reused cell only gets new contents. The tick box, the status
// picture and the member button start hidden until a call shows them.
CrmContactBookViewCell::CrmContactBookViewCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    thumbNail_ = std::make_shared<platform::ImageView>();
    thumbNail_->setContentMode(platform::ContentMode::ScaleAspectFill);
    thumbNail_->setClipsToBounds(true);
    contentView()->addSubview(thumbNail_);
    const auto label = [this](double size, platform::Color color) {
        auto l = std::make_shared<platform::Label>();
        l->setFont(platform::Font::systemFont(size));
        l->setTextColor(color);
        contentView()->addSubview(l);
        return l;
    };
    nameLabel_ = label(16, platform::Color::rgb(51, 51, 51));
    depLabel_ = label(12, platform::Color::rgb(139, 144, 151));
    jobTitleLabel_ = label(12, platform::Color::rgb(139, 144, 151));
    statusView_ = std::make_shared<platform::ImageView>();
    statusView_->setHidden(true);
    contentView()->addSubview(statusView_);
    selectImageView_ = std::make_shared<platform::Button>();
    selectImageView_->setHidden(true);
    selectImageView_->setAccessibilityIdentifier("crmContactBookTick");
    contentView()->addSubview(selectImageView_);
    viewMemberBtn_ = std::make_shared<platform::Button>();
    viewMemberBtn_->setHidden(true);
    contentView()->addSubview(viewMemberBtn_);
    // The handlers hold a plain this, which relies on the buttons living no longer than the cell
    // that owns them.
    selectImageView_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onClickSelect(); });
    viewMemberBtn_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onViewMember(); });
}

bool CrmContactBookViewCell::twoLines() const { return reuseIdentifier() == kReuseIdentifier; }

// Fills the row from a contact; null leaves the cell as it was. Trimming serves only to test for
// blank text, and what is shown is the untrimmed value. Blank fields are set to an empty string
// rather than skipped, because a reused cell would otherwise keep the text of its former contact.
void CrmContactBookViewCell::setUser(const std::shared_ptr<Contact>& user)
{
    if (!user)
        return;
    user_ = user;
    const std::string name = trimWhitespaceAndNewlines(user->fullname());
    nameLabel_->setText(name.empty() ? std::string(kNoName) : user->fullname());
    const std::string organization = trimWhitespaceAndNewlines(ContactBook::organization(*user));
    depLabel_->setText(organization.empty() ? std::string() : ContactBook::organization(*user));
    const std::string job = trimWhitespaceAndNewlines(user->jobTitle());
    jobTitleLabel_->setText(job.empty() ? std::string() : user->jobTitle());
    thumbNail_->setHidden(false);
    if (user->isType(Contact::kTypeDepartment) || ContactBook::isDepartThread(*user))
        thumbNail_->setImage(letterAvatarImage(user->fullname(), 35, 35));
    else
        thumbNail_->setImage(bookPersonPicture());
    setNeedsLayout();
}

void CrmContactBookViewCell::enableSelectMode(bool on, int state)
{
    // Set ahead of the checks below, so that layoutSubviews makes room for the box even when the
    // contact cannot be ticked.
    selectMode_ = on;
    if (!on || !user_ || !user_->isSelectable() || state < 0 || state > 2) {
        selectImageView_->setHidden(!on);
        return;
    }
    state_ = state;
    isSelected_ = state != 0;
    statusView_->setHidden(state != 2);
    const auto& picture = bookTickPicture(state);
    selectImageView_->setImage(picture);
    // The same picture is set for the pressed state, so the box does not change its look under the
    // finger.
    selectImageView_->setImage(picture, platform::ControlState::Highlighted);
    selectImageView_->setHidden(false);
}

void CrmContactBookViewCell::enableViewMember(bool shown) { viewMemberBtn_->setHidden(!shown); }

void CrmContactBookViewCell::displayStatus(const std::shared_ptr<QPAddressBookUser>& user)
{
    const std::string icon = user ? user->getCellStatusImagePath() : std::string();
    if (icon.empty()) {
        statusView_->setHidden(true);
        return;
    }
    statusView_->setImage(bundleImage(icon));
    statusView_->setHidden(false);
    // The name is shrunk to its text so that the icon can stand 16 to the right of it, centred on
    // its height. A name at x 96, y 12, 40 wide and 20 high puts the icon at x = 96 + 40 + 16 =
    // 152 and y = 12 + (20 - 16) / 2 = 14.
    nameLabel_->sizeToFit();
    auto frame = nameLabel_->frame();
    statusView_->setFrame(platform::Rect(frame.x() + frame.width() + 16, frame.y() + (frame.height() - 16) / 2, 16, 16));
}

void CrmContactBookViewCell::onClickSelect()
{
    // The callback is optional; calling an empty std::function would throw.
    if (onClickSelectBox)
        onClickSelectBox();
}

void CrmContactBookViewCell::onViewMember()
{
    if (onClickViewMember)
        onClickViewMember();
}

// The base class goes first, as the content view's size is read right after it. In select mode,
// with a width of 375 and a height of 66, the picture starts at 44 and the text at 96. The name is
// 375 - 96 - 100 = 179 wide and so ends at 275, just where the job title begins.
void CrmContactBookViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    const double left = selectMode_ ? 44 : 12;
    selectImageView_->setFrame(platform::Rect(10, (h - 24) / 2, 24, 24));
    thumbNail_->setFrame(platform::Rect(left, (h - 40) / 2, 40, 40));
    // Half of the picture's 40, which makes it round.
    thumbNail_->setCornerRadius(20);
    const double textLeft = left + 52;
    if (twoLines()) {
        nameLabel_->setFrame(platform::Rect(textLeft, 12, w - textLeft - 100, 22));
        depLabel_->setFrame(platform::Rect(textLeft, 36, w - textLeft - 100, 18));
    } else {
        nameLabel_->setFrame(platform::Rect(textLeft, (h - 22) / 2, w - textLeft - 100, 22));
        // The one-line row gives the company label an empty frame, and the name takes the middle
        // of the row instead.
        depLabel_->setFrame(platform::Rect());
    }
    jobTitleLabel_->setFrame(platform::Rect(w - 100, (h - 18) / 2, 88, 18));
    jobTitleLabel_->setTextAlignment(platform::TextAlignment::Right);
}

/*
 * Fills and lays out a one-line contact row. fillOneLine() sets the name, avatar and member count
 * and stores the contact in user_; enableSelectMode() then reads user_ to choose the check box and
 * the status badge, so the contact has to be set first. Both only request a layout, and
 * layoutSubviews() later places the parts from the real size of the row. Everything but the check
 * box sits in majorView_, which slides right to uncover the box. Small pictures are held in
 * function statics shared by all rows.
 */
#include "contacts/QZContactTableViewCell.h"

#include <cstring>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactTwoLineCell.h"
#include "contacts/QZDepartment.h"
#include "contacts/QZDepartmentContactBook.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace contact_rows {

// The width a row is built with; layoutSubviews() replaces it with that of the content view.
constexpr double kRowWidth = 320;
constexpr double kCheckBoxWidth = 44;
// How far majorView_ reaches over the check box: 44 - 12 puts its left edge at 32 in selection
// mode.
constexpr double kMajorOverlap = 12;
constexpr double kStatusSide = 16;
constexpr double kStatusGap = 5;
constexpr double kCountWidth = 44;

// An empty text counts as blank too, since all_of is true for an empty range.
bool isBlankText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

} // namespace contact_rows

void QZContactTableViewCell::registerInterfaces()
{
    // A plain flag is enough because rows are used on the main thread only.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<QZContactTableViewCell>();
    });
    platform::InterfaceRegistry::registerBuilder(QZContactTwoLineCell::kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> { return std::make_shared<QZContactTwoLineCell>(); });
}

QZContactTableViewCell::QZContactTableViewCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , majorView_(std::make_shared<platform::View>())
    , thumbNail_(std::make_shared<platform::ImageView>())
    , nameLabel_(std::make_shared<platform::Label>())
    , jobTitleLabel_(std::make_shared<platform::Label>())
    , statusView_(std::make_shared<platform::ImageView>())
    , selectImageView_(std::make_shared<platform::Button>())
    , memberNumLabel_(std::make_shared<platform::Label>())
{
    using namespace contact_rows;
    setFrame({ 0, 0, kRowWidth, kRowHeight });
    contentView()->setFrame({ 0, 0, kRowWidth, kRowHeight });
    majorView_->setFrame({ 0, 0, kRowWidth, kRowHeight });
    // Centred in the row: (55 - 35) / 2 puts the top at 10. The corner radius of half the side
    // makes the picture round.
    thumbNail_->setFrame({ kAvatarLeft, (kRowHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide });
    thumbNail_->setContentMode(platform::ContentMode::ScaleAspectFill);
    thumbNail_->setClipsToBounds(true);
    thumbNail_->setCornerRadius(kAvatarSide / 2);
    thumbNail_->setImage(sharedDefaultAvatar());
    // The name starts at 16 + 35 + 20 = 71.
    nameLabel_->setFrame({ kAvatarLeft + kAvatarSide + kNameGap, 17, 180, 21 });
    nameLabel_->setFont(platform::Font::systemFont(16));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    jobTitleLabel_->setFrame({ kAvatarLeft + kAvatarSide + kNameGap, 30, 180, 17 });
    jobTitleLabel_->setFont(platform::Font::systemFont(13));
    jobTitleLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    jobTitleLabel_->setHidden(true);
    statusView_->setFrame({ 0, (kRowHeight - kStatusSide) / 2, 40, kStatusSide });
    statusView_->setHidden(true);
    memberNumLabel_->setFrame({ kRowWidth - kCountWidth, 17, kCountWidth, 21 });
    memberNumLabel_->setFont(platform::Font::systemFont(14));
    memberNumLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    memberNumLabel_->setTextAlignment(platform::TextAlignment::Right);
    memberNumLabel_->setHidden(true);
    selectImageView_->setFrame({ 0, 0, kCheckBoxWidth, kRowHeight });
    selectImageView_->setHidden(true);
    selectImageView_->setAccessibilityIdentifier("contactCheckBox");
    selectImageView_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onClickSelect(); });
    majorView_->addSubview(thumbNail_);
    majorView_->addSubview(nameLabel_);
    majorView_->addSubview(jobTitleLabel_);
    majorView_->addSubview(statusView_);
    majorView_->addSubview(memberNumLabel_);
    // Added before majorView_, so the row's content lies above the box where the two overlap.
    contentView()->addSubview(selectImageView_);
    contentView()->addSubview(majorView_);
}

// Row pictures are decoded once: every reload of a list fills its visible
// rows again. Each only when first asked for: a list of people alone has
// no use for the group and company pictures, and its first frame waited
// for their decoding.
std::shared_ptr<platform::Image> QZContactTableViewCell::defaultIconImage(const std::string& name)
{
    // The special groups name their pictures with the "@2x" of the file:
    // the same picture, not an unknown one to stand a person in for.
    std::string base = name;
    for (const char* suffix : { ".png", "@2x", "@3x" })
        if (base.size() > std::strlen(suffix) && base.compare(base.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            base.resize(base.size() - std::strlen(suffix));
    if (base == "contacts_icon_p") {
        static const auto person = bundleImage("contacts_icon_p.png");
        return person;
    }
    if (base == "contacts_icon_group") {
        static const auto group = bundleImage("contacts_icon_group.png");
        return group;
    }
    if (base == "quan") {
        static const auto company = bundleImage("quan.png");
        return company;
    }
    return sharedDefaultAvatar();
}

// Has to list the same states and files as checkBoxImage() below: enableSelectMode() shows the
// picture from there and records the name from here.
std::string QZContactTableViewCell::checkBoxImageName(int state)
{
    switch (state) {
    case kContactNotSelected:
        return "uncheckBox.png";
    case kContactSelected:
        return "checkBox.png";
    case kContactSelectedLocked:
        return "checkGrayBox.png";
    default:
        return {};
    }
}

namespace contact_rows {

std::shared_ptr<platform::Image> checkBoxImage(int state)
{
    static const auto unchecked = bundleImage("uncheckBox.png");
    static const auto checked = bundleImage("checkBox.png");
    static const auto locked = bundleImage("checkGrayBox.png");
    switch (state) {
    case kContactNotSelected:
        return unchecked;
    case kContactSelected:
        return checked;
    case kContactSelectedLocked:
        return locked;
    default:
        return nullptr;
    }
}

// A name without a branch here gives no picture, and enableSelectMode() then hides the badge. A
// new status therefore needs both a static and a branch.
std::shared_ptr<platform::Image> statusImageNamed(const std::string& name)
{
    static const auto root = bundleImage("contact_status_root");
    static const auto unactivated = bundleImage("contact_status_unactivated");
    static const auto blocked = bundleImage("contact_status_block");
    static const auto admin = bundleImage("contact_status_admin");
    if (name == "contact_status_root")
        return root;
    if (name == "contact_status_unactivated")
        return unactivated;
    if (name == "contact_status_block")
        return blocked;
    if (name == "contact_status_admin")
        return admin;
    return nullptr;
}

} // namespace contact_rows

std::string QZContactTableViewCell::statusImageNameForContact(const Contact& contact)
{
    auto object = ContactBook::toObject(contact);
    if (!object)
        return {};
    // get_if gives null when the contact stands for something other than a user; the pointer it
    // finds can itself be empty, hence the second test.
    auto* user = std::get_if<QZContactDoc::UserPtr>(&*object);
    if (!user || !*user)
        return {};
    return (*user)->getStatusImagePath();
}

std::shared_ptr<platform::Image> QZContactTableViewCell::statusImageForContact(const Contact& contact)
{
    return contact_rows::statusImageNamed(statusImageNameForContact(contact));
}

void QZContactTableViewCell::setUser(const std::shared_ptr<Contact>& contact)
{
    fillOneLine(contact);
}

void QZContactTableViewCell::fillOneLine(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return;
    const std::string& name = contact->fullname();
    nameLabel_->setText(contact_rows::isBlankText(name) ? std::string(kNoNameText) : name);
    thumbNail_->setHidden(false);
    // An absent id becomes "", which the test below rejects, so a contact with an empty cid is not
    // taken for the company.
    const auto organizationId = QZUser::currentUser().organizationId().value_or("");
    if (contact->contactType() == Contact::kTypeDepartment || ContactBook::isDepartThread(*contact)) {
        // A load begun for the row's previous contact could otherwise finish later and cover the
        // letter. The company branch cancels for the same reason.
        qrb::cancelImageLoad(*thumbNail_);
        thumbNail_->setImage(letterAvatarImage(contact->fullname(), int(kAvatarSide), int(kAvatarSide)));
        avatarSource_ = "letter";
    } else if (!organizationId.empty() && contact->cid() == organizationId) {
        // Replaces the contact's own name, set above, with the fixed company name.
        nameLabel_->setText(Contact::kCompanyName);
        qrb::cancelImageLoad(*thumbNail_);
        thumbNail_->setImage(defaultIconImage("quan.png"));
        avatarSource_ = "quan";
    } else {
        // Records the scaled address for shownAvatar(), or "" when the contact has no picture and
        // the default icon stands in.
        avatarSource_ = contact->imageUrl().empty() ? std::string() : qrb::urlForScale(contact->imageUrl(), ImageScaleMini);
        qrb::setImageWithURL(thumbNail_, contact->imageUrl(), ImageScaleMini, defaultIconImage(contact->defaultIcon()));
    }
    thumbNail_->setContentMode(platform::ContentMode::ScaleAspectFill);
    thumbNail_->setClipsToBounds(true);

    bool showCount = false;
    // The accessory type is read here, so it must be set before the contact, or a department that
    // opens shows no count.
    if (contact->contactType() == Contact::kTypeDepartment
        && accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator) {
        auto department = QZContactDoc::instance().getDepartWithId(contact->cid());
        // Counts members of the departments below as well; a department the directory does not
        // know shows 0.
        const auto count = department ? ContactBook::recursiveMemberIds(*department).size() : 0;
        memberNumLabel_->setText(std::to_string(count));
        showCount = true;
    }
    memberNumLabel_->setHidden(!showCount);
    user_ = contact;
    setNeedsLayout();
}

void QZContactTableViewCell::enableSelectMode(bool enable, int state)
{
    // Switching the mode off leaves the picture and its name alone, as setSelectMode() hides the
    // box and describe() skips a hidden one.
    if (enable) {
        if (user_ && user_->isSelectable()) {
            // A state without a picture keeps the box as it was.
            if (auto picture = contact_rows::checkBoxImage(state)) {
                selectImageView_->setImage(picture);
                checkBoxImage_ = checkBoxImageName(state);
            }
        } else {
            // The box stays in place without a picture, so rows that cannot be chosen are indented
            // like the others.
            selectImageView_->setImage(nullptr);
            checkBoxImage_.clear();
        }
    }
    setSelectMode(enable);
    statusImage_ = user_ ? statusImageNameForContact(*user_) : std::string();
    auto status = contact_rows::statusImageNamed(statusImage_);
    statusView_->setImage(status);
    statusView_->setHidden(!status);
    // Needs the accessory set beforehand, like the member count.
    changeNameLableFrame(enable);
    setNeedsLayout();
}

void QZContactTableViewCell::setSelectMode(bool on)
{
    selectMode_ = on;
    auto box = selectImageView_->frame();
    auto major = majorView_->frame();
    // The right edge is kept in both directions. A row 320 wide goes from 0..320 to 32..320 and
    // back, and turning the mode on twice gives the same frame as once.
    const double right = major.x() + major.width();
    if (on) {
        box.origin.x = 0;
        selectImageView_->setFrame(box);
        selectImageView_->setContentMode(platform::ContentMode::Center);
        selectImageView_->setHidden(false);
        const double left = box.x() + box.width() - contact_rows::kMajorOverlap;
        majorView_->setFrame({ left, major.y(), right - left, major.height() });
    } else {
        majorView_->setFrame({ 0, major.y(), right, major.height() });
        selectImageView_->setHidden(true);
    }
}

void QZContactTableViewCell::changeNameLableFrame(bool selectMode)
{
    const bool hasAccessory = accessoryType() != platform::TableViewCellAccessoryType::None || accessoryView();
    // Only screens up to 568 points high are short of room: the name goes from 180 to 150 points,
    // leaving 30 more for the accessory.
    if (selectMode && hasAccessory && platform::Screen::main().height() <= 568) {
        auto frame = nameLabel_->frame();
        frame.size.width = kSelectModeNameWidth;
        nameLabel_->setFrame(frame);
    }
}

void QZContactTableViewCell::onClickSelect()
{
    // Called through a copy, so the handler may replace or clear onClickSelectBox while it runs.
    if (auto block = onClickSelectBox)
        block();
}

void QZContactTableViewCell::prepareForReuse()
{
    // Stops a late picture from landing in a row that already shows someone else. user_ is kept
    // until the next setUser(), so the icon put in here is that of the old contact.
    qrb::cancelImageLoad(*thumbNail_);
    thumbNail_->setImage(defaultIconImage(user_ ? user_->defaultIcon() : std::string(Contact::kDefaultIcon)));
}

void QZContactTableViewCell::layoutSubviews()
{
    // The base class goes first, because the content view's bounds are read right after.
    TableViewCell::layoutSubviews();
    auto major = majorView_->frame();
    // Only the left edge chosen by setSelectMode() is kept; the width is whatever remains, and not
    // less than 0.
    const double width = std::max(0.0, contentView()->bounds().width() - major.x());
    majorView_->setFrame({ major.x(), 0, width, contentView()->bounds().height() });
    const double height = majorView_->bounds().height();
    auto avatar = thumbNail_->frame();
    // Rounded down to whole points, as are the other centred parts below.
    avatar.origin = { kAvatarLeft, std::floor((height - avatar.height()) / 2) };
    thumbNail_->setFrame(avatar);
    // The name of a user keeps the vertical position it already has; other contacts get theirs
    // centred here.
    if (user_ && user_->contactType() != Contact::kTypeUser) {
        auto name = nameLabel_->frame();
        name.origin = { avatar.x() + avatar.width() + kNameGap, std::floor((height - name.height()) / 2) };
        nameLabel_->setFrame(name);
    }
    if (!memberNumLabel_->isHidden()) {
        auto count = memberNumLabel_->frame();
        count.origin = { majorView_->bounds().width() - count.width(), std::floor((height - count.height()) / 2) };
        memberNumLabel_->setFrame(count);
    }
    // Must come after the name is placed, as the badge follows the end of its text. For a name at
    // 71 with 60 points of text the badge starts at 71 + 60 + 5 = 136; text wider than a 180 point
    // label is cut off, so the badge stops at 256.
    if (!statusView_->isHidden()) {
        auto status = statusView_->frame();
        auto name = nameLabel_->frame();
        const double textWidth = std::min(name.width(), nameLabel_->sizeThatFits({ name.width(), name.height() }).width);
        status.origin = { name.x() + textWidth + contact_rows::kStatusGap, std::floor((height - status.height()) / 2) };
        statusView_->setFrame(status);
    }
}

void QZContactTableViewCell::describe(std::string& line) const
{
    TableViewCell::describe(line);
    // The box is named only while it is visible and has a picture.
    if (!checkBoxImage_.empty() && !selectImageView_->isHidden())
        line += " box=" + checkBoxImage_;
}

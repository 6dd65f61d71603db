/*
 * Lays out a phone-book row of fixed width and fills its three labels from one Contact.
 * registerInterface makes the cell known to the interface registry; setUser fills the labels and
 * keeps the contact, while enableSelectMode puts a check box on the row or takes it off. The cell
 * stores no status of its own: getStatus reads back the label's text.
 */
#include "contacts/SystemContactCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "contacts/QZContactTableViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

void SystemContactCell::registerInterface()
{
    // Later calls return at once, so the builder is registered a single time; the plain flag
    // relies on main-thread use.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<SystemContactCell>();
    });
}

// The status label starts at x 216, where the 200-wide name and phone labels end, and stops at
// 276, which leaves 44 of the 320 points free at the right.
SystemContactCell::SystemContactCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
    , nameLabel_(std::make_shared<platform::Label>(platform::Rect(16, 8, 200, 21)))
    , phoneLabel_(std::make_shared<platform::Label>(platform::Rect(16, 30, 200, 17)))
    , statusLabel_(std::make_shared<platform::Label>(platform::Rect(216, 17, 60, 21)))
{
    setFrame({ 0, 0, 320, QZContactTableViewCell::kRowHeight });
    contentView()->setFrame(bounds());
    nameLabel_->setFont(platform::Font::systemFont(16));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    phoneLabel_->setFont(platform::Font::systemFont(13));
    phoneLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    statusLabel_->setFont(platform::Font::systemFont(13));
    statusLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    statusLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(nameLabel_);
    contentView()->addSubview(phoneLabel_);
    contentView()->addSubview(statusLabel_);
}

void SystemContactCell::setUser(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return;
    nameLabel_->setText(contact->fullname());
    phoneLabel_->setText(contact->mobile());
    statusLabel_->setText(getContactStatus(QZContactDoc::instance(), contact->mobile()));
    user_ = contact;
}

std::string SystemContactCell::getStatus() const
{
    return statusLabel_->text();
}

void SystemContactCell::enableSelectMode(bool enable, int state)
{
    if (!enable) {
        setAccessoryView(nullptr);
        // Cleared along with the accessory, so that shownCheckBoxImage gives "" outside selection
        // mode.
        checkBoxImage_.clear();
        return;
    }
    // A state other than the three tested below still gets a box, but one without a picture.
    auto box = std::make_shared<platform::ImageView>(platform::Rect(30, 0, kCheckBoxSide, kCheckBoxSide));
    checkBoxImage_ = QZContactTableViewCell::checkBoxImageName(state);
    if (state == kContactNotSelected)
        box->setImage(bundleImage("uncheckBox.png"));
    else if (state == kContactSelected)
        box->setImage(bundleImage("checkBox.png"));
    else if (state == kContactSelectedLocked)
        box->setImage(bundleImage("checkGrayBox.png"));
    setAccessoryView(box);
}

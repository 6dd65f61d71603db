/*
 * Shows the notification list with the project module's own row and colours. cellForRow takes an
 * item from the base's model, reuses or makes a KVDProjectNotifyCell and hands it the item through
 * setData, which fills the avatar, texts and unread dot. Before a cell is used again
 * prepareForReuse blanks it, and layoutSubviews places the parts from the current width. The
 * screen turns green on appearing and blue on leaving.
 */
#include "projects/KVDGreenNotifyVC.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/KVDUI.h"
#include "contacts/ContactContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "workbench/NotifyCenterItem.h"

namespace {

constexpr double kNotifyRowInset = 14;
constexpr double kNotifyAvatarSide = 40;
constexpr double kNotifyDotSide = 8;
constexpr double kNotifyTimeWidth = 90;

} // namespace

// Registers the cell under the identifier that cellForRow asks the table for, without which no
// cell would be found for reuse. The dot starts hidden until an item says otherwise.
KVDProjectNotifyCell::KVDProjectNotifyCell() : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    userIcon_ = std::make_shared<MLSCircleRemoteImageButton>();
    userIcon_->setDefaultImage(bundleImage("man100.png"));
    unreadDot_ = std::make_shared<platform::View>();
    unreadDot_->setBackgroundColor(platform::Color::rgb(0xF2, 0x4A, 0x4A));
    unreadDot_->setCornerRadius(kNotifyDotSide / 2);
    unreadDot_->setHidden(true);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(0x33, 0x33, 0x33));
    timeLabel_ = std::make_shared<platform::Label>();
    timeLabel_->setFont(platform::Font::systemFont(12));
    timeLabel_->setTextColor(platform::Color::rgb(0x99, 0x99, 0x99));
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    subTitleLabel_ = std::make_shared<platform::Label>();
    subTitleLabel_->setFont(platform::Font::systemFont(13));
    subTitleLabel_->setTextColor(platform::Color::rgb(0x66, 0x66, 0x66));
    // Order matters here: the dot is added after the avatar, so it lies on top of the corner where
    // the two overlap.
    for (const auto& part : { std::static_pointer_cast<platform::View>(userIcon_), unreadDot_, std::static_pointer_cast<platform::View>(titleLabel_),
                              std::static_pointer_cast<platform::View>(timeLabel_), std::static_pointer_cast<platform::View>(subTitleLabel_) })
        contentView()->addSubview(part);
}

void KVDProjectNotifyCell::setData(const std::shared_ptr<NotifyCenterItem>& item)
{
    // A null item is stored but leaves the views as they are, which after prepareForReuse means
    // blank.
    data_ = item;
    if (!item)
        return;
    const std::string head = item->getHeadUrl();
    // An address of 10 characters or fewer is treated as no picture, and an empty one is passed
    // on.
    userIcon_->setImageURL(head.size() > 10 ? head : std::string());
    titleLabel_->setText(ContactBook::nameFromUserID(item->lastCreateBy()) + " " + item->lastOperation());
    timeLabel_->setText(item->getFormatedUpdateTm());
    subTitleLabel_->setText(item->title());
    unreadDot_->setHidden(item->unread() == 0);
    setNeedsLayout();
}

// Clears everything setData writes, so a reused row does not show the previous item's avatar,
// texts or dot.
void KVDProjectNotifyCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    unreadDot_->setHidden(true);
    userIcon_->setImageURL({});
    titleLabel_->setText("");
    timeLabel_->setText("");
    subTitleLabel_->setText("");
    data_.reset();
}

void KVDProjectNotifyCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const platform::Rect b = contentView()->bounds();
    userIcon_->setFrame(platform::Rect(kNotifyRowInset, (b.height() - kNotifyAvatarSide) / 2, kNotifyAvatarSide, kNotifyAvatarSide));
    // The dot sits in the avatar's top right corner: it runs from 46 to 54, and 54 is also the
    // avatar's right edge.
    unreadDot_->setFrame(platform::Rect(kNotifyRowInset + kNotifyAvatarSide - kNotifyDotSide, (b.height() - kNotifyAvatarSide) / 2,
        kNotifyDotSide, kNotifyDotSide));
    // At a width of 375 the text starts at 68 and is 293 wide. The title gets 203 of that and ends
    // at 271, exactly where the time begins, so the two don't overlap; the subtitle below uses the
    // full 293.
    const double textLeft = kNotifyRowInset * 2 + kNotifyAvatarSide;
    const double textWidth = b.width() - textLeft - kNotifyRowInset;
    titleLabel_->setFrame(platform::Rect(textLeft, 11, textWidth - kNotifyTimeWidth, 22));
    timeLabel_->setFrame(platform::Rect(b.width() - kNotifyRowInset - kNotifyTimeWidth, 11, kNotifyTimeWidth, 22));
    subTitleLabel_->setFrame(platform::Rect(textLeft, 35, textWidth, 20));
}

void KVDGreenNotifyVC::viewWillAppear(bool animated)
{
    NotifyCenterVC::viewWillAppear(animated);
    // Comes after the base's own work, so this colour is the last one applied.
    KVDUI::greenIt(*this);
}

void KVDGreenNotifyVC::viewWillDisappear(bool animated)
{
    NotifyCenterVC::viewWillDisappear(animated);
    KVDUI::blueIt(*this);
}

std::shared_ptr<platform::TableViewCell> KVDGreenNotifyVC::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& rows = model().allData();
    // A path outside the current data gets an empty plain cell instead of reading past the end of
    // the rows.
    if (path.row < 0 || std::size_t(path.row) >= rows.size())
        return std::make_shared<platform::TableViewCell>();
    // The cast gives null both when the table has no cell to reuse and when it returns one of
    // another type; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<KVDProjectNotifyCell>(table.dequeueReusableCell(KVDProjectNotifyCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<KVDProjectNotifyCell>();
    cell->setData(rows[std::size_t(path.row)]);
    return cell;
}

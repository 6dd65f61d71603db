/*
 * Keeps a row of avatar tiles whose order in allviews_ is also their order on screen. Adding and
 * removing single tiles goes through addContactView and removeContactView, which change the
 * subviews and allviews_ together and then call relayout from the first place affected. Lookups
 * compare contacts, not tiles, through indexOf. removeAll is the one path that empties the strip
 * without relayout.
 */
#include "contacts/SelContactList.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

void SelContactList::registerTileInterface()
{
    // A plain flag is enough because the strip is used on the main thread; addContact can
    // therefore call this for every tile at no real cost.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kTileInterface, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<OAProfileIconRectView>(platform::Rect(0, 0, kTileWidth, kTileHeight));
    });
}

SelContactList::SelContactList(platform::Rect frame)
    : ScrollView(frame)
{
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

void SelContactList::addContact(const std::shared_ptr<Contact>& contact)
{
    registerTileInterface();
    auto tile = platform::InterfaceRegistry::instantiateAs<OAProfileIconRectView>(kTileInterface, this);
    if (!tile)
        return;
    tile->setUserContact(contact);
    // A null contact still gets a tile, without name or picture. indexOf skips such a tile, so it
    // leaves by a tap or through removeAll.
    if (contact) {
        tile->setUserData(contact->cid());
        tile->nameLabel()->setText(contact->fullname());
        auto avatar = tile->avatarView();
        if (contact->contactType() == Contact::kTypeDepartment || ContactBook::isDepartThread(*contact)) {
            // Stops a load still pending on this avatar, which could otherwise replace the letter
            // picture later. The same holds for the placeholder below.
            qrb::cancelImageLoad(*avatar);
            avatar->setImage(letterAvatarImage(contact->fullname(), 35, 35));
            tile->setAssociatedObject("imageAddress", nullptr);
        } else {
            const auto placeholder = QZContactTableViewCell::defaultIconImage(contact->defaultIcon());
            if (contact->imageUrl().empty()) {
                qrb::cancelImageLoad(*avatar);
                avatar->setImage(placeholder);
                tile->setAssociatedObject("imageAddress", nullptr);
            } else {
                // The small picture's address is the contact's own plus a suffix: "x/1" becomes
                // "x/1/small". The tile remembers it under imageAddress, which is null when no
                // picture is loaded from an address.
                const auto address = contact->imageUrl() + "/small";
                qrb::setImageWithURL(avatar, address, ImageScaleFull, placeholder);
                tile->setAssociatedObject("imageAddress", std::make_shared<std::string>(address));
            }
        }
    }
    // The strip owns the tile and the tile owns this handler, so strong captures would form a
    // cycle. Locking both keeps them alive while the owner's block runs.
    std::weak_ptr<SelContactList> weakStrip = std::static_pointer_cast<SelContactList>(sharedFromThis());
    std::weak_ptr<OAProfileIconRectView> weakTile = tile;
    tile->setOnClick([weakStrip, weakTile] {
        auto strip = weakStrip.lock();
        auto tile = weakTile.lock();
        if (!strip || !tile)
            return;
        // The owner hears first, while the tile is still in the strip. If the block has already
        // removed this tile, the removal below finds nothing and returns.
        if (auto block = strip->OnRemoveContact)
            block(tile->userContact());
        strip->removeContactView(tile);
    });
    addContactView(tile);
}

void SelContactList::addContactView(const std::shared_ptr<OAProfileIconRectView>& tile)
{
    addSubview(tile);
    allviews_.push_back(tile);
    relayout(long(allviews_.size()) - 1);
}

void SelContactList::removeContactView(const std::shared_ptr<OAProfileIconRectView>& tile)
{
    auto it = std::find(allviews_.begin(), allviews_.end(), tile);
    if (it == allviews_.end())
        return;
    const long index = long(it - allviews_.begin());
    // The tile may be a reference into allviews_ itself, as when removeContact calls, so it is
    // used before the erase, which would make it name another element or none.
    tile->removeFromSuperview();
    allviews_.erase(it);
    relayout(index);
}

// Places the tiles from index on, each starting where the one before ends, cut to whole points.
// The index is clamped: after the last of three tiles goes, 2 becomes 1, tile 1 stays at 56 and
// the content width becomes 112.
void SelContactList::relayout(long index)
{
    if (allviews_.empty())
        return;
    index = std::clamp(index, 0L, long(allviews_.size()) - 1);
    double x = 0;
    if (index > 0) {
        const auto before = allviews_[std::size_t(index - 1)]->frame();
        x = std::trunc(before.x() + before.width());
    }
    for (std::size_t i = std::size_t(index); i < allviews_.size(); ++i) {
        auto frame = allviews_[i]->frame();
        frame.origin = { x, 0 };
        allviews_[i]->setFrame(frame);
        x = std::trunc(frame.x() + frame.width());
    }
    setContentSize({ x, frame().height() });
    // When the tiles no longer fill the strip, an old scroll offset could leave them partly out of
    // view, so it returns to the start.
    if (x < frame().width())
        setContentOffset({ 0, 0 }, false);
}

// Compares by value, so another object for the same contact is found too; gives -1 for null or no
// match.
long SelContactList::indexOf(const std::shared_ptr<Contact>& contact) const
{
    if (!contact)
        return -1;
    for (std::size_t i = 0; i < allviews_.size(); ++i) {
        const auto& shown = allviews_[i]->userContact();
        if (shown && *shown == *contact)
            return long(i);
    }
    return -1;
}

void SelContactList::removeContact(const std::shared_ptr<Contact>& contact)
{
    const long index = indexOf(contact);
    if (index < 0)
        return;
    removeContactView(allviews_[std::size_t(index)]);
    // Brings the left neighbour of the removed tile into view: taking out index 2 shows index 1.
    // Removing the first tile does not scroll.
    if (index > 0 && index - 1 < long(allviews_.size()))
        scrollRectToVisible(allviews_[std::size_t(index - 1)]->frame(), false);
}

void SelContactList::removeAll()
{
    for (const auto& tile : allviews_)
        tile->removeFromSuperview();
    allviews_.clear();
    // relayout returns at once on an empty strip, so the content size is reset here.
    setContentSize(frame().size);
}

void SelContactList::scrollToContact(const std::shared_ptr<Contact>& contact)
{
    const long index = indexOf(contact);
    if (index >= 0)
        scrollRectToVisible(allviews_[std::size_t(index)]->frame(), false);
}

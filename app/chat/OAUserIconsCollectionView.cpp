#include "chat/OAUserIconsCollectionView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/QRBUserThumbnailUserId.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

OAUserIconsCollectionView::OAUserIconsCollectionView(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
}

int OAUserIconsCollectionView::tilesPerRow()
{
    const auto& screen = platform::Screen::main();
    return std::max(screen.width(), screen.height()) == 736 ? 5 : 4;
}

double OAUserIconsCollectionView::contentHeight() const
{
    const std::size_t tiles = shownIds_.size() + (showsAdd_ ? 1 : 0) + (showsDelete_ ? 1 : 0);
    const std::size_t perRow = static_cast<std::size_t>(tilesPerRow());
    const std::size_t rows = (tiles + perRow - 1) / perRow;
    return double(rows) * kTileHeight + 8;
}

void OAUserIconsCollectionView::reloadData()
{
    for (auto& subview : std::vector<std::shared_ptr<platform::View>>(subviews()))
        subview->removeFromSuperview();
    shownIds_.clear();
    badgedIds_.clear();
    ownerTypes_.clear();
    auto src = source();
    showsAdd_ = src && src->userIconsCollectionViewNeedAddButton(*this);
    showsDelete_ = src && src->userIconsCollectionViewNeedDeleteButton(*this);
    if (src)
        shownIds_ = src->userIconsCollectionViewGetUserIdArr(*this);

    const int perRow = tilesPerRow();
    std::size_t index = 0;
    auto tileFrame = [&](std::size_t i) {
        return platform::Rect(double(i % perRow) * kTileWidth, 4 + double(i / perRow) * kTileHeight, kTileWidth, kTileHeight);
    };
    // The tiles go with the grid; the raw captures never outlive it.
    for (const auto& id : shownIds_) {
        const int owner = src ? src->userIconsCollectionViewGetOwnerTypeOfUserAt(*this, index) : 0;
        ownerTypes_.push_back(owner);
        auto tile = std::make_shared<platform::View>(tileFrame(index));
        auto avatar = std::make_shared<platform::ImageView>(platform::Rect(13, 8, 51, 51));
        avatar->setCornerRadius(25.5);
        avatar->setClipsToBounds(true);
        qrb::sd_setUserId(avatar, id, 3);
        tile->addSubview(avatar);
        auto name = std::make_shared<platform::Label>(platform::Rect(0, 62, kTileWidth, 20));
        name->setFont(platform::Font::systemFont(12));
        name->setTextAlignment(platform::TextAlignment::Center);
        name->setText(QPAddressBookUser::getUserWithId(id)->fullName());
        tile->addSubview(name);
        auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, kTileWidth, kTileHeight));
        button->setAccessibilityIdentifier("OAUserIconsCollectionView.user." + id);
        button->addTarget(platform::ControlEvent::TouchUpInside, [this, id](platform::Control&) { tapUser(id); });
        tile->addSubview(button);
        if (owner == 2) {
            auto mark = std::make_shared<platform::ImageView>(platform::Rect(50, 4, 18, 18));
            mark->setImage(bundleImage("contact_department_leader"));
            tile->addSubview(mark);
        }
        if (src && src->userIconsCollectionViewNeedDeleteBadgeForUser(*this, id)) {
            badgedIds_.push_back(id);
            auto badge = std::make_shared<platform::Button>(platform::Rect(4, 2, 22, 22));
            badge->setImage(bundleImage("im_delete_member"));
            badge->setAccessibilityIdentifier("OAUserIconsCollectionView.delete." + id);
            badge->addTarget(platform::ControlEvent::TouchUpInside, [this, id](platform::Control&) { tapDeleteBadge(id); });
            tile->addSubview(badge);
        }
        addSubview(tile);
        ++index;
    }
    if (showsAdd_) {
        auto add = std::make_shared<platform::Button>(tileFrame(index++));
        add->setImage(bundleImage("im_add_picture"));
        add->setAccessibilityIdentifier("OAUserIconsCollectionView.add");
        add->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { tapAdd(); });
        addSubview(add);
    }
    if (showsDelete_) {
        auto remove = std::make_shared<platform::Button>(tileFrame(index++));
        remove->setImage(bundleImage("im_delete_picture"));
        remove->setAccessibilityIdentifier("OAUserIconsCollectionView.remove");
        remove->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { tapDelete(); });
        addSubview(remove);
    }
    const auto f = frame();
    setFrame(platform::Rect(f.x(), f.y(), f.width(), contentHeight()));
    if (auto delegate = refresh_.lock())
        delegate->refreshParentViewFrameWithHeight(contentHeight());
}

void OAUserIconsCollectionView::tapUser(const std::string& userId)
{
    if (auto src = source())
        src->userIconsCollectionViewOnClickOfUser(*this, userId);
}

void OAUserIconsCollectionView::tapDeleteBadge(const std::string& userId)
{
    if (auto src = source())
        src->userIconsCollectionViewOnDeleteClickOfUser(*this, QPAddressBookUser::getUserWithId(userId));
}

void OAUserIconsCollectionView::tapAdd()
{
    if (auto src = source())
        src->userIconsCollectionViewAddUser(*this);
}

void OAUserIconsCollectionView::tapDelete()
{
    if (auto src = source())
        src->userIconsCollectionViewDeleteUserBegin(*this);
    reloadData();
}

void OAUserIconsCollectionView::tapBackground()
{
    if (auto src = source())
        src->userIconsCollectionViewDeleteUserEnd(*this);
}

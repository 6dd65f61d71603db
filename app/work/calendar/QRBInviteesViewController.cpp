/*
 * Fills a grid of avatars, in titled sections, from the reply to one request. Loading the view
 * builds the grid, makes this screen its data source and delegate and asks for the invitees of
 * event_, so the event has to be set before the view loads. The reply becomes titlesAndIds_, which
 * the grid's callbacks read through bounds-checked lookups. Names and pictures are looked up in
 * the address book by user id while a cell is being filled.
 */
#include "work/calendar/QRBInviteesViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/QPAddressBookUser.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/QRBInviteesViewControllerCell.h"
#include "work/calendar/QRBInviteesViewControllerSectionTitle.h"

std::shared_ptr<QRBInviteesViewController> QRBInviteesViewController::create()
{
    return std::make_shared<QRBInviteesViewController>();
}

QRBInviteesViewController::QRBInviteesViewController()
    : QZViewController(kInterfaceName)
{
}

void QRBInviteesViewController::loadView()
{
    // At the starting width of 375, side insets of 12 leave 351: room for five cells of 64 with
    // four gaps of 6 (344), while a sixth would need 414. The spacings are minimums, so a row may
    // be spread wider.
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 603));
    root->setBackgroundColor(platform::Color::whiteColor());
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->itemSize = { QRBInviteesViewControllerCell::kWidth, QRBInviteesViewControllerCell::kHeight };
    layout->minimumInteritemSpacing = 6;
    layout->minimumLineSpacing = 8;
    layout->sectionInset = { 8, 12, 8, 12 };
    collectionView_ = std::make_shared<platform::CollectionView>(root->bounds(), layout);
    collectionView_->setBackgroundColor(platform::Color::whiteColor());
    collectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    collectionView_->setAccessibilityIdentifier("QRBInvitees.collection");
    root->addSubview(collectionView_);
    setView(root);
}

void QRBInviteesViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // sharedFromThis() needs a shared_ptr owner, so the screen has to be made by create() or
    // make_shared. The grid gets weak pointers because the screen owns the grid; strong ones would
    // keep both alive.
    auto self = std::static_pointer_cast<QRBInviteesViewController>(sharedFromThis());
    collectionView_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(self));
    // Both identifiers have to be registered before the grid asks for its first cell or header,
    // since the callbacks below dequeue by them.
    collectionView_->registerCell(QRBInviteesViewControllerCell::kIdentifier,
        [] { return std::make_shared<QRBInviteesViewControllerCell>(); });
    collectionView_->registerSupplementary(platform::kCollectionElementKindSectionHeader,
        QRBInviteesViewControllerSectionTitle::kIdentifier,
        [] { return std::make_shared<QRBInviteesViewControllerSectionTitle>(); });
    // The event is read here once: a later setEvent() requests nothing by itself. Without an event
    // the id is empty and the request is skipped.
    requestOAEventWithID(event_ ? event_->eventIdentifier() : std::string());
}

void QRBInviteesViewController::requestOAEventWithID(const std::string& eventId)
{
    if (eventId.empty())
        return;
    // Comes after the id check because the reply is what removes the indicator; with no request it
    // would stay up.
    showHudInView(view());
    // The reply holds the screen until it has taken the indicator away and
    // changes the sections only while the screen is still wanted.
    auto self = std::static_pointer_cast<QRBInviteesViewController>(sharedFromThis());
    std::weak_ptr<QRBInviteesViewController> weak = self;
    OAEventInvitees::requestInvitees(eventId,
        [self, weak, eventId](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // A message that is present but empty counts as success, just like an absent one.
            if (message && !message->empty()) {
                AlertBox::showMessage(*message, 2);
            } else if (auto screen = weak.lock()) {
                screen->setTitlesAndIdsWithDict(data, eventId);
            }
            hideHudInView(self->view());
        });
}

void QRBInviteesViewController::setTitlesAndIdsWithDict(const Json& data, const std::string& eventId)
{
    // The reload has to follow the assignment, since the section and item counts are read straight
    // from titlesAndIds_.
    titlesAndIds_ = OAEventInvitees::fromReply(data, OAEventInvitees::creatorIdOfStoredEvent(eventId)).sections();
    collectionView_->reloadData();
}

std::vector<std::string> QRBInviteesViewController::userIdsForSection(int section) const
{
    // With three sections, 3 and -1 both give an empty list. The result is a copy, so it outlives
    // a later replacement of the sections.
    if (section < 0 || std::size_t(section) >= titlesAndIds_.size())
        return {};
    return titlesAndIds_[std::size_t(section)].userIds;
}

std::string QRBInviteesViewController::titleForSection(int section) const
{
    if (section < 0 || std::size_t(section) >= titlesAndIds_.size())
        return {};
    return titlesAndIds_[std::size_t(section)].title;
}

// A bad section arrives here as an empty list, so one check on the item covers both indexes and
// gives an empty id.
std::string QRBInviteesViewController::userIdForSeciont(int section, int item) const
{
    const auto ids = userIdsForSection(section);
    return item >= 0 && std::size_t(item) < ids.size() ? ids[std::size_t(item)] : std::string();
}

std::shared_ptr<QPAddressBookUser> QRBInviteesViewController::userForSeciont(int section, int item) const
{
    auto user = QPAddressBookUser::getUserWithId(userIdForSeciont(section, item));
    // cellForItem dereferences the result without a check and relies on this fallback.
    return user ? user : std::make_shared<QPAddressBookUser>();
}

int QRBInviteesViewController::numberOfItems(platform::CollectionView&, int section)
{
    return static_cast<int>(userIdsForSection(section).size());
}

std::shared_ptr<platform::CollectionViewCell> QRBInviteesViewController::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<QRBInviteesViewControllerCell>(
        view.dequeueReusableCell(QRBInviteesViewControllerCell::kIdentifier, path));
    if (!cell)
        cell = QRBInviteesViewControllerCell::create();
    const auto user = userForSeciont(path.section, path.item());
    // The id comes from the section list and not from the user object, so the cell keeps it for
    // the profile tap even when the address book has no entry for that person.
    cell->setUser(userIdForSeciont(path.section, path.item()), user->fullName(), user->thumbnail());
    return cell;
}

std::shared_ptr<platform::CollectionReusableView> QRBInviteesViewController::viewForSupplementaryElement(
    platform::CollectionView& view, const std::string& kind, const platform::IndexPath& path)
{
    auto header = std::dynamic_pointer_cast<QRBInviteesViewControllerSectionTitle>(
        view.dequeueReusableSupplementaryView(kind, QRBInviteesViewControllerSectionTitle::kIdentifier, path));
    if (!header)
        header = std::make_shared<QRBInviteesViewControllerSectionTitle>();
    header->titleLabel()->setText(titleForSection(path.section));
    return header;
}

std::optional<platform::Size> QRBInviteesViewController::referenceSizeForHeader(platform::CollectionView& view, int section)
{
    // An untitled section, or one out of range, gets a header of height 0, so no empty band is
    // shown.
    return platform::Size { view.bounds().size.width,
        titleForSection(section).empty() ? 0.0 : QRBInviteesViewControllerSectionTitle::kHeight };
}

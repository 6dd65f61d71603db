/*
 * Slides a sheet of profile icons, grouped in titled sections, up over a master controller's view
 * and back down. show() attaches the controller as a child, loads its view and starts the slide;
 * viewDidLoad() builds the parts and makes the controller the collection view's data source and
 * delegate. Cells and headers are then filled from titlesAndIds_, with ids resolved to contacts as
 * each cell is asked for. A tap on the shade slides the sheet out and detaches the controller.
 */
#include "SDK/customViews/QZProfileIconListViewController.h"

#include "SDK/customViews/QZProfileIconListViewControllerCell.h"
#include "SDK/customViews/QZProfileIconListViewControllerSectionTitle.h"
#include "chat/Thread.h"
#include "contacts/Contact.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr const char* kProfileListCellId = "QZProfileIconListViewControllerCell";
constexpr const char* kProfileListTitleId = "QZProfileIconListViewControllerSectionTitle";

// The directory's contact for the id, else the one the screens cached under
// "contactCache"; nothing when neither knows it.
std::shared_ptr<Contact> profileListContactWithCache(const std::string& id)
{
    if (id.empty())
        return nullptr;
    // Users are tried before departments and groups, and the first valid hit wins; an invalid one
    // falls through to the next kind.
    if (auto user = ContactLookup::getUserWithId(id); QPAddressBookUser::qrb_isValid(user))
        return std::make_shared<Contact>(*user);
    if (auto department = ContactLookup::getDepartWithId(id); QZDepartment::qrb_isValid(department))
        return std::make_shared<Contact>(*department);
    if (auto group = ContactLookup::getChatGroupWithId(id); Thread::qrb_isValid(group))
        return std::make_shared<Contact>(*group);
    const Json cache = platform::UserDefaults::standard().objectForKey("contactCache");
    // The stored value may be absent or of another shape, and then counts as no cache.
    if (!cache.is_array())
        return nullptr;
    for (const auto& entry : cache) {
        // The type checks come before get(), which throws on an id that is not a string.
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string() && entry["id"].get<std::string>() == id)
            return Contact::fromCacaheDic(entry);
    }
    return nullptr;
}

} // namespace

std::shared_ptr<QZProfileIconListViewController> QZProfileIconListViewController::showWithMasterViewController(
    const std::shared_ptr<platform::ViewController>& master, const std::vector<Section>& titlesAndIds, const std::string& title)
{
    // The sheet is returned even if show() finds no master and puts nothing on screen.
    auto sheet = instanceWithMasterViewController(master, titlesAndIds, title);
    sheet->show();
    return sheet;
}

std::shared_ptr<QZProfileIconListViewController> QZProfileIconListViewController::instanceWithMasterViewController(
    const std::shared_ptr<platform::ViewController>& master, const std::vector<Section>& titlesAndIds, const std::string& title)
{
    auto sheet = std::make_shared<QZProfileIconListViewController>();
    // Held weakly, so the sheet does not keep its master alive; show() and the dismissal check
    // that it still exists.
    sheet->master_ = master;
    sheet->titlesAndIds_ = titlesAndIds;
    sheet->sheetTitle_ = title;
    return sheet;
}

QZProfileIconListViewController::QZProfileIconListViewController() = default;

std::shared_ptr<QZProfileIconListViewController> QZProfileIconListViewController::self()
{
    // Requires that a shared pointer already owns the controller, so neither this nor
    // shadowView(), which relies on it, may be called from the constructor.
    return std::static_pointer_cast<QZProfileIconListViewController>(shared_from_this());
}

void QZProfileIconListViewController::buildSheet()
{
    // The container marks the sheet as built; a second call keeps the existing parts.
    if (container_)
        return;
    container_ = std::make_shared<platform::View>();
    container_->setBackgroundColor(platform::Color::whiteColor());
    // The widths of 320 and 290 here are only starting sizes; presentFromBottomWithCompletion()
    // fits the parts to the real width.
    titleView_ = std::make_shared<platform::View>(platform::Rect(0, 0, 320, kTitleBarHeight));
    titleView_->setBackgroundColor(platform::Color::whiteColor());
    titleLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 0, 290, kTitleBarHeight));
    titleLabel_->setFont(platform::Font::boldSystemFont(16));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleView_->addSubview(titleLabel_);
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    // At a width of 320 the insets leave 296. Four cells with gaps take 4 * 64 + 3 * 6 = 274 and
    // five would take 344, so a row holds four.
    layout->itemSize = { 64, 84 };
    layout->minimumInteritemSpacing = 6;
    layout->minimumLineSpacing = 8;
    layout->sectionInset = { 8, 12, 8, 12 };
    collectionView_ = std::make_shared<platform::CollectionView>(platform::Rect(0, kTitleBarHeight, 320, 100), layout);
    collectionView_->setBackgroundColor(platform::Color::whiteColor());
    container_->addSubview(titleView_);
    container_->addSubview(collectionView_);
}

void QZProfileIconListViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    buildSheet();
    view()->setBackgroundColor(platform::Color::clear());
    // The shade goes in here and the container later, in show(), so the sheet lies above its
    // shade.
    view()->addSubview(shadowView());
    // The identifiers must be registered before the collection view asks for cells or headers,
    // since both are dequeued by them.
    collectionView_->registerCell(kProfileListCellId, [] { return std::make_shared<QZProfileIconListViewControllerCell>(); });
    collectionView_->registerSupplementary(platform::kCollectionElementKindSectionHeader, kProfileListTitleId,
        [] { return std::make_shared<QZProfileIconListViewControllerSectionTitle>(); });
    auto self = this->self();
    // Weak pointers avoid a cycle, as the controller owns the collection view.
    collectionView_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(self));
    titleLabel_->setText(sheetTitle_);
}

std::shared_ptr<platform::View> QZProfileIconListViewController::shadowView()
{
    if (!shadowView_) {
        shadowView_ = std::make_shared<platform::View>();
        shadowView_->setBackgroundColor(platform::Color::white(1.0 / 3));
        // Starts fully transparent; the slide in fades it up to kShadeAlpha and the slide out back
        // to 0.
        shadowView_->setAlpha(0);
        shadowView_->setUserInteractionEnabled(true);
        // The controller owns the shade, which owns the recognizer, so a strong capture would keep
        // all three alive.
        std::weak_ptr<QZProfileIconListViewController> weakSelf = self();
        shadowView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock())
                self->dismissViewControllerToBottom();
        }));
    }
    return shadowView_;
}

void QZProfileIconListViewController::show()
{
    auto master = master_.lock();
    if (!master)
        return;
    auto self = this->self();
    master->addChildViewController(self);
    // Asking for the view comes before container_ is used below, because the container exists only
    // after viewDidLoad() has run buildSheet().
    auto sheetView = view();
    sheetView->setFrame(master->view()->bounds());
    master->view()->addSubview(sheetView);
    master->view()->bringSubviewToFront(sheetView.get());
    didMoveToParentViewController(master.get());
    shadowView()->setFrame(sheetView->bounds());
    // The container needs a superview before the slide starts, as the presentation takes its size
    // from it.
    sheetView->addSubview(container_);
    presentFromBottomWithCompletion(nullptr);
}

void QZProfileIconListViewController::presentFromBottomWithCompletion(std::function<void()> completion)
{
    auto superview = container_ ? container_->superview() : nullptr;
    // Without a superview there is no size to work from: nothing moves and the completion is not
    // called.
    if (!superview)
        return;
    const auto size = superview->bounds().size;
    // The sheet stops topSpacing_ short of the top. In a superview 600 high with a spacing of 100
    // it is 500 high, starts at 600, just below the edge, and slides up to 100.
    const double height = std::max(0.0, size.height - topSpacing_);
    container_->setFrame({ 0, size.height, size.width, height });
    titleView_->setFrame({ 0, 0, size.width, kTitleBarHeight });
    titleLabel_->setFrame({ 15, 0, std::max(0.0, size.width - 30), kTitleBarHeight });
    // The list takes what the title bar leaves, but never a negative height when the superview is
    // very low.
    collectionView_->setFrame({ 0, kTitleBarHeight, size.width, std::max(0.0, height - kTitleBarHeight) });
    // The animation captures the views themselves, so it does not depend on the controller staying
    // alive.
    auto container = container_;
    auto shade = shadowView();
    platform::View::animate(kSlideDuration, [container, shade, size, height] {
        auto frame = container->frame();
        frame.origin.y = size.height - height;
        container->setFrame(frame);
        shade->setAlpha(kShadeAlpha);
    }, [completion = std::move(completion)](bool) {
        if (completion)
            completion();
    });
}

void QZProfileIconListViewController::dismissToBottomWithCompletion(std::function<void()> completion)
{
    auto master = master_.lock();
    // The target is the lower edge of the master's view. If the master is gone, the container's
    // own lower edge serves, which moves it down by its full height.
    const double bottom = master ? master->view()->bounds().maxY() : (container_ ? container_->frame().maxY() : 0);
    auto container = container_;
    auto shade = shadowView();
    platform::View::animate(kSlideDuration, [container, shade, bottom] {
        // The container is null if the view was never loaded; the shade is made on demand and
        // needs no check.
        if (container) {
            auto frame = container->frame();
            frame.origin.y = bottom;
            container->setFrame(frame);
        }
        shade->setAlpha(0);
    }, [completion = std::move(completion)](bool) {
        if (completion)
            completion();
    });
}

void QZProfileIconListViewController::dismissViewControllerToBottom()
{
    auto self = this->self();
    // The strong capture keeps the controller alive until the slide has ended; detaching it
    // earlier would take the sheet off the screen at once.
    dismissToBottomWithCompletion([self] {
        self->view()->removeFromSuperview();
        self->removeFromParentViewController();
    });
}

std::string QZProfileIconListViewController::titleForSection(int section) const
{
    if (section < 0 || std::size_t(section) >= titlesAndIds_.size() || titlesAndIds_[std::size_t(section)].empty())
        return {};
    // A section is read through its first entry only: the key is the title and the value the list
    // of users. A section out of range or without entries has an empty title.
    return titlesAndIds_[std::size_t(section)].begin()->first;
}

std::vector<QZProfileIconListViewController::UserRef> QZProfileIconListViewController::userIdsForSection(int section) const
{
    if (section < 0 || std::size_t(section) >= titlesAndIds_.size() || titlesAndIds_[std::size_t(section)].empty())
        return {};
    // Hands out a copy, so the result stays valid if the sections change.
    return titlesAndIds_[std::size_t(section)].begin()->second;
}

QZProfileIconListViewController::UserRef QZProfileIconListViewController::userRefForSeciont(int section, int item) const
{
    const auto users = userIdsForSection(section);
    // An item out of range gives a default reference, which contactForSeciont() turns into null.
    if (item < 0 || std::size_t(item) >= users.size())
        return {};
    return users[std::size_t(item)];
}

std::shared_ptr<Contact> QZProfileIconListViewController::contactForSeciont(int section, int item) const
{
    const auto ref = userRefForSeciont(section, item);
    // A reference holds either a ready contact or an id. The contact is copied because the caller
    // gets one it may change, while the stored one is const.
    if (const auto* contact = std::get_if<std::shared_ptr<const Contact>>(&ref))
        return *contact ? std::make_shared<Contact>(**contact) : nullptr;
    if (const auto* id = std::get_if<std::string>(&ref))
        return profileListContactWithCache(*id);
    return nullptr;
}

int QZProfileIconListViewController::numberOfSections(platform::CollectionView&)
{
    return int(titlesAndIds_.size());
}

int QZProfileIconListViewController::numberOfItems(platform::CollectionView&, int section)
{
    // Uses the same lookup as the cells, so the count matches the items userRefForSeciont() can
    // find; an invalid section counts 0.
    return int(userIdsForSection(section).size());
}

std::shared_ptr<platform::CollectionViewCell> QZProfileIconListViewController::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& indexPath)
{
    auto cell = view.dequeueReusableCell(kProfileListCellId, indexPath);
    auto profileCell = std::dynamic_pointer_cast<QZProfileIconListViewControllerCell>(cell);
    if (!profileCell)
        profileCell = std::make_shared<QZProfileIconListViewControllerCell>();
    // Set on each request because a reused cell may still show another contact. The contact is
    // null when the id is unknown.
    profileCell->setUser(contactForSeciont(indexPath.section, indexPath.item()));
    return profileCell;
}

std::shared_ptr<platform::CollectionReusableView> QZProfileIconListViewController::viewForSupplementaryElement(platform::CollectionView& view,
    const std::string& kind, const platform::IndexPath& indexPath)
{
    auto header = std::dynamic_pointer_cast<QZProfileIconListViewControllerSectionTitle>(
        view.dequeueReusableSupplementaryView(kind, kProfileListTitleId, indexPath));
    if (!header)
        header = std::make_shared<QZProfileIconListViewControllerSectionTitle>();
    header->titleLabel()->setText(titleForSection(indexPath.section));
    return header;
}

std::optional<platform::Size> QZProfileIconListViewController::referenceSizeForHeader(platform::CollectionView& view, int section)
{
    // A section without a title gets a header of no height, so its icons begin without a blank
    // strip above them.
    return platform::Size { view.bounds().size.width, titleForSection(section).empty() ? 0.0 : kHeaderHeight };
}

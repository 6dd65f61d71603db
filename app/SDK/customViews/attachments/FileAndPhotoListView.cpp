/*
 * Shows a work object's attachments in one collection view, asking a weakly held data source for
 * rows and passing taps and deletions to a weakly held delegate. Counts, sizes, insets, cells and
 * taps all turn a section index into a type through typeOfSection, which follows the data source's
 * order. setUp must have run before anything uses the collection view. On a deletion the delegate
 * is asked first, and the grid drops the item only when the answer is true. Photo tiles without an
 * image of their own share one placeholder, read ahead on a worker.
 */
#include "SDK/customViews/attachments/FileAndPhotoListView.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/attachments/AddAttachmentCollectionViewCell.h"
#include "SDK/customViews/attachments/AddCustomerCollectionCell.h"
#include "SDK/customViews/attachments/AddPhotoCollectionViewCell.h"
#include "SDK/customViews/attachments/AddVoteCollectionCell.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "files/OAFileCenterRecord.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "store/ImageCache.h"

using platform::CollectionView;
using platform::EdgeInsets;
using platform::IndexPath;
using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kPhotoCellId = "PHOTO_CELL_ID";
constexpr const char* kFileCellId = "FILE_CELL_ID";
constexpr const char* kAttachmentCellId = "ATTACHMENT_CELL_ID";
constexpr const char* kCustomerCellId = "CUSTOMER_CELL_ID";
constexpr const char* kVoteCellId = "VOTE_CELL_ID";
constexpr double kRowHeight = 44;

// A feature's tile from its interface file, or a bare cell until that
// feature has registered one.
CollectionView::CellFactory featureCell(const char* nib)
{
    // The registry is asked when a cell is made, not when the grid is set up, so a feature that
    // registers later is still found for cells made after that. The pointer is captured as it is,
    // so the name must outlive the factory, as a string literal does.
    return [nib]() -> std::shared_ptr<platform::CollectionViewCell> {
        if (auto cell = platform::InterfaceRegistry::instantiateAs<platform::CollectionViewCell>(nib))
            return cell;
        return std::make_shared<platform::CollectionViewCell>();
    };
}

constexpr const char* kPlaceholderURL = "bundle://placeholder";

// The placeholder every photo tile shows, one for the process, looked up
// once it can be found, then kept. Read through the image cache, it is
// decoded and written as a file under its key the first time: the first
// grid made starts that read on a worker, so that a grid with photos opened
// later finds it ready rather than paying both on the main thread while its
// screen opens. Grids live on the main thread; so does this state.
struct Placeholder {
    std::shared_ptr<platform::Image> image;
    std::shared_future<std::shared_ptr<platform::Image>> reading; // valid while a read is under way
};

Placeholder& placeholder()
{
    // Allocated and not deleted, so no destructor runs for it at process exit.
    static auto& shared = *new Placeholder;
    return shared;
}

void preparePlaceholder()
{
    auto& shared = placeholder();
    // Further grids start no second read while one is pending or once the image is there.
    if (shared.image || shared.reading.valid())
        return;
    // The cache held: the read may outlast a change of the shared cache.
    auto read = std::make_shared<std::packaged_task<std::shared_ptr<platform::Image>()>>(
        [cache = ImageCache::sharedCacheHandle()] { return cache->imageForURL(kPlaceholderURL); });
    // The future is stored here on the calling thread; the worker gets only the task and does not
    // touch the shared state. The task sits behind a shared pointer because a packaged_task can be
    // moved but not copied, while the block that holds the pointer can be.
    shared.reading = read->get_future().share();
    performBlockOnBackground([read] { (*read)(); });
}

std::shared_ptr<platform::Image> sharedPlaceholder()
{
    auto& shared = placeholder();
    // get() waits if the worker has not finished. The exchange empties the pending future first,
    // so valid() is false afterwards and a read that gave no image is not waited for again.
    if (!shared.image && shared.reading.valid())
        shared.image = std::exchange(shared.reading, {}).get();
    // Reached when no read was started or when it gave null. A null result is not remembered as an
    // answer, so the next call tries again.
    if (!shared.image)
        shared.image = ImageCache::sharedCache().imageForURL(kPlaceholderURL);
    return shared.image;
}

bool endsWithSmall(const std::string& url)
{
    constexpr std::string_view suffix = "/small";
    // The size test comes first because the subtraction is unsigned and would wrap for a shorter
    // string. For "a/small", 7 long, the comparison starts at 1.
    return url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// Construction takes two steps because setUp calls shared_from_this, which works only once a
// shared pointer owns the view. A view made by the constructor alone has a null collectionView_
// until setUp runs.
std::shared_ptr<FileAndPhotoListView> FileAndPhotoListView::create(Rect frame)
{
    auto view = std::make_shared<FileAndPhotoListView>(frame);
    view->setUp();
    return view;
}

FileAndPhotoListView::FileAndPhotoListView(Rect frame) : View(frame) { }

void FileAndPhotoListView::setUp()
{
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->minimumInteritemSpacing = 10;
    collectionView_ = std::make_shared<CollectionView>(bounds(), layout);
    // cellForItem dequeues by these ids and casts the photo, customer and vote cells to the
    // classes registered here, so an id and its class have to be changed in both places.
    collectionView_->registerCell(kPhotoCellId, [] { return std::make_shared<AddPhotoCollectionViewCell>(); });
    collectionView_->registerCell(kFileCellId, featureCell("AddFileCollectionViewCell"));
    collectionView_->registerCell(kAttachmentCellId,
                                  [] { return std::make_shared<AddAttachmentCollectionViewCell>(); });
    collectionView_->registerCell(kCustomerCellId, [] { return std::make_shared<AddCustomerCollectionCell>(); });
    collectionView_->registerCell(kVoteCellId, [] { return std::make_shared<AddVoteCollectionCell>(); });
    auto self = std::static_pointer_cast<FileAndPhotoListView>(shared_from_this());
    collectionView_->setDataSource(std::static_pointer_cast<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<platform::CollectionViewDelegate>(self));
    collectionView_->setBackgroundColor(platform::Color::clear());
    setBackgroundColor(platform::Color::whiteColor());
    addSubview(collectionView_);
    preparePlaceholder();
}

const std::vector<AttachmentSectionType>& FileAndPhotoListView::defaultSectionOrder()
{
    // Follows the enum values 0 to 4. isSectionWithType does not read this list when the data
    // source gives no order but compares the index with the enum value, so the two must stay in
    // step.
    static const std::vector<AttachmentSectionType> order = { kAttachmentSectionPhoto, kAttachmentSectionFile,
        kAttachmentSectionAttachment, kAttachmentSectionCustomer, kAttachmentSectionVote };
    return order;
}

void FileAndPhotoListView::reloadData()
{
    Rect frame = bounds();
    // A grid not laid out yet still measures all its content.
    if (frame.size.height < 0.01)
        frame.size.height = 10000;
    // The frame is set before the reload because row widths are taken from the collection view's
    // frame. The forced layout then completes the pass before this method returns.
    collectionView_->setFrame(frame);
    collectionView_->reloadData();
    collectionView_->layoutIfNeeded();
}

double FileAndPhotoListView::contentHeight() const
{
    // Prepared again on each call, so the height does not rest on the last layout pass.
    collectionView_->layout()->prepare(*collectionView_);
    return collectionView_->layout()->contentSize().height;
}

std::int64_t FileAndPhotoListView::numberRowsInSection(AttachmentSectionType type)
{
    auto source = dataSource();
    // The locked pointer keeps the data source alive during the call. Without a source, or with a
    // negative answer, the section has no rows.
    return source ? std::max<std::int64_t>(source->numberOfRowsInSection(*this, type), 0) : 0;
}

std::int64_t FileAndPhotoListView::numberOfImages()
{
    return numberRowsInSection(kAttachmentSectionPhoto);
}

std::string FileAndPhotoListView::urlOfImageAtIndex(std::int64_t row)
{
    auto source = dataSource();
    return source ? source->imageUrlAtIndex(*this, row) : std::string();
}

std::shared_ptr<platform::Image> FileAndPhotoListView::defaultImageAtIndex(std::int64_t row)
{
    auto source = dataSource();
    // The data source's own image wins. The fallback may wait for the worker's read and changes
    // state shared by the process, so this belongs on the main thread.
    auto image = source ? source->defaultImageAtIndex(*this, row) : nullptr;
    return image ? image : sharedPlaceholder();
}

bool FileAndPhotoListView::isSectionWithType(AttachmentSectionType type, int index)
{
    if (index < 0 || index > 4)
        return false;
    auto source = dataSource();
    const auto order = source ? source->sectionOrderOfListView(*this) : std::vector<AttachmentSectionType>();
    // Without an order the enum value is the position. With the order file, photo, index 0 is
    // files and index 1 photos, while 2 to 4 match no type and so end up with no rows.
    if (order.empty())
        return static_cast<int>(type) == index;
    return index < static_cast<int>(order.size()) && order[static_cast<std::size_t>(index)] == type;
}

std::optional<AttachmentSectionType> FileAndPhotoListView::typeOfSection(int section)
{
    // The sequence of this list does not matter, since a position holds one type at most. None is
    // returned for an index outside 0 to 4 or beyond a short order.
    for (auto type : { kAttachmentSectionPhoto, kAttachmentSectionFile, kAttachmentSectionCustomer,
                       kAttachmentSectionAttachment, kAttachmentSectionVote })
        if (isSectionWithType(type, section))
            return type;
    return std::nullopt;
}

bool FileAndPhotoListView::isFirstSection(int position)
{
    if (position < 0 || position > 4 || collectionView_->numberOfItems(position) <= 0)
        return false;
    // With 0, 2, 0, 1, 0 items, position 1 is the first section and position 3 the last. Empty
    // sections are skipped, and with no items at all no position is either.
    for (int earlier = 0; earlier < position; ++earlier)
        if (collectionView_->numberOfItems(earlier) > 0)
            return false;
    return true;
}

bool FileAndPhotoListView::isLastSection(int position)
{
    if (position < 0 || position > 4 || collectionView_->numberOfItems(position) <= 0)
        return false;
    // The 4 is the last index of the five that numberOfSections reports. A new kind of section
    // means changing it here, in isFirstSection and in isSectionWithType as well.
    for (int later = position + 1; later <= 4; ++later)
        if (collectionView_->numberOfItems(later) > 0)
            return false;
    return true;
}

Rect FileAndPhotoListView::sectionFrame(int section)
{
    const int count = collectionView_->numberOfItems(section);
    if (count <= 0)
        return {};
    auto first = collectionView_->layoutAttributesForItem({ section, 0 });
    auto last = collectionView_->layoutAttributesForItem({ section, count - 1 });
    if (!first || !last)
        return {};
    // Spans from the top of the first item to the bottom of the last, without the section's
    // insets: a first item at y 100 and a last one ending at 252 give a height of 152. The width
    // is that of the first item, which for photos means one tile.
    return { first->frame.origin.x, first->frame.origin.y, first->frame.size.width,
             last->frame.maxY() - first->frame.origin.y };
}

int FileAndPhotoListView::numberOfItems(CollectionView&, int section)
{
    auto type = typeOfSection(section);
    return type ? static_cast<int>(numberRowsInSection(*type)) : 0;
}

Size FileAndPhotoListView::photoSize()
{
    // Takes off the side insets of 12 each and three gaps of 10, then divides by four. A width of
    // 375 gives 80.25, floored to 80, so four tiles and their gaps need 350 of the 351 available;
    // rounding up could push the fourth tile to the next line. An override has to agree with
    // photoInsets and the item spacing.
    const float side = std::floor(static_cast<float>((frame().size.width - 24 - 30) * 0.25f));
    return { side, side };
}

EdgeInsets FileAndPhotoListView::photoInsets()
{
    return { 0, 12, 12, 12 };
}

std::optional<Size> FileAndPhotoListView::sizeForItem(CollectionView& view, const IndexPath& indexPath)
{
    auto type = typeOfSection(indexPath.section);
    if (!type)
        return Size {};
    if (*type == kAttachmentSectionPhoto)
        return photoSize();
    // Rows take the full width, since the customer and vote chips keep a margin of 12 inside their
    // own cells. Photos get theirs from the section inset instead.
    return Size { view.frame().size.width, kRowHeight };
}

std::optional<EdgeInsets> FileAndPhotoListView::insetForSection(CollectionView&, int section)
{
    auto type = typeOfSection(section);
    // An empty section gets no inset, or its bottom 12 would leave a gap between the sections that
    // do show.
    if (!type || numberRowsInSection(*type) == 0)
        return EdgeInsets {};
    if (*type == kAttachmentSectionPhoto)
        return photoInsets();
    return EdgeInsets { 0, 0, 12, 0 };
}

void FileAndPhotoListView::deleteItemOfCell(platform::CollectionViewCell& cell)
{
    // The position is looked up at this moment, and a cell the collection view no longer places is
    // ignored. The data source must already have dropped the row, so that its count agrees with
    // the grid after the deletion.
    if (auto path = collectionView_->indexPathForCell(cell))
        collectionView_->deleteItems({ *path });
}

std::shared_ptr<platform::CollectionViewCell> FileAndPhotoListView::cellForItem(CollectionView& view,
                                                                                const IndexPath& indexPath)
{
    // A section without a type is treated as the add tile, so the switch has a case to go to.
    const auto type = typeOfSection(indexPath.section).value_or(kAttachmentSectionAttachment);
    const std::int64_t row = indexPath.item();
    // The handlers hold the grid weakly: it owns the collection view, whose cells store them, and
    // a strong pointer would close a cycle that keeps the grid alive.
    std::weak_ptr<FileAndPhotoListView> weakSelf = std::static_pointer_cast<FileAndPhotoListView>(shared_from_this());
    switch (type) {
    case kAttachmentSectionPhoto: {
        auto cell = std::dynamic_pointer_cast<AddPhotoCollectionViewCell>(view.dequeueReusableCell(kPhotoCellId, indexPath));
        if (!cell)
            return std::make_shared<platform::CollectionViewCell>();
        const bool last = row == numberOfImages() - 1;
        // The colour is set both ways on each fill, because a reused tile may have been the
        // borderless last one before.
        cell->imageView()->setBorderColor(runtimeProperty_ && last ? platform::Color::clear()
                                                                   : platform::Color::rgb(232, 235, 237));
        // An address such as "pic/7" is loaded as "pic/7/small"; one that already has the ending
        // is not given a second.
        std::string url = urlOfImageAtIndex(row);
        // A picture picked on the device has no address: its placeholder is
        // the picture itself, and there is nothing to load.
        if (!url.empty() && !endsWithSmall(url))
            url += "/small";
        // The row's placeholder shows until the picture comes from the cache
        // or the server; a reused tile drops the load of its former row.
        qrb::setImageWithURL(cell->imageView(), url, ImageScaleFull, defaultImageAtIndex(row));
        return cell;
    }
    case kAttachmentSectionCustomer: {
        auto cell = std::dynamic_pointer_cast<AddCustomerCollectionCell>(view.dequeueReusableCell(kCustomerCellId, indexPath));
        if (!cell)
            return std::make_shared<platform::CollectionViewCell>();
        auto source = dataSource();
        if (!bCustomerEdit_) {
            cell->deleteBtn()->setHidden(true);
            cell->arrowImageView()->setHidden(true);
        }
        cell->setCustomer(source ? source->customerAtIndex(*this, row) : nullptr);
        const bool editable = source && source->isEditableForListView(*this);
        cell->setIsEditable(editable);
        // Cleared first, so a chip reused after the grid stopped being editable does not keep its
        // old handler.
        cell->onDelete = nullptr;
        // The row the chip is at now, as for a vote: after an earlier
        // customer was taken off, the row it was set up at names another.
        if (editable)
            cell->onDelete = [weakSelf](AddCustomerCollectionCell& chip) {
                auto self = weakSelf.lock();
                auto target = self ? self->delegate() : nullptr;
                // With three customers, deleting the second moves the third from row 2 to row 1.
                // Its handler then reports 1, where a row stored at setup would still say 2.
                auto path = self ? self->collectionView_->indexPathForCell(chip) : std::nullopt;
                if (target && path && target->didDeleteCustomAtIndex(*self, path->item()))
                    self->deleteItemOfCell(chip);
            };
        return cell;
    }
    case kAttachmentSectionFile: {
        auto cell = view.dequeueReusableCell(kFileCellId, indexPath);
        // The tile has to derive from both the collection view cell and AttachmentFileCell, and
        // the cast crosses from one base to the other. The bare cell used before the feature
        // registers fails it and is shown empty.
        auto* tile = dynamic_cast<AttachmentFileCell*>(cell.get());
        if (!tile)
            return cell;
        auto source = dataSource();
        AttachmentFileItem item = source ? source->fileAtIndex(*this, row) : AttachmentFileItem();
        // A record takes precedence over a bare file. The wrapper is made anew each time the row
        // is filled and is not handed back to the data source; a row with neither passes a null
        // record to the tile.
        if (!item.record && item.file) {
            item.record = std::make_shared<OAFileCenterRecord>();
            item.record->setFile(item.file);
        }
        tile->setRecord(item.record);
        tile->setIsEditable(source && source->isEditableForListView(*this),
            [weakSelf](platform::CollectionViewCell& deleted) {
                auto self = weakSelf.lock();
                auto target = self ? self->delegate() : nullptr;
                auto path = self ? self->collectionView_->indexPathForCell(deleted) : std::nullopt;
                if (target && path && target->didDeleteFileAtIndex(*self, path->item()))
                    self->deleteItemOfCell(deleted);
            });
        return cell;
    }
    case kAttachmentSectionVote: {
        auto cell = std::dynamic_pointer_cast<AddVoteCollectionCell>(view.dequeueReusableCell(kVoteCellId, indexPath));
        if (!cell)
            return std::make_shared<platform::CollectionViewCell>();
        auto source = dataSource();
        cell->setVotemode(source ? source->voteAtIndex(*this, row) : nullptr);
        // The row the chip is at now: after an earlier vote was taken off,
        // the row it was shown at would name another vote, or none.
        cell->onDelete = [weakSelf](AddVoteCollectionCell& chip) {
            auto self = weakSelf.lock();
            auto target = self ? self->delegate() : nullptr;
            auto path = self ? self->collectionView_->indexPathForCell(chip) : std::nullopt;
            if (target && path && target->didDeleteVoteAtIndex(*self, path->item()))
                self->deleteItemOfCell(chip);
        };
        return cell;
    }
    case kAttachmentSectionAttachment:
    default:
        // The add tile depends on no row data, so it is returned as dequeued.
        return view.dequeueReusableCell(kAttachmentCellId, indexPath);
    }
}

void FileAndPhotoListView::didSelectItem(CollectionView&, const IndexPath& indexPath)
{
    auto target = delegate();
    auto type = typeOfSection(indexPath.section);
    // Without a delegate, or for a section with no type, the tap is dropped.
    if (!target || !type)
        return;
    const std::int64_t row = indexPath.item();
    switch (*type) {
    case kAttachmentSectionPhoto:
    // Photos and the add tile share one callback, each with the row inside its own section, so row
    // 0 can come from either of them.
    case kAttachmentSectionAttachment: target->didTapPhotoAtIndex(*this, row); break;
    case kAttachmentSectionFile: target->didTapFileAtIndex(*this, row); break;
    case kAttachmentSectionCustomer: target->didTapCustomAtIndex(*this, row); break;
    case kAttachmentSectionVote: target->didTapVoteAtIndex(*this, row); break;
    }
}

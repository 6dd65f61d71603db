/*
 * Turns a mixed list of entries into viewer items and opens a viewer on them, for looking only or
 * with deletion. Entries that give no item are skipped, so item numbers and list positions can
 * differ; a table built along with the items translates the start position and the positions of
 * deletions. The returned manager owns its viewer, while the viewer's delete callback refers back
 * weakly. A deletion is carried out on the main queue, where the manager's list is shortened
 * before the caller is told.
 */
#include "media/preview/OAPreviewImagesManager.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageInComposeViewController.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace {

// The items that can be shown, and for each the position of its entry in
// the list handed in (entries that give nothing are left out).
struct PreviewItems {
    std::shared_ptr<VWBasicImageSource> source;
    // Ascending, since items are added in list order; itemFor depends on that when it takes the
    // first match.
    std::vector<std::size_t> entryOf;

    // The item of the entry at the position, or of the next entry that has
    // one (the last item when none follows).
    std::int64_t itemFor(std::size_t entry) const
    {
        // With entryOf holding 0, 2 and 3, entry 1 gives item 1, which came from entry 2, and
        // entry 5 gives item 2, the last. An empty table gives 0.
        for (std::size_t i = 0; i < entryOf.size(); ++i)
            if (entryOf[i] >= entry)
                return static_cast<std::int64_t>(i);
        return entryOf.empty() ? 0 : static_cast<std::int64_t>(entryOf.size() - 1);
    }
};

PreviewItems previewItems(const std::vector<OAPreviewImagesManager::Entry>& list)
{
    PreviewItems out;
    std::vector<std::shared_ptr<VWImage>> items;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The item and its origin are recorded together or not at all, which keeps both lists the
        // same length.
        if (auto item = OAPreviewImagesManager::vwBasicImageWithRawImage(list[i])) {
            items.push_back(std::move(item));
            out.entryOf.push_back(i);
        }
    }
    out.source = std::make_shared<VWBasicImageSource>(std::move(items));
    return out;
}

// The count must not be zero, as the remainder would be undefined; both openers return early for
// an empty list. Index 5 of 3 entries starts at 2. A negative index wraps through the unsigned
// 64-bit range, so -1 gives 3 for four entries but 0 for three.
std::size_t previewStart(std::int64_t defaultIndex, std::size_t count)
{
    return static_cast<std::size_t>(static_cast<std::uint64_t>(defaultIndex) % count);
}

} // namespace

std::shared_ptr<VWBasicImage> OAPreviewImagesManager::vwBasicImageWithRawImage(const Entry& entry)
{
    if (const auto* text = std::get_if<std::string>(&entry))
        return VWBasicImage::initWithImageURL(*text);
    if (const auto* dict = std::get_if<Json>(&entry)) {
        const std::string url = jsonStringAtPath(*dict, "url");
        return url.empty() ? nullptr : VWBasicImage::initWithImageURL(url);
    }
    if (const auto* picture = std::get_if<std::shared_ptr<platform::Image>>(&entry))
        return *picture ? VWBasicImage::initWithImage(*picture) : nullptr;
    if (const auto* meta = std::get_if<QRBMetaImagePtr>(&entry)) {
        if (!*meta)
            return nullptr;
        // A picture already in memory is preferred to its URL; with neither, the entry gives no
        // item.
        if ((*meta)->image())
            return VWBasicImage::initWithImage((*meta)->image());
        if (auto url = (*meta)->imageUrl())
            return VWBasicImage::initWithImageURL(*url);
    }
    return nullptr;
}

// Common start of both openers. The manager takes its own copy of the list, which deletions can
// shorten without touching the caller's, and holds the calling screen weakly so as not to keep it
// alive.
std::shared_ptr<OAPreviewImagesManager> OAPreviewImagesManager::begin(
    const std::shared_ptr<platform::ViewController>& caller, const std::vector<Entry>& list)
{
    auto manager = std::make_shared<OAPreviewImagesManager>();
    manager->callerVC_ = caller;
    manager->selectedImages_ = list;
    return manager;
}

std::shared_ptr<OAPreviewImagesManager> OAPreviewImagesManager::previewInViewController(
    const std::shared_ptr<platform::ViewController>& caller, const std::vector<Entry>& list, std::int64_t defaultIndex)
{
    if (list.empty())
        return nullptr;
    auto manager = begin(caller, list);
    const PreviewItems items = previewItems(list);
    auto viewer = std::make_shared<VWImageViewerViewController>(items.source,
                                                                 items.itemFor(previewStart(defaultIndex, list.size())));
    viewer->delegate = manager;
    viewer->show();
    manager->imageViewController_ = viewer;
    return manager;
}

std::shared_ptr<OAPreviewImagesManager> OAPreviewImagesManager::editInViewController(
    const std::shared_ptr<platform::ViewController>& caller, const std::vector<Entry>& list, std::int64_t defaultIndex,
    SuccessBlock successBlock, std::function<void()> cancelBlock)
{
    if (list.empty())
        return nullptr;
    auto manager = begin(caller, list);
    manager->successBlock_ = std::move(successBlock);
    manager->cancelBlock_ = std::move(cancelBlock);
    const PreviewItems items = previewItems(list);
    const std::int64_t start = items.itemFor(previewStart(defaultIndex, list.size()));
    auto viewer = std::make_shared<VWImageInComposeViewController>(items.source, start);
    // The manager owns the viewer and the viewer owns the delete callback, so a strong reference
    // in there would keep both alive for good.
    std::weak_ptr<OAPreviewImagesManager> weak = manager;
    // The viewer counts the pictures it shows; the caller's list may hold
    // entries that showed nothing, so the position goes back to the entry
    // the picture came from before anything is removed or reported.
    viewer->deleteImage = [weak, entryOf = items.entryOf](std::int64_t index) {
        // An index outside the table is passed on unchanged. A negative one turns into a huge
        // unsigned number, which the size check below keeps away from the erase.
        const auto position = index >= 0 && static_cast<std::size_t>(index) < entryOf.size()
            ? static_cast<std::uint64_t>(entryOf[static_cast<std::size_t>(index)])
            : static_cast<std::uint64_t>(index);
        // The work is queued rather than done inside the viewer's call, so the manager may be gone
        // by the time it runs and is looked up again.
        platform::DispatchQueue::main().async([weak, position] {
            auto self = weak.lock();
            if (!self)
                return;
            if (position < self->selectedImages_.size())
                self->selectedImages_.erase(self->selectedImages_.begin() + static_cast<std::ptrdiff_t>(position));
            // The entry is already removed at this point, so selectedImages() is up to date inside
            // the callback. Calling a copy while self holds the manager lets the callback drop its
            // own reference to the manager.
            if (auto block = self->successBlock_)
                block(position);
        });
    };
    viewer->delegate = manager;
    viewer->show();
    viewer->moveToImageAtIndex(start, false);
    manager->imageViewController_ = viewer;
    return manager;
}

void OAPreviewImagesManager::imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController&,
                                                                                         bool)
{
    auto caller = callerVC_.lock();
    if (!caller)
        return;
    // A caller outside a navigation stack has no bar to bring back.
    if (auto navigation = caller->navigationController())
        navigation->setNavigationBarHidden(false, false);
}

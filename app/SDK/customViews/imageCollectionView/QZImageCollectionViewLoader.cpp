/*
 * Fills an image view from the app's bundle, the image cache or the network, tried in that order.
 * The placeholder is set first and stays whenever no picture is found. Each download takes a
 * ticket, and its answer reaches the view only while that ticket is still the view's latest. The
 * shared state lives for the whole process.
 */
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"

#include <cstdint>
#include <unordered_map>

#include "platform/foundation/UrlOpener.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "store/ImageCache.h"

namespace image_grid_loader {

// The latest load asked of each image view; an answer to an older one is
// dropped. Main thread only, so no lock.
struct Loads {
    // The address serves only as a key and is not followed, so an entry may outlive its view.
    std::unordered_map<const platform::ImageView*, std::uint64_t> latest;
    std::uint64_t next = 0;
    int pending = 0;
};

Loads& loads()
{
    static Loads state;
    return state;
}

bool hasControlCharacter(const std::string& text)
{
    // Read as unsigned, so that bytes of 0x80 and above, as in UTF-8 text, do not turn negative
    // and count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace image_grid_loader

void QZImageCollectionViewLoader::loadImage(const std::shared_ptr<platform::ImageView>& imageView,
    const std::string& url, const std::shared_ptr<platform::Image>& placeholder)
{
    if (!imageView)
        return;
    auto& state = image_grid_loader::loads();
    // Whatever this load does, a download still under way for the view is
    // no longer wanted.
    state.latest.erase(imageView.get());
    imageView->setImage(placeholder);
    if (url.empty() || image_grid_loader::hasControlCharacter(url))
        return;
    if (const auto bundled = ImageCache::bundleURLForImageName(url)) {
        if (auto image = ImageCache::sharedCache().imageForURL(*bundled))
            imageView->setImage(image);
        // A bundle name ends here even when its image cannot be read; it is not tried as a
        // download.
        return;
    }
    if (auto cached = ImageCache::sharedCache().imageForURL(url)) {
        imageView->setImage(cached);
        return;
    }
    const auto scheme = platform::UrlOpener::schemeOf(url);
    // Only http and https addresses that the cache lets through are downloaded.
    if (!scheme || (*scheme != "http" && *scheme != "https") || !ImageCache::sharedCache().mayDownloadURL(url))
        return;
    // If a view asks for A with ticket 1 and then B with ticket 2, A's answer finds 2 in the map
    // and is dropped.
    const std::uint64_t ticket = ++state.next;
    state.latest[imageView.get()] = ticket;
    platform::HttpRequest request;
    request.url = url;
    ++state.pending;
    // The download does not keep the view alive.
    std::weak_ptr<platform::ImageView> weakView = imageView;
    const platform::ImageView* key = imageView.get();
    platform::HttpClient::shared().send(std::move(request),
        [weakView, key, ticket, url](const platform::HttpResponse& response) {
            auto& loads = image_grid_loader::loads();
            // Counted down before any early return, so answers that are no longer wanted leave the
            // count too.
            --loads.pending;
            std::shared_ptr<platform::Image> image;
            if (response.isSuccess())
                image = platform::Image::fromData(response.body);
            // A successful answer that does not decode as an image counts as a failed download.
            if (image) {
                // The cache is filled before the ticket is checked, so a picture that comes too
                // late for its view still serves later loads.
                ImageCache::sharedCache().storeDataForURL(response.body, url);
                ImageCache::sharedCache().forgetFailedDownloadOfURL(url);
            } else {
                ImageCache::sharedCache().downloadFailedForURL(url);
            }
            auto found = loads.latest.find(key);
            // A new view may get the address of a destroyed one; the ticket tells their loads
            // apart.
            if (found == loads.latest.end() || found->second != ticket)
                return;
            loads.latest.erase(found);
            auto view = weakView.lock();
            if (view && image)
                view->setImage(image);
        });
}

int QZImageCollectionViewLoader::pendingCount() { return image_grid_loader::loads().pending; }

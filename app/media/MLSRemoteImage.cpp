/*
 * Answers a picture request from the nearest source: a bundled picture, then the shared cache,
 * then a download that is decoded and stored before its answer is queued on the main thread. Cache
 * and bundle answers come back inside the call, so a caller must be ready for its block to run
 * before loadImage2 returns. The loader object is separate from that path: it carries a picture
 * given at construction and passes itself to its delegates. The byte counter is shared by the
 * whole process.
 */
#include "media/MLSRemoteImage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "store/ImageCache.h"

namespace {

// Built on first use, so the counter does not depend on the order in which static objects are set
// up; being atomic, it can be added to from several background threads at once.
std::atomic<std::int64_t>& remoteImageByteCounter()
{
    static std::atomic<std::int64_t> total { 0 };
    return total;
}

// The length test must come first: a text shorter than the suffix would make the unsigned
// subtraction wrap around.
bool remoteImageEndsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Fetches the URL, decodes and stores it off the main thread, and hands the
// outcome to the main thread.
void remoteImageDownload(const std::string& url, MLSRemoteImage::Completion completion,
                         MLSRemoteImage::Failure failure)
{
    // A row that is drawn again asks again: an address that failed waits out
    // its pause instead of going back to the network every time.
    if (!ImageCache::isNetworkURL(url) || !ImageCache::sharedCache().mayDownloadURL(url)) {
        // Queued rather than called in place, so this refusal reaches the caller after loadImage2
        // has returned.
        if (failure)
            platform::DispatchQueue::main().async(failure);
        return;
    }
    platform::HttpRequest request;
    request.url = url;
    // The URL is captured by copy because the caller's reference may be gone when the reply comes.
    platform::HttpClient::shared().send(std::move(request), [url, completion = std::move(completion),
                                                             failure = std::move(failure)](const platform::HttpResponse& reply) {
        if (!reply.isSuccess()) {
            platform::Log::warning("RemoteImage", "download failed ({}): {}", reply.statusCode, reply.error.message);
            ImageCache::sharedCache().downloadFailedForURL(url);
            if (failure)
                failure();
            return;
        }
        // The body is copied out of the reply, which is just a reference here and need not outlive
        // this handler.
        platform::startBackgroundThread([url, body = reply.body, completion, failure] {
            auto image = platform::Image::fromData(body);
            if (!image) {
                platform::Log::warning("RemoteImage", "reply is not a picture ({} bytes)", body.size());
                ImageCache::sharedCache().downloadFailedForURL(url);
                if (failure)
                    platform::DispatchQueue::main().async(failure);
                return;
            }
            // Counted after decoding, so replies that are no picture leave the total alone.
            MLSRemoteImage::addDataLength(static_cast<std::int64_t>(body.size()));
            // The bytes as they came (re-encoding would only lose quality),
            // stored before the answer goes out, so that whoever hears it
            // finds the picture cached.
            ImageCache::sharedCache().storeDataForURL(body, url);
            // A success lifts the pause that an earlier failure of this address may have set.
            ImageCache::sharedCache().forgetFailedDownloadOfURL(url);
            if (completion)
                platform::DispatchQueue::main().async([completion, image, url] { completion(image, url); });
        });
    });
}

} // namespace

// The completion is called without a test on the bundled and cached paths, so it must not be
// empty; the failure block may be.
void MLSRemoteImage::loadImage2(const std::string& url, Completion completion, Failure failure)
{
    ImageCache& cache = ImageCache::sharedCache();
    if (const auto bundled = ImageCache::bundleURLForImageName(url)) {
        if (auto image = cache.imageForURL(*bundled))
            completion(image, url);
        else if (failure)
            failure();
        // A bundled name ends here either way and does not go on to the network.
        return;
    }
    if (url.find("small") != std::string::npos || url.find("mid") != std::string::npos) {
        // Cuts the last path part: "a/12/small" gives "a/12", tried first, then "a/12/big".
        // Without a slash the bare key is empty.
        const auto slash = url.rfind('/');
        const std::string bare = url.substr(0, slash == std::string::npos ? 0 : slash);
        if (auto image = cache.imageForURL(bare)) {
            completion(image, url);
            return;
        }
        if (auto image = cache.imageForURL(bare + "/big")) {
            completion(image, url);
            return;
        }
    }
    if (auto image = cache.imageForURL(url)) {
        completion(image, url);
        return;
    }
    remoteImageDownload(url, std::move(completion), std::move(failure));
}

void MLSRemoteImage::loadImage(const std::string& url, Completion completion)
{
    loadImage2(url, std::move(completion), nullptr);
}

void MLSRemoteImage::loadImage(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView)
{
    if (!imageView)
        return;
    if (auto image = ImageCache::sharedCache().imageForURL(url)) {
        imageView->setImage(image);
        return;
    }
    // The image view's own load stores what it downloads in the shared
    // cache under the URL.
    qrb::setImageWithURL(imageView, url, ImageScaleFull);
}

// The longer side is brought to the limit and the other follows: 1000 by 600 under "/mid" becomes
// 500 by 300. An empty file base has to be caught by itself, since it would count as a prefix of
// every URL.
MLSRemoteImage::ImagePtr MLSRemoteImage::resizeImageIfNeeded(const ImagePtr& image, const std::string& url)
{
    const std::string& fileBase = ServerEnvironment::instance().FILE_BASE_URL();
    if (!image || fileBase.empty() || url.compare(0, fileBase.size(), fileBase) != 0)
        return image;
    double limit = 0;
    if (remoteImageEndsWith(url, "/small"))
        limit = 128;
    else if (remoteImageEndsWith(url, "/mid"))
        limit = 500;
    const platform::Size size = image->size();
    const double longer = std::max(size.width, size.height);
    if (limit <= 0 || longer <= limit)
        return image;
    return image->scaledTo({ size.width * limit / longer, size.height * limit / longer });
}

// Returns the total after adding; fetch_add gives the value before, so 1000 plus 200 answers 1200.
std::int64_t MLSRemoteImage::addDataLength(std::int64_t length)
{
    return remoteImageByteCounter().fetch_add(length) + length;
}

void MLSRemoteImage::clearDataLength() { remoteImageByteCounter() = 0; }

MLSRemoteImage::MLSRemoteImage(std::string url, ImagePtr image)
    : imageURL_(std::move(url))
    , image_(std::move(image))
{
}

// Holds the delegate strongly until the loader has reported; the same object added twice is told
// once.
void MLSRemoteImage::addDelegate(const std::shared_ptr<MLSRemoteImageDelegate>& delegate)
{
    if (delegate && std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end())
        delegates_.push_back(delegate);
}

void MLSRemoteImage::didFinishLoading()
{
    // The list is emptied before anyone is told, so a delegate that adds itself again during the
    // call waits for the next round and does not disturb this loop.
    auto delegates = std::move(delegates_);
    delegates_.clear();
    for (const auto& delegate : delegates)
        delegate->remoteImageDidFinishLoading(*this);
}

// Needs a loader owned by a shared_ptr, because the queued block keeps it alive. Without a picture
// no delegate is told, but the loading flag is cleared all the same.
void MLSRemoteImage::loadImageDataFromDisk()
{
    if (image_) {
        platform::DispatchQueue::main().async([self = shared_from_this()] { self->didFinishLoading(); });
    }
    loadingFromDisk_ = false;
}

std::string MLSRemoteImage::description() const
{
    // The buffer takes the fixed text and two addresses; the URL, of any length, is appended
    // outside it and so is not cut.
    char head[96];
    std::snprintf(head, sizeof head, "MLSRemoteImage %p, image address %p, image URL: ", static_cast<const void*>(this),
                  static_cast<const void*>(image_.get()));
    return head + imageURL_;
}

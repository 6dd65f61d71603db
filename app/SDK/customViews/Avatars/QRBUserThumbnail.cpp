/*
 * Loads pictures into image views from the bundle, the cache or the network, and writes a
 * percentage over them. setImageWithURL drops the view's former load, records a fresh token and
 * picks a source. The token travels with the background work, whose result reaches the view on the
 * main queue only while that token is still the recorded one. Cached pictures go through
 * thumbReadCached; the rest go through thumbDownload, which fetches to a temporary file, decodes
 * it on a thread and stores the bytes. The map of loads and the pending count belong to the main
 * thread, so neither has a lock.
 */
#include "QRBUserThumbnail.h"

#include "QRBShadowLabel.h"

#include "SDK/NetClient/QZClient.h"
#include "store/ImageCache.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpOperation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ValueControls.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <unordered_map>

namespace {

constexpr int kThumbPercentTag = 8888;
constexpr int kThumbSpinnerTag = 8887;

using ImagePtr = std::shared_ptr<platform::Image>;

// The load each view is waiting for. A result is used only when its view is
// still alive and still waiting for that very load.
struct ThumbLoad {
    // Weak, so that a pending load does not keep its view alive.
    std::weak_ptr<platform::ImageView> view;
    // Zero is never handed out: nextThumbToken counts up before it returns, so the first load gets
    // 1.
    std::uint64_t token = 0;
    QZClient::Operation operation;
};

// The view's address serves only as a key and is never followed, so an entry may outlive its view
// for a while.
std::unordered_map<const platform::ImageView*, ThumbLoad>& thumbLoads()
{
    static std::unordered_map<const platform::ImageView*, ThumbLoad> loads;
    return loads;
}

std::uint64_t nextThumbToken()
{
    static std::uint64_t token = 0;
    return ++token;
}

int& thumbPending()
{
    static int pending = 0;
    return pending;
}

// The token rejects an older load of the same view. Comparing the locked pointer also rejects an
// entry left by a dead view whose address a new view now has.
bool thumbIsCurrent(const std::shared_ptr<platform::ImageView>& view, std::uint64_t token)
{
    auto it = thumbLoads().find(view.get());
    return it != thumbLoads().end() && it->second.token == token && it->second.view.lock() == view;
}

// Takes a bare pointer because the view may be gone by now. The token check keeps a late finisher
// from erasing the entry of a newer load.
void thumbFinish(const platform::ImageView* view, std::uint64_t token)
{
    auto it = thumbLoads().find(view);
    if (it != thumbLoads().end() && it->second.token == token)
        thumbLoads().erase(it);
}

void thumbShowSpinner(const std::shared_ptr<platform::ImageView>& view, bool show)
{
    // Null when there is no spinner yet; hiding then does nothing, and only showing creates one.
    auto spinner = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(view->viewWithTag(kThumbSpinnerTag));
    if (!show) {
        if (spinner)
            spinner->stopAnimating();
        return;
    }
    if (!spinner) {
        spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        spinner->setTag(kThumbSpinnerTag);
        view->addSubview(spinner);
    }
    const platform::Rect box = view->bounds();
    // Centred anew each time it is shown, as the view may have changed size: in a 60 by 60 view
    // the spinner sits at 20, 20.
    spinner->setFrame(platform::Rect(box.midX() - 10, box.midY() - 10, 20, 20));
    spinner->startAnimating();
}

// The smallest code whose address the cache holds (memory or disk), or -1.
int thumbCachedScale(ImageCache& cache, const std::string& url)
{
    // Counts up from the full picture, so the largest cached size wins: with "/mid" and "/mini"
    // held, the result is 2.
    for (unsigned k = ImageScaleFull; k <= ImageScaleMini; ++k) {
        if (cache.hasImageForURL(qrb::urlForScale(url, k)))
            return int(k);
    }
    return -1;
}

// Reads a cached picture without holding up the main thread: at once from
// memory, else decoded on a thread of its own.
void thumbReadCached(const std::string& address, std::function<void(const ImagePtr&, ImageCacheType)> done)
{
    // A memory hit calls done before this function returns, while a disk read calls it later on
    // the main queue. Callers must have their load recorded beforehand.
    ImageCache& cache = ImageCache::sharedCache();
    const std::string key = ImageCache::keyForURL(address);
    // No file is young enough for an age below minus infinity, so this asks
    // the memory layer alone.
    if (auto held = cache.imageForURLExpiresTimestamp(address, -std::numeric_limits<double>::infinity())) {
        done(held, ImageCacheType::Memory);
        return;
    }
    ++thumbPending();
    platform::startBackgroundThread([address, key, done = std::move(done)] {
        ImagePtr image = ImageCache::sharedCache().imageForURL(address);
        platform::DispatchQueue::main().async([image, key, done] {
            --thumbPending();
            if (image)
                ImageCache::sharedCache().cacheImage(image, key, false);
            // Called even when the read gave no picture, so that the caller can still close its
            // load.
            done(image, ImageCacheType::Disk);
        });
    });
}

void thumbDownload(const std::shared_ptr<platform::ImageView>& view, std::uint64_t token, const std::string& address,
                   ImageLoadProgress progress, ImageLoadCompletion completion)
{
    // An address that failed waits out its pause; the placeholder stays.
    if (!ImageCache::isNetworkURL(address) || !ImageCache::sharedCache().mayDownloadURL(address)) {
        // A refused address ends the load as failed but is not reported to the cache as a new
        // failed download.
        thumbFinish(view.get(), token);
        if (completion)
            completion(nullptr, true, ImageCacheType::None, address);
        return;
    }
    const std::string folder = ImageCache::cachePathWithName("thumbnail-downloads");
    // The token in the file name keeps two loads of the same address from writing to one file.
    const std::string path = folder + "/" + ImageCache::keyForURL(address) + "-" + std::to_string(token);
    std::weak_ptr<platform::ImageView> weakView = view;
    ++thumbPending();
    auto operation = QZClient::instance().downloadFileWithOption(nullptr, address, path,
        [weakView, raw = view.get(), token, address, path, completion](bool succeeded) {
            // Decoding and the cache write stay off the main thread; a reply
            // that is no picture (an error page, a cut-off file) is dropped
            // unstored, so the next call asks for it again.
            platform::startBackgroundThread([=] {
                ImagePtr image;
                std::string bytes;
                if (succeeded) {
                    std::ifstream in(path, std::ios::binary);
                    bytes.assign(std::istreambuf_iterator<char>(in), {});
                    image = platform::Image::fromData(bytes);
                }
                // The error code overload does not throw if the file was never written, which
                // would otherwise end the thread with an uncaught exception.
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                if (image) {
                    ImageCache::sharedCache().storeDataForURL(bytes, address);
                    ImageCache::sharedCache().forgetFailedDownloadOfURL(address);
                } else if (succeeded) {
                    platform::Log::warning("Thumbnail", "{} is not a picture ({} bytes)", address, bytes.size());
                }
                platform::DispatchQueue::main().async([=] {
                    // Counted down before the checks below, because a load whose result is dropped
                    // has ended too.
                    --thumbPending();
                    // Cached even if the view has moved on, so the next view that wants this
                    // picture finds it.
                    if (image)
                        ImageCache::sharedCache().cacheImage(image, ImageCache::keyForURL(address), false);
                    auto view = weakView.lock();
                    // A load given up for another (a reused row) did not fail.
                    if (!image && (!view || thumbIsCurrent(view, token)))
                        ImageCache::sharedCache().downloadFailedForURL(address);
                    // For a dead view only the map entry is left to clear. For a live view with a
                    // newer load, that load's entry, spinner and picture must stay untouched.
                    if (!view || !thumbIsCurrent(view, token)) {
                        if (!view)
                            thumbFinish(raw, token);
                        return;
                    }
                    // The load is closed before the completion runs, so the completion may start
                    // another one for the same view.
                    thumbFinish(raw, token);
                    thumbShowSpinner(view, false);
                    if (image)
                        view->setImage(image);
                    if (completion)
                        completion(image, image == nullptr, ImageCacheType::None, address);
                });
            });
        },
        std::move(progress));
    // The operation is kept only under its own token, so cancelling a later load of this view
    // cannot stop the wrong download.
    auto it = thumbLoads().find(view.get());
    if (it != thumbLoads().end() && it->second.token == token)
        it->second.operation = std::move(operation);
}

} // namespace

namespace qrb {

std::string urlForScale(std::string_view url, unsigned scale)
{
    // Indexed by ImageScale, so this table and the enum must keep the same order.
    static constexpr const char* suffixes[] = { "", "/big", "/mid", "/small", "/mini" };
    std::string address(url);
    if (scale <= ImageScaleMini)
        address += suffixes[scale];
    return address;
}

// Takes a plain reference because an image view's destructor calls it, when no shared pointer to
// the view can be had any more.
void cancelImageLoad(const platform::ImageView& view)
{
    auto it = thumbLoads().find(&view);
    if (it == thumbLoads().end())
        return;
    // A cache read has no operation to cancel; erasing its entry is what makes its result be
    // dropped.
    if (it->second.operation)
        it->second.operation->cancel();
    thumbLoads().erase(it);
}

int pendingImageLoads() { return thumbPending(); }

void setImageWithURL(const std::shared_ptr<platform::ImageView>& view, const std::string& url, unsigned scale,
                     ImagePtr placeholder, ImageLoadProgress progress, ImageLoadCompletion completion)
{
    if (!view)
        return;
    // A load that has been replaced returns without touching the spinner, so it must be stopped
    // here.
    thumbShowSpinner(view, false);
    cancelImageLoad(*view);
    // Codes past 4 mean the full picture. Left at 7, the comparison with the cached code below
    // would accept even a mini picture as large enough.
    if (scale > ImageScaleMini)
        scale = ImageScaleFull;
    const std::uint64_t token = nextThumbToken();
    thumbLoads()[view.get()] = ThumbLoad { view, token, nullptr };

    ImageCache& cache = ImageCache::sharedCache();
    view->setImage(placeholder);
    // Pictures from the app bundle are set at once, within this call, so the load is closed first.
    if (const auto bundled = ImageCache::bundleURLForImageName(url)) {
        thumbFinish(view.get(), token);
        auto image = cache.imageForURL(*bundled);
        if (image)
            view->setImage(image);
        if (completion)
            completion(image, image == nullptr, ImageCacheType::None, url);
        return;
    }
    const int cached = url.empty() ? -1 : thumbCachedScale(cache, url);
    if (url.empty()) {
        thumbFinish(view.get(), token);
        if (completion)
            completion(nullptr, true, ImageCacheType::None, url);
        return;
    }
    std::weak_ptr<platform::ImageView> weakView = view;
    // A lower code is a larger picture. With "/big" (1) cached and "/small" (3) asked for, "/big"
    // is shown; with "/mini" (4) cached and "/mid" (2) asked for, the download below runs.
    if (cached >= 0 && unsigned(cached) <= scale) {
        // The asked size or a larger one is here: show it, download nothing.
        const std::string address = urlForScale(url, unsigned(cached));
        thumbReadCached(address, [weakView, raw = view.get(), token, address, completion](const ImagePtr& image,
                                                                                            ImageCacheType from) {
            auto view = weakView.lock();
            if (!view || !thumbIsCurrent(view, token)) {
                if (!view)
                    thumbFinish(raw, token);
                return;
            }
            thumbFinish(raw, token);
            if (image)
                view->setImage(image);
            if (completion)
                completion(image, image == nullptr, image ? from : ImageCacheType::None, address);
        });
        return;
    }
    const std::string wanted = urlForScale(url, scale);
    // A cached code here is above the asked one and so at least 1; the test only rules out -1,
    // nothing cached.
    if (cached > 0) {
        // A smaller size stands in until the asked one arrives.
        thumbShowSpinner(view, true);
        thumbReadCached(urlForScale(url, unsigned(cached)), [weakView, token](const ImagePtr& image, ImageCacheType) {
            auto view = weakView.lock();
            // Once the download has closed the load, the token no longer matches, so a slow cache
            // read cannot put the small picture over the asked one.
            if (view && image && thumbIsCurrent(view, token))
                view->setImage(image);
        });
    }
    thumbDownload(view, token, wanted, std::move(progress), std::move(completion));
}

void setPercent(const std::shared_ptr<platform::ImageView>& view, double fraction)
{
    if (!view)
        return;
    // The tag finds the label made by an earlier call, so repeated progress updates reuse one
    // label.
    auto label = std::dynamic_pointer_cast<QRBShadowLabel>(view->viewWithTag(kThumbPercentTag));
    const platform::Font font = platform::Font::systemFont(17);
    if (!label) {
        label = std::make_shared<QRBShadowLabel>();
        label->setFont(font);
        label->setTextColor(platform::Color::whiteColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setBlurShadowColor(platform::Color::rgb(0, 0, 0, 76.0 / 255));
        label->setBlurShadowOffset({ 0, 0 });
        label->setBlurShadowRadius(2);
        label->setTag(kThumbPercentTag);
        view->addSubview(label);
    }
    if (fraction < 1) {
        char text[16];
        // Cut off rather than rounded, so 0.999 reads "99%" and 100% never appears before the end.
        std::snprintf(text, sizeof text, "%d%%", int(fraction * 100));
        label->setText(text);
        label->setHidden(false);
        const double width = view->bounds().width();
        const double height = font.lineHeight();
        label->setFrame(platform::Rect(0, (view->bounds().height() - height) / 2, width, height));
    } else {
        label->setHidden(true);
    }
}

} // namespace qrb

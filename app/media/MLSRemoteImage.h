#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/MLSRemoteImageDelegate.h"

namespace platform {
class Image;
class ImageView;
}

// Server pictures by URL, from the shared image cache or downloaded into it.
// A "/small" or "/mid" variant is answered at once by the full picture or
// its "/big" variant when either is cached, so small avatars never wait for
// the network while a larger one is at hand.
//
// The class methods are what screens use; the loader object with its
// delegates is kept for the few callers that hold one.
class MLSRemoteImage : public std::enable_shared_from_this<MLSRemoteImage> {
public:
    using ImagePtr = std::shared_ptr<platform::Image>;
    // The picture and the URL text that was asked (not the key that answered).
    using Completion = std::function<void(const ImagePtr& image, const std::string& url)>;
    using Failure = std::function<void()>;

    // --- Loading ---
    // Cache answers come before the call returns, on the caller's thread; a
    // download answers on the main thread, and its picture is stored in the
    // shared cache under the URL. A download that fails (transport, status,
    // or bytes that are no picture) runs `failure` and stores nothing.
    static void loadImage2(const std::string& url, Completion completion, Failure failure);
    static void loadImage(const std::string& url, Completion completion);
    // Shows the picture in the image view (held weakly): at once when cached,
    // else through the image view's own load, stored in the cache when it
    // arrives.
    static void loadImage(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView);

    // A server picture shrunk to what its variant stands for: 128 points on
    // the longer side for "/small", 500 for "/mid". Pictures from anywhere
    // but the file base, and those already small enough, come back as given.
    static ImagePtr resizeImageIfNeeded(const ImagePtr& image, const std::string& url);

    // The shared image cache holds the pictures; the loader keeps none.
    static ImagePtr imageFromCache(const std::string& /*url*/) { return nullptr; }
    static void purgeMemoryCache() { }

    // Bytes counted for the whole process.
    static std::int64_t addDataLength(std::int64_t length);
    static void clearDataLength();

    // --- One loader ---
    explicit MLSRemoteImage(std::string url, ImagePtr image = nullptr);
    MLSRemoteImage(const MLSRemoteImage&) = delete;
    MLSRemoteImage& operator=(const MLSRemoteImage&) = delete;

    const std::string& imageURL() const { return imageURL_; }
    const ImagePtr& image() const { return image_; }
    // Delegates are told once, then forgotten.
    void addDelegate(const std::shared_ptr<MLSRemoteImageDelegate>& delegate);
    std::size_t delegateCount() const { return delegates_.size(); }
    void didFinishLoading();
    // Tells the delegates on the main thread when the picture is there.
    void loadImageDataFromDisk();
    bool isLoadingFromDisk() const { return loadingFromDisk_; }
    void setLoadingFromDisk(bool on) { loadingFromDisk_ = on; }
    bool loadedFromRemoteServer() const { return loadedFromRemoteServer_; }
    void setLoadedFromRemoteServer(bool on) { loadedFromRemoteServer_ = on; }
    double startTime() const { return startTime_; }
    void setStartTime(double seconds) { startTime_ = seconds; }
    std::string description() const;
    void writeSpeedStatWithType(int /*type*/) { }

private:
    std::string imageURL_;
    ImagePtr image_;
    std::vector<std::shared_ptr<MLSRemoteImageDelegate>> delegates_;
    bool loadingFromDisk_ = false;
    bool loadedFromRemoteServer_ = false;
    double startTime_ = 0;
};

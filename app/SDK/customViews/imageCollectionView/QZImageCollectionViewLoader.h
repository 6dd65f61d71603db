#pragma once
#include <memory>
#include <string>

namespace platform {
class Image;
class ImageView;
}

// Puts a picture from an address into an image view, for the image grid:
// the image cache first (its disk files, "bundle://" and "documents://"),
// then, for http and https, a download that the cache keeps. The placeholder
// shows meanwhile, and stays when the address is no URL, the download fails
// or its bytes are no picture. A later load into the same view wins over an
// earlier one still under way. Main thread only.
class QZImageCollectionViewLoader {
public:
    static void loadImage(const std::shared_ptr<platform::ImageView>& imageView, const std::string& url,
        const std::shared_ptr<platform::Image>& placeholder);
    // Downloads started and not yet answered.
    static int pendingCount();
};

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Image;
class ImageView;
}

// The server keeps every picture under one address in several sizes: the
// bare address is the full picture, "/big", "/mid", "/small" and "/mini"
// after it give smaller ones.
enum ImageScale : unsigned {
    ImageScaleFull = 0,
    ImageScaleBig = 1,
    ImageScaleMid = 2,
    ImageScaleSmall = 3,
    ImageScaleMini = 4,
};

// Where a picture shown in an image view came from.
enum class ImageCacheType { None, Disk, Memory };

// How a load ended: the picture (none on failure), whether it failed, where
// it came from and the address loaded.
using ImageLoadCompletion =
    std::function<void(const std::shared_ptr<platform::Image>& image, bool failed, ImageCacheType from,
                       const std::string& url)>;
// Fraction received and bytes expected.
using ImageLoadProgress = std::function<void(float fraction, float expectedBytes)>;

namespace qrb {

// The address of one size of the picture; a code outside 1 to 4 is the bare
// address.
std::string urlForScale(std::string_view url, unsigned scale);

// Shows the picture at the asked size. A larger size already in the image
// cache is shown instead and nothing is downloaded; a smaller one stands in
// (with a spinner) while the asked size downloads; with none cached, the
// placeholder shows until it arrives. A reply that is not a picture leaves
// the placeholder, is not cached and is asked for again by the next call.
// A new call for the same view drops the one before. Main thread; cache
// reads, decoding and writes run off it.
void setImageWithURL(const std::shared_ptr<platform::ImageView>& view, const std::string& url, unsigned scale,
                     std::shared_ptr<platform::Image> placeholder = nullptr, ImageLoadProgress progress = nullptr,
                     ImageLoadCompletion completion = nullptr);
// Stops what the view is loading; its image stays as it is.
void cancelImageLoad(const platform::ImageView& view);
// Loads under way for any view (downloads and cache reads).
int pendingImageLoads();

// The percentage over an image while it downloads: "45%" for 0.456, hidden
// from 1 on.
void setPercent(const std::shared_ptr<platform::ImageView>& view, double fraction);

} // namespace qrb

/*
 * Uploads the meta images that have no server dictionary yet and writes the returned dictionaries
 * back into the same shared objects. The pending ones are picked first, their pictures are scaled
 * and handed to the client in one call, and its completion matches results to pending entries by
 * position. That matching is why each step has to keep the order of the list.
 */
#include "media/QRBMetaImageUpload.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "media/QRBMetaImageConvenience.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"
#include "store/ImageCache.h"

namespace {

QRBMetaImage::ImagePtr drawnAtScaleOne(const QRBMetaImage::ImagePtr& image, double width, double height)
{
    // Rounding can reach zero for a very narrow picture: 10000 x 1 scales to a height of 0.15,
    // which becomes 0 and is raised to 1.
    const int w = std::max(1, static_cast<int>(std::lround(width)));
    const int h = std::max(1, static_cast<int>(std::lround(height)));
    auto one = image->scale() == 1 ? image : platform::imageAtScale(*image, 1);
    // If redrawing or resizing gives nothing, the picture is returned as it came, so the list
    // keeps its length and order.
    if (!one)
        return image;
    auto resized = platform::resizedImage(*one, w, h);
    return resized ? resized : image;
}

void giveDictionaries(const std::vector<QRBMetaImagePtr>& pending, const Json& results, bool needStoreToCache)
{
    for (std::size_t i = 0; i < pending.size() && i < results.size(); ++i) {
        const auto& meta = pending[i];
        // The dictionary has to be set before the cache step, because imageUrl() reads the URL
        // from it.
        meta->setImageDict(results[i]);
        if (!needStoreToCache)
            continue;
        const auto url = meta->imageUrl();
        if (url && !url->empty() && meta->image())
            ImageCache::sharedCache().storeImageForURL(meta->image(), *url);
    }
}

} // namespace

std::vector<QRBMetaImage::ImagePtr> preprocessImagesForUpload(const std::vector<QRBMetaImage::ImagePtr>& images)
{
    std::vector<QRBMetaImage::ImagePtr> out;
    out.reserve(images.size());
    for (const auto& image : images) {
        // A null picture keeps its place, so the output has one entry for each input.
        if (!image) {
            out.push_back(image);
            continue;
        }
        const platform::Size size = image->size();
        // The scaling below divides by the longer side, so a picture without a real size is passed
        // through unchanged.
        if (size.width <= 0 || size.height <= 0) {
            out.push_back(image);
            continue;
        }
        // 3000 x 2000 becomes 1500 x 1000 and 1000 x 2000 becomes 750 x 1500; a square takes the
        // second branch and ends up 1500 x 1500.
        if (size.width > size.height)
            out.push_back(drawnAtScaleOne(image, kMetaImageUploadSide, size.height * kMetaImageUploadSide / size.width));
        else
            out.push_back(drawnAtScaleOne(image, size.width * kMetaImageUploadSide / size.height, kMetaImageUploadSide));
    }
    return out;
}

void uploadMetaImages(const std::vector<QRBMetaImagePtr>& metaImages, QRBMetaImageParamFactory paramFactory,
    bool needStoreToCache, std::function<void(bool succeeded)> thenDo)
{
    std::vector<QRBMetaImagePtr> pending;
    Json params = Json::array();
    for (std::size_t i = 0; i < metaImages.size(); ++i) {
        const auto& meta = metaImages[i];
        if (!meta || meta->hasImageDict())
            continue;
        pending.push_back(meta);
        // The factory gets the position in the caller's full list, not in the pending one: if
        // entry 0 is already uploaded, the first call gets index 1.
        if (paramFactory)
            params.push_back(paramFactory(*meta, i));
    }
    if (pending.empty()) {
        if (thenDo)
            thenDo(true);
        return;
    }
    const auto images = preprocessImagesForUpload(toImages(pending));
    // toImages leaves out entries without a picture, so this can be smaller than the pending
    // count; positions then no longer match, which the partial case below checks for.
    const std::size_t sent = images.size();
    QZClient::instance().httpUploadImagesWithURL(kMetaImageUploadApi, images, params,
        [pending, sent, needStoreToCache, thenDo = std::move(thenDo)](const Json&, const std::optional<std::string>&,
            const std::optional<std::string>& status, const Json& results,
            const std::vector<std::shared_ptr<platform::Image>>& remaining) {
            // A missing status counts as failure. Status "0" with a different number of results is
            // reported as failure too, and then no dictionary is stored.
            const bool complete = status == "0" && results.is_array() && results.size() == pending.size();
            if (complete) {
                giveDictionaries(pending, results, needStoreToCache);
            } else if (status != "0" && results.is_array() && sent == pending.size()
                       && remaining.size() <= sent && results.size() == sent - remaining.size()) {
                // The pictures before the failing one are on the server: a
                // retry must not send them a second time.
                giveDictionaries(pending, results, needStoreToCache);
            }
            if (thenDo)
                thenDo(complete);
        });
}

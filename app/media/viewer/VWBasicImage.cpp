/*
 * Builds the viewer's plain items: all three factories end in initWithImageURL, which sets the
 * address or path, the caption and the optional ready picture.
 */
#include "media/viewer/VWBasicImage.h"

#include "platform/graphics/Image.h"

std::shared_ptr<VWBasicImage> VWBasicImage::initWithImageURL(std::string url, std::string title,
                                                             std::shared_ptr<platform::Image> image)
{
    auto item = std::make_shared<VWBasicImage>();
    item->url_ = std::move(url);
    item->title_ = std::move(title);
    item->setImage(std::move(image));
    return item;
}

std::shared_ptr<VWBasicImage> VWBasicImage::initWithFileURL(std::string path, std::string title)
{
    auto item = initWithImageURL(std::move(path), std::move(title));
    // Tells the page view to read the path from disk; without it the path would be judged as a web
    // address.
    item->fileURL_ = true;
    return item;
}

std::shared_ptr<VWBasicImage> VWBasicImage::initWithImage(std::shared_ptr<platform::Image> image, std::string title)
{
    return initWithImageURL({}, std::move(title), std::move(image));
}

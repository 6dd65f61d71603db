/*
 * Holds a list of pictures whose length is taken once, while single entries can be swapped in
 * place.
 */
#include "media/viewer/VWBasicImageSource.h"

#include "media/viewer/VWImage.h"

VWBasicImageSource::VWBasicImageSource(std::vector<std::shared_ptr<VWImage>> images)
    : images_(std::move(images))
    , count_(static_cast<std::int64_t>(images_.size()))
{
}

void VWBasicImageSource::replaceImageAt(std::size_t index, std::shared_ptr<VWImage> image)
{
    if (index < images_.size())
        images_[index] = std::move(image);
}

/*
 * Gives the viewer a list of fixed length whose entries can still be replaced.
 */
#pragma once
#include "media/viewer/VWImageSource.h"

// A fixed list: the count is taken at creation.
class VWBasicImageSource : public VWImageSource {
public:
    explicit VWBasicImageSource(std::vector<std::shared_ptr<VWImage>> images);

    // at() checks the index and throws std::out_of_range for a bad one.
    std::shared_ptr<VWImage> operator[](std::size_t index) const override { return images_.at(index); }
    void replaceImageAt(std::size_t index, std::shared_ptr<VWImage> image) override;
    const std::vector<std::shared_ptr<VWImage>>& images() const override { return images_; }
    std::int64_t numberOfImages() const override { return count_; }

private:
    // Must stay declared before count_, which the constructor reads from this member.
    std::vector<std::shared_ptr<VWImage>> images_;
    std::int64_t count_ = 0;
};

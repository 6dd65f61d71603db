#pragma once
#include "media/viewer/VWImage.h"

// The viewer's plain item. A picture given at creation counts as loaded; a
// downloaded one is kept, so showing the item again needs no download.
class VWBasicImage : public VWImage {
public:
    // A server address (what server data names; shown only when it is http
    // or https), with a caption and a ready picture when there are.
    static std::shared_ptr<VWBasicImage> initWithImageURL(std::string url, std::string title = {},
                                                          std::shared_ptr<platform::Image> image = nullptr);
    // A file the app wrote itself (a taken photo, a picked one).
    static std::shared_ptr<VWBasicImage> initWithFileURL(std::string path, std::string title = {});
    static std::shared_ptr<VWBasicImage> initWithImage(std::shared_ptr<platform::Image> image, std::string title = {});

    const std::string& URL() const override { return url_; }
    bool isFileURL() const override { return fileURL_; }
    const std::string& title() const override { return title_; }
    platform::Size size() const override { return size_; }
    void setSize(platform::Size size) override { size_ = size; }
    std::shared_ptr<platform::Image> image() const override { return image_; }
    void setImage(std::shared_ptr<platform::Image> image) override { image_ = std::move(image); }
    bool didFail() const override { return failed_; }
    void setFailed(bool failed) override { failed_ = failed; }
    std::uint64_t originalLength() const override { return originalLength_; }
    void setOriginalLength(std::uint64_t length) override { originalLength_ = length; }
    std::shared_ptr<platform::Image> smallImage() const override { return smallImage_; }
    void setSmallImage(std::shared_ptr<platform::Image> image) override { smallImage_ = std::move(image); }
    std::shared_ptr<platform::Image> middleImage() const override { return middleImage_; }
    void setMiddleImage(std::shared_ptr<platform::Image> image) override { middleImage_ = std::move(image); }

private:
    std::string url_;
    std::string title_;
    platform::Size size_;
    std::shared_ptr<platform::Image> image_;
    std::shared_ptr<platform::Image> smallImage_;
    std::shared_ptr<platform::Image> middleImage_;
    std::uint64_t originalLength_ = 0;
    bool fileURL_ = false;
    bool failed_ = false;
};

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class ImageView;
class View;
}

// One picture grid: the pictures of a follow-up in small variants, 75 pt
// squares on an 85 pt pitch, at most `maxImageRow` rows, a marker right of
// the last column when more pictures are held than shown. A tap opens the
// viewer on that picture at full size. The state of one grid over its
// container; the host keeps it and attaches a fresh one per follow-up.
class ShowImageView : public std::enable_shared_from_this<ShowImageView> {
public:
    static constexpr double kPitch = 85;
    static constexpr double kSide = 75;

    // A fresh grid over the container: no pictures, one row, no marker.
    static std::shared_ptr<ShowImageView> initShowImageView(const std::shared_ptr<platform::View>& container);

    // Lays the grid out for the URLs: hidden without any; otherwise the
    // container's pooled picture views take the slots in order, the rest
    // hidden; nothing is placed in a container narrower than one pitch. A
    // picture view this grid already set loading a URL keeps that load when
    // laid out again for the same URL (the host lays out after it filled).
    void updateImageView();
    // Rows shown (and whether more are held than shown): the rows needed
    // for floor(W / 85) pictures a row, at most maxImageRow unless
    // showAllImages.
    std::int64_t imageViewRowCount();
    // Rows shown times 75.
    double getImageViewHeight();
    // The pictures a row holds in the container as it is now.
    std::int64_t columns() const;
    // Opens the viewer on the picture at the index (out of range: the
    // first).
    void openGallery(std::int64_t index) const;

    std::vector<std::string> imageUrls;
    std::int32_t maxImageRow = 1;
    bool showAllImages = false;
    bool hasMoreImages = false;

    std::shared_ptr<platform::View> imagesView() const { return imagesView_.lock(); }
    // The marker of more pictures, while shown.
    std::shared_ptr<platform::ImageView> moreMarker() const { return more_; }

    static constexpr const char* kMoreImage = "crm_comment_image_more";
    static constexpr const char* kPlaceholderImage = "placeholder.png";

private:
    void makeImageView(const std::shared_ptr<platform::ImageView>& view, double x, double y, const std::string& url);
    void showPic(const platform::ImageView& tapped) const;

    std::weak_ptr<platform::View> imagesView_;
    std::shared_ptr<platform::ImageView> more_;
    // The picture views this grid set loading, with their URLs.
    std::vector<std::pair<std::weak_ptr<platform::ImageView>, std::string>> loading_;
};

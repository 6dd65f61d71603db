#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLayout.h"
#include "platform/ui/View.h"

namespace platform {
class GestureRecognizer;
class Image;
class ImageView;
}
class QZImageCollectionViewDataSource;
class QZImageCollectionViewDelegate;

// The pictures of a post, comment or activity as a grid of equal, bordered
// thumbnails loaded from their addresses, row by row after the layout. The
// grid makes its image views as counts grow and hides the surplus when they
// shrink; after every reload it takes the height of its content. A tap on a
// picture reaches the delegate with its index. Main thread only.
class QZImageCollectionView : public platform::View {
public:
    static constexpr platform::Color kImageBorderColor = platform::Color::rgb(232, 235, 237);

    explicit QZImageCollectionView(platform::Rect frame = {});
    ~QZImageCollectionView() override;

    // The picture shown while a real one loads, the same for every grid.
    static std::shared_ptr<platform::Image> placeHolderImage();

    // Built from an interface file: starts afresh.
    void awakeFromNib();
    void internalInit();

    // Asks the data source again, shows and loads that many pictures, hides
    // the rest and resizes to the content. Nothing without a data source.
    void reloadData();
    void layoutSubviews() override;
    // The lowest bottom edge of the pictures shown; 0 when there are none.
    double contentHeight();
    // The height the grid takes for that many pictures, without making or
    // loading any: what a measuring row needs.
    double heightForImageCount(int count);
    // The image view for the index, making the missing ones up to the data
    // source's count first; nullptr beyond that count.
    std::shared_ptr<platform::ImageView> safelyGetImageViewAt(int index);
    void tappedImageByGestureRecognizer(platform::GestureRecognizer& recognizer);
    void tappedImageAt(int index);

    // Made with its defaults on first use unless one was set.
    const QZImageCollectionViewLayout& layout();
    void setLayout(const QZImageCollectionViewLayout& layout) { layout_ = layout; }
    std::shared_ptr<QZImageCollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<QZImageCollectionViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<QZImageCollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QZImageCollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<platform::ImageView>>& images() const { return images_; }
    void setImages(std::vector<std::shared_ptr<platform::ImageView>> images) { images_ = std::move(images); }

private:
    int imageCount();

    std::optional<QZImageCollectionViewLayout> layout_;
    std::weak_ptr<QZImageCollectionViewDataSource> dataSource_;
    std::weak_ptr<QZImageCollectionViewDelegate> delegate_;
    std::vector<std::shared_ptr<platform::ImageView>> images_;
};

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDataSource.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDelegate.h"
#include "platform/ui/TableViewCell.h"

class MLSCircleRemoteImageButton;
class MZEmojiLabel;
class QZImageCollectionView;
class QZWorkViewItem;
namespace platform {
class Button;
class Image;
class Label;
}

// The base of the feed rows: the author, the text cut to a maximum height,
// the pictures, the time and (for posts) the like and comment buttons of one
// feed item. It only shows and reports taps; the list sets the item and the
// blocks, and asks the subclasses' class operations for row heights, which
// are measured on prototypes. Main thread.
class QZWorkViewCell : public platform::TableViewCell,
                       public QZImageCollectionViewDataSource,
                       public QZImageCollectionViewDelegate {
public:
    using ItemBlock = std::function<void(const std::shared_ptr<QZWorkViewItem>& item)>;
    using ImageBlock = std::function<void(const std::shared_ptr<QZWorkViewItem>& item, int index)>;

    static constexpr double kSpacing = 14;
    static constexpr double kCardGap = 10;
    static constexpr double kContentFontSize = 16;
    static constexpr double kContentLineSpacing = 4.5;

    // The paper clip of file attachments, loaded once.
    static std::shared_ptr<platform::Image> attachmentImage();
    static double screenWidth();

    const std::shared_ptr<QZWorkViewItem>& item() const { return item_; }
    // Lays the cell out at once.
    void setItem(std::shared_ptr<QZWorkViewItem> item);
    void setLikeClick(ItemBlock block) { likeClick_ = std::move(block); }
    void setCommentClick(ItemBlock block) { commentClick_ = std::move(block); }
    void setImageClick(ImageBlock block) { imageClick_ = std::move(block); }
    void likeButtonClick();
    void commentButtonClick();

    virtual double maximumContentLabelHeight() const { return 116; }

    std::shared_ptr<MLSCircleRemoteImageButton> icon() const { return icon_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<MZEmojiLabel> contentLabel() const { return contentLabel_; }
    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<QZImageCollectionView> imageCollectionView() const { return imageCollectionView_; }
    std::shared_ptr<platform::View> bottomBoard() const { return bottomBoard_; }
    std::shared_ptr<platform::Button> commentButton() const { return commentButton_; }
    std::shared_ptr<platform::Button> praiseButton() const { return praiseButton_; }
    std::shared_ptr<platform::View> visibleContentView() const { return visibleContentView_; }

    // Grid.
    int numberOfImagesForCollectionView(QZImageCollectionView& view) override;
    std::string collectionViewImageUrlAtIndex(QZImageCollectionView& view, int index) override;
    void collectionViewDidTapImageAtIndex(QZImageCollectionView& view, int index) override;

    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

protected:
    explicit QZWorkViewCell(std::string reuseIdentifier);
    // Builds the views the subclasses share (what the interface file holds);
    // called once by each subclass's builder.
    void awakeFromNib();

    void layoutCell();
    virtual void layoutUser();
    virtual void layoutContent();
    virtual void layoutImages();
    virtual void layoutFile() { }
    virtual void layoutPraise();
    virtual void layoutTitle();
    virtual void layoutTime();
    // The views stacked from top to bottom, 14 points apart.
    virtual std::vector<std::shared_ptr<platform::View>> subviewPlacementArray() const = 0;

    // The fitting height of the content label for a text at its width.
    double contentFittingHeight(const std::string& text) const;

    std::shared_ptr<QZWorkViewItem> item_;
    ItemBlock likeClick_;
    ItemBlock commentClick_;
    ImageBlock imageClick_;
    std::shared_ptr<MLSCircleRemoteImageButton> icon_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<MZEmojiLabel> contentLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<QZImageCollectionView> imageCollectionView_;
    std::shared_ptr<platform::View> bottomBoard_;
    std::shared_ptr<platform::Button> commentButton_;
    std::shared_ptr<platform::Button> praiseButton_;
    std::shared_ptr<platform::View> visibleContentView_;
};

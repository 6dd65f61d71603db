/*
 * Declares the row view that shows one favourite, and the setters that fill it piece by piece. The
 * list screen dequeues or makes a cell, then its configCell stores the favourite, calls the
 * setters that kind needs and finally asks for a layout. A cell also serves for measuring: one
 * that never enters a table answers contentHeightForText, so that a row's height is known without
 * building the row.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class Image;
class ImageView;
class Label;
}
class MLSCircleRemoteImageButton;
class QZIconAndTitleAccessoryView;
class TreasureItem;

// One favourite's row, the same layout for every kind: the author's avatar,
// name and the save date on the first line, then of the title, the content,
// a picture and an accessory strip (icon, first line, small caption) those
// that hold something, stacked 7 points apart. Main thread.
class TreasureListCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "TreasureListCell";
    static constexpr double kSpacing = 7;
    static constexpr double kMargin = 15;
    static constexpr double kTextLeft = 65;

    // The width comes in here because the measuring cell is never placed in a table that could
    // size it.
    explicit TreasureListCell(double width);

    void setName(const std::string& text);
    void setDate(const std::string& text);
    void setTitle(const std::string& text);
    void setContent(const std::string& text);
    void setContentImageURL(const std::string& url);
    void setOutdoorLogoImage(std::shared_ptr<platform::Image> image);
    void setAccessoryTitle(const std::string& text);
    void setAccessorySmallText(const std::string& text);
    // The strip's icon comes either from an address or from a ready image; the list screen calls
    // one of these two setters for a favourite, not both.
    void setAccessoryImageURL(const std::string& url);
    void setAccessoryImage(std::shared_ptr<platform::Image> image);
    void setIconBackgroundColor(platform::Color color);
    // Stores the favourite and nothing else: no label or picture changes, so whoever fills the
    // cell must call the other setters too.
    void setTreasureItem(std::shared_ptr<TreasureItem> item) { treasureItem_ = std::move(item); }
    const std::shared_ptr<TreasureItem>& treasureItem() const { return treasureItem_; }

    static std::shared_ptr<platform::Image> customizedDeleteImage();

    const std::shared_ptr<MLSCircleRemoteImageButton>& userIconView() const { return userIconView_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<platform::ImageView>& contentImageView() const { return contentImageView_; }
    const std::shared_ptr<platform::ImageView>& outdoorLogoImageView() const { return outdoorLogoImageView_; }
    const std::shared_ptr<QZIconAndTitleAccessoryView>& iconAndTitleAccessoryView() const { return iconAndTitleAccessoryView_; }

    // The height the content label gives the text at two lines.
    double contentHeightForText(const std::string& text) const;

    // configCell clears nothing before it fills a cell. A link sets no small caption, for example,
    // so after an audio row the old "秒" text must be gone before the cell is filled again.
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void resetViews();
    bool accessoryIsValid() const;

    std::shared_ptr<MLSCircleRemoteImageButton> userIconView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> contentLabel_;
    std::shared_ptr<platform::ImageView> contentImageView_;
    std::shared_ptr<platform::ImageView> outdoorLogoImageView_;
    std::shared_ptr<QZIconAndTitleAccessoryView> iconAndTitleAccessoryView_;
    std::string contentImageURL_;
    std::string accessoryImageURL_;
    bool accessoryImageSet_ = false;
    std::shared_ptr<TreasureItem> treasureItem_;
};

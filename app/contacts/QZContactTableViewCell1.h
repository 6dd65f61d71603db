#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

class QZContactWorkItem;

namespace platform {
class ImageView;
class Label;
class View;
}

// A card of a member's recent work on a timeline: the kind and the day on
// the left of the line, the title and text (a share post shows its text
// only) and up to four pictures in the card.
class QZContactTableViewCell1 : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZContactTableViewCell1";
    static constexpr std::size_t kMaxPictures = 4;
    static void registerInterface();

    QZContactTableViewCell1();

    void setItem(const std::shared_ptr<QZContactWorkItem>& item);
    const std::shared_ptr<QZContactWorkItem>& item() const { return item_; }
    void setIsFirstCell(bool first);
    void setIsLastCell(bool last);
    bool isFirstCell() const { return isFirstCell_; }
    bool isLastCell() const { return isLastCell_; }

    // The row height an item needs, measured on one kept prototype row laid
    // out for the table's width.
    static double cellContentHeightWithItem(const std::shared_ptr<QZContactWorkItem>& item, double rowWidth = 320);
    // The card runs from the time line to 10 points short of the row's
    // right edge, so that it fills a wider screen.
    void setRowWidth(double width);
    double cardWidth() const { return cardWidth_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::Label>& typeLabel() const { return typeLabel_; }
    const std::shared_ptr<platform::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& remarkLabel() const { return remarkLabel_; }
    const std::shared_ptr<platform::Label>& titleLabelForShare() const { return titleLabelForShare_; }
    const std::shared_ptr<platform::Label>& nonShareContentLabel() const { return nonShareContentLabel_; }
    const std::vector<std::string>& imageUrlList() const { return imageUrlList_; }
    double contentContainerHeight() const { return contentContainerHeight_; }

private:
    void updateContent();
    void updateFrame();

    std::shared_ptr<QZContactWorkItem> item_;
    bool isFirstCell_ = false;
    bool isLastCell_ = false;
    std::shared_ptr<platform::View> topSeperatorView_;
    std::shared_ptr<platform::View> pointView_;
    std::shared_ptr<platform::View> bottomSeperatorView_;
    std::shared_ptr<platform::Label> typeLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::View> contentContainer_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> remarkLabel_;
    std::shared_ptr<platform::Label> titleLabelForShare_;
    std::shared_ptr<platform::Label> nonShareContentLabel_;
    std::shared_ptr<platform::ImageView> fileAttachmentImageView_;
    std::vector<std::shared_ptr<platform::ImageView>> pictures_;
    std::vector<std::string> imageUrlList_;
    double contentContainerHeight_ = 0;
    double cardWidth_ = 240;
};

#pragma once
#include <memory>

#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLayout.h"
#include "work/feed/QZWorkViewCell.h"

namespace platform {
class ImageView;
}

// A share post's row: the author's avatar and name, the text, the pictures
// (one as a 150-point square from its "/mid" size), the files, the time (blue
// while unread) and the like and comment buttons.
class WorkPostsViewCell : public QZWorkViewCell {
public:
    static constexpr const char* kInterfaceName = "WorkPostsViewCell";
    static constexpr double kSingleImageSide = 150;

    // The row from its interface file.
    static std::shared_ptr<WorkPostsViewCell> create();
    static void registerInterface();

    // Row heights, measured on the prototype with the shown limits.
    static double heightForItem(const QZWorkViewItem& item);
    static double contentHeightForItem(const QZWorkViewItem& item);
    static double imagesHeightForItem(const QZWorkViewItem& item);
    static double fileHeightForItem(const QZWorkViewItem& item);
    static const std::shared_ptr<WorkPostsViewCell>& staticCell();

    std::shared_ptr<platform::ImageView> attachmentIcon() const { return attachmentIcon_; }
    std::shared_ptr<platform::Label> attachmentLabel() const { return attachmentLabel_; }
    std::shared_ptr<platform::View> attachmentLabelContainer() const { return attachmentLabelContainer_; }
    const QZImageCollectionViewLayout& singleImageLayout() const { return singleImageLayout_; }

    std::string collectionViewImageUrlAtIndex(QZImageCollectionView& view, int index) override;

    WorkPostsViewCell();

protected:
    void layoutImages() override;
    void layoutFile() override;
    void layoutTime() override;
    std::vector<std::shared_ptr<platform::View>> subviewPlacementArray() const override;

private:
    void build();

    std::shared_ptr<platform::ImageView> attachmentIcon_;
    std::shared_ptr<platform::Label> attachmentLabel_;
    std::shared_ptr<platform::View> attachmentLabelContainer_;
    QZImageCollectionViewLayout singleImageLayout_;
};

#pragma once
#include <memory>

#include "work/feed/QZWorkViewCell.h"

// An announcement's row: its title and time, "author 至 scope", the text
// without blanks cut at 80 points, at most four pictures in one row, and a
// paper clip when it has files.
class WorkAnnoucementViewCell : public QZWorkViewCell {
public:
    static constexpr const char* kInterfaceName = "WorkAnnoucementViewCell";
    static constexpr int kMaxImages = 4;

    static std::shared_ptr<WorkAnnoucementViewCell> create();
    static void registerInterface();
    static double heightForItem(const QZWorkViewItem& item);

    std::shared_ptr<platform::Button> attachButton() const { return attachButton_; }
    double maximumContentLabelHeight() const override { return 80; }
    int numberOfImagesForCollectionView(QZImageCollectionView& view) override;

    WorkAnnoucementViewCell();

protected:
    void layoutUser() override;
    void layoutFile() override;
    void layoutTime() override;
    std::vector<std::shared_ptr<platform::View>> subviewPlacementArray() const override;

private:
    void build();

    std::shared_ptr<platform::Button> attachButton_;
};

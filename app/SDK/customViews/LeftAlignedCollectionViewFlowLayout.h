#pragma once
#include "platform/ui/CollectionView.h"

#include <map>

// A flow layout whose rows are packed from the left: the first item of a row
// starts 15 points inside the section's left inset and the items of a row
// follow each other 10 points apart. Rows, sizes, headers and footers stay
// as the flow layout makes them.
class LeftAlignedCollectionViewFlowLayout : public platform::CollectionViewFlowLayout {
public:
    static constexpr double kRowStart = 15;
    static constexpr double kItemGap = 10;

    void prepare(platform::CollectionView& view) override;
    std::vector<platform::CollectionViewLayoutAttributes> attributesInRect(platform::Rect rect) const override;
    std::optional<platform::CollectionViewLayoutAttributes> attributesForItem(
        const platform::IndexPath& indexPath) const override;

private:
    std::map<platform::IndexPath, platform::Rect> aligned_;
};

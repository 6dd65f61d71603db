/*
 * Moves the items of a flow layout to the left within the rows it has already made. The prepare
 * step lets the base class lay everything out, then stores a shifted frame for each item it has
 * attributes for; both lookups take the base result and put the stored frame in its place.
 */
#include "SDK/customViews/LeftAlignedCollectionViewFlowLayout.h"

void LeftAlignedCollectionViewFlowLayout::prepare(platform::CollectionView& view)
{
    CollectionViewFlowLayout::prepare(view);
    aligned_.clear();
    const double width = view.bounds().width();
    for (int s = 0; s < view.numberOfSections(); ++s) {
        platform::Rect previous;
        for (int i = 0; i < view.numberOfItems(s); ++i) {
            auto flow = CollectionViewFlowLayout::attributesForItem(platform::IndexPath::forItem(i, s));
            if (!flow)
                continue;
            platform::Rect frame = flow->frame;
            // A band across the full width at this item's height. The previous frame has already
            // been moved, so meeting the band shows that both share a row, wherever the flow
            // layout put them horizontally.
            platform::Rect sameRow(0, frame.y(), width, frame.height());
            if (i > 0 && previous.intersects(sameRow))
                frame.origin.x = previous.maxX() + kItemGap;
            else
                frame.origin.x = sectionInset.left + kRowStart;
            aligned_[platform::IndexPath::forItem(i, s)] = frame;
            previous = frame;
        }
    }
}

std::optional<platform::CollectionViewLayoutAttributes> LeftAlignedCollectionViewFlowLayout::attributesForItem(
    const platform::IndexPath& indexPath) const
{
    auto attributes = CollectionViewFlowLayout::attributesForItem(indexPath);
    if (!attributes)
        return attributes;
    if (auto it = aligned_.find(indexPath); it != aligned_.end())
        attributes->frame = it->second;
    return attributes;
}

std::vector<platform::CollectionViewLayoutAttributes> LeftAlignedCollectionViewFlowLayout::attributesInRect(
    platform::Rect rect) const
{
    auto all = CollectionViewFlowLayout::attributesInRect(rect);
    // Entries with an element kind keep their frames, even if their index path equals an item's.
    for (auto& attributes : all)
        if (attributes.elementKind.empty())
            if (auto it = aligned_.find(attributes.indexPath); it != aligned_.end())
                attributes.frame = it->second;
    return all;
}

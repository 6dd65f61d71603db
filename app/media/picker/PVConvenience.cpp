/*
 * Turns plain indexes, or the layout's attributes for a rectangle, into index paths.
 */
#include "media/picker/PVConvenience.h"

#include "platform/ui/CollectionView.h"

using namespace platform;

std::vector<IndexPath> pv_indexPathsFromIndexesWithSection(const std::vector<std::size_t>& indexes, int section)
{
    std::vector<IndexPath> out;
    out.reserve(indexes.size());
    for (std::size_t i : indexes)
        out.push_back(IndexPath::forItem(static_cast<int>(i), section));
    return out;
}

std::optional<std::vector<IndexPath>> pv_indexPathsForElementsInRect(CollectionView& view, Rect rect)
{
    auto layout = view.layout();
    if (!layout)
        return std::nullopt;
    std::vector<IndexPath> out;
    // Attributes with an element kind belong to supplementary views such as the footer, so they
    // are left out.
    for (const auto& a : layout->attributesInRect(rect))
        if (a.elementKind.empty())
            out.push_back(a.indexPath);
    // Callers thus meet one empty case, whether the layout or the items are absent.
    if (out.empty())
        return std::nullopt;
    return out;
}

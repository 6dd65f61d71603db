#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace platform {
class CollectionView;
}

// One index path per index, in index order, with the index as item.
std::vector<platform::IndexPath> pv_indexPathsFromIndexesWithSection(const std::vector<std::size_t>& indexes, int section);
// The positions of every item the layout puts in the rectangle; nothing when
// there are none.
std::optional<std::vector<platform::IndexPath>> pv_indexPathsForElementsInRect(platform::CollectionView& view, platform::Rect rect);

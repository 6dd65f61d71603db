/*
 * Computes where each tile of a call screen goes and how it looks. When the collection view
 * prepares the layout, the base class counts the items, asks a subclass for all frames, fetches
 * the members from the data source and asks the subclass for each look. The results are stored,
 * and the later lookups by rectangle or index path read only that store, so a change of members or
 * size shows only after the next prepare.
 */
#include "calls/QRBVchatSessionCollectionViewBaseLayout.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/AppGlue.h"

void QRBVchatSessionCollectionViewBaseLayout::prepare(platform::CollectionView& view)
{
    ++preparedCount_;
    all_.clear();
    const int n = view.numberOfSections() > 0 ? view.numberOfItems(0) : 0;
    const platform::Size bounds = view.bounds().size;
    // Reset before the early return, so that an emptied collection does not keep its former
    // height.
    contentSize_ = { bounds.width, 0 };
    // With no items there is no tile size to work out (k would be 0).
    if (n <= 0)
        return;
    // The source is held weakly and may be gone. The tiles then still get frames, with looks
    // worked out for a null member.
    auto source = dataSource();
    const auto frames = framesForItems(n, bounds);
    const auto infos = source ? source->userInfosForItems(n) : std::vector<QRBVchatSessionUserInfo::Ptr> {};
    for (int i = 0; i < n && i < static_cast<int>(frames.size()); ++i) {
        platform::CollectionViewLayoutAttributes a;
        a.indexPath = platform::IndexPath::forItem(i, 0);
        a.frame = frames[static_cast<std::size_t>(i)];
        auto info = static_cast<std::size_t>(i) < infos.size() ? infos[static_cast<std::size_t>(i)] : nullptr;
        a.extension = std::make_shared<QRBVchatCollectionViewLayoutAttributes>(lookForItem(info, a.frame));
        // The content ends at the lowest bottom edge of the tiles.
        contentSize_.height = std::max(contentSize_.height, a.frame.y() + a.frame.height());
        all_.push_back(std::move(a));
    }
}

std::vector<platform::CollectionViewLayoutAttributes> QRBVchatSessionCollectionViewBaseLayout::attributesInRect(platform::Rect rect) const
{
    std::vector<platform::CollectionViewLayoutAttributes> out;
    for (const auto& a : all_)
        if (a.frame.intersects(rect))
            out.push_back(a);
    return out;
}

std::optional<platform::CollectionViewLayoutAttributes> QRBVchatSessionCollectionViewBaseLayout::attributesForItem(const platform::IndexPath& indexPath) const
{
    for (const auto& a : all_)
        if (a.indexPath == indexPath)
            return a;
    return std::nullopt;
}

int QRBVchatSessionCollectionViewBaseLayout::numberOfLinesRoundedForNumberOfItems(int items)
{
    if (items <= 0)
        return 0;
    // The small subtraction keeps a rounding error just above a whole root from adding a line: 4
    // items give 2, 5 to 9 give 3.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(items)) - 1e-9));
}

// --- The call grid ---

QRBVchatCollectionViewLayoutAttributes QRBVchatSessionCollectionViewChattingLayout::cellModeForSessionUserInfo(const QRBVchatSessionUserInfo::Ptr& info)
{
    QRBVchatCollectionViewLayoutAttributes look;
    // A null member, one who is not chatting and one without video get the avatar.
    look.displayMode = info && info->state() == VchatUserStateChatting && info->videoEnabled ? VchatCanvasCellModeCanvas : VchatCanvasCellModeAvatar;
    return look;
}

std::vector<platform::Rect> QRBVchatSessionCollectionViewChattingLayout::framesForItems(int n, platform::Size bounds) const
{
    const int k = numberOfLinesRoundedForNumberOfItems(n);
    const double w = bounds.width;
    const double tile = w / k;
    // With 5 items at width 300, k is 3 and a tile is 100. The last row holds 2, so it moves right
    // by (300 - 200) / 2 = 50 and its tiles start at 50 and 150.
    const int inLastRow = n % k == 0 ? k : n % k;
    const int lastRow = (n - 1) / k;
    std::vector<platform::Rect> frames;
    for (int i = 0; i < n; ++i) {
        const int row = i / k, column = i % k;
        double x = column * tile;
        double y = row * tile;
        double width = tile;
        // The last column runs to the edge, so rounding leaves no gap there.
        if (column == k - 1)
            width = w - x;
        if (n == 2)
            y = (bounds.height - tile) / 2;
        else if (n > 2 && inLastRow != k && row == lastRow)
            x += (w - inLastRow * tile) / 2;
        frames.emplace_back(x, y, width, tile);
    }
    return frames;
}

QRBVchatCollectionViewLayoutAttributes QRBVchatSessionCollectionViewChattingLayout::lookForItem(const QRBVchatSessionUserInfo::Ptr& info, platform::Rect) const
{
    auto look = cellModeForSessionUserInfo(info);
    look.nameLabelAlpha = 1;
    look.cornerRadius = 0;
    look.userId = info ? info->userId() : "";
    // The current user counts as online in any state.
    look.online = info && (info->userId() == currentUserId() || info->state() == VchatUserStateChatting);
    return look;
}

// --- The ringing grid ---

std::vector<platform::Rect> QRBVchatSessionCollectionViewDialingLayout::framesForItems(int n, platform::Size bounds) const
{
    const int k = numberOfLinesRoundedForNumberOfItems(n);
    // At width 320, 2 items would get (320 - 80 - 20) / 2 = 110 and are capped at 80, while 5
    // items get about 66.7. A width too small for the gaps gives 0, not a negative side.
    const double side = std::max(0.0, std::min(kMaxSide, (bounds.width - 80 - (k - 1) * kSpacing) / k));
    std::vector<platform::Rect> frames;
    for (int i = 0; i < n; ++i) {
        const int row = i / k, column = i % k;
        // Each row is centred by its own count, so a short last row sits in the middle.
        const int inRow = std::min(k, n - row * k);
        const double rowWidth = inRow * side + (inRow - 1) * kSpacing;
        const double x = (bounds.width - rowWidth) / 2 + column * (side + kSpacing);
        frames.emplace_back(x, kInset + row * (side + kSpacing), side, side);
    }
    return frames;
}

QRBVchatCollectionViewLayoutAttributes QRBVchatSessionCollectionViewDialingLayout::lookForItem(const QRBVchatSessionUserInfo::Ptr& info, platform::Rect frame) const
{
    QRBVchatCollectionViewLayoutAttributes look;
    look.cornerRadius = frame.width() / 2;
    look.displayMode = VchatCanvasCellModeAvatar;
    look.nameLabelAlpha = 0;
    look.userId = info ? info->userId() : "";
    return look;
}

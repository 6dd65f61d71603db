#pragma once
#include <memory>
#include <vector>

#include "calls/QRBVchatCollectionViewLayoutAttributes.h"
#include "calls/QRBVchatSessionUserInfo.h"
#include "calls/QRBVchatSettings.h"
#include "platform/ui/CollectionView.h"

// What the call screen's layouts ask of the screen.
class QRBVchatSessionCollectionViewLayoutDataSource {
public:
    virtual ~QRBVchatSessionCollectionViewLayoutDataSource() = default;
    virtual QRBVchatSettings currentSettings() const = 0;
    virtual QRBVchatSessionUserInfo::Ptr currentUserInfo() const = 0;
    virtual QRBVchatSessionUserInfo::Ptr userInfoForCellAtIndexPath(const platform::IndexPath& indexPath) const = 0;
    // The members of the first n items at once (a layout asks for all of
    // them each time); item by item unless the screen knows better.
    virtual std::vector<QRBVchatSessionUserInfo::Ptr> userInfosForItems(int n) const
    {
        std::vector<QRBVchatSessionUserInfo::Ptr> out;
        for (int i = 0; i < n; ++i)
            out.push_back(userInfoForCellAtIndexPath(platform::IndexPath::forItem(i, 0)));
        return out;
    }
};

// The tiles of the call screen: one section, each item's frame and look
// worked out by a subclass when the layout is prepared. Main thread.
class QRBVchatSessionCollectionViewBaseLayout : public platform::CollectionViewLayout {
public:
    explicit QRBVchatSessionCollectionViewBaseLayout(std::weak_ptr<QRBVchatSessionCollectionViewLayoutDataSource> dataSource)
        : dataSource_(std::move(dataSource)) { }
    std::shared_ptr<QRBVchatSessionCollectionViewLayoutDataSource> dataSource() const { return dataSource_.lock(); }

    void prepare(platform::CollectionView& view) override;
    platform::Size contentSize() const override { return contentSize_; }
    std::vector<platform::CollectionViewLayoutAttributes> attributesInRect(platform::Rect rect) const override;
    std::optional<platform::CollectionViewLayoutAttributes> attributesForItem(const platform::IndexPath& indexPath) const override;

    // Items per row for a number of items: the square root rounded up.
    static int numberOfLinesRoundedForNumberOfItems(int items);
    // How many times the layout was prepared (one per tile refresh).
    int preparedCount() const { return preparedCount_; }

protected:
    // The frames of n items in a collection of the size.
    virtual std::vector<platform::Rect> framesForItems(int n, platform::Size bounds) const = 0;
    virtual QRBVchatCollectionViewLayoutAttributes lookForItem(const QRBVchatSessionUserInfo::Ptr& info, platform::Rect frame) const = 0;

private:
    std::weak_ptr<QRBVchatSessionCollectionViewLayoutDataSource> dataSource_;
    std::vector<platform::CollectionViewLayoutAttributes> all_;
    platform::Size contentSize_;
    int preparedCount_ = 0;
};

// The call grid: k = ⌈√n⌉ square tiles per row filling the width, the last
// row centred, two tiles centred vertically.
class QRBVchatSessionCollectionViewChattingLayout : public QRBVchatSessionCollectionViewBaseLayout {
public:
    using QRBVchatSessionCollectionViewBaseLayout::QRBVchatSessionCollectionViewBaseLayout;
    static QRBVchatCollectionViewLayoutAttributes cellModeForSessionUserInfo(const QRBVchatSessionUserInfo::Ptr& info);

protected:
    std::vector<platform::Rect> framesForItems(int n, platform::Size bounds) const override;
    QRBVchatCollectionViewLayoutAttributes lookForItem(const QRBVchatSessionUserInfo::Ptr& info, platform::Rect frame) const override;
};

// The ringing grid: round avatars of at most 80 points with 20 between
// them, inside insets of 39.
class QRBVchatSessionCollectionViewDialingLayout : public QRBVchatSessionCollectionViewBaseLayout {
public:
    using QRBVchatSessionCollectionViewBaseLayout::QRBVchatSessionCollectionViewBaseLayout;
    static constexpr double kSpacing = 20;
    static constexpr double kInset = 39;
    static constexpr double kMaxSide = 80;

protected:
    std::vector<platform::Rect> framesForItems(int n, platform::Size bounds) const override;
    QRBVchatCollectionViewLayoutAttributes lookForItem(const QRBVchatSessionUserInfo::Ptr& info, platform::Rect frame) const override;
};

#pragma once
#include "platform/ui/BatchUpdatePlan.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

#include <map>
#include <optional>
#include <set>

namespace platform {

class CollectionView;

constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// What a layout adds to an item's attributes beyond its frame (a tile's
// look); the item's cell reads it in applyLayoutAttributes.
struct CollectionViewLayoutAttributesExtension {
    virtual ~CollectionViewLayoutAttributesExtension() = default;
};

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    Rect frame;
    std::string elementKind;  // empty for cells
    std::shared_ptr<const CollectionViewLayoutAttributesExtension> extension = nullptr;
};

// A header, footer or cell of a collection, handed out again through reuse.
class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(Rect frame = {}) : View(frame) { }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    virtual void prepareForReuse() { }

private:
    std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(Rect frame = {});
    std::shared_ptr<View> contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // Picked up by an interactive move and following the finger.
    bool isLifted() const { return lifted_; }
    void setCollectionView(const std::shared_ptr<CollectionView>& view) { collection_ = view; }
    // Called on every layout pass with the item's attributes, after its
    // frame is set, whether or not they changed.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& /*attributes*/) { }

    void layoutSubviews() override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;

protected:
    void describe(std::string& line) const override;

private:
    friend class CollectionView;

    std::shared_ptr<View> contentView_;
    std::weak_ptr<CollectionView> collection_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool lifted_ = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView&, const std::string& /*kind*/, const IndexPath&) { return nullptr; }
    // Items stay put unless the data source says they may move: one that
    // cannot reorder its data must never see its items shuffled on screen.
    virtual bool canMoveItem(CollectionView&, const IndexPath&) { return false; }
    // An interactive move ended: the data source moves its item to match.
    virtual void moveItem(CollectionView&, const IndexPath& /*from*/, const IndexPath& /*to*/) { }
};

// The flow layout's questions are answered here too; nullopt keeps the
// layout's own value.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItem(CollectionView&, const IndexPath&) { }
    virtual void didDeselectItem(CollectionView&, const IndexPath&) { }
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) { }
    // Where a lifted item goes while it is dragged: the proposed place (the
    // item under the finger) or another one.
    virtual IndexPath targetIndexPathForMove(CollectionView&, const IndexPath& /*originalIndexPath*/, const IndexPath& proposedIndexPath)
    {
        return proposedIndexPath;
    }
    virtual std::optional<Size> sizeForItem(CollectionView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<double> minimumLineSpacingForSection(CollectionView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView&, int /*section*/) { return std::nullopt; }
};

class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;
    virtual void prepare(CollectionView& view) = 0;
    virtual Size contentSize() const = 0;
    virtual std::vector<CollectionViewLayoutAttributes> attributesInRect(Rect rect) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> attributesForItem(const IndexPath& indexPath) const = 0;
};

// Items in rows, left to right, wrapping at the width (vertical scrolling).
// Full rows spread their spare width over the gaps, as on the phone; the
// last row of a section keeps the minimum gaps.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    Size itemSize { 50, 50 };
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    Size footerReferenceSize;

    void prepare(CollectionView& view) override;
    Size contentSize() const override { return contentSize_; }
    std::vector<CollectionViewLayoutAttributes> attributesInRect(Rect rect) const override;
    std::optional<CollectionViewLayoutAttributes> attributesForItem(const IndexPath& indexPath) const override;

private:
    std::vector<CollectionViewLayoutAttributes> all_;
    std::map<IndexPath, std::size_t> items_;
    Size contentSize_;
};

// Items laid out by a layout object, realised as cells only in view and
// reused by identifier. Changes are checked against the data source before
// anything moves, as the table does: a batch whose counts do not add up is
// refused (lastUpdateError() says why) and the view reloads from the data
// source instead, so items never drift from the data. While an item is moved
// interactively the view shows the proposed order and asks the data source
// for nothing but cells, until the move ends.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

    CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    std::shared_ptr<CollectionViewLayout> layout() const { return layout_; }
    void setLayout(std::shared_ptr<CollectionViewLayout> layout);
    // Animated: the items take their new places at once and the completion
    // runs after kUpdateAnimationDuration on the main loop's clock.
    void setLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated, std::function<void(bool)> completion = nullptr);
    // Asks the layout again on the next layout pass.
    void invalidateLayout();
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }

    // Registering an identifier again drops the cells of the earlier
    // registration, queued or shown: they are not handed out again.
    void registerCell(const std::string& identifier, CellFactory factory);
    void registerNib(const std::string& nibName, const std::string& identifier);
    void registerSupplementary(const std::string& kind, const std::string& identifier, SupplementaryFactory factory);
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind, const std::string& identifier, const IndexPath& indexPath);

    void reloadData();

    // --- Batch updates (deletions and reloads name the old positions,
    // insertions the new ones, moves one of each). Outside a batch each
    // change is a batch of its own. ---
    // False when the batch was refused; completion(ok) runs once the
    // animation's time has passed on the main loop's clock.
    bool performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = nullptr);
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    void moveItem(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<int>& sections);
    void deleteSections(const std::vector<int>& sections);
    void reloadSections(const std::vector<int>& sections);
    void moveSection(int from, int to);
    const std::string& lastUpdateError() const { return lastError_; }
    static constexpr double kUpdateAnimationDuration = 0.3;

    // --- Interactive reordering, driven by the app's own recogniser ---
    // False when another move runs, the item does not exist or the data
    // source's canMoveItem refuses.
    bool beginInteractiveMovementForItem(const IndexPath& indexPath);
    // In the view's content coordinates: the lifted cell is centred there and
    // the others make room for it under the finger.
    void updateInteractiveMovementTargetPosition(Point position);
    // Tells the data source (moveItem, once, when the place changed) and
    // settles the lifted cell in its new place.
    void endInteractiveMovement();
    // Puts everything back and tells no one.
    void cancelInteractiveMovement();
    static constexpr double kMovementSettleDuration = 0.25;

    int numberOfSections() const;
    int numberOfItems(int section) const;
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::optional<IndexPath> indexPathForItem(Point point) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const;
    void scrollToItem(const IndexPath& indexPath, bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    void selectItem(const IndexPath& indexPath, bool animated);
    void deselectItem(const IndexPath& indexPath, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const { return { selected_.begin(), selected_.end() }; }

    // Called by cells.
    void cellTapped(CollectionViewCell& cell);

    void layoutSubviews() override;

protected:
    void didScroll() override;
    void describe(std::string& line) const override;

private:
    struct Movement {
        IndexPath from;
        IndexPath target;
        std::shared_ptr<CollectionViewCell> cell;
    };

    void ensureLoaded() const;
    void updateVisible();
    void recycle(const std::shared_ptr<CollectionViewCell>& cell);
    void recycleAll();
    void beginUpdates();
    bool endUpdates();
    // Outside a batch the change is a batch of its own.
    void record(const std::function<void(BatchUpdates&)>& change);
    bool applyUpdates(std::string& error);
    void prepareLayout();
    void relayout();
    void noteLayoutCurrent();
    // While an item moves, positions on screen differ from the data source's.
    IndexPath dataIndexPath(const IndexPath& shown) const;
    IndexPath shownIndexPath(const IndexPath& data, const IndexPath& target) const;
    void retarget(const IndexPath& target);
    void dropMovement();

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, SupplementaryFactory> supplementaryFactories_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<std::pair<std::string, IndexPath>, std::shared_ptr<CollectionReusableView>> supplementary_;
    std::vector<int> counts_;  // as the data source last confirmed them
    std::set<IndexPath> selected_;
    BatchUpdates pending_;
    std::vector<int> countsBefore_;
    std::optional<Movement> movement_;
    std::string lastError_;
    int updateDepth_ = 0;
    bool loaded_ = false;
    // A reload or update prepared the layout for this size and these insets
    // since the last layout pass: that pass need not prepare it again.
    bool layoutCurrent_ = false;
    Size preparedSize_;
    EdgeInsets preparedInset_;
    bool reloadAfterUpdates_ = false;
    bool updating_ = false;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
};

} // namespace platform

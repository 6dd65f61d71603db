/*
 * Declares the grid of form tiles and the cell it fills. Create the grid with initWithFrame and
 * then set its master screen; the constructor alone leaves it with an empty list and no data
 * source.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"

namespace platform {
class Label;
class ViewController;
}

// One form tile: its name in grey.
class ReviewTypeSelectionCollectionViewCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kIdentifier = "approvalListItem";

    // The frame has a default because the grid's cell factory creates tiles without one.
    explicit ReviewTypeSelectionCollectionViewCell(platform::Rect frame = {});
    ~ReviewTypeSelectionCollectionViewCell() override;

    void setTitleName(std::string name);
    const std::string& titleName() const { return titleName_; }
    std::shared_ptr<platform::Label> titleNameLabel() const { return titleNameLabel_; }

    void layoutSubviews() override;

private:
    std::string titleName_;
    std::shared_ptr<platform::Label> titleNameLabel_;
};

// The forms of one group as tiles, two to a row of 80 points, with hairlines
// between them; a tile opens its form from the master screen.
class ReviewTypeSelectionCollectionView : public platform::CollectionView,
                                          public platform::CollectionViewDataSource,
                                          public platform::CollectionViewDelegate {
public:
    static constexpr double kRowHeight = 80;

    static std::shared_ptr<ReviewTypeSelectionCollectionView> initWithFrame(platform::Rect frame, const Json& forms);
    ReviewTypeSelectionCollectionView(platform::Rect frame, std::shared_ptr<platform::CollectionViewFlowLayout> layout);
    ~ReviewTypeSelectionCollectionView() override;

    const Json& approvalList() const { return *approvalList_; }
    // Weak, because the screen holds the table whose cells hold this grid; a strong pointer back
    // would keep them all alive.
    void setMasterView(std::weak_ptr<platform::ViewController> master) { masterView_ = std::move(master); }
    // 80 × the rows that n forms fill.
    static double heightForCount(std::size_t count);

    int numberOfItems(platform::CollectionView&, int) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;

private:
    // Call once, after the list is filled.
    void drawLines();

    // Held by pointer, with the destructor defined in the .cpp after the nlohmann header, so a
    // forward-declared Json is enough here.
    std::unique_ptr<Json> approvalList_;
    std::weak_ptr<platform::ViewController> masterView_;
};

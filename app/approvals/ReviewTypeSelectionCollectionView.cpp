/*
 * Shows the forms of one group as a two-column grid that is its own data source and delegate. The
 * factory stores the forms, wires the grid to itself, draws the hairlines and reloads, in that
 * order. Items are found by their position in the stored list, from the count through the tile to
 * the tap. A tap passes the form's JSON to the master screen, which has to be set separately;
 * without it a tap only deselects the tile.
 */
#include "approvals/ReviewTypeSelectionCollectionView.h"

#include <nlohmann/json.hpp>

#include "approvals/ReviewTypeSelectionViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace {

platform::Color tileLineColour() { return platform::Color::rgb(238, 238, 238); }

} // namespace

ReviewTypeSelectionCollectionViewCell::ReviewTypeSelectionCollectionViewCell(platform::Rect frame)
    : CollectionViewCell(frame)
    , titleNameLabel_(std::make_shared<platform::Label>())
{
    titleNameLabel_->setFont(platform::Font::systemFont(15));
    titleNameLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    titleNameLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleNameLabel_->setNumberOfLines(2);
    contentView()->addSubview(titleNameLabel_);
}

ReviewTypeSelectionCollectionViewCell::~ReviewTypeSelectionCollectionViewCell() = default;

void ReviewTypeSelectionCollectionViewCell::setTitleName(std::string name)
{
    titleName_ = std::move(name);
    titleNameLabel_->setText(titleName_);
}

void ReviewTypeSelectionCollectionViewCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    auto box = contentView()->bounds();
    // Leaves 8 points free on both sides. The lower bound keeps the width positive for a cell
    // still without a size, where it would be -16.
    titleNameLabel_->setFrame({ { 8, 0 }, { std::max(1.0, box.width() - 16), box.height() } });
}

// Wiring the grid to itself needs a shared pointer that already owns it, which a constructor
// cannot have, so creation goes through here.
std::shared_ptr<ReviewTypeSelectionCollectionView> ReviewTypeSelectionCollectionView::initWithFrame(platform::Rect frame,
    const Json& forms)
{
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    // Three points less than half leaves slack for two tiles in a row: at a width of 375 they take
    // 184.5 each, 369 together. sizeForItem returns the same size, and the two must stay alike.
    layout->itemSize = { frame.width() / 2 - 3, kRowHeight };
    auto grid = std::make_shared<ReviewTypeSelectionCollectionView>(frame, layout);
    *grid->approvalList_ = forms.is_array() ? forms : Json::array();
    grid->setDataSource(std::static_pointer_cast<platform::CollectionViewDataSource>(grid));
    grid->setDelegate(std::static_pointer_cast<platform::CollectionViewDelegate>(grid));
    // Reads the stored list for the number of rows, so the list has to be filled before.
    grid->drawLines();
    grid->reloadData();
    return grid;
}

ReviewTypeSelectionCollectionView::ReviewTypeSelectionCollectionView(platform::Rect frame,
    std::shared_ptr<platform::CollectionViewFlowLayout> layout)
    : CollectionView(frame, std::move(layout))
    , approvalList_(std::make_unique<Json>(Json::array()))
{
    setBackgroundColor(platform::Color::whiteColor());
    // The grid does not scroll by itself, so its owner must give it the full height from
    // heightForCount.
    setScrollEnabled(false);
    registerCell(ReviewTypeSelectionCollectionViewCell::kIdentifier,
        [] { return std::make_shared<ReviewTypeSelectionCollectionViewCell>(); });
}

ReviewTypeSelectionCollectionView::~ReviewTypeSelectionCollectionView() = default;

double ReviewTypeSelectionCollectionView::heightForCount(std::size_t count)
{
    // Adding one rounds an odd count up: 5 forms fill 3 rows, 240 points, and no forms take 0.
    return kRowHeight * static_cast<double>((count + 1) / 2);
}

// Adds new views at each call and removes none, so it is meant to run once per grid. Five forms
// get the upright line over 240 points and lines at 79.5, 159.5 and 239.5.
void ReviewTypeSelectionCollectionView::drawLines()
{
    const double width = frame().width();
    const auto rows = (approvalList_->size() + 1) / 2;
    auto vertical = std::make_shared<platform::View>(
        platform::Rect { { width / 2, 0 }, { 0.5, heightForCount(approvalList_->size()) } });
    vertical->setBackgroundColor(tileLineColour());
    addSubview(vertical);
    for (std::size_t row = 0; row < rows; ++row) {
        auto line = std::make_shared<platform::View>(
            platform::Rect { { 0, kRowHeight * static_cast<double>(row + 1) - 0.5 }, { width, 0.5 } });
        line->setBackgroundColor(tileLineColour());
        addSubview(line);
    }
}

int ReviewTypeSelectionCollectionView::numberOfItems(platform::CollectionView&, int)
{
    return static_cast<int>(approvalList_->size());
}

std::shared_ptr<platform::CollectionViewCell> ReviewTypeSelectionCollectionView::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<ReviewTypeSelectionCollectionViewCell>(
        view.dequeueReusableCell(ReviewTypeSelectionCollectionViewCell::kIdentifier, path));
    if (!cell)
        cell = std::make_shared<ReviewTypeSelectionCollectionViewCell>();
    const auto& form = (*approvalList_)[static_cast<std::size_t>(path.row)];
    // A form without a text name still gets a tile, with an empty title, so that positions keep
    // matching the list. The key is checked first because operator[] on a const object requires it
    // to exist.
    auto name = form.is_object() && form.contains("name") && form["name"].is_string() ? form["name"].get<std::string>()
                                                                                      : std::string();
    cell->setTitleName(name);
    return cell;
}

std::optional<platform::Size> ReviewTypeSelectionCollectionView::sizeForItem(platform::CollectionView&,
    const platform::IndexPath&)
{
    return platform::Size { frame().width() / 2 - 3, kRowHeight };
}

void ReviewTypeSelectionCollectionView::didSelectItem(platform::CollectionView& view, const platform::IndexPath& path)
{
    view.deselectItem(path, true);
    // The master is held weakly and may be gone by now; the tap then has no further effect.
    auto master = std::dynamic_pointer_cast<ReviewTypeSelectionViewController>(masterView_.lock());
    if (master && path.row >= 0 && static_cast<std::size_t>(path.row) < approvalList_->size())
        master->openForm((*approvalList_)[static_cast<std::size_t>(path.row)]);
}

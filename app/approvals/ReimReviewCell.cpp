/*
 * Rebuilds a vertical stack of ReviewStatusCell views from a record's entries and makes the cell
 * as tall as that stack. setData drops the old entry cells, adds new ones from the last entry back
 * to the first, then measures the stack and resizes both it and the cell. The link delegate is
 * handed to each entry cell as it is built, so setLinkDelegate has to come before setData.
 */
#include "approvals/ReimReviewCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/LinearScrollView.h"
#include "approvals/ReviewStatusCell.h"

ReimReviewCell::ReimReviewCell(platform::Rect frame)
    : TableViewCell(platform::TableViewCellStyle::Default, "ReimReviewCell")
    , container_(std::make_shared<LinearScrollView>(platform::Rect { { 0, 0 }, frame.size }))
{
    setFrame(frame);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    container_->setScrollEnabled(false);
    container_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    contentView()->addSubview(container_);
}

ReimReviewCell::~ReimReviewCell() = default;

void ReimReviewCell::setData(const Json& entries, const Json& processes, const Json&)
{
    container_->removeAllSubView();
    auto list = entries.is_array() ? entries : Json::array();
    const long count = static_cast<long>(list.size());
    long arrived = -1;
    // Finds the first entry whose result is "0"; arrived stays -1 when there is none. Results "1",
    // "0", "0" give 1.
    for (long i = 0; i < count; ++i) {
        if (jsonStringAtPath(list[static_cast<std::size_t>(i)], "result") == "0") {
            arrived = i;
            break;
        }
    }
    const double width = bounds().width();
    // The stack lays its entries out across its own width.
    container_->setFrame({ { 0, 0 }, { width, std::max(1.0, container_->frame().height()) } });
    for (long i = count - 1; i >= 0; --i) {
        auto cell = std::make_shared<ReviewStatusCell>(platform::Rect { { 0, 0 }, { width, 60 } });
        cell->setLinkDelegate(linkDelegate_);
        const bool top = i == count - 1;
        cell->setBFirstCell(top);
        const Json* previous = i > 0 ? &list[static_cast<std::size_t>(i - 1)] : nullptr;
        // With four entries and arrived at 1, the last three flags are all true for entry 1,
        // false, false, true for entry 0, and all false for entries 2 and 3. With arrived at -1,
        // only the top entry gets the middle one of the three.
        cell->setData(list[static_cast<std::size_t>(i)], previous, processes, i == 0, top, i == arrived,
            arrived == -1 ? top : i == arrived, arrived != -1 && i <= arrived);
        container_->addView(cell, 0, 0);
    }
    const double height = contentHeight();
    container_->setFrame({ { 0, 0 }, { width, height } });
    auto frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

std::vector<std::shared_ptr<ReviewStatusCell>> ReimReviewCell::statusCells() const
{
    std::vector<std::shared_ptr<ReviewStatusCell>> cells;
    for (const auto& view : container_->views())
        if (auto cell = std::dynamic_pointer_cast<ReviewStatusCell>(view))
            cells.push_back(cell);
    return cells;
}

double ReimReviewCell::contentHeight() const
{
    return container_->contentSize().height;
}

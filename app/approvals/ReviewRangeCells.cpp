/*
 * Builds a row with a start, an end and the length between them, and a second row that stacks
 * several such ranges in a table under a running total. The values live in the innermost moment
 * rows; getCellInput reads them again on demand, so the summaries are only a display of them.
 * Changes and focus travel upward through blocks: a moment row tells its range, which tells the
 * period, which tells the form. Those blocks hold weak pointers, since the parents own the
 * children. Both setDict methods use sharedFromThis(), so a cell must already be owned by a
 * shared_ptr when they run.
 */
#include "approvals/ReviewRangeCells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/Timing.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/OASeparatorView.h"
#include "approvals/ReviewDateCells.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewTimeMath.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* kDefaultStartTitle = "开始时间";
constexpr const char* kDefaultEndTitle = "结束时间";
constexpr const char* kRangeUnreadableMessage = "时间区间有误";

std::string titleOr(const Json& properties, const char* key, const char* fallback)
{
    // A missing label and an empty one both end in the fallback, so the messages built from these
    // titles have words to show.
    std::string title = jsonStringAtPath(properties, key);
    return title.empty() ? fallback : title;
}

std::string formatMessage(const std::string& a, const std::string& b, const std::string& c)
{
    return "\"" + a + "\"中" + b + "不得早于" + c;
}

int nextRangeNumber()
{
    // Range ids count for the life of the process, so two periods never
    // share one.
    static int counter = 0;
    // Gives the old value, so the first id is timeRange_0. The counter is a plain int, so calls
    // must stay on one thread.
    return counter++;
}

} // namespace

// --- Time range ---

std::shared_ptr<ReviewTableViewCell> ReviewTableViewCell_timeRange::makeRow(const std::string& id,
    const std::string& title, double valueMs)
{
    // Reads hourMode_, so setDict must set it before calling this. A null result is kept by the
    // caller, and the methods below test for it.
    auto row = ReviewTableViewCell::cellWithDict(reviewRangeRowField(id, title, hourMode_, valueMs), canEdit());
    // The rows are made here from objects, so anything but a moment row is
    // a fault of the factory: no row at all, reported by validateCell.
    const bool isMomentRow = hourMode_ ? std::dynamic_pointer_cast<ReviewTableViewCell_date>(row) != nullptr
                                       : std::dynamic_pointer_cast<ReviewTableViewCell_halfDay>(row) != nullptr;
    return isMomentRow ? row : nullptr;
}

void ReviewTableViewCell_timeRange::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    // Walks a copy of the list, because removing a view changes the list of subviews being walked.
    for (const auto& view : std::vector(contentView()->subviews()))
        view->removeFromSuperview();
    const Json properties = propertiesDict();
    hourMode_ = jsonStringAtPath(properties, "accuracy") == "hour";
    startTimeTitle_ = titleOr(properties, "label1", kDefaultStartTitle);
    endTimeTitle_ = titleOr(properties, "label2", kDefaultEndTitle);

    ReviewRange range;
    if (auto stored = reviewRangeOfValue(jsonObjectAtPath(dict(), "value"))) {
        range = *stored;
    } else {
        // Without a readable stored range both ends start at the present moment, in milliseconds,
        // which makes a valid range because equal ends are accepted.
        const double now = currentTimeSeconds() * 1000.0;
        range = { now, now };
    }
    startTimeView_ = makeRow("start", startTimeTitle_, range.startMs);
    endTimeView_ = makeRow("end", endTimeTitle_, range.endMs);

    // The rows belong to this cell and store the blocks below; a strong pointer in them would form
    // a cycle that keeps the cell alive.
    std::weak_ptr<ReviewTableViewCell_timeRange> weak
        = std::static_pointer_cast<ReviewTableViewCell_timeRange>(sharedFromThis());
    for (const auto& row : { startTimeView_, endTimeView_ }) {
        if (!row)
            continue;
        row->setLeftGap(leftGap());
        row->becomeFirstResponderBlock = [weak](ReviewTableViewCell& active) {
            auto self = weak.lock();
            if (!self)
                return;
            // Whichever row became active, the other one is collapsed, so at most one of the two
            // stays open. The other may be null if it could not be made.
            auto other = &active == self->startTimeView_.get() ? self->endTimeView_ : self->startTimeView_;
            if (other)
                other->setExpanded(false);
            self->notifyFocus();
        };
        row->valueChangedBlock = [weak](ReviewTableViewCell&, const Json&) {
            auto self = weak.lock();
            if (!self)
                return;
            // The summary is refreshed before the change is passed on, so a listener finds the
            // length already up to date. The value passed on is absent while the end lies before
            // the start.
            self->updateTimeRange();
            self->notifyChange(self->getCellInput());
        };
        contentView()->addSubview(row);
    }

    summaryView_ = std::make_shared<platform::View>();
    summaryView_->setBackgroundColor(platform::Color::rgb(250, 250, 250));
    summaryTitleLabel_ = std::make_shared<platform::Label>();
    summaryTitleLabel_->setText("时长");
    summaryTitleLabel_->setFont(platform::Font::systemFont(16));
    summaryTitleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    summaryLabel_ = std::make_shared<platform::Label>();
    summaryLabel_->setText(kReviewNoRangeText);
    summaryLabel_->setFont(platform::Font::systemFont(16));
    summaryLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    summaryLabel_->setTextAlignment(platform::TextAlignment::Right);
    summaryView_->addSubview(summaryTitleLabel_);
    summaryView_->addSubview(summaryLabel_);
    // Cleared first because setDict may run again on a cell that is no longer editable;
    // layoutSubviews would otherwise go on placing the old button.
    deleteButton_ = nullptr;
    if (canEdit()) {
        deleteButton_ = std::make_shared<platform::Button>();
        deleteButton_->setBackgroundImage(reviewBundleImage("delete.png"));
        deleteButton_->setAccessibilityLabel("删除时间段");
        deleteButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->didDeleteRange();
        });
        summaryView_->addSubview(deleteButton_);
    }
    contentView()->addSubview(summaryView_);
    // Comes after both rows and the label exist, and replaces the placeholder text with the length
    // of the initial range.
    updateTimeRange();
    setNeedsLayout();
}

std::int64_t ReviewTableViewCell_timeRange::rowValue(const std::shared_ptr<ReviewTableViewCell>& row)
{
    // A missing row and a value that is not a number both read as 0, so a caller that must tell
    // them from a real 0 checks the row pointer first.
    if (!row)
        return 0;
    Json value = row->getCellInput();
    return value.is_number() ? jsonNumberAsInt64(value) : 0;
}

Json ReviewTableViewCell_timeRange::rawValue()
{
    // Keeps a backwards range as it stands, where getCellInput would give nothing; the period uses
    // it to report a removal while another range is still wrong.
    return { { "start", rowValue(startTimeView_) }, { "end", rowValue(endTimeView_) } };
}

std::optional<std::int64_t> ReviewTableViewCell_timeRange::halfUnits()
{
    // Without this test a missing row would count as time 0 and yield a false length.
    if (!startTimeView_ || !endTimeView_)
        return std::nullopt;
    return reviewHalfUnits(rowValue(startTimeView_), rowValue(endTimeView_), hourMode_, Calendar::defaultCalendar());
}

void ReviewTableViewCell_timeRange::updateTimeRange()
{
    if (summaryLabel_)
        summaryLabel_->setText(reviewRangeSummary(halfUnits(), hourMode_));
}

Json ReviewTableViewCell_timeRange::getCellInput()
{
    if (!startTimeView_ || !endTimeView_)
        return jsonAbsent();
    const std::int64_t start = rowValue(startTimeView_);
    const std::int64_t end = rowValue(endTimeView_);
    // Only a start after the end is refused; equal ends pass.
    if (start > end)
        return jsonAbsent();
    // Two 64-bit values in %f form take at most 27 characters apiece and the fixed text 17, so 71
    // characters and the terminator fit. A start of 1000 is written as 1000.000000.
    char text[128];
    std::snprintf(text, sizeof text, "{\"start\":%f,\"end\":%f}", static_cast<double>(start), static_cast<double>(end));
    return std::string(text);
}

std::string ReviewTableViewCell_timeRange::validateCell()
{
    // Tested before the order of the values: two missing rows would both read as 0 and pass the
    // comparison.
    if (!startTimeView_ || !endTimeView_)
        return kRangeUnreadableMessage;
    if (rowValue(startTimeView_) > rowValue(endTimeView_))
        return endTimeTitle_ + "不得早于" + startTimeTitle_;
    return {};
}

double ReviewTableViewCell_timeRange::contentHeight()
{
    // Must add up the same heights that layoutSubviews stacks, or the summary would be cut off or
    // leave a gap. A missing row takes no space in either.
    double rows = (startTimeView_ ? startTimeView_->contentHeight() : 0)
        + (endTimeView_ ? endTimeView_->contentHeight() : 0);
    return rows + kSummaryHeight;
}

void ReviewTableViewCell_timeRange::setExpanded(bool expanded)
{
    expanded_ = expanded;
    // Collapsing closes both moment rows, while expanding only sets the flag and leaves it to the
    // rows which of them opens.
    if (!expanded) {
        if (startTimeView_)
            startTimeView_->setExpanded(false);
        if (endTimeView_)
            endTimeView_->setExpanded(false);
    }
}

void ReviewTableViewCell_timeRange::setLeftGap(double gap)
{
    // May be called before setDict has made the rows, hence the tests; rows made later take the
    // gap from leftGap() there.
    ReviewTableViewCell::setLeftGap(gap);
    if (startTimeView_)
        startTimeView_->setLeftGap(gap);
    if (endTimeView_)
        endTimeView_->setLeftGap(gap);
}

void ReviewTableViewCell_timeRange::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    const double width = bounds().size.width;
    double y = 0;
    if (startTimeView_) {
        const double h = startTimeView_->contentHeight();
        startTimeView_->setFrame({ 0, y, width, h });
        // The line covers the last point of the start row and is inset on both sides: with a width
        // of 320 and a gap of 14 it is 292 wide.
        startTimeView_->bottomSeperator()->setFrame({ leftGap(), h - 1, width - 2 * leftGap(), 1 });
        y += h;
    }
    if (endTimeView_) {
        const double h = endTimeView_->contentHeight();
        endTimeView_->setFrame({ 0, y, width, h });
        y += h;
    }
    if (summaryView_) {
        summaryView_->setFrame({ 0, y, width, kSummaryHeight });
        summaryTitleLabel_->setFrame({ leftGap(), 0, 100, kSummaryHeight });
        // Leaves room for the delete button: at a width of 320 the label ends at 272 and the
        // button runs from 286 to 306.
        const double right = canEdit() ? 48 : leftGap();
        summaryLabel_->setFrame({ leftGap() + 100, 0, width - right - leftGap() - 100, kSummaryHeight });
        // Visibility is settled at layout time because makeTimeRangeCellWithValue sets deleteBlock
        // only after the cell has been made.
        if (deleteButton_) {
            deleteButton_->setFrame({ width - 34, 13, 20, 20 });
            // Only a range of a period can be removed: a lone range shows no
            // button that would do nothing.
            deleteButton_->setHidden(!deleteBlock);
        }
    }
}

void ReviewTableViewCell_timeRange::didDeleteRange()
{
    if (deleteBlock) {
        // The block makes the period drop its reference to this cell. Without this one the cell,
        // and the block stored in it, could be destroyed while the block still runs.
        auto keep = sharedFromThis();
        deleteBlock(*this);
    }
}

// --- Period ---

ReviewTableViewCell_period::~ReviewTableViewCell_period()
{
    // The table is shared and may outlive this cell if someone else holds it, so its links back
    // are cut here.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

// Replaces the table, header and labels with new ones. setDict calls it before it writes the
// titles and reloads, since both need the new views.
void ReviewTableViewCell_period::resetContentView()
{
    for (const auto& view : std::vector(contentView()->subviews()))
        view->removeFromSuperview();
    tableView_ = std::make_shared<platform::TableView>(contentView()->bounds());
    // The table need not scroll because contentHeight() counts the full height of the ranges.
    tableView_->setScrollEnabled(false);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    auto self = std::static_pointer_cast<ReviewTableViewCell_period>(sharedFromThis());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));

    headerView_ = std::make_shared<platform::View>(platform::Rect { 0, 0, cellWidth(), kHeaderHeight });
    headerViewBKImageView_ = std::make_shared<platform::ImageView>();
    headerViewBKImageView_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    headerView_->addSubview(headerViewBKImageView_);
    totalTitleLabel_ = std::make_shared<platform::Label>();
    totalTitleLabel_->setTextColor(platform::Color::whiteColor());
    totalTitleLabel_->setFont(platform::Font::systemFont(16));
    totalLabel_ = std::make_shared<platform::Label>();
    totalLabel_->setTextColor(platform::Color::whiteColor());
    totalLabel_->setFont(platform::Font::systemFont(16));
    totalLabel_->setTextAlignment(platform::TextAlignment::Right);
    headerView_->addSubview(totalTitleLabel_);
    headerView_->addSubview(totalLabel_);
    tableView_->setTableHeaderView(headerView_);

    // Stays null in a read-only form, and layoutSubviews tests for that.
    footerView_ = nullptr;
    if (canEdit()) {
        std::weak_ptr<ReviewTableViewCell_period> weak = self;
        footerView_ = makeAddFooter(kAddRangeTitle, kFooterHeight, [weak] {
            if (auto period = weak.lock())
                period->makeOneMoreTimeRangeCell();
        });
        tableView_->setTableFooterView(footerView_);
    }
    contentView()->addSubview(tableView_);
}

void ReviewTableViewCell_period::setDict(const Json& field)
{
    // Runs first because the steps below read the field back through dict() and propertiesDict().
    ReviewTableViewCell::setDict(field);
    resetContentView();
    const Json properties = propertiesDict();
    hourMode_ = jsonStringAtPath(properties, "accuracy") == "hour";
    startTimeTitle_ = titleOr(properties, "label1", kDefaultStartTitle);
    endTimeTitle_ = titleOr(properties, "label2", kDefaultEndTitle);
    // Also used in the messages of validateCell, so a suffix added here shows up there too.
    headerTitle_ = "共计" + reviewTitle(dict());
    if (!isRequired())
        headerTitle_ += kReviewOptionalSuffix;
    totalTitleLabel_->setText(headerTitle_);

    // The stored value may be an object or a JSON text of one; either way the ranges are found
    // under "items".
    Json value = jsonObjectAtPath(dict(), "value");
    if (value.is_string())
        value = dictionaryWithJsonString(value.get<std::string>());
    Json items = jsonObjectAtPath(value, "items");
    // An editable period without ranges starts with one from now to now, so there is a row to fill
    // in. A read-only one stays empty.
    if (canEdit() && !isNonEmptyArray(items)) {
        const double now = currentTimeSeconds() * 1000.0;
        items = Json::array({ { { "start", now }, { "end", now } } });
    }
    // A range that cannot be made is kept as a null entry, so row numbers still match the stored
    // items and validateCell can report it. Code that walks ranges_ must therefore test for null.
    ranges_.clear();
    if (items.is_array())
        for (const auto& item : items)
            ranges_.push_back(makeTimeRangeCellWithValue(jsonStringFromObject(item)));
    if (!ranges_.empty()) {
        updateTotalTitleLabel();
    } else if (!canEdit()) {
        // Matches contentHeight(), which gives 0 for a read-only period without ranges; a header
        // left in place would have no room.
        tableView_->setTableHeaderView(nullptr);
        tableView_->setTableFooterView(nullptr);
    } else {
        updateTotalTitleLabel();
    }
    tableView_->reloadData();
}

// Makes one range cell and ties it to this period, but does not add it to ranges_; the caller does
// that and decides what a null result means.
std::shared_ptr<ReviewTableViewCell_timeRange> ReviewTableViewCell_period::makeTimeRangeCellWithValue(
    const std::string& valueText)
{
    const std::string id = "timeRange_" + std::to_string(nextRangeNumber());
    auto made = ReviewTableViewCell::cellWithDict(
        reviewPeriodRangeField(id, valueText, startTimeTitle_, endTimeTitle_, hourMode_), canEdit());
    auto range = std::dynamic_pointer_cast<ReviewTableViewCell_timeRange>(made);
    if (!range)
        return nullptr;
    range->setLeftGap(leftGap());
    std::weak_ptr<ReviewTableViewCell_period> weak = std::static_pointer_cast<ReviewTableViewCell_period>(sharedFromThis());
    // Weak as well, because the blocks are stored in the range itself and a strong pointer would
    // make it own itself.
    std::weak_ptr<ReviewTableViewCell_timeRange> weakRange = range;
    range->deleteBlock = [weak](ReviewTableViewCell_timeRange& removed) {
        if (auto self = weak.lock())
            self->removeCell(removed);
    };
    range->becomeFirstResponderBlock = [weak, weakRange](ReviewTableViewCell&) {
        auto self = weak.lock();
        auto active = weakRange.lock();
        if (!self || !active)
            return;
        // Only one range stays open at a time. The active one is then remembered for
        // visibleRect(), before the period is resized and asks for focus.
        for (const auto& other : self->ranges_)
            if (other && other != active)
                other->setExpanded(false);
        self->firstResponderView_ = active;
        self->notifyBecomeFirstResponder();
    };
    range->valueChangedBlock = [weak, weakRange](ReviewTableViewCell&, const Json&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The total is brought up to date first, so listeners see the header and the new value
        // agree.
        self->updateTotalTitleLabel();
        if (auto active = weakRange.lock())
            self->firstResponderView_ = active;
        self->notifyChange(self->getCellInput());
    };
    return range;
}

void ReviewTableViewCell_period::makeOneMoreTimeRangeCell()
{
    auto range = makeTimeRangeCellWithValue("");
    if (!range)
        return;
    // The range must be in the list before notifyBecomeFirstResponder, which measures the height
    // and reloads the table from ranges_.
    ranges_.push_back(range);
    updateTotalTitleLabel();
    firstResponderView_ = range;
    notifyBecomeFirstResponder();
}

void ReviewTableViewCell_period::removeCell(ReviewTableViewCell_timeRange& range)
{
    // Found by address, since two ranges may hold equal times. A range that is no longer listed is
    // ignored, so a repeated call does no harm.
    auto found = std::find_if(ranges_.begin(), ranges_.end(), [&](const auto& r) { return r.get() == &range; });
    if (found == ranges_.end())
        return;
    // Keeps the removed cell alive to the end of this method, although the list lets go of it.
    auto keep = *found;
    const auto index = found - ranges_.begin();
    ranges_.erase(found);
    // Reloads right after the erase: a row number left over from the longer list would make at()
    // throw in cellForRow or heightForRow.
    tableView_->reloadData();
    updateTotalTitleLabel();
    // Focus goes to the range before the removed one: removing index 2 selects index 1, and
    // removing index 0 selects the header.
    if (index > 0)
        firstResponderView_ = ranges_[static_cast<std::size_t>(index - 1)];
    else
        firstResponderView_ = headerView_;
    // A removed range is a change of the form: the cancel prompt must guard it.
    Json value = getCellInput();
    // If a remaining range runs backwards there is no valid value, but the removal must still be
    // reported, so the raw times are sent instead.
    if (isAbsent(value)) {
        Json raw = Json::array();
        for (const auto& r : ranges_)
            if (r)
                raw.push_back(r->rawValue());
        value = jsonStringFromObject(raw);
    }
    notifyChange(value);
    notifyBecomeFirstResponder();
}

void ReviewTableViewCell_period::notifyBecomeFirstResponder()
{
    const double height = contentHeight();
    // A difference of up to one point is ignored, which avoids a new layout for mere rounding.
    // Otherwise the frame is settled before the table reloads in it.
    if (std::fabs(frame().size.height - height) > 1) {
        setFrame({ frame().origin, { frame().size.width, height } });
        layoutIfNeeded();
    }
    tableView_->reloadData();
    std::weak_ptr<ReviewTableViewCell_period> weak = std::static_pointer_cast<ReviewTableViewCell_period>(sharedFromThis());
    // The focus call waits a moment after the reload, because visibleRect() can use the active
    // view only once it is in a window. The weak pointer lets the period go away in the meantime.
    platform::DispatchQueue::main().asyncAfter(0.1, [weak] {
        if (auto self = weak.lock())
            self->notifyFocus();
    });
}

void ReviewTableViewCell_period::updateTotalTitleLabel()
{
    const char* unit = hourMode_ ? kReviewHourUnit : kReviewDayUnit;
    Json value = getCellInput();
    // One unusable range leaves no total, so the placeholder is shown with the unit instead of a
    // sum over the others.
    if (isAbsent(value)) {
        totalLabel_->setText(std::string(kReviewNoRangeText) + unit);
        return;
    }
    // The text from getCellInput is parsed again to add up the ranges. The sum is in half units,
    // and a sum that cannot be worked out is shown as 0.
    auto total = reviewPeriodHalfUnits(dictionaryWithJsonString(unescapedJson(value.get<std::string>())), hourMode_,
        Calendar::defaultCalendar());
    totalCount_ = total.value_or(0);
    totalLabel_->setText(reviewRangeSummary(totalCount_, hourMode_));
}

Json ReviewTableViewCell_period::getCellInput()
{
    Json values = Json::array();
    for (const auto& range : ranges_) {
        // All or nothing: one missing or backwards range makes the whole value absent, so a
        // partial list is not sent. With no ranges the result is the text of an empty array.
        if (!range)
            return jsonAbsent();
        Json value = range->getCellInput();
        // Each range gives its value as text; parsing it here makes the result an array of objects
        // and not of quoted strings.
        Json object = value.is_string() ? dictionaryWithJsonString(value.get<std::string>()) : jsonAbsent();
        if (!object.is_object())
            return jsonAbsent();
        values.push_back(std::move(object));
    }
    return jsonStringFromObject(values);
}

std::string ReviewTableViewCell_period::validateCell()
{
    // An empty list fails only when the field is required, but a missing or backwards range fails
    // in an optional field too.
    if (isRequired() && ranges_.empty())
        return reviewRequiredMessage(headerTitle_);
    for (const auto& range : ranges_)
        if (!range || isAbsent(range->getCellInput()))
            return formatMessage(headerTitle_, endTimeTitle_, startTimeTitle_);
    return {};
}

double ReviewTableViewCell_period::contentHeight()
{
    double rows = 0;
    for (const auto& range : ranges_)
        rows += range ? range->contentHeight() : 0;
    // The header and footer count in an editable form even without ranges: two ranges of 144
    // points make 80 + 44 + 288 = 412.
    if (canEdit())
        return kHeaderHeight + kFooterHeight + rows;
    return (ranges_.empty() ? 0 : kHeaderHeight) + rows;
}

void ReviewTableViewCell_period::setExpanded(bool expanded)
{
    expanded_ = expanded;
    if (!expanded)
        for (const auto& range : ranges_)
            if (range)
                range->setExpanded(false);
}

platform::Rect ReviewTableViewCell_period::visibleRect()
{
    // The remembered view may have been destroyed or be outside a window, where converting its
    // bounds would mean nothing; the whole cell is used then.
    auto view = firstResponderView_.lock();
    if (view && view->window())
        return view->convertRect(view->bounds(), this);
    return bounds();
}

void ReviewTableViewCell_period::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    if (!tableView_)
        return;
    const double width = bounds().size.width;
    tableView_->setFrame(contentView()->bounds());
    if (headerView_) {
        headerView_->setFrame({ 0, 0, width, kHeaderHeight });
        headerViewBKImageView_->setFrame(headerView_->bounds());
        totalTitleLabel_->setFrame({ leftGap(), 0, width / 2, kHeaderHeight });
        totalLabel_->setFrame({ width / 2, 0, width / 2 - 14, kHeaderHeight });
    }
    // The table decides how far down the footer sits, so its y is kept and only the width and
    // height are set.
    if (footerView_)
        footerView_->setFrame({ 0, footerView_->frame().origin.y, width, kFooterHeight });
}

std::shared_ptr<platform::TableViewCell> ReviewTableViewCell_period::cellForRow(platform::TableView&,
    const platform::IndexPath& indexPath)
{
    auto range = ranges_.at(static_cast<std::size_t>(indexPath.row));
    // A null entry still needs a cell, because numberOfRows counts it; the blank one gets a height
    // of 0 from heightForRow.
    if (range)
        return range;
    return std::make_shared<platform::TableViewCell>();
}

std::optional<double> ReviewTableViewCell_period::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    auto range = ranges_.at(static_cast<std::size_t>(indexPath.row));
    return range ? range->contentHeight() : 0;
}

/*
 * Shows a field whose value is a list of records as a small table, with a summary row at cells_[0]
 * and the records from index 1 on. setDict builds the rows out of the field's children; tapping a
 * record or the footer opens an editor, and its result returns through recordEdited into that
 * row's record. An edit or a removal then refreshes the total and passes getCellInput() to
 * notifyChange. An absent Json stands for an incomplete value throughout, so one incomplete record
 * makes the whole list absent.
 */
#include "approvals/ReviewSubformCells.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewFormPacker.h"
#include "approvals/ReviewSubformMath.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// Tells the two shapes of "children" apart: a list led by an entry of type "subform", and a plain
// list of fields. An empty list counts as plain, and the test for it must come first because
// children[0] would not exist.
bool firstChildIsSubform(const Json& record)
{
    Json children = jsonArrayAtPath(record, "children");
    return !children.empty() && jsonStringAtPath(children[0], "type") == "subform";
}

std::string quotedFormat(const char* before, const std::string& title, const char* after)
{
    return std::string(before) + title + after;
}

} // namespace

// --- A record row ---

ReviewSubFormCell::ReviewSubFormCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReviewSubFormCell")
    , dict_(std::make_unique<Json>(Json::object()))
    , titleLabel_(std::make_shared<platform::Label>())
    , valueLabel_(std::make_shared<platform::Label>())
{
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    valueLabel_->setFont(platform::Font::systemFont(15));
    valueLabel_->setTextColor(platform::Color::rgb(40, 136, 229));
    valueLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(valueLabel_);
}

ReviewSubFormCell::~ReviewSubFormCell() = default;

void ReviewSubFormCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // The two frames share the middle of the row: at a width of 300 the title runs from 10 to 175
    // and the value from 135 to 290. Right alignment keeps the value at the far end.
    titleLabel_->setFrame({ 10, 0, width * 0.55, kHeight });
    valueLabel_->setFrame({ width * 0.45, 0, width * 0.55 - 10, kHeight });
}

void ReviewSubFormCell::setFormula(std::optional<std::string> formulaFieldId, bool required, std::string unit)
{
    formulaFieldId_ = std::move(formulaFieldId);
    formulaRequired_ = required;
    unit_ = std::move(unit);
}

void ReviewSubFormCell::setRowTitle(const std::string& title)
{
    rowTitle_ = title;
    titleLabel_->setText(title);
}

Json ReviewSubFormCell::editorDefinition() const
{
    // The editor needs the entry that holds the fields directly. After a first edit that is the
    // wrapped child, before it the record itself.
    if (firstChildIsSubform(*dict_))
        return jsonArrayAtPath(*dict_, "children")[0];
    return *dict_;
}

void ReviewSubFormCell::updateWithNewInput(const Json& result)
{
    // An empty or non-object result leaves the record as it was.
    if (!result.is_object() || result.empty())
        return;
    Json entries = Json::array();
    if (firstChildIsSubform(*dict_)) {
        entries = jsonArrayAtPath(*dict_, "children");
    } else {
        // The record is copied before dict_ changes, since it becomes its own first child. On the
        // next edit firstChildIsSubform is true, so the nesting stays one level deep.
        Json whole = *dict_;
        // The record's fields move into one entry of type "subform".
        whole["type"] = "subform";
        entries.push_back(std::move(whole));
    }
    Json properties = jsonObjectAtPath(result, "properties");
    // Without properties the fields keep their old values, though the record still takes the
    // wrapped shape.
    if (properties.is_object() && !properties.empty()) {
        for (auto& entry : entries) {
            Json kept = Json::array();
            for (const auto& field : jsonArrayAtPath(entry, "children")) {
                auto id = jsonStringAtPath(field, "id");
                auto value = properties.find(id);
                // A field the result does not name is dropped from the record. With fields a and
                // b, a result of {"a": 5} leaves only a, and the 5 goes through convertObj2String
                // because it is not a string, array or object.
                if (value == properties.end())
                    continue;
                Json copy = field;
                copy["value"] = value->is_array() || value->is_object() || value->is_string()
                    ? *value
                    : Json(ReviewFormPacker::convertObj2String(*value));
                kept.push_back(std::move(copy));
            }
            entry["children"] = std::move(kept);
        }
    }
    (*dict_)["children"] = subformmath::orderedByWeight(entries);
}

Json ReviewSubFormCell::getCellInput() const
{
    Json values = Json::object();
    // Reading through recordFields makes this work both before and after the first edit.
    for (const auto& field : subformmath::recordFields(*dict_)) {
        if (!field.is_object() || !field.contains("value"))
            continue;
        const Json& value = field["value"];
        if (value.is_array() || value.is_object()) {
            values[jsonStringAtPath(field, "id")] = value;
            continue;
        }
        std::string text = reviewValueText(field);
        // One empty required field makes the whole record absent, except a "textView", which is
        // merely left out. An empty optional field is still sent, as an empty string.
        if (text.empty() && reviewIsRequired(field)) {
            if (jsonStringAtPath(field, "type") == "textView")
                continue;
            return jsonAbsent();
        }
        values[jsonStringAtPath(field, "id")] = text;
    }
    return { { "id", id_ }, { "properties", std::move(values) } };
}

std::optional<std::int64_t> ReviewSubFormCell::getValue() const
{
    if (!formulaFieldId_)
        return std::nullopt;
    // The index is given as 0 because recordValue looks the field up by its id and never reads the
    // index.
    subformmath::Formula formula { 0, *formulaFieldId_, unit_, formulaRequired_ };
    return subformmath::recordValue(subformmath::recordFields(*dict_), formula);
}

void ReviewSubFormCell::updateValueLabelWith(const std::optional<std::int64_t>& value)
{
    // This only ever hides the label; showing it again is up to the caller, as updateCellValue
    // does for the summary row.
    if (!formulaFieldId_) {
        valueLabel_->setHidden(true);
        return;
    }
    valueLabel_->setText(subformmath::totalText(value, unit_));
}

std::string ReviewSubFormCell::validateCell() const
{
    // Asking getCellInput keeps the check and the value that is sent on the same rule.
    if (!isAbsent(getCellInput()))
        return {};
    return quotedFormat("\"", rowTitle_, "\"未填写完整");
}

// --- The field ---

void ReviewTableViewCell_subform::resetContentView()
{
    // The loop runs over a copy, because removing a view changes the list of subviews.
    for (const auto& view : std::vector(contentView()->subviews()))
        view->removeFromSuperview();
    tableView_ = std::make_shared<platform::TableView>(contentView()->bounds());
    tableView_->setScrollEnabled(false);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // The cell must already be owned by a shared pointer here, so setDict cannot be called from a
    // constructor.
    auto self = std::static_pointer_cast<ReviewTableViewCell_subform>(sharedFromThis());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    footerView_ = nullptr;
    if (canEdit()) {
        // The cell owns the footer, so a strong pointer in its action would tie the two into a
        // cycle.
        std::weak_ptr<ReviewTableViewCell_subform> weak = self;
        footerView_ = makeAddFooter(kAddTitle, kRowHeight, [weak] {
            if (auto subform = weak.lock())
                subform->makeOneMoreSubform();
        });
        tableView_->setTableFooterView(footerView_);
    }
    contentView()->addSubview(tableView_);
}

// The order matters: the table is rebuilt first, then the formula is read, and only then are rows
// made, because each row takes its own copy of the formula settings.
void ReviewTableViewCell_subform::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    resetContentView();
    title_ = reviewTitle(dict());
    // Cleared up front, since the new field may have no formula and would otherwise keep the last
    // one's.
    formulaIndex_.reset();
    formulaFieldId_.reset();
    formulaRequired_ = false;
    unit_.clear();
    Json children = jsonArrayAtPath(field, "children");
    // With records present, children[0] is the template and children[1] onward are the records, so
    // record i lands in cells_[i]. Otherwise the children are themselves the template's fields.
    const bool withRecords = firstChildIsSubform(field);
    Json templateFields = withRecords ? jsonArrayAtPath(children[0], "children") : children;
    if (auto formula = subformmath::findFormulaField(templateFields, jsonStringAtPath(dict(), "properties/formula"))) {
        formulaIndex_ = formula->index;
        formulaFieldId_ = formula->fieldId;
        formulaRequired_ = formula->required;
        unit_ = formula->unit;
    }
    // The summary row is made whenever there are children or the field can be edited. A read-only
    // field without children thus has no rows at all, a case getCellInput treats separately.
    cells_.clear();
    if (!children.empty() || canEdit())
        cells_.push_back(makeSubFormCellWithInput(Json::object()));
    if (withRecords)
        for (std::size_t i = 1; i < children.size(); ++i)
            cells_.push_back(makeSubFormCellWithInput(children[i]));
    retitleRows();
    tableView_->reloadData();
    updateCellValue();
}

// Builds a row from a stored record, or from the template when the record is empty. The row is not
// added to cells_ here; that is left to the caller.
std::shared_ptr<ReviewSubFormCell> ReviewTableViewCell_subform::makeSubFormCellWithInput(const Json& record)
{
    auto row = std::make_shared<ReviewSubFormCell>();
    row->setFormula(formulaFieldId_, formulaRequired_, unit_);
    if (record.is_object() && !record.empty()) {
        row->setDict(record);
    } else {
        // A new record starts from the template, ordered by weight.
        Json children = jsonArrayAtPath(dict(), "children");
        Json templateFields = firstChildIsSubform(dict()) ? jsonArrayAtPath(children[0], "children") : children;
        row->setDict({ { "id", typeID() }, { "type", "subform" }, { "name", title_ },
            { "children", subformmath::orderedByWeight(templateFields) } });
    }
    // A record without an id of its own, such as a new one, takes the field's typeID().
    auto id = jsonStringAtPath(record, "id");
    row->setID(id.empty() ? typeID() : id);
    return row;
}

void ReviewTableViewCell_subform::retitleRows()
{
    // A record's number is its index, so the rows must be retitled after each insertion or
    // removal: when record 2 of 3 goes, the old third becomes number 2.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        auto& row = *cells_[i];
        if (i == 0) {
            row.setRowTitle(isRequired() ? title_ : title_ + kReviewOptionalSuffix);
            row.setAccessoryType(platform::TableViewCellAccessoryType::None);
        } else {
            row.setRowTitle(title_ + "(" + chineseNumberText(static_cast<std::int64_t>(i)) + ")");
            row.setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        }
    }
}

std::string ReviewTableViewCell_subform::summaryText() const
{
    return cells_.empty() ? std::string() : cells_[0]->valueLabel()->text();
}

void ReviewTableViewCell_subform::updateCellValue()
{
    // Starts at zero, so a list without records totals 0. Once a record yields no value the total
    // stays empty, but the loop goes on to hide the remaining rows' labels. Records of 12.5 and 7
    // add up as 12500000 + 7000000 = 19500000, shown as 19.5 with the unit.
    std::optional<std::int64_t> total = 0;
    for (std::size_t i = 1; i < cells_.size(); ++i) {
        auto value = cells_[i]->getValue();
        cells_[i]->updateValueLabelWith(value);
        cells_[i]->valueLabel()->setHidden(true);
        if (total)
            total = subformmath::added(total, value);
    }
    if (!cells_.empty()) {
        // Without a formula field the summary shows no total.
        cells_[0]->valueLabel()->setHidden(!formulaFieldId_);
        cells_[0]->updateValueLabelWith(total);
    }
}

// Gives three kinds of answer: "[]" without any rows, absent when only the summary row exists or a
// record is incomplete, and otherwise the records as one JSON string.
Json ReviewTableViewCell_subform::getCellInput()
{
    if (cells_.empty())
        return "[]";
    if (cells_.size() == 1)
        return jsonAbsent();
    Json records = Json::array();
    for (std::size_t i = 1; i < cells_.size(); ++i) {
        Json value = cells_[i]->getCellInput();
        if (isAbsent(value))
            return jsonAbsent();
        records.push_back(std::move(value));
    }
    return jsonStringFromObject(records);
}

std::string ReviewTableViewCell_subform::validateCell()
{
    // A required field needs at least one record, and its message names the field as a whole. An
    // optional one may be empty, but the records it does have must be complete, and the message
    // names the first that is not.
    if (isRequired()) {
        if (cells_.size() <= 1)
            return quotedFormat("\"", title_, "\"中应至少添加一项子表单");
        if (isAbsent(getCellInput()))
            return quotedFormat("\"", title_, "\"中含有未填写项");
        return {};
    }
    for (std::size_t i = 1; i < cells_.size(); ++i) {
        auto message = cells_[i]->validateCell();
        if (!message.empty())
            return message;
    }
    return {};
}

double ReviewTableViewCell_subform::contentHeight()
{
    // The footer is as tall as a row: a summary, two records and the footer make 44 × 3 + 44 =
    // 176.
    return kRowHeight * static_cast<double>(cells_.size()) + (canEdit() ? kRowHeight : 0);
}

void ReviewTableViewCell_subform::setLeftGap(double gap)
{
    ReviewTableViewCell::setLeftGap(gap);
}

void ReviewTableViewCell_subform::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    if (tableView_)
        tableView_->setFrame(contentView()->bounds());
}

std::shared_ptr<platform::TableViewCell> ReviewTableViewCell_subform::cellForRow(platform::TableView&,
    const platform::IndexPath& path)
{
    // Hands out the stored rows themselves, as each one carries its record's data.
    return cells_.at(static_cast<std::size_t>(path.row));
}

void ReviewTableViewCell_subform::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.row < 1 || static_cast<std::size_t>(path.row) >= cells_.size())
        return;
    const double now = platform::RunLoop::main().now();
    // A second tap within kTapInterval is ignored, so a double tap does not open two editors. A
    // negative lastTap_ means no tap has been taken yet.
    if (lastTap_ >= 0 && now - lastTap_ < kTapInterval)
        return;
    lastTap_ = now;
    pushNormalReviewCreateVCFromCell(cells_[static_cast<std::size_t>(path.row)]);
}

void ReviewTableViewCell_subform::makeOneMoreSubform()
{
    // The new row stays out of cells_ until recordEdited gets a result, so leaving the editor
    // without one changes nothing.
    pushNormalReviewCreateVCFromCell(makeSubFormCellWithInput(Json::object()));
}

void ReviewTableViewCell_subform::pushNormalReviewCreateVCFromCell(const std::shared_ptr<ReviewSubFormCell>& row)
{
    auto editor = NormalReviewCreateViewController::initWithReviewId(NormalReviewCreateViewController::kSubformId,
        row->editorDefinition(), Json::array(), false);
    editor->setCanEdit(canEdit());
    std::weak_ptr<ReviewTableViewCell_subform> weak = std::static_pointer_cast<ReviewTableViewCell_subform>(sharedFromThis());
    std::weak_ptr<ReviewSubFormCell> weakRow = row;
    // A new row is held by the block until the editor succeeds.
    auto held = std::make_shared<std::shared_ptr<ReviewSubFormCell>>(row);
    editor->subformSucessBlock = [weak, held](const std::string&, const Json&, const Json& result) {
        if (auto subform = weak.lock())
            subform->recordEdited(*held, result);
    };
    // A new row has no title yet, so it is given the number it will get when appended: with a
    // summary and two records, cells_.size() is 3.
    bool isNew = std::find(cells_.begin(), cells_.end(), row) == cells_.end();
    setLongNavigationTitle(*editor,
        isNew ? title_ + "(" + chineseNumberText(static_cast<std::int64_t>(cells_.size())) + ")" : row->rowTitle());
    openViewControllerAnimated(editor, true);
}

void ReviewTableViewCell_subform::recordEdited(const std::shared_ptr<ReviewSubFormCell>& row, const Json& result)
{
    if (!row)
        return;
    // Rows are matched by pointer, not by index, which tells a new row from one being edited
    // again.
    if (std::find(cells_.begin(), cells_.end(), row) == cells_.end()) {
        cells_.push_back(row);
        retitleRows();
        notifyBecomeFirstResponder();
    }
    row->updateWithNewInput(result);
    // The total must be refreshed after the row has taken the result, and before the table and the
    // form are told.
    updateCellValue();
    if (tableView_)
        tableView_->reloadData();
    notifyChange(getCellInput());
}

void ReviewTableViewCell_subform::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
    const platform::IndexPath& path)
{
    if (style == platform::TableViewCellEditingStyle::Delete && path.row >= 1)
        deleteAtRow(static_cast<std::size_t>(path.row), true);
}

void ReviewTableViewCell_subform::deleteAtRow(std::size_t row, bool prompt)
{
    if (row < 1 || row >= cells_.size())
        return;
    std::weak_ptr<ReviewTableViewCell_subform> weak = std::static_pointer_cast<ReviewTableViewCell_subform>(sharedFromThis());
    // The row itself is captured, as its index may shift while the prompt is open. If it has left
    // the list by then, remove does nothing.
    auto target = cells_[row];
    auto remove = [weak, target] {
        auto subform = weak.lock();
        if (!subform)
            return;
        auto it = std::find(subform->cells_.begin(), subform->cells_.end(), target);
        if (it == subform->cells_.end())
            return;
        subform->cells_.erase(it);
        subform->retitleRows();
        subform->updateCellValue();
        subform->notifyBecomeFirstResponder();
        // The form must hear of a removal as of any other change: the
        // total and the value it sends are no longer what it holds.
        subform->notifyChange(subform->getCellInput());
    };
    auto screen = viewControllerOfView(*this);
    // Without a screen to show the prompt on, the row is removed at once.
    if (!prompt || !screen) {
        remove();
        return;
    }
    auto alert = platform::AlertController::create({}, kDeletePrompt, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(kDeleteTitle, platform::AlertActionStyle::Destructive,
        [remove](platform::AlertAction&) { remove(); }));
    screen->presentViewController(alert, true);
}

void ReviewTableViewCell_subform::notifyBecomeFirstResponder()
{
    const double height = contentHeight();
    // Differences of up to one point are ignored, so the frame is set only when rows were really
    // added or removed.
    if (std::fabs(frame().size.height - height) > 1) {
        setFrame({ frame().origin, { frame().size.width, height } });
        layoutIfNeeded();
    }
    if (tableView_)
        tableView_->reloadData();
    std::weak_ptr<ReviewTableViewCell_subform> weak = std::static_pointer_cast<ReviewTableViewCell_subform>(sharedFromThis());
    // Focus is reported a tenth of a second later, and not at all if the cell is gone by then.
    platform::DispatchQueue::main().asyncAfter(0.1, [weak] {
        if (auto self = weak.lock())
            self->notifyFocus();
    });
}

/*
 * Reads an expense item from JSON in two separate ways. ReimItem flattens the JSON once, at
 * construction, into text members, a map of raw values by field id and a list of values ready to
 * show. ReimItemDetailVC instead keeps the JSON and works out each row's label and value whenever
 * the table asks. Its rows are ReimItemTwoLineCell objects, and the same setLabel call both fills
 * a visible row and measures its height.
 */
#include "approvals/ReimItem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "approvals/ReimMoney.h"
#include "approvals/ReviewFieldRules.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// Only JSON strings count. A number, a null, a missing key or a dict that is not an object gives
// an empty text.
std::string textOnly(const Json& dict, const char* key)
{
    auto it = dict.is_object() ? dict.find(key) : dict.end();
    return dict.is_object() && it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The options of a "list" entry: the JSON array text at "properties/items".
Json listOptions(const Json& entry)
{
    Json options = dictionaryWithJsonString(jsonStringAtPath(entry, "properties/items"));
    // Callers index the result by position, so anything that is not an array becomes an empty one,
    // in which no index is valid.
    return options.is_array() ? options : Json::array();
}

// "yyyy-M-d" of milliseconds since 1970 (whole seconds), in the device's
// time zone.
std::string dayText(const std::string& milliseconds)
{
    if (milliseconds.empty())
        return {};
    return formatedDateStringStyle6(milliseconds);
}

} // namespace

ReimItem::ReimItem(const Json& dict)
    : properties_(std::make_unique<Json>(Json::object()))
    , disPlayProperties_(std::make_unique<Json>(Json::array()))
{
    smallClassId = textOnly(dict, "id");
    smallClassName = textOnly(dict, "name");
    value = textOnly(dict, "value");
    sum = textOnly(dict, "amount");
    time = textOnly(dict, "date");
    auto items = dict.is_object() ? dict.find("items") : dict.end();
    // Without field entries the item keeps the texts read above, and both JSON members stay empty:
    // an object and an array.
    if (!dict.is_object() || items == dict.end() || !items->is_array())
        return;
    for (const auto& entry : *items) {
        if (!entry.is_object())
            continue;
        Json v = entry.contains("value") ? entry["value"] : jsonAbsent();
        const std::string type = textOnly(entry, "type");
        const std::string name = textOnly(entry, "name");
        const std::string id = textOnly(entry, "id");
        // The value of a list entry is a position in its options: 1 with the options ["A","B"]
        // becomes "B". A position outside the options leaves the raw value in place.
        if (type == "list" && !isAbsent(v)) {
            Json options = listOptions(entry);
            auto index = reviewIntegerValue(v);
            if (index >= 0 && static_cast<std::size_t>(index) < options.size())
                v = options[static_cast<std::size_t>(index)];
        }
        // Comes before the skip below, so an entry of this name without a usable value sets desc
        // to empty. With several such entries the last one counts.
        if (name == "报销说明")
            desc = v.is_string() ? v.get<std::string>() : std::string();
        if (isAbsent(v) || v.is_null())
            continue;
        // An entry without an id is still displayed but cannot be looked up in properties_. When
        // an id repeats, the later value replaces the earlier one.
        if (!id.empty())
            (*properties_)[id] = v;
        Json shown = { { "value", v } };
        if (!name.empty())
            shown["name"] = name;
        // Only the displayed value becomes a day; properties_ already holds the raw one.
        if (type == "date") {
            std::string ms = v.is_string() ? v.get<std::string>() : jsonDescription(v);
            shown["value"] = dayText(ms);
            // The item's own "date" wins. Failing that, the first date entry with a non-empty
            // value supplies the time, in its raw form.
            if (time.empty())
                time = ms;
        }
        disPlayProperties_->push_back(std::move(shown));
    }
}

ReimItem::~ReimItem() = default;

// Copies the JSON behind both pointers, so the two items share nothing afterwards. A new member
// has to be added here and in operator= as well.
ReimItem::ReimItem(const ReimItem& other)
    : smallClassName(other.smallClassName)
    , smallClassId(other.smallClassId)
    , bigClassName(other.bigClassName)
    , bigClassId(other.bigClassId)
    , time(other.time)
    , sum(other.sum)
    , desc(other.desc)
    , value(other.value)
    , properties_(std::make_unique<Json>(*other.properties_))
    , disPlayProperties_(std::make_unique<Json>(*other.disPlayProperties_))
{
}

// Assigns through the pointers, which are never null: the constructors fill both, and declaring
// the copy operations leaves the class without implicit moves, so a "moved" item is copied.
ReimItem& ReimItem::operator=(const ReimItem& other)
{
    if (this == &other)
        return *this;
    smallClassName = other.smallClassName;
    smallClassId = other.smallClassId;
    bigClassName = other.bigClassName;
    bigClassId = other.bigClassId;
    time = other.time;
    sum = other.sum;
    desc = other.desc;
    value = other.value;
    *properties_ = *other.properties_;
    *disPlayProperties_ = *other.disPlayProperties_;
    return *this;
}

// --- The row ---

ReimItemTwoLineCell::ReimItemTwoLineCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
    , itemLabel_(std::make_shared<platform::Label>(platform::Rect { 15, 10, 90, 20 }))
    , valueLabel_(std::make_shared<platform::Label>(platform::Rect { 110, 10, kWidth - 125, 20 }))
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    itemLabel_->setFont(platform::Font::systemFont(15));
    itemLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    valueLabel_->setFont(platform::Font::systemFont(15));
    valueLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    valueLabel_->setNumberOfLines(0);
    contentView()->addSubview(itemLabel_);
    contentView()->addSubview(valueLabel_);
}

ReimItemTwoLineCell::~ReimItemTwoLineCell() = default;

// Fills the row and resizes it to the value. Only the value is measured, at the label's present
// width of 250 points; the label text stays on its 20-point line.
void ReimItemTwoLineCell::setLabel(const std::string& label, const std::string& value)
{
    itemLabel_->setText(label);
    valueLabel_->setText(value);
    const double height = std::min(9999.0,
        std::ceil(platform::measureText(value, valueLabel_->font(), valueLabel_->frame().width()).height));
    valueLabel_->setFrame({ valueLabel_->frame().origin, { valueLabel_->frame().width(), std::max(20.0, height) } });
    // Text height plus 10 points above and 16 below: one line at the minimum of 20 gives 46, and a
    // text 54 high gives 80.
    rowHeight_ = std::max(20.0, height) + valueLabel_->frame().y() + 16;
    setFrame({ frame().origin, { frame().width(), rowHeight_ } });
}

int ReimItemTwoLineCell::calcHeight(const std::string& value)
{
    // One hidden row, built at the first call and reused for each measurement. setLabel overwrites
    // all that the height depends on, so nothing carries over, but calls must not overlap across
    // threads.
    static const auto measure = std::make_shared<ReimItemTwoLineCell>();
    measure->setLabel({}, value);
    return static_cast<int>(std::ceil(measure->rowHeight()));
}

// --- The screen ---

ReimItemDetailVC::ReimItemDetailVC()
    : item_(std::make_unique<Json>())
{
}

ReimItemDetailVC::~ReimItemDetailVC() = default;

void ReimItemDetailVC::setItem(const Json& item)
{
    *item_ = item;
    // The table exists only after viewDidLoad; an item set earlier is read when the table first
    // loads. setBigClass does not reload, so on a visible screen it should precede this call.
    if (tableView_)
        tableView_->reloadData();
}

void ReimItemDetailVC::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(kTitle);
    auto navigation = navigationController();
    // As the first screen of its navigation stack it has nothing to go back to, so it gets a
    // button that dismisses it instead.
    if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front() == sharedFromThis()) {
        // The screen owns the button and the button owns this handler, so a strong pointer would
        // form a cycle and keep the screen alive.
        std::weak_ptr<platform::ViewController> weak = sharedFromThis();
        navigationItem().setLeftBarButtonItem(backBarButtonItem([weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->dismissViewController(true);
        }, "返回"));
    }
    view()->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // sharedFromThis needs the screen to be held by a shared_ptr already, so it cannot be created
    // on the stack.
    auto self = std::static_pointer_cast<ReimItemDetailVC>(sharedFromThis());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setTableFooterView(std::make_shared<platform::View>(platform::Rect { 0, 0, 320, 50 }));
    view()->addSubview(tableView_);
}

void ReimItemDetailVC::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Runs each time the screen disappears, whether or not anything changed.
    if (OnRefresh)
        OnRefresh();
}

int ReimItemDetailVC::numberOfSections(platform::TableView&)
{
    // Until an object is set, item_ is null and the table has no section, so the rows are not
    // asked for.
    return item_->is_object() ? 1 : 0;
}

int ReimItemDetailVC::numberOfRows(platform::TableView&, int)
{
    // Two fixed rows, category and amount, come before the entries. Three entries make five rows,
    // and row r from 2 on shows entry r - 2; getItem and getValue rely on the same offset.
    return static_cast<int>(jsonArrayAtPath(*item_, "items").size()) + 2;
}

std::string ReimItemDetailVC::getItem(const platform::IndexPath& path) const
{
    if (path.row == 0)
        return kCategoryLabel;
    if (path.row == 1)
        return kAmountLabel;
    return jsonStringAtPath(*item_, "items/" + std::to_string(path.row - 2) + "/name");
}

// Builds the text anew on each call, for both cellForRow and heightForRow, so the height belongs
// to the text shown.
std::string ReimItemDetailVC::getValue(const platform::IndexPath& path) const
{
    if (path.row == 0)
        return bigClass_ + ">" + jsonStringAtPath(*item_, "name");
    // The amount may be a JSON number or a text. It passes through whole fen, so 12.5 becomes 1250
    // and shows as "￥12.50".
    if (path.row == 1)
        return "￥" + reimmoney::text(reimmoney::fenFromJson(jsonObjectAtPath(*item_, "amount")));
    Json entry = jsonObjectAtPath(*item_, "items/" + std::to_string(path.row - 2));
    const std::string type = jsonStringAtPath(entry, "type");
    const std::string v = jsonStringAtPath(entry, "value");
    if (type == "date")
        return v.empty() ? v : formatedDateStringStyle8(v);
    if (type == "list") {
        Json options = listOptions(entry);
        auto index = reviewIntegerValue(jsonObjectAtPath(entry, "value"));
        // The test for an empty value keeps an unanswered field from selecting an option. Unlike
        // the ReimItem constructor, a position out of range shows as empty and not as the raw
        // value.
        if (!v.empty() && index >= 0 && static_cast<std::size_t>(index) < options.size())
            return jsonStringAtPath(options, std::to_string(index));
        return {};
    }
    // Always two decimals, with the third rounding: "12.345" shows as "￥12.35". Text that is not a
    // number shows as "￥0.00".
    if (type == "money")
        return "￥" + reimmoney::text(reimmoney::fenFromText(v));
    return v;
}

std::shared_ptr<platform::TableViewCell> ReimItemDetailVC::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    // The cast gives null both when no row is free and when the free one has another type; a new
    // row is made in either case.
    auto cell = std::dynamic_pointer_cast<ReimItemTwoLineCell>(table.dequeueReusableCell(ReimItemTwoLineCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<ReimItemTwoLineCell>();
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    cell->setLabel(getItem(path), getValue(path));
    // Set on every pass, because a reused row may carry the first row's tint to another position.
    cell->contentView()->setBackgroundColor(
        path.row == 0 ? platform::Color::rgb(239, 245, 249) : platform::Color::rgb(255, 255, 255));
    return cell;
}

std::optional<double> ReimItemDetailVC::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    // Relies on calcHeight using the same setLabel as cellForRow, so the table reserves the height
    // that the row gives itself.
    return ReimItemTwoLineCell::calcHeight(getValue(path));
}

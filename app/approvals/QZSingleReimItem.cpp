/*
 * Keeps one expense item as a JSON node, answers questions about it, and formats amounts as text.
 * The constructors bring the node into one shape, with the categories and the first category's
 * fields under "children"; readContent then reads the amount and forgets what was found in an
 * earlier dictionary. The field parts are found later, by readParts, on the first call of
 * smallCategoryId or fieldParts. They are bare pointers into dict_ and valuesFromText_, so each
 * replacement of the dictionary has to be followed by readContent.
 */
#include "approvals/QZSingleReimItem.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReimMoney.h"
#include "approvals/ReviewFieldRules.h"

namespace {

// The result points into `object` and lives no longer than it does. Null means no such member; a
// member that holds JSON null still gives a pointer.
const Json* itemMemberOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Missing, not an array and empty all count the same, so that "items" can step in for each of
// them.
bool isEmptyList(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    return it == dict.end() || !it->is_array() || it->empty();
}

// "children", or "items" (taken out of the node) when "children" is empty;
// either is moved out: the caller puts the list back as "children".
Json takeChildren(Json& node)
{
    if (!node.is_object())
        return Json::array();
    // A filled "children" wins, and an "items" beside it stays in the node untouched.
    if (!isEmptyList(node, "children"))
        return std::move(node["children"]);
    if (auto it = node.find("items"); it != node.end()) {
        // Copied before the erase, which ends the iterator's life. An "items" that is no array is
        // taken out too and counts as an empty list.
        Json items = it->is_array() ? *it : Json::array();
        node.erase(it);
        return items;
    }
    return Json::array();
}

// Takes its argument by value, so the moving constructor pays for no copy.
// {"id":7,"items":[{"items":[f]}]} becomes {"id":7,"children":[{"children":[f]}]}, and anything
// that is no object becomes {"children":[]}.
Json normalisedItem(Json d)
{
    if (!d.is_object())
        d = Json::object();
    Json categories = takeChildren(d);
    if (!categories.empty()) {
        // Only the first category is reshaped, as it is the one the accessors and readParts look
        // into. It is moved out and back, so its fields are not copied.
        Json small = std::move(categories[0]);
        if (small.is_object()) {
            Json fields = takeChildren(small);
            small["children"] = std::move(fields);
        }
        categories[0] = std::move(small);
    }
    d["children"] = std::move(categories);
    return d;
}

// The field returned lies inside `small`, so the caller has to keep that node alive while reading
// it.
const Json* firstFieldWhere(const Json& small, bool (*matches)(const Json&))
{
    auto it = small.is_object() ? small.find("children") : small.end();
    if (!small.is_object() || it == small.end() || !it->is_array())
        return nullptr;
    for (const auto& field : *it)
        if (field.is_object() && matches(field))
            return &field;
    return nullptr;
}

bool firstOfTypeHasValue(const Json& small, const char* type)
{
    for (const auto& field : jsonArrayAtPath(small, "children"))
        if (field.is_object() && jsonStringAtPath(field, "type") == type)
            return isEmptyValueCell(field);
    return false;
}

// One leading sign, at most one point and at least one digit: "-3", ".5" and "5." pass, while "",
// "-", ".", "1e3" and "1,000" do not.
bool isPlainDecimal(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

QZSingleReimItem::QZSingleReimItem(const Json& dict)
    : dict_(std::make_unique<Json>(normalisedItem(dict)))
{
    readContent();
}

QZSingleReimItem::QZSingleReimItem(Json&& dict)
    : dict_(std::make_unique<Json>(normalisedItem(std::move(dict))))
{
    readContent();
}

QZSingleReimItem::~QZSingleReimItem() = default;

// The field parts are left out on purpose: they point into the other item's dictionary. The copy
// starts with partsRead_ false and finds its own when asked.
QZSingleReimItem::QZSingleReimItem(const QZSingleReimItem& other)
    : dict_(std::make_unique<Json>(*other.dict_))
    , amountFen_(other.amountFen_)
{
}

QZSingleReimItem& QZSingleReimItem::operator=(const QZSingleReimItem& other)
{
    if (this != &other) {
        *dict_ = *other.dict_;
        // The assignment above replaced the values the old parts pointed to, so they must be
        // dropped before anyone asks for them again.
        readContent();
    }
    return *this;
}

void QZSingleReimItem::setDict(const Json& dict)
{
    *dict_ = dict;
    readContent();
}

void QZSingleReimItem::readContent()
{
    auto it = dict_->is_object() ? dict_->find("amount") : dict_->end();
    // An item without an amount counts as 0 fen.
    amountFen_ = dict_->is_object() && it != dict_->end() ? reimmoney::fenFromJson(*it) : 0;
    // The parts pointed into the dictionary that was replaced.
    partsRead_ = false;
    fieldParts_.clear();
    valuesFromText_.reset();
    smallId_ = nullptr;
}

const Json* QZSingleReimItem::smallCategoryId() const
{
    // smallId_ is null until the parts have been read, so the read has to come first.
    readParts();
    return smallId_;
}

const std::vector<QZSingleReimItem::FieldParts>& QZSingleReimItem::fieldParts() const
{
    readParts();
    return fieldParts_;
}

// Const for its callers, yet it fills the mutable members, so the first call on an item must not
// run on two threads at once.
void QZSingleReimItem::readParts() const
{
    if (partsRead_)
        return;
    // Set before the early returns below, so an item without categories or fields is not searched
    // again on each call.
    partsRead_ = true;
    const Json* categories = itemMemberOf(*dict_, "children");
    if (!categories || !categories->is_array() || categories->empty())
        return;
    const Json& small = (*categories)[0];
    // Found before the fields are looked at: a category without fields still gives its id.
    smallId_ = itemMemberOf(small, "id");
    const Json* fields = itemMemberOf(small, "children");
    if (!fields || !fields->is_array() || fields->empty())
        return;
    // The first element alone decides. With [{"children":[a,b]}] the parts are those of a and b,
    // and elements next to such a wrapper are not read.
    const Json* nested = itemMemberOf((*fields)[0], "children");
    if (nested && nested->is_array() && !nested->empty())
        fields = nested;
    fieldParts_.reserve(fields->size());
    Json read;
    for (const auto& field : *fields) {
        if (!field.is_object())
            continue;
        FieldParts parts;
        parts.field = &field;
        // One pass over the field's few members instead of a look-up each.
        for (const auto& [key, member] : field.get_ref<const Json::object_t&>()) {
            if (key == "id")
                parts.id = &member;
            else if (key == "type")
                parts.type = &member;
            else if (key == "value")
                parts.value = &member;
        }
        // A stored claim carries list values (attachments, pictures,
        // periods, sub-forms) as JSON text: read once, not on every save.
        Json parsed = parts.value ? reimclaim::jsonInText(*parts.value) : Json();
        if (parsed.is_array() || parsed.is_object()) {
            // Made only when the first JSON text turns up, with one null per field, so an item
            // without such texts allocates nothing here.
            if (read.is_null())
                read = Json::array_t(fields->size());
            // The index is the place the part is about to take, so this must run before push_back.
            // Skipped elements take no place: in [a, 5, b] the value of b goes to 1, not 2.
            read[fieldParts_.size()] = std::move(parsed);
        }
        fieldParts_.push_back(parts);
    }
    if (read.is_null())
        return;
    // Pointed to only once the list is whole, so the places stay put.
    valuesFromText_ = std::make_unique<Json>(std::move(read));
    for (std::size_t i = 0; i < fieldParts_.size(); ++i) {
        const Json& value = (*valuesFromText_)[i];
        // Only arrays and objects were stored, so a null here can only be a place that was never
        // filled.
        fieldParts_[i].valueFromText = value.is_null() ? nullptr : &value;
    }
}

// An entry with amount "50" and the children [{"amount":"20"}, {}] gives two items, of "20" and of
// "50". An entry that is no object, or has no list of children, gives none.
std::vector<std::shared_ptr<QZSingleReimItem>> QZSingleReimItem::instancesFromMultiItemsDictionary(const Json& entry)
{
    std::vector<std::shared_ptr<QZSingleReimItem>> items;
    if (!entry.is_object())
        return items;
    auto children = entry.find("children");
    if (children == entry.end() || !children->is_array())
        return items;
    items.reserve(children->size());
    // The entry without its children, copied once per item: copying it whole
    // carried every sibling along (a claim of 500 items took most of its
    // opening time there).
    Json bare = Json::object();
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "children")
            bare[it.key()] = it.value();
    for (const auto& small : *children) {
        Json copy = bare;
        if (small.is_object())
            if (auto it = small.find("amount"); it != small.end())
                copy["amount"] = *it;
        // Each item gets a list of exactly one category, the shape that the "children/0" paths of
        // the accessors expect.
        copy["children"] = Json::array({ small });
        // Moved in, so the node built for this item is not copied a second time.
        items.push_back(std::make_shared<QZSingleReimItem>(std::move(copy)));
    }
    return items;
}

std::string QZSingleReimItem::category0ID() const { return jsonStringAtPath(*dict_, "id"); }
std::string QZSingleReimItem::category0Name() const { return jsonStringAtPath(*dict_, "name"); }

double QZSingleReimItem::amount() const
{
    return jsonDoubleAtPath(*dict_, "amount", 0);
}

std::string QZSingleReimItem::amountText() const
{
    auto text = jsonStringAtPath(*dict_, "amount");
    return text.empty() ? "0" : text;
}

Json QZSingleReimItem::category1Dict() const
{
    return jsonObjectAtPath(*dict_, "children/0");
}

std::string QZSingleReimItem::category1ID() const { return jsonStringAtPath(*dict_, "children/0/id"); }
std::string QZSingleReimItem::category1Name() const { return jsonStringAtPath(*dict_, "children/0/name"); }

bool QZSingleReimItem::hasAttachments() const
{
    return firstOfTypeHasValue(category1Dict(), "attachment");
}

bool QZSingleReimItem::hasImages() const
{
    return firstOfTypeHasValue(category1Dict(), "images");
}

std::string QZSingleReimItem::desc() const
{
    // The node needs a name of its own: `field` points into it and is read after the search.
    auto small = category1Dict();
    auto field = firstFieldWhere(small, [](const Json& f) { return jsonStringAtPath(f, "name") == "报销说明"; });
    return field ? jsonStringAtPath(*field, "value") : std::string();
}

std::string QZSingleReimItem::dateText() const
{
    auto small = category1Dict();
    // The type decides here, not the name, so the date is found whatever the form calls its field.
    auto field = firstFieldWhere(small, [](const Json& f) {
        auto type = jsonStringAtPath(f, "type");
        return type == "date" || type == "time" || type == "datetime";
    });
    return field ? jsonStringAtPath(*field, "value") : std::string();
}

std::string claimAmountText(std::string_view amount)
{
    auto endsWith = [&](std::string_view tail) {
        return amount.size() >= tail.size() && amount.substr(amount.size() - tail.size()) == tail;
    };
    if (endsWith(".00"))
        amount.remove_suffix(3);
    else if (endsWith(".0"))
        amount.remove_suffix(2);
    return std::string(amount);
}

// Example: "9.995" has the whole part "9" and the fraction "99" once cut; as "999" it is rounded
// up to "1000", which reads "10.00".
std::string amountTextWithTwoDecimals(std::string_view amount)
{
    // Passing this test also means there is at least one character, which front() below relies on.
    if (!isPlainDecimal(amount))
        return "0.00";
    bool negative = amount.front() == '-';
    if (amount.front() == '-' || amount.front() == '+')
        amount.remove_prefix(1);
    auto point = amount.find('.');
    std::string whole(amount.substr(0, point));
    std::string fraction(point == std::string_view::npos ? "" : amount.substr(point + 1));
    // Read before the fraction is cut. The third digit alone settles it: "0.1249" stays "0.12".
    // The sign is put aside by now, so "-0.125" goes away from zero to "-0.13".
    bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
    // Pads as well as cuts: "5" becomes "50" and "125" becomes "12".
    fraction.resize(2, '0');
    // Whole and fraction digits as one number, so a carry runs through both.
    std::string digits = (whole.empty() ? "0" : whole) + fraction;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        // A 9 turns to 0 and hands the carry to the left; the first other digit takes it and ends
        // the loop.
        for (; i >= 0; --i) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        // The index ran off the front, so each digit was a 9 and the number needs one more place.
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    // A value rounded to nothing loses its minus: "-0.001" reads "0.00".
    auto firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        negative = false;
    std::string integer = digits.substr(0, digits.size() - 2);
    // Leading zeros go, but one digit stays: "007" becomes "7" and "000" becomes "0". For all
    // zeros the search gives npos, and the minimum turns that into size - 1.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    return (negative ? "-" : "") + integer + "." + digits.substr(digits.size() - 2);
}

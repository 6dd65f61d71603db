/*
 * Describes one company-defined field: its type, title and options as read from JSON, the form row
 * that shows it, and the conversion and check of its values. Raw values pass through
 * objectForValue into the form the record stores, displayText turns stored values into what a row
 * shows, and validateValue judges them before a save. Ids are kept as text throughout, so options
 * and chosen values can be compared whichever JSON type they came in.
 */
#include "crm/foundation/CrmCustomField.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmJsonMembers.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/forms/GNForm.h"
#include "crm/foundation/forms/GNFormField.h"

namespace {

constexpr const char* kCustomChoiceSeparator = "、";

} // namespace

// Gives one text for an id sent as a string or a number. What cannot be an id, such as 1.5, null
// or an object, gives an empty text, and the record then drops that definition or value.
std::string CrmCustomField::idText(const Json& id)
{
    if (id.is_string())
        return id.get<std::string>();
    if (id.is_number_integer() || id.is_number_unsigned())
        return jsonDescription(id);
    if (id.is_number_float()) {
        const double d = id.get<double>();
        // The bound is 2^53, up to which a double holds every whole number exactly; beyond it, two
        // different ids could end up as the same text.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            return GNValue::number(d).textForm();
    }
    return "";
}

namespace {

GNValue customTextOfScalar(const GNValue& v)
{
    if (v.isNumber() || v.isText())
        return GNValue::text(v.textForm());
    return v;
}

} // namespace

// JSON that is no object leaves the members at their defaults, with an empty id by which the
// reader of the list can discard the field.
CrmCustomField::CrmCustomField(const Json& dict)
{
    if (!dict.is_object())
        return;
    if (auto it = dict.find("id"); it != dict.end())
        fieldId_ = idText(*it);
    type_ = jsonIntegerAtPath(dict, "type", 0);
    name_ = jsonStringAtPath(dict, "name");
    orderIndex_ = jsonIntegerAtPath(dict, "orderIndex", 0);
    if (type_ == kTypeOption || type_ == kTypeMultipleOption) {
        const Json& items = crmArrayAtPath(dict, "optionList/optionItemList");
        for (const auto& item : items) {
            if (!item.is_object())
                continue;
            GNValue::Dictionary option;
            // Option ids become texts like the chosen ids do, since displayText finds an option by
            // comparing texts.
            option["id"] = GNValue::text(idText(item.contains("id") ? item["id"] : Json()));
            option["name"] = GNValue::text(jsonStringAtPath(item, "name"));
            options_.mutableList().push_back(GNValue::dictionary(std::move(option)));
        }
    }
}

std::function<void(const std::string&, double)>& CrmCustomField::messageHook()
{
    // One hook shared by all fields. It is empty until someone assigns it through the returned
    // reference, so callers have to test it before the call.
    static std::function<void(const std::string&, double)> hook;
    return hook;
}

std::string CrmCustomField::gnFormType(std::int64_t style) const
{
    // Style 0 picks the first entry of each table below and style 1 the second; any other style
    // falls to the last, which holds the label types.
    const int column = style == 0 ? 0 : (style == 1 ? 1 : 2);
    switch (type_) {
    case kTypeNumber: {
        static const char* types[] = { gnform::kTypeNumber, gnform::kTypeLabel2Edit, gnform::kTypeLabel };
        return types[column];
    }
    case kTypeDateTime: {
        static const char* types[] = { gnform::kTypeDateTime, gnform::kTypeDateTime, gnform::kTypeDateLabel };
        return types[column];
    }
    case kTypeOption: {
        static const char* types[] = { gnform::kTypeOption, gnform::kTypeOption, gnform::kTypeLabel };
        return types[column];
    }
    case kTypeMultipleOption: {
        static const char* types[] = { gnform::kTypeMutipleOption, gnform::kTypeMutipleOption, gnform::kTypeLabel };
        return types[column];
    }
    // Serves text fields and also any type number not handled above, so an unknown type still gets
    // a usable row.
    default: {
        static const char* types[] = { gnform::kTypeLongText, gnform::kTypeLabel2Edit, gnform::kTypeLabel };
        return types[column];
    }
    }
}

// Zero stands for no limit: gnFormField then leaves the length key out of the row.
std::int64_t CrmCustomField::maxLength() const
{
    if (type_ == kTypeText)
        return 5000;
    if (type_ == kTypeNumber)
        return 16;
    return 0;
}

std::string CrmCustomField::displayText(const GNValue& value) const
{
    return displayText(type_, options_.asList(), value);
}

std::string CrmCustomField::displayText(std::int64_t type, const GNValue::List& options, const GNValue& value)
{
    if (type == kTypeOption || type == kTypeMultipleOption) {
        // An id that matches no option gives an empty name, which the list below skips. With
        // options 1 "A" and 2 "B", the list 1, 9, 2 shows as "A、B", without a doubled separator.
        auto nameOf = [&options](const GNValue& id) -> std::string {
            const std::string text = id.textForm();
            for (const auto& option : options)
                if (option["id"].textForm() == text)
                    return option["name"].asText();
            return "";
        };
        if (!value.isList())
            return nameOf(value);
        // Several options show each chosen option's name.
        std::string out;
        for (const auto& id : value.asList()) {
            std::string name = nameOf(id);
            if (name.empty())
                continue;
            if (!out.empty())
                out += kCustomChoiceSeparator;
            out += name;
        }
        return out;
    }
    // Only a real date is formatted; anything else in a date-time field falls through to its plain
    // text.
    if (type == kTypeDateTime && value.isDate())
        return gnDateTimeText(value.asDateSeconds());
    return value.textForm();
}

GNFieldDict CrmCustomField::gnFormField(std::int64_t style) const
{
    // A record of hundreds of custom fields builds one row per field each
    // time its form is shown: the keys go in in their sorted order, each at
    // the end, so that no insertion has to search the row.
    GNFieldDict dict;
    // The hint saves work only if each key sorts after those before it, so a new key belongs at
    // its sorted place in the calls below. A key appended twice would keep its first value.
    auto append = [&dict](const char* key, GNValue value) { dict.emplace_hint(dict.end(), key, std::move(value)); };
    const bool choice = type_ == kTypeOption || type_ == kTypeMultipleOption;
    if (type_ == kTypeMultipleOption)
        append(gnform::kClass, GNValue::valueClass(GNValueClass::Kind::Array));
    else if (type_ == kTypeOption)
        append(gnform::kClass, GNValue::valueClass(GNValueClass::Kind::Text));
    append(gnform::kKey, GNValue::text(fieldId_));
    if (maxLength() > 0)
        append(gnform::kMaxLength, GNValue::integer(maxLength()));
    // Style 2 shows choices as a label, where nothing can be picked, so the row goes without the
    // option ids.
    if (choice && style != 2) {
        GNValue::List ids;
        ids.reserve(options_.count());
        for (const auto& option : options_.asList())
            ids.push_back(option["id"]);
        append(gnform::kOptions, GNValue::list(std::move(ids)));
    }
    // Records the type of style 0 whatever style was asked for, so a row shown as a label still
    // tells what kind of field it stands for.
    append(gnform::kRealType, GNValue::text(gnFormType(0)));
    append(gnform::kTitle, GNValue::text(name_));
    append(gnform::kTitleUp, GNValue::boolean(true));
    append(gnform::kType, GNValue::text(gnFormType(style)));
    if (choice || type_ == kTypeDateTime) {
        // Captures the type and options instead of `this`, so a row may outlive the field that
        // made it. That is also why the displayText used here is static.
        append(gnform::kValueTransformer, GNValue::transformer([type = type_, options = options_](const GNValue& v) {
            return GNValue::text(displayText(type, options.asList(), v));
        }));
    }
    return dict;
}

GNValue CrmCustomField::gnFormRow(std::int64_t style) const
{
    // Styles outside the cached range get a fresh row on every call. The test for negatives has to
    // come before the cast to size_t, which would turn them into huge indexes.
    if (style < 0 || style >= static_cast<std::int64_t>(rows_.size()))
        return GNValue::dictionary(gnFormField(style));
    auto& row = rows_[static_cast<std::size_t>(style)];
    if (row.isNone())
        row = GNValue::dictionary(gnFormField(style));
    return row;
}

// Brings a value from the record's JSON into the form that the rows and validateValue expect. An
// empty result tells the record to store nothing.
GNValue CrmCustomField::objectForValue(const GNValue& value) const
{
    switch (type_) {
    case kTypeText:
    case kTypeOption:
        return value.isNothing() ? GNValue() : GNValue::text(value.textForm());
    case kTypeNumber:
        // A number keeps its exact digits: rounding it here would change the
        // stored value on the next save of any other field.
        return value.isNumber() ? GNValue::text(value.textForm()) : value;
    case kTypeDateTime: {
        if (!value.isText())
            return {};
        const std::string& text = value.asText();
        // Only plain digits count as a time; "0", signs, decimals and an empty text all mean that
        // no date is set.
        if (text.empty() || text == "0" || text.find_first_not_of("0123456789") != std::string::npos)
            return {};
        // The text counts milliseconds and the date seconds, with the fraction dropped:
        // "1700000000999" becomes 1700000000.
        return GNValue::date(std::floor(GNValue::text(text).asDouble() / 1000));
    }
    case kTypeMultipleOption: {
        if (value.isText()) {
            GNValue::List ids;
            const std::string& text = value.asText();
            std::size_t start = 0;
            // "3,5" gives the ids "3" and "5". An empty text skips the loop and gives an empty
            // list, not a list with one empty id; a trailing comma, as in "3,", does add an empty
            // last id.
            while (!text.empty()) {
                auto at = text.find(',', start);
                ids.push_back(GNValue::text(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
                if (at == std::string::npos)
                    break;
                start = at + 1;
            }
            return GNValue::list(std::move(ids));
        }
        // Numbers in the list become texts, so 3 and "3" both match the option with id "3".
        if (value.isList()) {
            GNValue::List ids;
            for (const auto& e : value.asList())
                ids.push_back(customTextOfScalar(e));
            return GNValue::list(std::move(ids));
        }
        return value;
    }
    default:
        return value;
    }
}

// Expects values in the form objectForValue gives: a list for several options, a date for a
// date-time. The raw text "3,5" would fail for a multiple option.
bool CrmCustomField::validateValue(const GNValue& value) const
{
    switch (type_) {
    case kTypeMultipleOption:
        return value.isList();
    case kTypeDateTime:
        return value.isDate();
    case kTypeNumber: {
        const std::string text = value.textForm();
        // An empty text passes, so a user can clear a number field.
        if (text.empty() || CrmUtil::isNumber(text))
            return true;
        // The message is optional, the refusal is not: without a hook the value still fails,
        // silently.
        if (auto& hook = messageHook())
            hook(kNumberMessage, 2);
        return false;
    }
    // Texts and single options are accepted as they are; maxLength is not enforced here but only
    // handed to the form row.
    default:
        return true;
    }
}

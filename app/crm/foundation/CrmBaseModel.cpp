/*
 * Turns a CRM record's JSON into operations, custom field definitions and values, and later turns
 * the values back into a request. Values sit in one dictionary keyed by field id: reading fills
 * it, the form engine reaches it through the undefined-key methods, and the check and the request
 * read from it. Definitions are read before values because each value is converted by the
 * definitions that carry its id. Subclasses add their own properties through propertyDic,
 * makeEmpty and copy.
 */
#include "crm/foundation/CrmBaseModel.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmJsonMembers.h"

CrmBaseModel::~CrmBaseModel() = default;

const GNFieldTable& CrmBaseModel::classFieldTable()
{
    static const GNFieldTable table("CrmBaseModel", nullptr);
    return table;
}

const GNFieldTable& CrmBaseModel::fieldTable() const
{
    // The base's own state (definitions, values, operations) is no row of
    // any record's form: its table lists no property.
    return classFieldTable();
}

void CrmBaseModel::initWithDictionary(const Json& dict)
{
    setOperationsWithDic(dict);
    setCustomFieldsWithDic(dict);
    setDataByPropertyDicWithDic(dict);
}

void CrmBaseModel::setDataByPropertyDicWithDic(const Json& dict)
{
    // A path that isAbsent reports as empty is not skipped: its property is still set, with an
    // empty GNValue, so a setter must be ready to take one.
    for (const auto& [property, path] : propertyDic()) {
        const Json value = jsonObjectAtPath(dict, path);
        setValueForKey(property, isAbsent(value) ? GNValue() : GNValue::fromJson(value));
    }
}

void CrmBaseModel::setOperationsWithDic(const Json& dict)
{
    // Read in place: a list of hundreds of records copied each record's
    // array before taking its texts.
    const Json& operations = crmArrayAtPath(dict, "operations");
    std::vector<std::string> codes;
    codes.reserve(operations.size());
    for (const auto& code : operations)
        if (code.is_string())
            codes.push_back(code.get<std::string>());
    // Assigned even when no code was found. An empty list therefore means the record was read and
    // grants nothing, while an unset optional means no operations were given; hasAuthorization
    // answers false to both.
    operations_ = std::move(codes);
}

bool CrmBaseModel::hasAuthorization(const std::string& code) const
{
    if (!operations_)
        return false;
    for (const auto& c : *operations_)
        if (c == code)
            return true;
    return false;
}

void CrmBaseModel::setCustomFieldsWithDic(const Json& dict)
{
    customFields_.clear();
    // A definition without a usable id is dropped, since values, form keys and request items are
    // all matched by that id.
    for (const auto& definition : crmArrayAtPath(dict, "customFieldList")) {
        auto field = std::make_shared<CrmCustomField>(definition);
        if (!field->fieldId().empty())
            customFields_.push_back(std::move(field));
    }
    // The values arrive as a text that itself holds JSON, so they need a second parse. Without
    // that text the definitions read above still stand, and the form can show rows for them.
    const std::string text = jsonStringAtPath(dict, kCustomFieldKey);
    if (text.empty())
        return;
    // The definitions by id, each id's in their order: a record of hundreds
    // of custom fields looked every value's id up among all of them.
    using Named = std::pair<std::string_view, const CrmCustomField*>;
    // Compares ids alone, so that equal_range finds every definition of an id whatever its
    // pointer. The string views point into the fields held by customFields_, which must not change
    // while this list is in use.
    const auto byName = [](const Named& a, const Named& b) { return a.first < b.first; };
    std::vector<Named> definitions;
    definitions.reserve(customFields_.size());
    for (const auto& field : customFields_)
        definitions.emplace_back(field->fieldId(), field.get());
    std::stable_sort(definitions.begin(), definitions.end(), byName);
    const Json parsed = dictionaryWithJsonString(text);
    for (const auto& item : crmArrayAtPath(parsed, "customValueItemList")) {
        if (!item.is_object())
            continue;
        // Passing both sides through idText lets a numeric id meet a textual one: an item with id
        // 12 finds the definition whose id is "12".
        const std::string id = CrmCustomField::idText(item.contains("id") ? item["id"] : Json());
        auto it = item.find("value");
        if (id.empty() || it == item.end() || it->is_null())
            continue;
        GNValue value = GNValue::fromJson(*it);
        // Several definitions of one id each convert the previous result; a
        // value no definition names is kept as it came.
        const auto [first, last] = std::equal_range(definitions.begin(), definitions.end(), Named { id, nullptr }, byName);
        // An empty result ends the chain and nothing is stored. For example, the text "0" under a
        // date-time definition converts to an empty value, so the record gets no entry for that
        // id.
        for (auto at = first; at != last && !value.isNone(); ++at)
            value = at->second->objectForValue(value);
        if (!value.isNone())
            customFieldValues_[id] = std::move(value);
    }
}

void CrmBaseModel::insertCustomFieldsWithStyle(std::int64_t style, GNValue::List& fields, std::size_t index) const
{
    fields.reserve(fields.size() + customFields_.size());
    for (std::size_t i = 0; i < customFields_.size(); ++i) {
        GNValue row = customFields_[i]->gnFormRow(style);
        if (i == 0)
            row.set(gnform::kHeader, GNValue::text(""));
        // Clamped to the current end, so an index past the list appends in definition order. With
        // 3 rows and index 10, the first field goes to min(10, 3) = 3 and the second to min(11, 4)
        // = 4.
        const std::size_t at = std::min(index + i, fields.size());
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    }
}

// Walks the definitions, so a value without a definition is not checked, and a field without a
// value passes. Stopping at the first failure also means that at most one message reaches the user
// through the field's hook.
bool CrmBaseModel::validateCustomFieldValue() const
{
    for (const auto& field : customFields_) {
        auto it = customFieldValues_.find(field->fieldId());
        if (it == customFieldValues_.end() || it->second.isNothing())
            continue;
        if (!field->validateValue(it->second))
            return false;
    }
    return true;
}

const CrmCustomField* CrmBaseModel::definition(const std::string& fieldId) const
{
    for (const auto& field : customFields_)
        if (field->fieldId() == fieldId)
            return field.get();
    return nullptr;
}

GNValue CrmBaseModel::valueForUndefinedKey(const std::string& key) const
{
    auto it = customFieldValues_.find(key);
    return it == customFieldValues_.end() ? GNValue() : it->second;
}

void CrmBaseModel::setValueForUndefinedKey(const std::string& key, const GNValue& value)
{
    // An empty GNValue leaves the stored entry as it was; this method cannot be used to remove
    // one.
    if (value.isNone())
        return;
    GNValue stored = value;
    // Number and text fields hold texts: a number typed into a number row
    // keeps its digits as typed.
    if (const auto* field = definition(key)) {
        // Matches what objectForValue does on reading: a 5 set on a number field is stored as the
        // text "5". Numbers for other types, or for ids without a definition, are stored
        // unchanged.
        const auto type = field->type();
        if ((type == CrmCustomField::kTypeNumber || type == CrmCustomField::kTypeText
             || type == CrmCustomField::kTypeOption) && value.isNumber())
            stored = GNValue::text(value.textForm());
    }
    customFieldValues_[key] = std::move(stored);
}

// Both steps are virtual. A subclass has to override makeEmpty to get its own class back, and
// extend copy to carry its own fields.
std::shared_ptr<CrmBaseModel> CrmBaseModel::copyWithZone() const
{
    // The receiver's class makes the record and takes over what it knows.
    auto copied = makeEmpty();
    copied->copy(*this);
    return copied;
}

void CrmBaseModel::copy(const CrmBaseModel& other)
{
    operations_ = other.operations_;
    customFields_ = other.customFields_;
    customFieldValues_ = other.customFieldValues_;
}

Json CrmBaseModel::toSearchParam(CrmParamFailure* failure) const
{
    Json param = Json::object();
    if (customFieldValues_.empty())
        return param;
    Json items = Json::array();
    std::set<std::string> sent;
    // Adds an id once at most. This lets the second loop below run over all the values without
    // repeating those already sent, and covers two definitions sharing an id.
    auto add = [&](const std::string& id, const GNValue& value) {
        if (value.isNothing() || !sent.insert(id).second)
            return;
        Json converted = crmParamFromValue(value, GNValue::text(""), failure);
        // A value that could not be converted still goes out, as an empty text, so its id stays in
        // the request; the caller learns of trouble through `failure`.
        if (converted.is_discarded())
            converted = "";
        items.push_back(Json { { "id", id }, { "value", std::move(converted) } });
    };
    // In the definitions' order, then values no definition names.
    for (const auto& field : customFields_) {
        auto it = customFieldValues_.find(field->fieldId());
        if (it != customFieldValues_.end())
            add(it->first, it->second);
    }
    // With definitions 7 and 3 and values for 3, 7 and 9, the first loop adds 7 and 3, and this
    // one adds only 9.
    for (const auto& [id, value] : customFieldValues_)
        add(id, value);
    if (!items.empty())
        param["customValueList"] = Json { { "customValueItemList", std::move(items) } };
    return param;
}

/*
 * Collects the values of a form's cells one at a time and builds the request body from them. Each
 * pack call adds to one of two stores: sub-forms are appended to the children, and other fields
 * are written into the properties under their id. A body can then be copied out, leaving the
 * packer as it was, or moved out, leaving it ready for another form.
 */
#include "approvals/ReviewFormPacker.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReviewTimeMath.h"

ReviewFormPacker::ReviewFormPacker(Options options)
    : options_(options)
    , properties_(Json::object())
    , children_(Json::array())
{
}

bool ReviewFormPacker::holdsJsonText(ReviewFieldType type)
{
    // pack() asks this before parsing a text. Sub-forms are listed too, though pack() handles them
    // before it gets that far.
    return type == ReviewFieldType::TimeRange || type == ReviewFieldType::Period
        || type == ReviewFieldType::Attachment || type == ReviewFieldType::Subform;
}

std::string ReviewFormPacker::convertObj2String(const Json& value)
{
    if (isAbsent(value) || value.is_null())
        return {};
    if (value.is_array() || value.is_object())
        return value.empty() ? std::string() : jsonStringFromObject(value);
    if (value.is_string())
        return value.get<std::string>();
    return jsonDescription(value);
}

void ReviewFormPacker::pack(const std::string& fieldId, ReviewFieldType type, const Json& value)
{
    // A sub-form adds an entry even when its value is missing or unreadable, with an empty
    // "children" list. Packing the same id twice appends two entries, whereas a property is
    // overwritten.
    if (type == ReviewFieldType::Subform) {
        Json records = value.is_array() ? value
            : value.is_string()        ? dictionaryWithJsonString(value.get<std::string>())
                                       : jsonAbsent();
        if (!records.is_array())
            records = Json::array();
        Json kept = Json::array();
        // Each record is taken by copy, so it can be completed and moved without touching the
        // caller's value.
        for (auto record : records) {
            if (!record.is_object())
                continue;
            if (!isNonEmptyArray(jsonObjectAtPath(record, "children")))
                record["children"] = Json::array();
            kept.push_back(std::move(record));
        }
        children_.push_back({ { "children", std::move(kept) }, { "id", fieldId }, { "properties", Json::object() } });
        return;
    }
    if (value.is_array() || value.is_object()) {
        properties_[fieldId] = value;
        return;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty())
            return;
        if (holdsJsonText(type) || options_.parseJsonTextOfAnyField) {
            Json parsed = dictionaryWithJsonString(text);
            if (parsed.is_array() || parsed.is_object()) {
                properties_[fieldId] = std::move(parsed);
                return;
            }
        }
        // Reached also by a JSON kind whose text does not parse to a container, so that text is
        // sent unchanged.
        properties_[fieldId] = text;
        return;
    }
    std::string text = convertObj2String(value);
    if (!text.empty())
        properties_[fieldId] = std::move(text);
}

void ReviewFormPacker::packPeriod(const std::string& fieldId, const Json& value, std::int64_t totalHalfUnits,
    bool hourMode)
{
    // The items may come as an array or as its JSON text; anything else becomes an empty list, so
    // a period is written even without items.
    Json items = value.is_array() ? value
        : value.is_string()       ? dictionaryWithJsonString(value.get<std::string>())
                                  : jsonAbsent();
    if (!items.is_array())
        items = Json::array();
    properties_[fieldId] = { { "sum", reviewPeriodSum(totalHalfUnits) }, { "accuracy", hourMode ? "hour" : "day" },
        { "items", std::move(items) } };
}

Json ReviewFormPacker::body(const std::string& formId) const
{
    return { { "id", formId }, { "properties", properties_ }, { "children", children_ } };
}

Json ReviewFormPacker::takeBody(const std::string& formId)
{
    Json made = Json::object();
    made["id"] = formId;
    made["properties"] = std::move(properties_);
    made["children"] = std::move(children_);
    // Moving leaves both stores null, so they are reset; otherwise a next form without fields
    // would send null in place of {} and [].
    properties_ = Json::object();
    children_ = Json::array();
    return made;
}

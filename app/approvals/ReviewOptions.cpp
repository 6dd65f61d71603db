/*
 * Turns the options of a choice field and its stored value into the indexes of the chosen options,
 * and indexes into display text. Both choice functions first collect the options marked as
 * selected, then let a stored value replace that result, so the marks act as a default. Indexes
 * are positions in the items array, and titles are built in the same order, so one index fits
 * both.
 */
#include "approvals/ReviewOptions.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReviewFieldRules.h"

namespace {

// "selected" of a checkbox option: a number, a boolean or a text of digits.
bool checkboxOptionSelected(const Json& option)
{
    Json selected = jsonObjectAtPath(option, "selected");
    if (selected.is_boolean())
        return selected.get<bool>();
    if (selected.is_number())
        return selected.get<double>() != 0;
    // Tested by characters and not converted, so a long run of digits cannot overflow: "007" is
    // selected, "00" is not, and "-1" or "1a" fail the digit test.
    if (selected.is_string()) {
        const auto& text = selected.get_ref<const std::string&>();
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        return text.find_first_not_of('0') != std::string::npos;
    }
    return false;
}

std::optional<int> indexWithin(std::int64_t index, std::size_t count)
{
    // With 3 items, 0 to 2 pass, while -1 and 3 give nothing; an empty list refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return std::nullopt;
    return static_cast<int>(index);
}

} // namespace

Json reviewOptionItems(const Json& field)
{
    Json items = jsonObjectAtPath(field, "properties/items");
    if (items.is_string())
        items = dictionaryWithJsonString(items.get<std::string>());
    return items.is_array() ? items : Json::array();
}

std::string reviewOptionTitle(const Json& option)
{
    if (option.is_string())
        return option.get<std::string>();
    return jsonStringAtPath(option, "value");
}

std::vector<std::string> reviewOptionTitles(const Json& items)
{
    std::vector<std::string> titles;
    for (const auto& option : items)
        titles.push_back(reviewOptionTitle(option));
    return titles;
}

std::optional<int> reviewSelectChoice(const Json& field)
{
    Json items = reviewOptionItems(field);
    std::optional<int> choice;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].is_object() && reviewBoolValue(jsonObjectAtPath(items[i], "selected"))) {
            choice = static_cast<int>(i);
            break;
        }
    }
    // A non-empty text replaces the mark even when its index is out of range, which leaves no
    // choice; a value of another type leaves the mark in place.
    Json value = jsonObjectAtPath(field, "value");
    if (value.is_string() && !reviewValueText(field).empty())
        choice = indexWithin(reviewIntegerValue(value), items.size());
    return choice;
}

std::set<int> reviewCheckboxChoice(const Json& field)
{
    Json items = jsonArrayAtPath(field, "properties/items");
    std::set<int> choice;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (checkboxOptionSelected(items[i]))
            choice.insert(static_cast<int>(i));
    Json value = jsonObjectAtPath(field, "value");
    if (isAbsent(value))
        return choice;
    // From here the marks no longer count, so a stored empty array means that nothing is chosen.
    choice.clear();
    auto add = [&](std::int64_t index) {
        if (auto kept = indexWithin(index, items.size()))
            choice.insert(*kept);
    };
    Json indexes = value.is_array() ? value : jsonAbsent();
    if (!value.is_array()) {
        std::string text = jsonDescription(value);
        if (text.empty())
            return choice;
        // A text is tried as JSON first: an array gives several indexes, an object chooses
        // nothing, and other text is read as one index.
        Json parsed = dictionaryWithJsonString(text);
        if (parsed.is_array())
            indexes = parsed;
        else if (parsed.is_object())
            return choice;
        else
            add(reviewIntegerValue(Json(text)));
    }
    if (indexes.is_array())
        for (const auto& element : indexes)
            add(reviewIntegerValue(element));
    return choice;
}

std::string reviewChoiceText(const std::vector<std::string>& titles, const std::set<int>& choice)
{
    std::string text;
    // The set runs in ascending order, so titles follow the options: 2 and 0 chosen from A, B, C
    // give "A、C".
    for (int index : choice) {
        if (index < 0 || static_cast<std::size_t>(index) >= titles.size())
            continue;
        if (!text.empty())
            text += "、";
        text += titles[static_cast<std::size_t>(index)];
    }
    return text;
}

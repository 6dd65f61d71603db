// Approval form definitions as "options/{id}" brings them: every field read
// the way the form engine reads it (its cell type, options, choices, ranges
// and settings) and packed into the body the composer sends.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/CalendarAdditions.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewFormPacker.h"
#include "approvals/ReviewOptions.h"
#include "approvals/ReviewTimeMath.h"

namespace {

// Many results are dropped on purpose: those calls just have to get through any field without a
// fault. fuzzCheck covers the results that have a rule of their own.
void readField(const Json& field, ReviewFormPacker& packer)
{
    // The cell type may depend on whether the form can be edited, so both cases are read.
    for (bool editable : { true, false }) {
        const ReviewFieldType type = stringToEnum(cellTypeValueFromDict(field, editable));
        fuzzCheck(static_cast<int>(type) >= 0 && static_cast<int>(type) <= kReviewFieldTypeCount,
            "a field's type is one of the codes");
    }
    reviewTitle(field);
    reviewPlaceholder(field);
    reviewIsRequired(field);
    reviewIsInFormula(field);
    isEmptyValueCell(field);
    isReasonHiddenCell(field);

    const Json items = reviewOptionItems(field);
    const auto titles = reviewOptionTitles(items);
    // A select's choice must be a valid index into the options. A checkbox's rows are held just to
    // being non-negative, and reviewChoiceText gets them as they are.
    if (auto choice = reviewSelectChoice(field))
        fuzzCheck(*choice >= 0 && static_cast<std::size_t>(*choice) < items.size(), "a select chooses an option");
    const auto chosen = reviewCheckboxChoice(field);
    for (int index : chosen)
        fuzzCheck(index >= 0, "a checkbox chooses no negative row");
    reviewChoiceText(titles, chosen);

    const std::string value = reviewValueText(field);
    isValidDecimalNumber(value, reviewIntegerValue(jsonObjectAtPath(field, "DecimalsLimited")));
    checkAmountChange(value, value);
    reviewUrlToOpen(value);
    // A round trip: escaping and then unescaping must return the same text, whatever characters
    // the field's value holds.
    fuzzCheck(unescapedJson(escapedJSON(value)) == value, "escaping a text for JSON is undone");
    if (auto range = reviewRangeOfValue(jsonObjectAtPath(field, "value"))) {
        const auto& calendar = Calendar::defaultCalendar();
        reviewRangeSummary(reviewHalfUnits(static_cast<std::int64_t>(range->startMs),
            static_cast<std::int64_t>(range->endMs), false, calendar), false);
    }

    const std::string id = jsonStringAtPath(field, "id");
    // Packing goes by the field's own "type", not by the cell type checked above. A period has its
    // own packing call.
    const ReviewFieldType type = stringToEnum(jsonStringAtPath(field, "type"));
    if (type == ReviewFieldType::Period)
        packer.packPeriod(id, jsonObjectAtPath(field, "value"), 0, false);
    else
        packer.pack(id, type, jsonObjectAtPath(field, "value"));
}

// One packer takes all the fields, so repeated ids within a form meet in the same body.
void fuzzApprovalForm(std::string_view data)
{
    const Json form = dictionaryWithJsonString(data);
    ReviewFormPacker packer;
    for (const auto& field : jsonArrayAtPath(form, "children"))
        readField(field, packer);
    // The form itself is read as a field too, so an input without "children" still reaches the
    // field code.
    readField(form, packer);
    // Turned into text to exercise serialization of the packed body; the text itself is not
    // checked.
    jsonStringFromObject(packer.body(jsonStringAtPath(form, "id")));
}

[[maybe_unused]] const bool registeredApprovalForm = registerFuzzTarget("approvalform", fuzzApprovalForm);

} // namespace

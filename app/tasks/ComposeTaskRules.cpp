/*
 * Decides whether a task can be sent or its composer closed, and converts between the composer's
 * fields and JSON. checkContent and checkNeedSaveDraft share the same trimming and length test;
 * buildSpecificJson writes into a body the caller already has, and restoreDraft reads a stored one
 * back.
 */
#include "tasks/ComposeTaskRules.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "platform/foundation/Utf16.h"
#include "tasks/TaskEditing.h"

namespace composetask {

namespace {

std::string trimmed(const std::string& text)
{
    constexpr const char* kBlank = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlank);
    // Blank text has to return here, since substr throws when it starts at npos.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

bool tooLong(const std::string& description)
{
    // Counts UTF-16 units after trimming, so blanks at either end do not use up the limit.
    return platform::utf16Length(trimmed(description)) > kMaxContentLength;
}

} // namespace

std::string tooLongText()
{
    return "任务内容不能超过" + std::to_string(kMaxContentLength) + "字";
}

std::optional<std::string> checkContent(const std::string& title, const std::string& description)
{
    if (trimmed(title).empty())
        return std::string(kNoContentText);
    if (tooLong(description))
        return tooLongText();
    return std::nullopt;
}

Leave checkNeedSaveDraft(const LeaveState& state)
{
    // A composer opened from a draft asks even when its fields are now empty or too long.
    if (state.fromDraft)
        return Leave::AskToSave;
    if (trimmed(state.title).empty() && trimmed(state.description).empty() && state.pictures == 0 && state.files == 0
        && state.customers == 0)
        return Leave::Close;
    if (tooLong(state.description))
        return Leave::RefuseTooLong;
    return Leave::AskToSave;
}

void buildSpecificJson(Json& body, const TaskFields& fields)
{
    body["title"] = fields.title;
    // Without a selection, a type already in the body stays, unlike the due date, which is erased
    // below.
    if (fields.selectedType)
        body["type"] = *fields.selectedType;
    body["principalIds"] = Contact::toIds(fields.principals);
    body["userScope"] = Contact::toIds(fields.userScope);
    body["groupScope"] = Contact::toIds(fields.groupAndDepartments);
    body["receiptRequired"] = fields.receiptRequired ? "1" : "0";
    body["priority"] = fields.priority;
    // Rounded to whole seconds, then turned into milliseconds as text: 1700000000.4 becomes
    // "1700000000000".
    if (fields.dueDate)
        body["dueDate"] = std::to_string(std::llround(*fields.dueDate)) + "000";
    else
        body.erase("dueDate");
}

void buildWorkType(Json& body)
{
    body["workType"] = kWorkType;
}

RestoredDraft restoreDraft(const Json& draft)
{
    RestoredDraft restored;
    restored.title = jsonStringAtPath(draft, "title");
    restored.content = jsonStringAtPath(draft, "content");
    // The key's presence decides: a type stored as an empty string comes back as a set, empty
    // value, not as no selection.
    if (draft.is_object() && draft.contains("type"))
        restored.selectedType = jsonStringAtPath(draft, "type");
    restored.principals = Contact::fromDicts(jsonArrayAtPath(draft, "principalIdsInfo"));
    restored.scope = composeScopeFromDraft(draft);
    restored.dueDate = taskediting::momentOfDueDate(jsonStringAtPath(draft, "dueDate"));
    return restored;
}

} // namespace composetask

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "crm/foundation/forms/GNValue.h"
#include "platform/foundation/Json.h"

// What the contract, payment-plan and payment-record records share: reading
// ids, dates and remarks from a reply, the remarks' part of a body, form
// rows and the checks of stages.
namespace crmcontract {

// A 64-bit id under `key`: a whole number above 0, or its digits as text.
// A missing entry, 0 or anything else is no id (nothing is ever asked of
// "…/0/…").
std::optional<std::int64_t> idAt(const Json& dict, const char* key);
// Milliseconds since 1970 (a number or a text of digits) as whole seconds;
// nothing when missing or no number.
std::optional<double> secondsAt(const Json& dict, const char* key);
// The date as milliseconds for a body, or "" for none.
Json millisecondsOrEmpty(const std::optional<double>& seconds);
// An id for a body, or "" for none.
Json idOrEmpty(const std::optional<std::int64_t>& id);

// {"content": "description" or "", "files": the records of
// "newAttachments", "images": the URLs of "attachments" split at ","}.
GNValue remarksFrom(const Json& dict);
GNValue emptyRemarks();
// A copy with lists of its own.
GNValue copyRemarks(const GNValue& remarks);
// "description", "attachments" (picture URLs joined, pictures uploaded
// first) and "newAttachments" (attachment dictionaries).
void putRemarks(Json& body, const GNValue& remarks, CrmParamFailure* failure);

// A form row with "key", "title", "type" and "titleUp".
GNValue row(const char* key, const char* title, const std::string& type);
// "longtext", "label2edit" and "label" for styles 0, 1 and 2.
const char* plainFieldType(std::int64_t style);

// The stage text typed or delivered ("3"; a number gives its digits).
std::string stageText(const GNValue& stage);
// A stage is 1 to 30 written in digits alone: "1.5", "2-", "3a", "0" and
// "31" are none.
std::optional<std::int64_t> validStage(const std::string& text);
// One more than the highest stage of 1 or more; 1 when there is none.
std::int64_t proposedStage(const std::vector<std::string>& stages);

// A user picked in the directory: the id (a whole number above 0) and the
// directory's full name of it; nothing for no such id.
std::optional<std::pair<std::int64_t, std::string>> pickedUser(const std::string& userId);
// A text as a form row wrote it (typed text, or the text of a value).
std::string textOf(const GNValue& value);
// A date a form row wrote, or nothing.
std::optional<double> dateOf(const GNValue& value);
// The date a form row shows.
GNValue dateValue(const std::optional<double>& seconds);

} // namespace crmcontract

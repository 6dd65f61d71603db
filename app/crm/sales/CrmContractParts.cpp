/*
 * Converts what the contract records share in both directions: loosely typed JSON of a reply into
 * optionals and form values, and these back into a request body. A missing or unusable id or date
 * becomes nothing when read, and nothing becomes an empty text when written. Remarks travel as one
 * dictionary with the keys content, files and images, on which reading, copying and writing must
 * agree. The stage helpers work on text, so a stage can be checked as it was typed.
 */
#include "crm/sales/CrmContractParts.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmJsonMembers.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/forms/GNForm.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "crm/sales/CrmSalesIds.h"
#include "files/OAFileCenterRecord.h"

namespace crmcontract {

std::optional<std::int64_t> idAt(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return std::nullopt;
    auto it = dict.find(key);
    if (it == dict.end())
        return std::nullopt;
    auto id = crmIdNumber(*it);
    if (!id && it->is_number_float()) {
        // A whole number the server wrote with a fraction part.
        const double d = it->get<double>();
        // The range is tested before the cast, since converting a double outside 64 bits is
        // undefined. 42.0 survives the round trip and gives 42; 42.5 comes back as 42 and is
        // refused.
        if (d >= 1 && d < 9.0e18 && d == static_cast<double>(static_cast<std::int64_t>(d)))
            id = static_cast<std::int64_t>(d);
    }
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

std::optional<double> secondsAt(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return std::nullopt;
    auto it = dict.find(key);
    if (it == dict.end() || it->is_null())
        return std::nullopt;
    std::int64_t ms = 0;
    if (it->is_number_integer())
        ms = it->get<std::int64_t>();
    else if (it->is_number_float() && std::isfinite(it->get<double>()) && std::fabs(it->get<double>()) < 9.0e18)
        ms = static_cast<std::int64_t>(it->get<double>());
    else if (auto n = crmIdNumber(*it))
        ms = *n;
    else
        return std::nullopt;
    // Integer division drops the part of a second: 1700000000999 becomes 1700000000, so a date
    // read here and sent back ends in 000.
    return static_cast<double>(ms / 1000);
}

Json millisecondsOrEmpty(const std::optional<double>& seconds)
{
    if (!seconds)
        return "";
    // Rounded down before multiplying, so the body carries whole seconds: 12.7 gives 12000.
    return static_cast<std::int64_t>(std::floor(*seconds)) * 1000;
}

Json idOrEmpty(const std::optional<std::int64_t>& id)
{
    return id ? Json(*id) : Json("");
}

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractpartsfile {

// The one place that writes the three keys. A changed key must also change in copyRemarks and
// putRemarks, which look the entries up by name.
GNValue makeRemarks(std::string content, GNValue::List files, GNValue::List images)
{
    GNValue::Dictionary remarks;
    remarks["content"] = GNValue::text(std::move(content));
    remarks["files"] = GNValue::list(std::move(files));
    remarks["images"] = GNValue::list(std::move(images));
    return GNValue::dictionary(std::move(remarks));
}

} // namespace crmcontractpartsfile

using namespace crmcontractpartsfile;

GNValue remarksFrom(const Json& dict)
{
    GNValue::List files;
    for (const auto& record : CrmUtil::toOAFileCenterRecord(crmArrayAtPath(dict, "newAttachments")))
        files.push_back(GNValue::object(record));
    const std::string attachments = jsonStringAtPath(dict, "attachments");
    std::string content = jsonStringAtPath(dict, "description");
    // Most records of a list have no remarks at all: they share the one
    // empty value rather than each building its own.
    if (files.empty() && attachments.empty() && content.empty())
        return emptyRemarks();
    GNValue::List images;
    std::size_t start = 0;
    // The condition keeps an empty text from adding one empty picture; the break is what ends the
    // loop. For "a,b" the first round takes "a" and sets start to 2, the second finds no comma and
    // takes "b" as the last.
    while (!attachments.empty()) {
        const auto at = attachments.find(',', start);
        images.push_back(GNValue::text(attachments.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return makeRemarks(std::move(content), std::move(files), std::move(images));
}

GNValue emptyRemarks()
{
    // Shared by every record without remarks: a value is copied at its
    // first change (GNValue's dictionaries and lists are copy-on-write), so
    // no record ever sees another's edit.
    static const GNValue empty = makeRemarks("", {}, {});
    return empty;
}

// Rebuilds the dictionary from its three known entries, so other keys are not carried over.
GNValue copyRemarks(const GNValue& remarks)
{
    return makeRemarks(remarks["content"].textForm(), remarks["files"].asList(), remarks["images"].asList());
}

// Writes under the names that remarksFrom reads. The fallback is an empty text for pictures and an
// empty list for files, matching the text and the array a reply has there.
void putRemarks(Json& body, const GNValue& remarks, CrmParamFailure* failure)
{
    body["description"] = crmParamFromValueOrEmpty(remarks["content"], failure);
    body["attachments"] = crmParamFromValue(remarks["images"], GNValue::text(""), failure);
    body["newAttachments"] = crmParamFromValue(remarks["files"], GNValue::list({}), failure);
}

// Gives a row its basic entries; callers add an action, placeholder or transformer afterwards with
// set().
GNValue row(const char* key, const char* title, const std::string& type)
{
    using namespace gnform;
    GNFieldDict field;
    field[kKey] = GNValue::text(key);
    field[kTitle] = GNValue::text(title);
    field[kType] = GNValue::text(type);
    field[kTitleUp] = GNValue::boolean(true);
    return GNValue::dictionary(std::move(field));
}

const char* plainFieldType(std::int64_t style)
{
    using namespace gnform;
    // A style other than 0 and 1 ends as a plain label.
    return style == 0 ? kTypeLongText : style == 1 ? kTypeLabel2Edit : kTypeLabel;
}

std::string stageText(const GNValue& stage)
{
    return stage.textForm();
}

std::optional<std::int64_t> validStage(const std::string& text)
{
    // The length is tested first, so "007" is refused although its number is in range, and a long
    // run of digits is not parsed at all.
    const auto n = text.size() <= 2 ? crmIdNumber(text) : std::nullopt;
    if (!n || *n < 1 || *n > 30)
        return std::nullopt;
    return n;
}

// Stages 2, 5 and 3 take next from 1 to 3 to 6, and the last 3 no longer raises it, so order and
// duplicates do not matter.
std::int64_t proposedStage(const std::vector<std::string>& stages)
{
    std::int64_t next = 1;
    for (const auto& text : stages) {
        // Whatever the server stored: the leading whole number of its text.
        const auto stage = GNValue::text(text).asInt64();
        // INT64_MAX is left out because adding 1 would overflow; a stage below 1 fails the first
        // test, as next starts at 1.
        if (stage >= next && stage < INT64_MAX)
            next = stage + 1;
    }
    return next;
}

std::optional<std::pair<std::int64_t, std::string>> pickedUser(const std::string& userId)
{
    const auto id = crmIdNumber(userId);
    if (!id || *id <= 0)
        return std::nullopt;
    // Asked after the id has passed its check. A user the directory does not know still gives a
    // pair, with an empty name, so a caller cannot count on having a name.
    auto contact = QZContactDoc::instance().getContactWithId(userId);
    return std::make_pair(*id, contact ? contact->fullname() : std::string());
}

std::string textOf(const GNValue& value)
{
    return value.isText() ? value.asText() : value.textForm();
}

// The way from a row into a record; dateValue is the way back, and both keep a missing date as
// nothing.
std::optional<double> dateOf(const GNValue& value)
{
    if (value.isNothing())
        return std::nullopt;
    return value.asDateSeconds();
}

GNValue dateValue(const std::optional<double>& seconds)
{
    return seconds ? GNValue::date(*seconds) : GNValue();
}

} // namespace crmcontract

/*
 * Reads one report record from the server's JSON, taking each member on its own so that one bad
 * member does not spoil the rest. Texts go through reportText, nested records through
 * reportMember, whose result the constructor checks for kind before it reaches Contact or
 * WorkFile.
 */
#include "work/reports/QZReport.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"
#include "files/WorkFile.h"
#include "work/reports/ReportPeriods.h"

namespace {

std::string reportText(const Json& dict, const char* key)
{
    const auto found = dict.find(key);
    return found != dict.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a reference into dict or to the fallback, so both must outlive its use. The kind is not
// checked: a JSON null under the key comes back as null, not as the fallback.
const Json& reportMember(const Json& dict, const char* key, const Json& fallback)
{
    const auto found = dict.find(key);
    return found != dict.end() ? *found : fallback;
}

} // namespace

QZReport::QZReport(const Json& dict)
{
    static const Json emptyObject = Json::object();
    static const Json emptyArray = Json::array();
    const Json& source = dict.is_object() ? dict : emptyObject;
    reportId_ = reportText(source, "id");
    title_ = reportText(source, "title");
    content_ = reportText(source, "content");
    time_ = reportText(source, "createdAt");
    type_ = ReportPeriods::typeNameOfCode(reportText(source, "type"));

    const Json& creator = reportMember(source, "createdByIdInfo", emptyObject);
    createdByUser_ = Contact::fromDict(creator.is_object() ? creator : emptyObject);
    // Keeps createdByUser() non-null even when no contact could be built.
    if (!createdByUser_)
        createdByUser_ = std::make_shared<Contact>();

    const Json& files = reportMember(source, "newAttachments", emptyArray);
    if (files.is_array())
        for (const auto& file : files)
            if (file.is_object())
                files_.push_back(std::make_shared<WorkFile>(file));

    const Json& to = reportMember(source, "reportToIdsInfo", emptyArray);
    toUsers_ = Contact::fromDicts(to.is_array() ? to : emptyArray);
    const Json& scope = reportMember(source, "scopeInfo", emptyArray);
    toScope_ = Contact::fromDicts(scope.is_array() ? scope : emptyArray);
}

// Hashes the id alone because operator== compares only the id, and equal reports must hash alike.
std::size_t QZReport::hash() const { return std::hash<std::string> {}(reportId_); }

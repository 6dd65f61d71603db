/*
 * Reads file-sharing records from JSON, writes them back, and words the line that says where a
 * file came from. The constructor passes the nested metadata to OAFileCenterFile and the receivers
 * to OAFileCenterRecordScope, and dict() puts the same parts together again under the same keys.
 * List reading runs through recordsFromArray, which leaves the choice of the concrete record type
 * to a maker function. The source line depends on the owner flag, the carrier type, the comment
 * user and the first two scopes.
 */
#include "files/OAFileCenterRecord.h"

#include "SDK/categories/StringToNumber.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecordScope.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// 0 for no moment, and for one whose milliseconds no integer holds.
std::int64_t millisecondsOf(const std::optional<double>& seconds)
{
    return int64IfRepresentable(seconds ? *seconds * 1000 : 0).value_or(0);
}

} // namespace

OAFileCenterRecord::OAFileCenterRecord(const Json& dict)
{
    // A non-object leaves the defaults in place, among them createdByMe_ false and no creation
    // time. An object lacking those keys instead gives true and a time of 0.
    if (!dict.is_object())
        return;
    carrierID_ = getStringValueForKey(dict, "carrierId", "");
    commentUsername_ = getStringValueForKey(dict, "commentUsername", "");
    Id_ = getLongLongValueValueForKey(dict, "id", -1);
    carrierType_ = getIntValueForKey(dict, "carrierType", 0);
    // The service counts 0 as the user's own record, so a missing key is too.
    createdByMe_ = getIntValueForKey(dict, "createdByMe", 0) == 0;
    createdTime_ = static_cast<double>(getLongLongValueValueForKey(dict, "createdAt", 0)) / 1000;
    // file_ stays null when the metadata is absent or has no id, so users of file() must check it.
    if (auto meta = dict.find("fileMetaDataDTO"); meta != dict.end() && meta->is_object())
        file_ = OAFileCenterFile::instanceFromDict(*meta);
    if (auto list = dict.find("scopeList"); list != dict.end() && list->is_array())
        if (auto scopes = OAFileCenterRecordScope::instancesFromArray(*list))
            scopes_ = std::move(*scopes);
}

// The maker is a plain function pointer, so a lambda passed here cannot capture anything. Its
// result is stored unchecked. An array with elements but no objects gives an empty list, not a
// missing one.
std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> OAFileCenterRecord::recordsFromArray(
    const Json& array, Maker make)
{
    if (!array.is_array() || array.empty())
        return std::nullopt;
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    for (const auto& element : array)
        if (element.is_object())
            records.push_back(make(element));
    return records;
}

std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> OAFileCenterRecord::instancesFromArray(
    const Json& array)
{
    return recordsFromArray(array, [](const Json& dict) { return std::make_shared<OAFileCenterRecord>(dict); });
}

std::string OAFileCenterRecord::carrierTypeDescriptionFor(std::int64_t carrierType)
{
    switch (carrierType) {
    case 0: return "消息";
    case 101: return "汇报";
    case 103: return "任务";
    case 104: return "公告";
    case 105: return "分享";
    case 106: return "外勤";
    case 107: return "日程";
    default: return "??";
    }
}

Json OAFileCenterRecord::dict() const
{
    Json dict = Json::object();
    if (!carrierID_.empty())
        dict["carrierId"] = carrierID_;
    if (!commentUsername_.empty())
        dict["commentUsername"] = commentUsername_;
    dict["id"] = Id_;
    dict["carrierType"] = carrierType_;
    // The flag is inverted on the wire: true is written as 0, which the constructor reads back as
    // true.
    dict["createdByMe"] = createdByMe_ ? 0 : 1;
    dict["createdAt"] = millisecondsOf(createdTime_);
    if (file_)
        dict["fileMetaDataDTO"] = file_->dict();
    // The list is written even when it is empty; null scopes are dropped, not written as JSON
    // null.
    Json scopes = Json::array();
    for (const auto& scope : scopes_)
        if (scope)
            scopes.push_back(scope->dict());
    dict["scopeList"] = std::move(scopes);
    return dict;
}

std::string OAFileCenterRecord::jsonText() const
{
    return jsonStringFromObject(dict());
}

std::string OAFileCenterRecord::scropesJSON() const
{
    std::string text = "[";
    // Tracks whether something has been written, since the position alone would not do: with a
    // null scope first and A and B after it, the text must be "[A,B]" with no leading comma.
    bool first = true;
    for (const auto& scope : scopes_) {
        if (!scope)
            continue;
        if (!first)
            text += ",";
        text += scope->jsonText();
        first = false;
    }
    return text + "]";
}

std::shared_ptr<OAFileCenterRecord> OAFileCenterRecord::copy() const
{
    auto record = std::make_shared<OAFileCenterRecord>();
    record->Id_ = Id_;
    record->carrierID_ = carrierID_;
    record->carrierType_ = carrierType_;
    record->createdByMe_ = createdByMe_;
    record->createdTime_ = createdTime_;
    // Only the pointers are copied, so a change to a scope shows in both records, whereas the file
    // below is a separate object.
    record->scopes_ = scopes_;
    record->file_ = file_ ? file_->copy() : nullptr;
    return record;
}

// Builds the line from the case that fits. With comment user A, scopes B, C and D, and carrier
// type 103, someone else's record gives "来自A回复B的任务" and the user's own gives "A回复发给B、C等的任务".
// Without scopes the result is empty, except for the user's own event without a comment user.
std::string OAFileCenterRecord::formatSourceDescription() const
{
    const std::string typeName = carrierTypeDescription();
    // A null first scope counts as an empty name, so the wording below can use it without another
    // check.
    const std::string firstScope = scopes_.empty() || !scopes_[0] ? std::string() : scopes_[0]->name();
    if (!createdByMe_) {
        if (scopes_.empty())
            return {};
        if (!commentUsername_.empty())
            return "来自" + commentUsername_ + "回复" + firstScope + "的" + typeName;
        return "来自" + firstScope + "的" + typeName;
    }
    // The user's own events are handled before the scope check below, because the line without a
    // comment user needs no receiver.
    if (carrierType_ == kCarrierEvent) {
        if (commentUsername_.empty())
            return "来自我的日程";
        return scopes_.empty() ? std::string() : "来自" + commentUsername_ + "回复" + firstScope + "的日程";
    }
    if (scopes_.empty())
        return {};
    std::string receivers = firstScope;
    if (scopes_.size() >= 2 && scopes_[1])
        receivers += "、" + scopes_[1]->name();
    // Two receivers are both named with no suffix; "等" appears from the third on.
    if (scopes_.size() > 2)
        receivers += "等";
    const std::string prefix = commentUsername_.empty() ? std::string() : commentUsername_ + "回复";
    return prefix + "发给" + receivers + "的" + typeName;
}

/*
 * Reads one approval record from JSON into typed properties and turns its wire codes into enums
 * and display names. The constructor takes texts through textAt and nested values through
 * valueOrAbsent, both of which accept a record that is no object. Codes pass through codeIndex
 * before they index a name table, which keeps unknown ones from reaching past its end.
 */
#include "approvals/QZAllReviewModel.h"

#include <array>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "files/WorkFile.h"

namespace {

// Indexed by ApprovalStepResult, so the order must follow that enum: "7" is Delegated and gives
// "委托他人审批".
constexpr std::array<const char*, 9> kStepResultNames = {
    "未到达", "提交", "已通过", "驳回", "已撤回", "财务驳回", "已删除", "委托他人审批", "已作废",
};

// The index a plain decimal code names, when it is below `count`.
std::optional<int> codeIndex(std::string_view code, int count)
{
    // Two digits at most, so the value cannot pass 99, let alone overflow. "07" is refused, which
    // leaves each index a single spelling.
    if (code.empty() || code.size() > 2 || (code.size() > 1 && code.front() == '0'))
        return std::nullopt;
    int value = 0;
    for (char c : code) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // "10" becomes 1 * 10 + 0 = 10, which is valid for a count of 11 but gives nothing for the 9
    // step results.
    if (value >= count)
        return std::nullopt;
    return value;
}

// Never returns a null pointer: a missing or null key gives a pointer to the absent value, so the
// accessors and title() can dereference without a check.
std::shared_ptr<const Json> valueOrAbsent(const Json& dict, const char* key)
{
    if (dict.is_object()) {
        auto it = dict.find(key);
        if (it != dict.end() && !it->is_null())
            return std::make_shared<const Json>(*it);
    }
    return std::make_shared<const Json>(jsonAbsent());
}

std::string textAt(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return {};
    return jsonStringAtPath(dict, key);
}

} // namespace

std::optional<ApprovalStatus> approvalStatusFromCode(std::string_view code)
{
    constexpr int count = static_cast<int>(std::size(kReimburseStatusNames));
    if (auto index = codeIndex(code, count))
        return static_cast<ApprovalStatus>(*index);
    return std::nullopt;
}

std::optional<ApprovalStepResult> approvalStepResultFromCode(std::string_view code)
{
    if (auto index = codeIndex(code, static_cast<int>(kStepResultNames.size())))
        return static_cast<ApprovalStepResult>(*index);
    return std::nullopt;
}

std::string approvalStatusName(std::string_view code)
{
    if (auto status = approvalStatusFromCode(code))
        return kReimburseStatusNames[static_cast<int>(*status)];
    return {};
}

std::optional<std::string> approvalStepResultName(std::string_view code)
{
    if (auto result = approvalStepResultFromCode(code))
        return std::string(kStepResultNames[static_cast<std::size_t>(*result)]);
    return std::nullopt;
}

bool isReimburseType(std::string_view type)
{
    return type == kReimburseType;
}

// process_ is declared before reviews_ and meta_ and is therefore built first; the three then
// share one absent value.
QZAllReviewModel::QZAllReviewModel()
    : process_(std::make_shared<const Json>(jsonAbsent()))
    , reviews_(process_)
    , meta_(process_)
{
}

QZAllReviewModel::QZAllReviewModel(const Json& dict)
    : QZModel(dict)
{
    mId_ = textAt(dict, "id");
    number_ = textAt(dict, "number");
    if (dict.is_object()) {
        ownerInfo_ = Contact::fromDict(jsonObjectAtPath(dict, "ownerInfo"));
        approverInfo_ = Contact::fromDict(jsonObjectAtPath(dict, "approverInfo"));
    }
    type_ = textAt(dict, "type");
    startTime_ = textAt(dict, "startTime");
    lastUpdateTime_ = textAt(dict, "lastUpdateTime");
    process_ = valueOrAbsent(dict, "process");
    status_ = textAt(dict, "status");
    meta_ = valueOrAbsent(dict, "meta");
    reviews_ = valueOrAbsent(dict, "reviews");
    // The files come from "newAttachments". Entries that are no objects are skipped, so files_ can
    // be shorter than the array.
    if (dict.is_object())
        if (auto it = dict.find("newAttachments"); it != dict.end() && it->is_array())
            for (const auto& file : *it)
                if (file.is_object())
                    files_.push_back(std::make_shared<WorkFile>(file));
}

QZAllReviewModel::~QZAllReviewModel() = default;

std::string QZAllReviewModel::title() const
{
    return jsonStringAtPath(*meta_, "title");
}

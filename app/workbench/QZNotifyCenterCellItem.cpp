/*
 * Turns a group's key into its fixed name, icon and summary through one lookup table; an unknown
 * key gives no name or icon.
 */
#include "workbench/QZNotifyCenterCellItem.h"

#include <array>
#include <string_view>

namespace {

struct GroupLook {
    std::string_view key;
    const char* name;
    const char* icon;
};

// Keep the array size equal to the number of rows. A spare row would have an empty key and null
// pointers, and an empty type would match it and build a string from null.
constexpr std::array<GroupLook, 10> kGroupLooks = { {
    { "CONTENT_TYPE_EMAIL", "邮件", "home_icon_email" },
    { "302", "赞", "home_icon_praise" },
    { "101", "汇报", "home_icon_report" },
    { "218", "审批", "home_icon_approval" },
    { "104", "公告", "home_icon_announcement" },
    { "106", "外勤", "home_icon_business" },
    { "103", "任务", "home_icon_task" },
    { "107", "日程", "home_icon_schedule" },
    { "CONTENT_TYPE_CRM", "客户", "home_icon_crm" },
    { "600", "项目", "project_listView_selected" },
} };

const GroupLook* lookOfGroup(const std::string& key)
{
    for (const auto& look : kGroupLooks)
        if (look.key == key)
            return &look;
    return nullptr;
}

} // namespace

std::optional<std::string> QZNotifyCenterCellItem::typeName() const
{
    if (const auto* look = lookOfGroup(type_))
        return std::string(look->name);
    return std::nullopt;
}

std::optional<std::string> QZNotifyCenterCellItem::typeIcon() const
{
    if (const auto* look = lookOfGroup(type_))
        return std::string(look->icon);
    return std::nullopt;
}

std::string QZNotifyCenterCellItem::summaryText() const
{
    // Tested before the table, whose name for this key is not used here: a count of 3 gives
    // "3人赞了我", while key "218" gives "审批通知".
    if (isPraise())
        return std::to_string(count_) + "人赞了我";
    // A key the table does not know has no name: the row says only "通知"
    // rather than anything like "(null)".
    return typeName().value_or("") + "通知";
}

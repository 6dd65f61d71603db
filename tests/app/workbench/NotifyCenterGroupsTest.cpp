#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "workbench/NotifyCenterGroups.h"
#include "workbench/NotifyCenterItem.h"
#include "workbench/QZNotifyCenterCellItem.h"

namespace {

std::shared_ptr<NotifyCenterItem> item(const std::string& id, const std::string& type, unsigned unread, long long at,
                                       const std::string& subType = "", unsigned status = 1)
{
    return NotifyCenterItem::statusWithJsonDictionary({ { "id", id }, { "objectType", type }, { "subType", subType },
        { "unread", unread }, { "status", status }, { "lastSubjectMessage", { { "createdAt", at } } } });
}

struct Row {
    std::string type;
    long long count;
    std::string lastId;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(const NotifyCenterGroups::Result& result)
{
    std::vector<Row> rows;
    for (const auto& row : result.rows)
        rows.push_back({ row.type(), row.count(), row.lastItem()->notifyId() });
    return rows;
}

} // namespace

TEST(NotifyCenterGroupsTest, GroupsCountsAndOrdersTheUnreadSubjects)
{
    using Items = std::vector<std::shared_ptr<NotifyCenterItem>>;
    struct Case {
        const char* name;
        Items items;  // the store's order, newest first
        std::vector<Row> rows;
        long long total;
    };
    const std::vector<Case> cases = {
        { "approvals of two kinds make one row; the first met is its newest",
            { item("a", "213", 3, 900), item("b", "221", 2, 800, "leave") }, { { "218", 5, "a" } }, 5 },
        { "an approval notice without a sub kind counts nowhere",
            { item("a", "221", 4, 900) }, {}, 0 },
        { "sign-ins and outdoor check-ins share a row",
            { item("a", "106", 1, 900), item("b", "102", 2, 800) }, { { "106", 3, "a" } }, 3 },
        { "the CRM kinds share a row, projects with teams",
            { item("a", "407", 1, 900), item("b", "405", 1, 800), item("c", "601", 2, 700), item("d", "600", 1, 600) },
            { { "CONTENT_TYPE_CRM", 2, "a" }, { "600", 3, "c" } }, 5 },
        { "likes lead, are shown, and stay out of the total",
            { item("p", "302", 7, 1), item("a", "101", 2, 900) }, { { "302", 7, "p" }, { "101", 2, "a" } }, 2 },
        { "read subjects make no row",
            { item("a", "103", 0, 900), item("b", "104", 1, 800) }, { { "104", 1, "b" } }, 1 },
        { "the badge example: 2, 5 and 1 unread plus 4 likes give 8",
            { item("p", "302", 4, 1), item("a", "101", 2, 900), item("b", "103", 5, 800), item("c", "107", 1, 700) },
            { { "302", 4, "p" }, { "101", 2, "a" }, { "103", 5, "b" }, { "107", 1, "c" } }, 8 },
        { "rows are ordered by their newest subject",
            { item("a", "101", 1, 500), item("b", "213", 1, 900), item("c", "103", 1, 700) },
            { { "218", 1, "b" }, { "103", 1, "c" }, { "101", 1, "a" } }, 3 },
        { "a subject handed over twice counts once",
            { item("a", "101", 2, 900), item("a", "101", 2, 900) }, { { "101", 2, "a" } }, 2 },
        { "a deleted subject never counts",
            { item("a", "101", 2, 900, "", 3), item("b", "103", 1, 800) }, { { "103", 1, "b" } }, 1 },
        { "an unknown kind is a group of its own",
            { item("a", "999", 3, 900) }, { { "999", 3, "a" } }, 3 },
    };
    for (const auto& c : cases) {
        const auto result = NotifyCenterGroups::group(c.items);
        EXPECT_EQ(rowsOf(result), c.rows) << c.name;
        EXPECT_EQ(result.total, c.total) << c.name;
    }
}

TEST(NotifyCenterGroupsTest, GroupCodesAndUsageCodes)
{
    EXPECT_EQ(NotifyCenterGroups::objectTypesOfGroup("218"),
        (std::vector<std::string> { "211", "212", "213", "214", "215", "216", "217", "221", "219", "218" }));
    EXPECT_EQ(NotifyCenterGroups::objectTypesOfGroup("106"), (std::vector<std::string> { "102", "106" }));
    EXPECT_EQ(NotifyCenterGroups::objectTypesOfGroup("101"), (std::vector<std::string> { "101" }));
    struct Case {
        const char* code;
        const char* usage;
    };
    for (const Case& c : std::vector<Case> { { "302", "M10519" }, { "101", "M10071" }, { "213", "M10065" }, { "104", "M10518" },
             { "103", "M10060" }, { "102", "M10517" }, { "107", "M10076" }, { "600", "M10081" } })
        EXPECT_EQ(NotifyCenterGroups::ambushCodeForObjectType(c.code), c.usage) << c.code;
    for (const char* code : { "405", "221", "106", "601", "" })
        EXPECT_FALSE(NotifyCenterGroups::ambushCodeForObjectType(code)) << code;
}

TEST(NotifyCenterGroupsTest, GroupRowsNameTheirKind)
{
    struct Case {
        const char* key;
        long long count;
        const char* summary;
        const char* icon;
    };
    const std::vector<Case> cases = {
        { "302", 3, "3人赞了我", "home_icon_praise" },
        { "218", 12, "审批通知", "home_icon_approval" },
        { "600", 1, "项目通知", "project_listView_selected" },
        { "CONTENT_TYPE_CRM", 2, "客户通知", "home_icon_crm" },
        { "999", 1, "通知", nullptr },
        { "", 1, "通知", nullptr },
    };
    for (const auto& c : cases) {
        const QZNotifyCenterCellItem row(c.key, c.count, nullptr);
        EXPECT_EQ(row.summaryText(), c.summary) << c.key;
        EXPECT_EQ(row.summaryText().find("null"), std::string::npos) << c.key;
        EXPECT_EQ(row.typeIcon(), c.icon ? std::optional<std::string>(c.icon) : std::nullopt) << c.key;
    }
}

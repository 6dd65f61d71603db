/*
 * Builds departments from JSON dictionaries and checks how fields read back, what a copy shares
 * with its source, and how lists treat bad entries. Parsing and sorting meet in the last test,
 * where the output of formDicts, with a null added, goes into sortByName.
 */
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(QZDepartmentTest, ReadsEveryFieldInItsTextForm)
{
    // The numbers 12 and 7 come back as text and the null avatar as an empty string. The null in
    // userIds is dropped, so four entries give three members.
    const QZDepartment sales({ { "id", 12 }, { "fullname", "销售部" }, { "avatar", nullptr }, { "parentId", "2002" },
                               { "userIds", { "u1", 7, nullptr, "u2" } } });
    EXPECT_EQ(sales.departId(), "12");
    EXPECT_EQ(sales.fullName(), "销售部");
    EXPECT_EQ(sales.avatar(), "");
    EXPECT_EQ(sales.parentId(), "2002");
    EXPECT_EQ(sales.managerId(), "");
    EXPECT_EQ(sales.members(), Strings({ "u1", "7", "u2" }));
    EXPECT_TRUE(QZDepartment(Json("not a dictionary")).members().empty());
}

TEST(QZDepartmentTest, CopyIsIndependentAndEqualityIsById)
{
    QZDepartment original({ { "id", "d1" }, { "fullname", "研发" }, { "userIds", { "u1" } } });
    QZDepartment copy(original);
    copy.setMembers({ "u1", "u2" });
    copy.setFullName("研发中心");
    EXPECT_EQ(original.members(), Strings({ "u1" }));
    // Name and members differ by now, but both ids are d1. Equal departments must hash alike, or
    // hashed containers would miss them.
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.hash(), original.hash());
    EXPECT_FALSE(copy == QZDepartment(Json { { "id", "d2" } }));
}

TEST(QZDepartmentTest, ListsKeepValidDepartmentsAndSortByPinyin)
{
    // Five entries give three departments: the one without an id and the bare string are dropped.
    const auto departments = QZDepartment::formDicts(Json::array({
        { { "id", "3" }, { "fullname", "研发部" } },
        { { "fullname", "无编号" } },
        "text",
        { { "id", "1" }, { "fullname", "北京" } },
        { { "id", "2" }, { "fullname", "Admin" } },
    }));
    ASSERT_EQ(departments.size(), 3u);
    EXPECT_TRUE(QZDepartment::qrb_isValid(departments[0]));
    EXPECT_FALSE(QZDepartment::qrb_isValid(std::make_shared<QZDepartment>()));
    EXPECT_FALSE(QZDepartment::qrb_isValid(std::make_shared<QPAddressBookUser>(Json { { "id", "1" } })));
    EXPECT_TRUE(QZDepartment::formDicts(Json::object()).empty());

    auto list = departments;
    // The null goes in at index 1 and must come out last, behind the sorted names.
    list.insert(list.begin() + 1, nullptr);
    Strings names;
    for (const auto& d : QZDepartment::sortByName(list))
        names.push_back(d ? d->fullName() : "-");
    EXPECT_EQ(names, Strings({ "Admin", "北京", "研发部", "-" }));
}

} // namespace

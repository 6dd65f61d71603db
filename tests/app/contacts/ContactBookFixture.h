#pragma once
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

// A small organisation "org1" in the open directory, signed in as u1:
//
//   销售部 d1 [u1 u2]            研发部 d4 [u6 u10]        空部门 d5 []
//     华东区 d2 [u3 u4]                                   d8 ⇄ d9, parents of
//       上海组 d3 [u5 u1]                                 each other [u7] [u8]
//
// u1 张三 activated (me), u2 李四 not activated, u3 王五 blocked, u4 赵六
// deleted, u5 孙七 activated with u2's mobile, u6 周八 activated, u7 郑十
// blocked and u8 冯十一 activated in the loop, u9 吴九 activated in no
// department, u10 陈十二 blocked with u6's mobile, the assistant Vessa; chat
// group g1 of u1 and u2.
class ContactBookFixture : public apptest::AppTest {
protected:
    static constexpr const char* kOrganizationId = "org1";
    static constexpr const char* kMe = "u1";

    void SetUp() override
    {
        QZUser::currentUser().setUserId(std::string(kMe));
        QZUser::currentUser().setOrganizationId(std::string(kOrganizationId));
        QZUser::currentUser().setOrganizationName(std::string("羽创科技"));
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        doc.waitForMerges();
        doc.mergeContacts(items(), false);
        doc.waitForMerges();
    }
    void TearDown() override
    {
        doc.closeContactDoc();
        doc.waitForMerges();
        doc.hooks() = {};
        QZUser::currentUser().setUserId(std::nullopt);
        QZUser::currentUser().setOrganizationId(std::nullopt);
    }

    static Json user(const char* id, const char* name, const char* status, const char* mobile = "")
    {
        return { { "id", id }, { "type", "1" }, { "fullname", name }, { "status", status }, { "mobile", mobile } };
    }
    static Json department(const char* id, const char* name, const char* parent, std::vector<std::string> members)
    {
        return { { "id", id }, { "type", "3" }, { "fullname", name }, { "parentId", parent }, { "userIds", members } };
    }
    static Json items()
    {
        return Json::array({
            user("u1", "张三", "1", "13800000001"),
            user("u2", "李四", "0", "13800000002"),
            user("u3", "王五", "2", "13800000003"),
            user("u4", "赵六", "3", "13800000004"),
            user("u5", "孙七", "1", "13800000002"),
            user("u6", "周八", "1", "13800000006"),
            user("u7", "郑十", "2"),
            user("u8", "冯十一", "1"),
            user("u9", "吴九", "1", "13800000009"),
            user("u10", "陈十二", "2", "13800000006"),
            { { "id", "u99" }, { "type", "5" }, { "fullname", "Vessa" }, { "status", "1" } },
            department("d1", "销售部", kOrganizationId, { "u1", "u2" }),
            department("d2", "华东区", "d1", { "u3", "u4" }),
            department("d3", "上海组", "d2", { "u5", "u1" }),
            department("d4", "研发部", kOrganizationId, { "u6", "u10" }),
            department("d5", "空部门", kOrganizationId, {}),
            department("d8", "环甲", "d9", { "u7" }),
            department("d9", "环乙", "d8", { "u8" }),
            { { "id", "g1" }, { "type", "4" }, { "fullname", "项目群" }, { "userIds", { "u1", "u2" } } },
        });
    }

    // The ids of every contact of the lists, each once.
    static std::set<std::string> idsIn(const std::vector<Contact::List>& lists)
    {
        std::set<std::string> ids;
        for (const auto& list : lists)
            for (const auto& contact : list)
                ids.insert(contact->cid());
        return ids;
    }
    template <class List>
    static std::vector<std::string> idsOf(const List& list)
    {
        std::vector<std::string> ids;
        for (const auto& contact : list)
            ids.push_back(contact->cid());
        return ids;
    }

    QZContactDoc& doc = QZContactDoc::instance();
};

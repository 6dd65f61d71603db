#include "ContactDocTest.h"

#include <algorithm>
#include <random>

#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

using namespace contactdoctest;

namespace {

// The whole-directory search against the plain rule it stands for: every
// user, department and chat group read one by one with isMatchContact, on a
// random organisation, through merges that rename, delete and add.
class QZContactDocSearchTest : public ContactDocTest {
protected:
    std::string randomName()
    {
        static const char* const kParts[] = { "张", "王", "李", "欧阳", "伟", "芳", "娜", "敏", "强", "绿", "吕", "行", "长",
            "Zoe", "ANNA", "li", "Wang", "9", "号", " ", "-" };
        std::string name;
        // Now and then a name longer than a place of the index can reach,
        // told apart from the others only by its end.
        if (random() % 20 == 0)
            for (int n = 0; n < 120; ++n)
                name += kParts[random() % 4];
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            name += kParts[random() % std::size(kParts)];
        return name;
    }
    std::string randomMobile()
    {
        std::string mobile = random() % 10 == 0 ? "" : "13";
        if (!mobile.empty())
            for (int n = 0; n < 9; ++n)
                mobile += static_cast<char>('0' + random() % 10);
        return mobile;
    }
    Json randomUser(int n)
    {
        static const char* const kStatuses[] = { "0", "1", "1", "1", "2", "3" };
        return userItem("u" + std::to_string(n), randomName(),
            { { "mobile", randomMobile() }, { "status", kStatuses[random() % std::size(kStatuses)] } });
    }
    std::vector<std::string> randomMembers(int users)
    {
        std::vector<std::string> members;
        for (int n = static_cast<int>(random() % 6); n > 0; --n)
            members.push_back("u" + std::to_string(random() % users));
        if (random() % 3 == 0)
            members.push_back(kMe);
        return members;
    }
    Json organisation(int users, int departments, int groups)
    {
        Json items = Json::array({ userItem(kMe, "我自己", { { "mobile", "13800000000" } }),
            userItem("a1", "小秘书", { { "type", "5" } }) });
        for (int n = 0; n < users; ++n)
            items.push_back(randomUser(n));
        for (int d = 0; d < departments; ++d)
            items.push_back(departmentItem("d" + std::to_string(d), randomName() + "部",
                d < 3 ? std::string(kOrg) : "d" + std::to_string(d / 3), randomMembers(users)));
        for (int g = 0; g < groups; ++g)
            items.push_back(groupItem("g" + std::to_string(g), randomName() + "群", randomMembers(users)));
        return items;
    }

    // What a user may type: a piece of some entry's name, pinyin, initials or
    // number, its case changed at random, or something nobody holds.
    std::string randomQuery()
    {
        const auto users = doc.allEmployee();
        const auto& user = users[random() % users.size()];
        std::string source;
        switch (random() % 6) {
        case 0: source = user->fullName(); break;
        case 1: source = user->pinyinName(); break;
        case 2: source = user->firstPinyin(); break;
        case 3: source = user->mobile(); break;
        case 4: source = doc.allDepartment()[random() % doc.allDepartment().size()]->fullName(); break;
        default: return std::string(1, static_cast<char>("az9 \xe5"[random() % 5]));
        }
        if (source.empty())
            return "x";
        // Any byte may start the piece, inside a character too; often near
        // the end, where a long text differs from the others.
        std::size_t from = random() % source.size();
        if (random() % 2 == 0)
            from = source.size() - 1 - std::min<std::size_t>(source.size() - 1, random() % 12);
        std::string piece = source.substr(from, 1 + random() % std::min<std::size_t>(12, source.size() - from));
        for (auto& c : piece)
            if (random() % 3 == 0 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return piece;
    }

    std::array<CidList, 3> plainSearch(const std::string& text)
    {
        std::array<CidList, 3> found;
        if (text.empty())
            return found;
        std::string lower = text;
        for (auto& c : lower)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const bool digit = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        auto matches = [&](const std::string& id) {
            return QZContactDoc::isMatchContact(*doc.getContactWithId(id), text, lower, digit, !digit);
        };
        const auto mine = doc.getUserDepartments(kMe);
        for (const auto& user : doc.allEmployee())
            if (!user->isSecretary() && user->isUserVisible() && matches(user->userID()))
                found[0].push_back(user->userID());
        for (const auto& department : doc.allDepartment())
            if (matches(department->departId())) {
                found[1].push_back(department->departId());
                if (std::find(mine.begin(), mine.end(), department->departId()) != mine.end())
                    found[2].push_back(department->departId());
            }
        for (const auto& group : doc.allChatGroup())
            if (group->isOwned() && matches(group->targetId()))
                found[2].push_back(group->targetId());
        return found;
    }

    void expectSameAsPlainSearch(int queries)
    {
        for (int q = 0; q < queries; ++q) {
            const std::string text = randomQuery();
            SCOPED_TRACE(::testing::Message() << "query \"" << text << "\"");
            const auto found = doc.queryAllContacts(text);
            const auto plain = plainSearch(text);
            for (std::size_t k = 0; k < found.size(); ++k) {
                CidList ids = cidsOf(found[k]);
                CidList expected = plain[k];
                std::sort(ids.begin(), ids.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(ids, expected) << "list " << k;
            }
            // People come in pinyin order.
            for (std::size_t i = 1; i < found[0].size(); ++i) {
                std::string a = found[0][i - 1]->pinyinName();
                std::string b = found[0][i]->pinyinName();
                std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
                std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::tolower(c); });
                EXPECT_LE(a, b);
            }
        }
    }

    std::mt19937 random { 20261215 };
};

TEST_F(QZContactDocSearchTest, FindsWhatThePlainSearchFindsThroughMerges)
{
    constexpr int kUsers = 300;
    open();
    merge(organisation(kUsers, 24, 12));
    expectSameAsPlainSearch(250);

    // Renamed, deleted and new people, and a department renamed: a search
    // right after each merge sees it.
    for (int round = 0; round < 3; ++round) {
        Json changes = Json::array();
        for (int n = 0; n < 30; ++n)
            changes.push_back(randomUser(static_cast<int>(random() % (kUsers + 40))));
        changes.push_back(departmentItem("d1", randomName() + "部", kOrg, randomMembers(kUsers)));
        merge(changes);
        expectSameAsPlainSearch(80);
    }
    // A local rename, and an administrator's deletion that marks the record
    // without a merge.
    ASSERT_TRUE(doc.changeContactName("u1", "新名字"));
    doc.getUserWithId("u2")->setStatus(QPAddressBookUser::kStatusDeleted);
    EXPECT_EQ(cidsOf(doc.queryAllContacts("新名")[0]), CidList({ "u1" }));
    expectSameAsPlainSearch(80);

    // The next opening restores the same directory from the table.
    doc.closeContactDoc();
    open();
    expectSameAsPlainSearch(80);
}

// The search leaves deleted members out of its rows once, when it builds
// them; an administrator's deletion or restoration marks the record alone,
// and the next keystroke must see it all the same.
TEST_F(QZContactDocSearchTest, FollowsStatusesMarkedOnRecordsBetweenKeystrokes)
{
    open();
    merge(Json::array({ userItem("u1", "张三", { { "mobile", "13900000001" } }),
        userItem("u2", "张四", { { "mobile", "13900000002" } }) }));
    EXPECT_EQ(cidsOf(doc.queryAllContacts("张")[0]), CidList({ "u1", "u2" }));
    struct Case {
        const char* id;
        const char* status;
        CidList found;
    } cases[] = {
        { "u2", QPAddressBookUser::kStatusDeleted, { "u1" } },
        { "u1", QPAddressBookUser::kStatusDeleted, {} },
        { "u2", "1", { "u2" } },
        { "u1", "2", { "u1", "u2" } },
        { "u1", QPAddressBookUser::kStatusDeleted, { "u2" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " marked " << c.status);
        doc.getUserWithId(c.id)->setStatus(c.status);
        EXPECT_EQ(cidsOf(doc.queryAllContacts("张")[0]), c.found);
        EXPECT_EQ(cidsOf(doc.queryAllContacts("1390000000")[0]), c.found);
    }
}

// A result outlives the rows it was read from: a merge after the keystroke
// builds new rows, and the screen still draws the old result whole.
TEST_F(QZContactDocSearchTest, ResultStaysWholeAfterTheDirectoryChanges)
{
    open();
    merge(Json::array({ userItem("u1", "张三"), userItem("u2", "张四"), departmentItem("d1", "张家部", kOrg, { "u1" }) }));
    const auto found = doc.queryAllContacts("张");
    merge(Json::array({ userItem("u1", "李三"), userItem("u2", "李四", { { "status", "3" } }),
        departmentItem("d1", "李家部", kOrg, { "u1" }) }));
    EXPECT_TRUE(doc.queryAllContacts("张")[0].empty());
    EXPECT_EQ(fullnamesOf(found[0].toList()), CidList({ "张三", "张四" }));
    EXPECT_EQ(fullnamesOf(found[1].toList()), CidList({ "张家部" }));

    // A screen that drops some of the rows drops them from its copy alone.
    auto shown = found[0];
    shown.eraseIf([](const auto& contact) { return contact->cid() == "u1"; });
    EXPECT_EQ(cidsOf(shown), CidList({ "u2" }));
    EXPECT_EQ(cidsOf(found[0]), CidList({ "u1", "u2" }));
}

} // namespace

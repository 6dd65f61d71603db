#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "workbench/NotifyCenterItem.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

const Json kSubject = Json::parse(R"({
    "id": "n1", "objectId": "o9", "objectType": "211", "subType": "3", "title": "报销审批",
    "status": "2", "unread": 5, "version": "17", "atFlag": "1",
    "lastSubjectMessage": {"createdById": "u7", "operation": "同意了", "createdAt": "1772442000123"}
})");

TEST(NotifyCenterItemTest, ReadsTheServerSubject)
{
    NotifyCenterItem item(kSubject);
    EXPECT_EQ(item.notifyId(), "n1");
    EXPECT_EQ(item.objectId(), "o9");
    EXPECT_EQ(item.objectType(), "211");
    EXPECT_EQ(item.subType(), "3");
    EXPECT_EQ(item.title(), "报销审批");
    EXPECT_TRUE(item.isUpdated());
    EXPECT_EQ(item.unread(), 5u);
    EXPECT_EQ(item.lastCreateBy(), "u7");
    EXPECT_EQ(item.lastOperation(), "同意了");
    EXPECT_EQ(item.tmUpdated(), 1772442000123);
    EXPECT_EQ(item.version(), "17");
    EXPECT_TRUE(item.atFlag());
    EXPECT_FALSE(item.isPraiseType());
}

TEST(NotifyCenterItemTest, MissingOrStrangeMembersGiveEmptyTextsAndZero)
{
    struct Case {
        const char* name;
        Json dict;
    } cases[] = {
        { "empty dictionary", Json::object() },
        { "nulls", Json::parse(R"({"id":null,"status":null,"lastSubjectMessage":null})") },
        { "no dictionary at all", Json("text") },
        { "null", Json() },
        { "wrong kinds", Json::parse(R"({"status":{"x":1},"unread":[1],"lastSubjectMessage":"later"})") },
    };
    for (const auto& c : cases) {
        NotifyCenterItem item(c.dict);
        EXPECT_EQ(item.notifyId(), "") << c.name;
        EXPECT_EQ(item.lastCreateBy(), "") << c.name;
        EXPECT_EQ(item.lastOperation(), "") << c.name;
        EXPECT_EQ(item.tmUpdated(), 0) << c.name;
        EXPECT_EQ(item.status(), 0u) << c.name;
        EXPECT_EQ(item.unread(), 0u) << c.name;
        EXPECT_FALSE(item.atFlag()) << c.name;
    }
}

TEST(NotifyCenterItemTest, StatusAndAtFlagReadAsTheServerWritesThem)
{
    struct Case {
        const char* json;
        std::uint32_t status;
        bool atFlag;
    } cases[] = {
        { R"({"status": 3})", 3, false },
        { R"({"status": "3"})", 3, false },
        { R"({"status": "4", "atFlag": "0"})", 4, false },
        { R"({"status": 1, "atFlag": "true"})", 1, false },
        { R"({"atFlag": "1"})", 0, true },
        { R"({"atFlag": 1})", 0, true },
        { R"({"atFlag": true})", 0, true },
    };
    for (const auto& c : cases) {
        NotifyCenterItem item(Json::parse(c.json));
        EXPECT_EQ(item.status(), c.status) << c.json;
        EXPECT_EQ(item.atFlag(), c.atFlag) << c.json;
    }
    EXPECT_TRUE(NotifyCenterItem(Json::parse(R"({"status": 3})")).isDeleted());
    EXPECT_TRUE(NotifyCenterItem(Json::parse(R"({"status": "1"})")).isCreated());
    EXPECT_TRUE(NotifyCenterItem(Json::parse(R"({"status": 4})")).isUnreadChanged());
}

TEST(NotifyCenterItemTest, LikesSortFirstWhateverTheirTime)
{
    for (const char* createdAt : { R"("1")", "1772442000123", R"("")", "null" }) {
        auto dict = Json::parse(std::string(R"({"id":"p","objectType":"302","lastSubjectMessage":{"createdAt":)")
            + createdAt + "}}");
        NotifyCenterItem item(dict);
        EXPECT_TRUE(item.isPraiseType());
        EXPECT_EQ(item.tmUpdated(), kMax) << createdAt;
        auto stored = item.proxyForJson();
        EXPECT_EQ(stored["lastSubjectMessage"]["createdAt"], Json(kMax));
        EXPECT_EQ(NotifyCenterItem(stored).tmUpdated(), kMax);
    }
}

TEST(NotifyCenterItemTest, StoredFormReadsBackToAnEqualItem)
{
    NotifyCenterItem item(kSubject);
    auto stored = item.proxyForJson();
    EXPECT_EQ(stored, Json::parse(R"({
        "id": "n1", "objectId": "o9", "objectType": "211", "subType": "3", "title": "报销审批",
        "status": 2, "unread": 5, "version": "17", "atFlag": "1",
        "lastSubjectMessage": {"createdById": "u7", "operation": "同意了", "createdAt": 1772442000123}
    })"));
    EXPECT_EQ(NotifyCenterItem(stored).proxyForJson(), stored);

    // Unset texts are left out; read back they are empty texts.
    NotifyCenterItem fresh;
    fresh.setUnread(2);
    EXPECT_EQ(fresh.proxyForJson(), Json::parse(R"({"status": 0, "unread": 2, "atFlag": "0",
        "lastSubjectMessage": {"createdAt": 0}})"));
    NotifyCenterItem back(fresh.proxyForJson());
    EXPECT_EQ(back.notifyId(), "");
    EXPECT_EQ(back.unread(), 2u);
}

TEST(NotifyCenterItemTest, FromItemsKeepsTheOrderOfTheSubjects)
{
    auto items = NotifyCenterItem::fromItems(Json::parse(R"([{"id":"b"}, "noise", {"id":"a"}, 7, {"id":"c"}])"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->notifyId(), "b");
    EXPECT_EQ(items[1]->notifyId(), "a");
    EXPECT_EQ(items[2]->notifyId(), "c");
    EXPECT_TRUE(NotifyCenterItem::fromItems(Json::array()).empty());
    EXPECT_TRUE(NotifyCenterItem::fromItems(Json::object()).empty());
}

TEST(NotifyCenterItemTest, HeadUrlIsTheKnownAuthorsSmallAvatar)
{
    ContactLookup::Lookups lookups;
    lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
        if (id != "u7")
            return nullptr;
        return std::make_shared<QPAddressBookUser>(Json { { "id", "u7" }, { "avatar", "http://img/a7" } });
    };
    ContactLookup::install(std::move(lookups));
    struct Case {
        const char* author;
        std::string headUrl;
    } cases[] = { { "u7", "http://img/a7/small" }, { "u8", "" }, { "", "" } };
    for (const auto& c : cases) {
        NotifyCenterItem item;
        item.setLastCreateBy(c.author);
        EXPECT_EQ(item.getHeadUrl(), c.headUrl) << c.author;
    }
    ContactLookup::uninstall();
}

} // namespace

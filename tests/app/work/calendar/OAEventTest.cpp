/*
 * Checks how a calendar event is read from the service's JSON, written back, copied, compared and
 * ordered, and how invitee lists are filtered. fullEvent supplies one object with almost every
 * field filled and some malformed entries mixed in, and the reading, writing and copying tests all
 * start from it. The service counts in milliseconds while the event object holds seconds, so many
 * of the expected numbers differ by a factor of 1000. No server or store is involved.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEvent.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

namespace {

Json person(const std::string& id, const std::string& name)
{
    return { { "id", id }, { "fullname", name }, { "type", "0" } };
}

std::vector<std::string> idsOf(const std::vector<std::shared_ptr<OAContact>>& invitees)
{
    std::vector<std::string> ids;
    for (const auto& invitee : invitees)
        ids.push_back(invitee->contact()->cid());
    return ids;
}

// Some entries are deliberately unusable: a like without createdById, an empty invitee, the string
// "junk" and the number 5 among the images. The id is a number here, although the event exposes it
// as a string.
Json fullEvent()
{
    return {
        { "id", 42 },
        { "content", "周会" },
        { "inviteStatus", 1 },
        { "isInvited", false },
        { "startAt", 1400000000500 },
        { "endAt", 1400003600000 },
        { "createdAt", 1399990000000 },
        { "updatedAt", 1399995000000 },
        { "createdByIdInfo", person("U1", "张三") },
        { "loc", "三楼" },
        { "note", "带电脑" },
        { "alert", true },
        { "alertTime", -900000 },
        { "commentCount", 3 },
        { "likeList", { { { "createdById", "U2" } }, { { "name", "no id" } }, { { "createdById", "U3" } } } },
        { "invited",
            { { "refused", 1 }, { "accepted", 0 }, { "total", 2 }, { "singleInviteItems", { "U1", "U2" } },
                { "groupInviteItems", { 7 } },
                { "singleInviteItemsInfo", { person("U1", "张三"), person("U2", "李四"), Json::object(), "junk" } },
                { "groupInviteItemsInfo", { { { "id", "G7" }, { "type", "2" } } } } } },
        { "newAttachments",
            { { { "id", "F1" }, { "name", "a.doc" } }, { { "id", "F2" }, { "name", "b.pdf" } },
                { { "id", 88 }, { "fileMetaDataDTO", { { "id", "F3" }, { "name", "c.xls" } } } } } },
        { "attachments", { "http://img/1", { { "id", "abc" } }, { { "url", "http://img/2" }, { "id", "x" } }, 5 } },
        { "associateCustomer", { { "id", 501 }, { "name", "客户" } } },
    };
}

using OAEventTest = apptest::AppTest;

TEST_F(OAEventTest, ReadsTheEventObject)
{
    auto event = OAEvent::eventWithDictionary(fullEvent());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventIdentifier(), "42");
    EXPECT_EQ(event->title(), "周会");
    EXPECT_EQ(event->inviteStatus(), 1);
    EXPECT_FALSE(event->isInvited());
    // 1400000000500 ms becomes 1400000000.5 s, so the half second must survive the conversion.
    EXPECT_DOUBLE_EQ(*event->timeRange().startTime(), 1400000000.5);
    EXPECT_EQ(event->creatorIdInfo()->fullname(), "张三");
    EXPECT_EQ(event->location(), "三楼");
    EXPECT_TRUE(event->enableAlarm());
    EXPECT_DOUBLE_EQ(event->relativeAlarmOffset(), -900);
    // The reminder is the start plus the offset: -900000 ms is -900 s, which is 15 minutes before
    // the start.
    EXPECT_DOUBLE_EQ(event->abusoluteAlarmDate(), 1400000000.5 - 900);
    EXPECT_EQ(event->likeIDList(), (std::set<std::string> { "U2", "U3" }));
    EXPECT_EQ(event->likeCount(), 2);
    // The creator is added to the counts: accepted goes from 0 to 1 and the total from 2 to 3,
    // while refused stays at 1.
    EXPECT_EQ(event->acceptedCount(), 1);
    EXPECT_EQ(event->personCount(), 3);
    EXPECT_EQ(event->rejectedCount(), 1);
    EXPECT_EQ(event->groupInvitees(), std::vector<std::string> { "7" });
    EXPECT_EQ(idsOf(event->userInviteesInfo()), std::vector<std::string> { "U2" }) << "the creator is left out";
    EXPECT_EQ(idsOf(event->groupInviteesInfo()), std::vector<std::string> { "G7" });

    ASSERT_EQ(event->files().size(), 3u);
    std::vector<std::int64_t> ids;
    for (const auto& item : event->files())
        ids.push_back(std::get<std::shared_ptr<OAFileCenterRecord>>(item)->Id());
    // The first two attachments are bare files without a record around them and get the ids 0 and
    // -1; the third brings its own record id, 88.
    EXPECT_EQ(ids, (std::vector<std::int64_t> { 0, -1, 88 }));
    EXPECT_EQ(fileIdOfFileItem(event->files()[1]), "F2");
    // A plain string is kept, an object with only an id is turned into a resource address, a url
    // wins over an id beside it, and the number is dropped. Four entries therefore give three
    // images.
    EXPECT_EQ(event->images(), Json({ "http://img/1", resourceUrl("abc"), "http://img/2" }));
    EXPECT_EQ(event->customer()["id"], 501);
}

// An event needs a non-empty id, or no object is made. The invited flag defaults to true when it
// is absent or null, and the string "0" counts as false just as a number would.
TEST_F(OAEventTest, IdAndInvitedFlagEdgeCases)
{
    struct Case {
        Json dict;
        bool exists;
        bool invited;
    } cases[] = {
        { { { "content", "no id" } }, false, false },
        { { { "id", nullptr } }, false, false },
        { Json::array(), false, false },
        { { { "id", "e1" } }, true, true },
        { { { "id", "e1" }, { "isInvited", nullptr } }, true, true },
        { { { "id", "e1" }, { "isInvited", "0" } }, true, false },
        { { { "id", "e1" }, { "isInvited", 1 } }, true, true },
    };
    for (const auto& c : cases) {
        auto event = OAEvent::eventWithDictionary(c.dict);
        ASSERT_EQ(event != nullptr, c.exists) << c.dict;
        if (event) {
            EXPECT_EQ(event->isInvited(), c.invited) << c.dict;
        }
    }
    auto event = OAEvent::eventWithDictionary({ { "id", "e1" } });
    EXPECT_EQ(event->acceptedCount(), 0) << "without \"invited\" the counts stay 0";
    EXPECT_EQ(event->abusoluteAlarmDate(), OAEvent::kDistantFuture);
    event->setEnableAlarm(true);
    EXPECT_EQ(event->abusoluteAlarmDate(), OAEvent::kDistantFuture) << "no start, no reminder";

    // Of the four entries, only the first has a usable id; the empty id, the number and the object
    // without an id are skipped without failing the list.
    auto list = OAEvent::eventsFromArray(Json::array({ { { "id", "a" } }, { { "id", "" } }, 3, { { "x", 1 } } }));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(OAEvent::eventsFromArray({ { "id", "a" } }).empty()) << "a dictionary is no list";
}

TEST_F(OAEventTest, WritesTheEventObjectBack)
{
    auto event = OAEvent::eventWithDictionary(fullEvent());
    const Json written = OAEvent::dictionaryFromEvent(*event);
    EXPECT_EQ(written["id"], "42");
    EXPECT_EQ(written["startAt"], 1400000000500);
    // Seconds become milliseconds again on the way out, and the flags below are written as 1 and
    // 0, not as booleans.
    EXPECT_EQ(written["alertTime"], -900000.0);
    EXPECT_EQ(written["alert"], 1);
    EXPECT_EQ(written["isInvited"], 0);
    EXPECT_EQ(written["createdById"], "U1");
    // The written numbers are the adjusted ones, 1 and 3, and not the 0 and 2 that were read.
    EXPECT_EQ(written["invited"]["accepted"], 1) << "the creator stays counted";
    EXPECT_EQ(written["invited"]["total"], 3);
    EXPECT_FALSE(written["invited"].contains("departmentInviteItems"));
    EXPECT_FALSE(written["invited"].contains("singleInviteItemsInfo"));
    // Only the ids of likes are kept, so the entry without one does not come back.
    EXPECT_EQ(written["likeList"], Json({ { { "createdById", "U2" } }, { { "createdById", "U3" } } }));
    ASSERT_EQ(written["newAttachments"].size(), 3u);
    EXPECT_EQ(written["newAttachments"][2]["fileMetaDataDTO"]["id"], "F3");
    EXPECT_EQ(written["customerId"], 501);
    EXPECT_FALSE(written.contains("updatedById"));

    auto again = OAEvent::eventWithDictionary(written);
    // The invitees' display details are not written, so they are carried over by hand; without
    // this the comparison below would fail on them.
    again->setUserInviteesInfo(event->userInviteesInfo());
    again->setGroupInviteesInfo(event->groupInviteesInfo());
    EXPECT_TRUE(again->isEqualToContentOfEvent(*event)) << "all but the display invitees travel";
    EXPECT_EQ(OAEvent::numberFromDate(*again->timeRange().startTime()), 1400000000500);
    EXPECT_EQ(OAEvent::numberFromDate(std::nullopt), std::nullopt);

    // Unset fields are left out and not written as null, but the like list is written even when it
    // is empty.
    const Json bare = OAEvent::dictionaryFromEvent(OAEvent());
    EXPECT_FALSE(bare.contains("id"));
    EXPECT_FALSE(bare.contains("content"));
    EXPECT_FALSE(bare.contains("newAttachments"));
    EXPECT_FALSE(bare.contains("attachments"));
    EXPECT_EQ(bare["likeList"], Json::array());
}

TEST_F(OAEventTest, CopiesAreIndependent)
{
    auto event = OAEvent::eventWithDictionary(fullEvent());
    auto copy = event->copy();
    EXPECT_TRUE(copy->isEqualToContentOfEvent(*event));
    // These compare pointers: a copy has its own invitees, contacts and file records, so editing
    // them leaves the original alone. The creator object is the exception, as both events point to
    // the same one.
    EXPECT_NE(copy->userInviteesInfo()[0], event->userInviteesInfo()[0]);
    EXPECT_NE(copy->userInviteesInfo()[0]->contact(), event->userInviteesInfo()[0]->contact());
    EXPECT_NE(std::get<1>(copy->files()[0]), std::get<1>(event->files()[0]));
    EXPECT_EQ(copy->creatorIdInfo(), event->creatorIdInfo());

    copy->setNote(std::string("改"));
    EXPECT_FALSE(copy->isEqualToContentOfEvent(*event));
    copy = event->copy();
    // The difference of 0.05 s is inside the tolerance; the 60 s used further down is not.
    copy->setRelativeAlarmOffset(event->relativeAlarmOffset() + 0.05);
    EXPECT_TRUE(copy->isEqualToContentOfEvent(*event)) << "offsets within 0.1 s";
    copy->setRelativeAlarmOffset(event->relativeAlarmOffset() + 60);
    EXPECT_FALSE(copy->isEqualToContentOfEvent(*event));
    copy = event->copy();
    // Dropping one of the three files is enough to make the contents differ.
    copy->setFiles({ copy->files()[0], copy->files()[1] });
    EXPECT_FALSE(copy->isEqualToContentOfEvent(*event));
}

TEST_F(OAEventTest, OrderingAndTimeQuestions)
{
    auto at = [](double start, double end, double created) {
        auto event = std::make_shared<OAEvent>();
        event->setTimeRange(OATimeRange(start, end));
        event->setCreationDate(created);
        return event;
    };
    // Start times 0.005 s apart and creation times 0.009 s apart still count as equal. Beyond that
    // the start decides, then the end (200 before 300), then the creation time (1 before 5).
    EXPECT_EQ(OAEvent::compareEvent(*at(100, 200, 0), *at(100.005, 200, 0.009)), 0);
    EXPECT_EQ(OAEvent::compareEvent(*at(100, 200, 0), *at(100, 300, 0)), -1);
    EXPECT_EQ(OAEvent::compareEvent(*at(100, 200, 5), *at(100, 200, 1)), 1);
    // The null entry is dropped, so three inputs give two events, earliest start first.
    auto sorted = OAEvent::sortedEventsByDefault({ at(300, 400, 0), at(100, 200, 0), nullptr });
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0]->timeRange().startTime(), 100);

    auto event = at(1772445600, 1772449200, 0);  // 2026-03-02 10:00 to 11:00 UTC
    // The range starts at 11:00, exactly when the event ends, and still matches; one second later
    // it no longer does.
    EXPECT_TRUE(event->validInTime(OATimeRange(1772449200, 1772452800))) << "touching counts";
    EXPECT_FALSE(event->validInTime(OATimeRange(1772449201, 1772452800)));
    EXPECT_FALSE(event->validInDate(std::nullopt));
    EXPECT_TRUE(event->validInDate(1772445600 + 60));
    EXPECT_FALSE(event->validInDate(1772445600 + 3 * 86400));
    // Only the beginning of the text is compared. A missing title prints as (null), and the time
    // is shown in UTC.
    EXPECT_EQ(event->description().rfind("内容:(null)\n时间:[2026-03-02 10:00:00 +0000", 0), 0u);
}

TEST_F(OAEventTest, InviteeListsLeaveOutTheCreatorAndEmptyEntries)
{
    const Json list = { person("U1", "张三"), Json::object(), 3, person("U2", "李四"), person("U1", "张三") };
    // Both U1 entries go, along with the empty object and the number. With an empty creator id, as
    // on the next line, nobody is excluded and the repeated U1 is kept.
    EXPECT_EQ(idsOf(OAContact::instancesFromArray(list, "U1")), std::vector<std::string> { "U2" });
    EXPECT_EQ(idsOf(OAContact::instancesFromArray(list, "")), (std::vector<std::string> { "U1", "U2", "U1" }));
    EXPECT_TRUE(OAContact::instancesFromArray({ { "id", "U1" } }, "").empty());
    EXPECT_EQ(OAContact::instanceFromDict(Json::object()), nullptr);

    auto invitees = OAContact::instancesFromArray(list, "U1");
    // An invitee without contact data is skipped when the list is written, so two invitees give
    // one dictionary.
    invitees.push_back(std::make_shared<OAContact>());
    const Json dicts = OAContact::dictionarysWithArray(invitees);
    ASSERT_EQ(dicts.size(), 1u);
    EXPECT_EQ(dicts[0]["fullname"], "李四");
    auto copy = invitees[0]->copy();
    EXPECT_NE(copy->contact(), invitees[0]->contact());
    EXPECT_EQ(copy->contact()->cid(), "U2");
}

} // namespace

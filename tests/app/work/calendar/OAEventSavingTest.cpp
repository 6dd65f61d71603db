/*
 * Runs the calendar form's save logic against a fake HTTP service and checks which requests leave,
 * what outcome the form receives and who is told about drafts. The fixture answers with success by
 * default, and a test that needs a failure registers another reply for the same route, relying on
 * the later one to win. Actions report through a callback, so outcomeOf starts one and polls until
 * the callback has run. The request log grows through a whole test, and sent() reads it from the
 * firstRequest mark. Refusals and leave prompts are checked apart from this, without a server.
 */
#include "work/calendar/OAEventSaving.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/LocalCache.h"
#include "work/QZComposeBaseViewController.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

Json savingOk(Json data) { return { { "status", "0" }, { "message", "" }, { "data", std::move(data) } }; }
Json savingFailure() { return { { "status", "500" }, { "message", "服务器忙" } }; }

// Times go out as whole milliseconds, so a start of 100 seconds is sent as 100000 and its end, an
// hour later, as 3700000.
Json savingServerEvent(const std::string& id, double start)
{
    return { { "id", id }, { "content", "日程" + id }, { "startAt", static_cast<std::int64_t>(start * 1000) },
        { "endAt", static_cast<std::int64_t>((start + 3600) * 1000) }, { "inviteStatus", 1 },
        { "createdByIdInfo", { { "id", "1001" }, { "fullname", "我" }, { "type", "0" } } } };
}

// The signed-in user 1001 with an open store, the fake service answering
// every event and draft request with success, and the calendar manager.
class OAEventSavingTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(cache.openCommonDB());
        useFakeServer(service);
        // One day ahead of the virtual clock; the replies registered below embed this value, so it
        // has to be set before them.
        start = clock.now() + 86400;
        service.on("POST", "/api/schedule", FakeRestReply::json(savingOk(savingServerEvent("n1", start))));
        service.on("PUT", "/api/schedule/*", FakeRestReply::json(savingOk(savingServerEvent("s1", start))));
        service.on("*", "/api/draftBox/*", FakeRestReply::json(savingOk({ { "id", "d9" } })));
    }
    void TearDown() override
    {
        // The manager is a singleton that outlives the test. Its queue and the in-memory rebuild
        // must finish before the events are removed and the database is closed, or late work would
        // run against a closed store.
        manager.reset();
        manager.waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !OAEventInMemDB::sharedInstance().isRebuilding(); }));
        cache.removeAllEvents();
        AlertBox::removeBoxes();
        cache.closeDB();
    }

    std::shared_ptr<OAEvent> formEvent(const std::string& id) const
    {
        // Each call builds a separate object, so the event a form was opened with and the one
        // built from its fields can carry the same id without sharing state.
        auto event = std::make_shared<OAEvent>();
        event->setEventIdentifier(id);
        event->setTitle("评审会");
        event->setTimeRange(OATimeRange(start, start + 3600));
        return event;
    }
    // Runs one action of the form and waits for its outcome.
    OAEventSaving::Outcome outcomeOf(const std::function<bool(OAEventSaving::OutcomeBlock)>& action)
    {
        std::optional<OAEventSaving::Outcome> outcome;
        // The action's return value says whether it started at all; the result itself comes later
        // through the callback. If either check fails, a default Outcome is returned, so the
        // caller goes on to its own checks and does not read an empty optional.
        EXPECT_TRUE(action([&](const OAEventSaving::Outcome& o) { outcome = o; }));
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(OAEventSaving::Outcome {});
    }
    // "POST /api/schedule" and the like, in the order sent.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> lines;
        const auto all = service.requests();
        // The raw path is used, so escapes such as %2F stay visible to the comparison.
        for (std::size_t i = firstRequest; i < all.size(); ++i)
            lines.push_back(all[i].method + " " + all[i].rawPath);
        return lines;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    LocalCache& cache = LocalCache::instance();
    OAEventManager& manager = OAEventManager::sharedInstance();
    double start = 0;
    // Requests before this one belong to an earlier case.
    std::size_t firstRequest = 0;
};

// An empty refusal string means the input is accepted. Content made of spaces, tabs and newlines
// counts as empty, and an end equal to the start (60 and 60) is refused just like an end before it
// (120 and 60).
TEST(OAEventSavingRulesTest, WhatIsRefusedAndWhatLeavingAsks)
{
    struct Refusal {
        std::string content;
        double start, end;
        std::string refusal;
    } refusals[] = {
        { "", 0, 60, OAEventSaving::kEmptyContent },
        { " \n\t ", 0, 60, OAEventSaving::kEmptyContent },
        { "评审", 60, 60, OAEventSaving::kEndNotAfterStart },
        { "评审", 120, 60, OAEventSaving::kEndNotAfterStart },
        { "评审", 0, 60, "" },
    };
    for (const auto& r : refusals)
        EXPECT_EQ(OAEventSaving::refusalOf(r.content, r.start, r.end), r.refusal) << r.content << " " << r.start;

    using Prompt = OAEventSaving::LeavePrompt;
    auto& manager = OAEventManager::sharedInstance();
    const OAEventSaving create(manager, OAEventSaving::Mode::Create, nullptr);
    // What makes this form a draft is the Json passed last, not the Edit mode: a saved event is
    // also opened in Edit mode, but without that argument.
    const OAEventSaving draft(manager, OAEventSaving::Mode::Edit, std::make_shared<OAEvent>(), Json { { "id", "d1" } });
    EXPECT_EQ(create.leavePrompt(false), Prompt::None) << "an empty new form closes at once";
    EXPECT_EQ(create.leavePrompt(true), Prompt::Form)
        << "typed content asks, whatever the times (they are not asked for at all)";
    EXPECT_EQ(draft.leavePrompt(false), Prompt::Draft) << "a draft always asks";
    EXPECT_EQ(draft.leavePrompt(true), Prompt::Draft);
}

// Walks through the combinations of new form, saved event and draft with the two targets, calendar
// and draft box. The draft argument decides between creating and updating: an Edit form with a
// draft posts a new event and then deletes the draft, while one without a draft puts the change to
// the event's own path. Saving a saved event to the draft box creates a draft and leaves the event
// alone.
TEST_F(OAEventSavingTest, EachFormSendsItsRequests)
{
    struct Case {
        const char* name;
        OAEventSaving::Mode mode;
        std::string eventId;
        std::optional<Json> draft;
        bool asDraft;
        std::vector<std::string> requests;
        std::string notice;
        bool bodyHasEventId;
        bool draftListTold;
    } cases[] = {
        { "a new event", OAEventSaving::Mode::Create, "", std::nullopt, false, { "POST /api/schedule" }, "添加成功",
            false, false },
        { "a saved event changed", OAEventSaving::Mode::Edit, "s 1/x", std::nullopt, false,
            { "PUT /api/schedule/s%201%2Fx" }, "修改成功", true, false },
        { "a draft made an event, then deleted", OAEventSaving::Mode::Edit, "d1", Json { { "id", "d1" } }, false,
            { "POST /api/schedule", "DELETE /api/draftBox/delete/d1" }, "添加成功", false, false },
        { "a new form to the draft box", OAEventSaving::Mode::Create, "", std::nullopt, true,
            { "POST /api/draftBox/create" }, "保存成功", false, false },
        { "a saved event to the draft box makes a new draft", OAEventSaving::Mode::Edit, "s1", std::nullopt, true,
            { "POST /api/draftBox/create" }, "保存成功", false, false },
        { "a draft saved again updates it", OAEventSaving::Mode::Edit, "d1", Json { { "id", "d1" } }, true,
            { "PUT /api/draftBox/update" }, "修改成功", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the mark past the earlier cases, since one service logs the requests of the whole
        // loop.
        firstRequest = service.requestCount();
        int draftListUpdates = 0;
        // The observer captures a local counter by reference, so it has to be removed within the
        // same pass of the loop.
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            this, QZComposeBaseViewController::kUpdateDraftListNotification,
            [&](const platform::Notification&) { ++draftListUpdates; });
        std::vector<Json> deleted;
        auto event = c.eventId.empty() ? nullptr : formEvent(c.eventId);
        OAEventSaving saving(manager, c.mode, event, c.draft, [&](const Json& d) { deleted.push_back(d); });
        // The form's current content is handed over separately from the event the form was opened
        // with; the saver gets that one in its constructor, and null for a new form.
        const auto built = formEvent(c.eventId);
        const auto outcome = outcomeOf([&](auto done) {
            return c.asDraft ? saving.saveDraft(*built, done) : saving.saveEvent(*built, done);
        });
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_TRUE(outcome.success);
        EXPECT_TRUE(outcome.close);
        EXPECT_EQ(outcome.notice, c.notice);
        EXPECT_EQ(sent(), c.requests);
        // Guards the index on the next line, which would run past the end if nothing had been
        // sent.
        ASSERT_GT(service.requestCount(), firstRequest);
        // The first request of the case is the one that saves; a draft's deletion can only follow
        // it.
        const auto body = service.requests()[firstRequest].json().value_or(Json::object());
        // For a new form eventId is empty, so this also catches a body that carries an empty id
        // where it should have none.
        EXPECT_EQ(body.contains("id") && body["id"] == c.eventId, c.bodyHasEventId) << body.dump();
        if (c.asDraft) {
            EXPECT_EQ(body.value("workType", ""), OAEventManager::kEventObjectType);
        }
        // Of the six cases only the update of an existing draft posts this notification; creating
        // a draft does not.
        EXPECT_EQ(draftListUpdates, c.draftListTold ? 1 : 0);
        EXPECT_EQ(deleted.size(), c.draft && !c.asDraft ? 1u : 0u) << "the draft box is told of a deleted draft";
    }
}

// A failure from the draft box must leave the form open and usable. The notice names the action
// that failed, the deletion callback stays silent, and isBusy has to be false again or the user
// could not retry.
TEST_F(OAEventSavingTest, ADraftRequestThatFailsKeepsTheForm)
{
    // Replaces the successful reply from SetUp for the whole draft box, whatever the method.
    service.on("*", "/api/draftBox/*", FakeRestReply::json(savingFailure()));
    struct Case {
        const char* name;
        std::optional<Json> draft;
        int action; // 0 save a draft, 1 delete the draft
        std::string notice;
    } cases[] = {
        { "a new draft", std::nullopt, 0, "保存失败" },
        { "a draft updated", Json { { "id", "d1" } }, 0, "修改失败" },
        { "a draft deleted", Json { { "id", "d1" } }, 1, "删除失败" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool told = false;
        OAEventSaving saving(manager, c.draft ? OAEventSaving::Mode::Edit : OAEventSaving::Mode::Create,
            c.draft ? formEvent("d1") : nullptr, c.draft, [&](const Json&) { told = true; });
        const auto built = formEvent("d1");
        const auto outcome = outcomeOf(
            [&](auto done) { return c.action == 0 ? saving.saveDraft(*built, done) : saving.deleteDraft(done); });
        EXPECT_FALSE(outcome.success);
        EXPECT_FALSE(outcome.close) << "the form stays, to be saved again";
        EXPECT_EQ(outcome.notice, c.notice);
        EXPECT_FALSE(told);
        EXPECT_FALSE(saving.isBusy());
    }
}

// Saving a draft as an event takes two requests, and the second can fail after the first has
// succeeded. The saver then has to remember that the event exists: a retry must not post it again,
// and saving it as a draft is refused. Only the deletion is repeated, and the outcome closes the
// form once that works.
TEST_F(OAEventSavingTest, AnEventMadeFromADraftIsCreatedOnceWhateverTheDraftsDeletionDoes)
{
    // Fails the deletion alone; the POST that creates the event keeps its successful reply from
    // SetUp.
    service.on("DELETE", "/api/draftBox/delete/d1", FakeRestReply::json(savingFailure()));
    std::vector<Json> deleted;
    OAEventSaving saving(manager, OAEventSaving::Mode::Edit, formEvent("d1"), Json { { "id", "d1" } },
        [&](const Json& d) { deleted.push_back(d); });
    const auto built = formEvent("d1");

    std::optional<OAEventSaving::Outcome> first;
    ASSERT_TRUE(saving.saveEvent(*built, [&](const auto& o) { first = o; }));
    // A refused call returns false straight away, so no callback is needed here.
    EXPECT_FALSE(saving.saveEvent(*built, nullptr)) << "a second tap while the first save runs sends nothing";
    ASSERT_TRUE(runUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(first->close) << "the draft is still there: the form stays";
    EXPECT_EQ(first->notice, "日程已添加，草稿删除失败");
    EXPECT_TRUE(saving.eventCreated());
    EXPECT_FALSE(saving.saveDraft(*built, nullptr)) << "the event exists: no draft of it";

    service.on("DELETE", "/api/draftBox/delete/d1", FakeRestReply::json(savingOk(Json::object())));
    const auto retried = outcomeOf([&](auto done) { return saving.saveEvent(*built, done); });
    EXPECT_TRUE(retried.close);
    EXPECT_EQ(retried.notice, "添加成功");
    EXPECT_EQ(sent(), (std::vector<std::string> { "POST /api/schedule", "DELETE /api/draftBox/delete/d1",
                          "DELETE /api/draftBox/delete/d1" }))
        << "the retry deletes the draft only";
    // The callback runs once, for the deletion that succeeded, although two were sent.
    EXPECT_EQ(deleted, std::vector<Json> { Json({ { "id", "d1" } }) });
}

// Unlike the draft case above, nothing was created here, so eventCreated stays false and the
// second attempt sends the full POST again.
TEST_F(OAEventSavingTest, AFailedSaveKeepsTheFormAndSendsAgainWhenAsked)
{
    service.on("POST", "/api/schedule", FakeRestReply::json(savingFailure()));
    OAEventSaving saving(manager, OAEventSaving::Mode::Create, nullptr);
    const auto built = formEvent("");
    const auto failed = outcomeOf([&](auto done) { return saving.saveEvent(*built, done); });
    EXPECT_FALSE(failed.close);
    EXPECT_TRUE(failed.notice.empty()) << "the manager has shown the server's message";
    EXPECT_FALSE(saving.eventCreated());
    service.on("POST", "/api/schedule", FakeRestReply::json(savingOk(savingServerEvent("n1", start))));
    EXPECT_TRUE(outcomeOf([&](auto done) { return saving.saveEvent(*built, done); }).close);
    EXPECT_EQ(sent(), (std::vector<std::string> { "POST /api/schedule", "POST /api/schedule" }));
}

// Destroying the saver while its request is under way must cut off the callback, because a closed
// form may have taken the captured state with it. The request itself is not cancelled: the event
// still reaches the store.
TEST_F(OAEventSavingTest, AFormThatIsGoneTakesNoOutcome)
{
    bool called = false;
    {
        OAEventSaving saving(manager, OAEventSaving::Mode::Create, nullptr);
        // The event passed here is destroyed at the end of this statement, so saveEvent must have
        // taken what it needs from it by the time it returns.
        ASSERT_TRUE(saving.saveEvent(*formEvent(""), [&](const auto&) { called = true; }));
    }
    // The manager stores the created event just before it calls back.
    ASSERT_TRUE(runUntil([&] { return cache.queryAllEvents().size() == 1; }));
    EXPECT_FALSE(called);
}

} // namespace

/*
 * Plays a server that holds one group's history and gives tests of the history screen plain ways
 * to read it. A test calls serveHistory before opening a screen, which hangs two page handlers on
 * the fake service; the screen's page requests land there, and pageRequests reads them back from
 * the service's log. The other helpers turn the screen's list and table into ids, row numbers and
 * points that a test can compare.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/ChatRoomFixture.h"
#include "chat/ChatMsgSearchResult.h"
#include "chat/ChatRoomHistoryViewController.h"

namespace chathistorytest {

using namespace chatroomtest;

// The server's side of one group's history: messages "s0" … "s<count-1>",
// `stepMs` apart. "query" answers the anchor and the messages after it,
// "history" those before the end id; both at most "limit".
class ChatHistoryTest : public ChatRoomTest {
protected:
    // A positive pageOverride replaces the limit the client asked for, so pages can be shorter or
    // longer than requested. Both handlers capture by value, since they run after this call has
    // returned.
    void serveHistory(const std::string& chatId, int count, std::int64_t stepMs = 60000, int pageOverride = 0)
    {
        auto message = [chatId, stepMs](int i) {
            return roomServerMessage("s" + std::to_string(i), chatId, i % 3 == 0 ? kRoomMe : kRoomColleague,
                kRoomFirstMs + std::int64_t(i) * stepMs, "第" + std::to_string(i) + "条");
        };
        // Turns "s40" into 40. An id without the "s" in front, or with nothing behind it, gives
        // -1, which makes both handlers answer an empty page.
        auto indexOf = [](const std::string& id) { return id.size() > 1 && id[0] == 's' ? std::atoi(id.c_str() + 1) : -1; };
        auto limitOf = [pageOverride](const testsupport::FakeRestRequest& r) {
            return pageOverride > 0 ? pageOverride : std::max(1, std::atoi(r.queryValue("limit").c_str()));
        };
        service.on("GET", "/api/chats/" + chatId + "/messages/query", [=](const testsupport::FakeRestRequest& r) {
            Json items = Json::array();
            const int from = indexOf(r.queryValue("messageId"));
            // Cut at count: from s95 of 100 messages with a limit of 20 the page is s95 to s99.
            for (int i = from; from >= 0 && i < count && i < from + limitOf(r); ++i)
                items.push_back(message(i));
            return testsupport::FakeRestReply::json(apptest::okReply({ { "items", items } }));
        });
        service.on("GET", "/api/chats/" + chatId + "/messages/history", [=](const testsupport::FakeRestRequest& r) {
            Json items = Json::array();
            const int end = indexOf(r.queryValue("endMessageId"));
            // The end id itself is left out and the start is held at 0: s40 with a limit of 20
            // gives s20 to s39, s5 gives s0 to s4.
            for (int i = std::max(0, end - limitOf(r)); i < end; ++i)
                items.push_back(message(i));
            return testsupport::FakeRestReply::json(apptest::okReply({ { "items", items } }));
        });
    }
    static std::shared_ptr<ChatMsgSearchResult> anchor(const std::string& msgId, const std::string& chatId = kRoomGroup,
                                                       const std::string& type = "1")
    {
        auto result = std::make_shared<ChatMsgSearchResult>();
        result->msgId = msgId;
        result->targetId = chatId;
        result->targetType = type;
        return result;
    }
    std::shared_ptr<Thread> groupThread(const std::string& chatId = kRoomGroup)
    {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(chatId);
        thread->setTargetType("1");
        thread->setTitle("项目组");
        return thread;
    }
    // The page requests of the chat so far: (kind, anchor) in order.
    std::vector<std::pair<std::string, std::string>> pageRequests(const std::string& chatId = kRoomGroup) const
    {
        std::vector<std::pair<std::string, std::string>> out;
        const std::string base = "/api/chats/" + chatId + "/messages/";
        for (const auto& r : service.requests()) {
            // rfind from position 0 can match only at the front, so this is a prefix test that
            // drops requests for other chats.
            if (r.method != "GET" || r.path.rfind(base, 0) != 0)
                continue;
            const std::string kind = r.path.substr(base.size());
            out.emplace_back(kind, kind == "query" ? r.queryValue("messageId") : r.queryValue("endMessageId"));
        }
        return out;
    }
    static std::vector<std::string> listed(const ChatRoomHistoryViewController& screen)
    {
        std::vector<std::string> out;
        for (const auto& m : screen.dataList())
            out.push_back(m->statusId());
        return out;
    }
    static std::vector<int> headings(const ChatRoomHistoryViewController& screen)
    {
        std::vector<int> rows;
        for (std::size_t i = 0; i < screen.dataList().size(); ++i)
            if (screen.dataList()[i]->isShowDateLabel())
                rows.push_back(static_cast<int>(i));
        return rows;
    }
    // Where a row shows, from the top of its list's visible part.
    static double shownTop(const ChatRoomHistoryViewController& screen, const std::string& id)
    {
        const auto& list = screen.dataList();
        // Row origins count from the top of the content, so the scrolled distance is taken off: a
        // row at 500 with an offset of 480 shows at 20. An id that is not listed gives -1e9.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->statusId() == id)
                return screen.tableView()->rectForRow({ 0, static_cast<int>(i) }).origin.y - screen.tableView()->contentOffset().y;
        return -1e9;
    }
    // A finger drag over the middle of the list, by `dy` points (positive
    // pulls the rows down).
    void dragList(const ChatRoomHistoryViewController& screen, double dy)
    {
        const auto& table = *screen.tableView();
        const auto middle = table.convertPointToWindow(table.bounds().center());
        // Half of dy lies on each side of the middle: a dy of 100 drags from 50 above it to 50
        // below.
        driver->drag({ middle.x, middle.y - dy / 2 }, { middle.x, middle.y + dy / 2 });
        driver->settle();
    }
    bool waitIdle(const ChatRoomHistoryViewController& screen)
    {
        return testsupport::runUntil([&] {
            driver->settle();
            return !screen.isLoading();
        });
    }
};

} // namespace chathistorytest

/*
 * Opens the screen listing the people behind one half of a report summary and checks its request,
 * its rows and its late marks. One table of replies drives the test: each case registers its
 * reply, opens a new screen through the fixture, waits for the request and the rows, and then
 * returns to the root. The report type, date and commit flag given in the config block have to
 * come back as query values.
 */
#include "work/reports/QRBMoreProfileTableViewController.h"

#include <filesystem>

#include "app/work/comment/CommentFixture.h"
#include "platform/ui/TableView.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

class QRBMoreProfileTableViewControllerTest : public CommentFixture {
protected:
    // The title and report type are set inside the config block, so they reach the screen when it
    // runs the block and not right after construction.
    std::shared_ptr<QRBMoreProfileTableViewController> open(std::int64_t commit, const std::string& title)
    {
        auto screen = std::make_shared<QRBMoreProfileTableViewController>();
        // The screen keeps the block. Capturing a shared pointer to the screen in it would make
        // the two keep each other alive, so the block holds a weak one.
        std::weak_ptr<QRBMoreProfileTableViewController> weak = screen;
        screen->setConfigBlock([weak, commit, title] {
            if (auto s = weak.lock()) {
                s->setTitle(title);
                s->setReportType(2, 1765000000000, commit);
            }
        });
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
};

TEST_F(QRBMoreProfileTableViewControllerTest, ThePeopleOfAStripWithLateSubmittersMarked)
{
    // The commit flag picks the list: 0 takes uncommittedUsers, 1 takes committedUsers, and the
    // other list in the same reply is ignored. A person is late when "delayed" is true or "1", and
    // not when it is false or "0". An id without a known contact, such as "gone", gets no row.
    struct Case {
        const char* name;
        std::int64_t commit;
        Json reply;
        std::vector<std::string> ids;
        std::vector<std::string> late;
    } cases[] = {
        { "not submitted, a departed user left out", 0,
            { { "status", "0" }, { "data", { { "uncommittedUsers", { "u2", "gone", "u3" } },
                                              { "committedUsers", { { { "userId", "u1" } } } } } } },
            { "u2", "u3" }, {} },
        { "submitted, late in every form", 1,
            { { "status", "0" }, { "data", { { "committedUsers", { { { "userId", "u1" }, { "delayed", true } },
                                                                  { { "userId", "u2" }, { "delayed", "0" } },
                                                                  { { "userId", "u3" }, { "delayed", "1" } } } },
                                              { "uncommittedUsers", { "u9" } } } } },
            { "u1", "u2", "u3" }, { "u1", "u3" } },
        { "submitted, nobody late", 1,
            { { "status", "0" }, { "data", { { "committedUsers", { { { "userId", "u2" }, { "delayed", false } } } } } } },
            { "u2" }, {} },
        { "failure", 0, { { "status", "1" }, { "message", "服务器忙" } }, {}, {} },
    };
    for (const auto& c : cases) {
        service.on("GET", "/api/reports/statistics/users", FakeRestReply::json(c.reply));
        // Remembered for each case, so the wait below cannot be satisfied by a request from the
        // case before.
        const std::size_t before = service.requestCount();
        auto screen = open(c.commit, c.commit == 0 ? "未提交(3)" : "已提交(3)");
        ASSERT_TRUE(runUntil([&] { return service.requestCount() > before; })) << c.name;
        // Settling inside the wait lets the table take up the new ids; the row count is compared
        // once people are expected.
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            return screen->userIds() == c.ids && (c.ids.empty() ? true : screen->tableView()->numberOfRows(0) == int(c.ids.size()));
        })) << c.name;
        const auto request = service.lastRequest();
        EXPECT_EQ(request->queryValue("limit"), "2147483646") << c.name;
        EXPECT_EQ(request->queryValue("type"), "2") << c.name;
        EXPECT_EQ(request->queryValue("reportDate"), "1765000000000") << c.name;
        EXPECT_EQ(request->queryValue("commit"), std::to_string(c.commit)) << c.name;
        // With nobody late the set is absent, not merely empty.
        EXPECT_EQ(screen->delayUserIDs().has_value(), !c.late.empty()) << c.name;
        std::size_t marks = 0;
        // Late marks are counted by their text and just when visible, since a row may hold a
        // hidden one. For three people with u1 and u3 late, the count is 2.
        for (const auto& view : driver->findAll([](const platform::View& v) {
                 return platform::testing::ScreenDriver::shownText(v) == "补交";
             }))
            marks += driver->isVisible(*view);
        EXPECT_EQ(marks, c.late.size()) << c.name;
        EXPECT_FALSE(driver->isShown("服务器忙")) << c.name << ": a failure shows no message";
        // One picture is enough; this case shows late and punctual people side by side.
        if (std::string(c.name) == "submitted, late in every form") {
            EXPECT_TRUE(driver->screenshot((std::filesystem::current_path() / "work-report-people.png").string()));
        }
        // Takes the screen off the stack, so its rows and marks are not found again in the next
        // case.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

} // namespace

/*
 * Checks how the steps of an approval are worded, coloured and ordered, from single entries up to
 * the screens that show them. reviewStepLook turns one history entry into texts and colours,
 * ReimReviewCell stacks a status cell per entry with the newest on top, and ReimReviewSimpleCell
 * sums the state up in one row. The last tests open a filed record, tap its rows and look at the
 * screen that arrives on the navigation stack. Those screens come from a shared registry, which is
 * filled in SetUp and emptied again in TearDown.
 */
#include <string>
#include <vector>

#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/ReimReviewCell.h"
#include "approvals/ReimReviewSimpleCell.h"
#include "approvals/ReviewContactListVC.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewHistoryViewController.h"
#include "approvals/ReviewStatusCell.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ComposerFixture.h"

namespace {

// The cause key is added only when there is a cause, so most entries lack it altogether, and the
// code under test has to cope with that.
Json historyEntry(const std::string& result, const std::string& name, const std::string& endTime = "1790856000000",
    const std::string& cause = "")
{
    Json entry = { { "result", result }, { "type", "0" }, { "endTime", endTime },
        { "ownerInfo", { { "id", "u-" + name }, { "fullname", name } } } };
    if (!cause.empty())
        entry["cause"] = cause;
    return entry;
}

platform::Color historyRgb(int r, int g, int b) { return platform::Color::rgb(r, g, b); }

// The flags outweigh one another in a fixed way. A highlighted entry is blue, or red for results
// 3, 5 and 6; otherwise it is dark when reached and grey when not. Result "0" with both flags set
// is blue, so the highlight beats reach. The first unprocessed step reads "审批中" even for result
// "-1", which has no word of its own.
TEST(ReviewStepLookTest, WordsAndColoursOfEachEntry)
{
    const Json delegated = historyEntry("7", "甲");
    const Json approved = historyEntry("2", "甲");
    struct Case {
        std::string result;
        // The entry before this one in time, or null if there is none. If its result is "7", the
        // step was delegated and the role reads "经办人(被委托):".
        const Json* previous;
        bool firstUnProcess, highline, reach;
        std::optional<std::string> status;
        platform::Color statusColour;
        std::string role;
    };
    const std::vector<Case> cases = {
        { "1", nullptr, false, false, true, "提交", historyRgb(78, 83, 91), "提交人:" },
        { "4", nullptr, false, false, false, "已撤回", historyRgb(139, 144, 151), "撤回人:" },
        { "2", &approved, false, true, false, "已通过", historyRgb(25, 147, 231), "经办人:" },
        { "2", &delegated, false, true, false, "已通过", historyRgb(25, 147, 231), "经办人(被委托):" },
        { "3", nullptr, false, true, false, "驳回", historyRgb(252, 70, 51), "经办人:" },
        { "5", nullptr, false, true, false, "财务驳回", historyRgb(252, 70, 51), "经办人:" },
        { "6", nullptr, false, true, false, "已删除", historyRgb(252, 70, 51), "经办人:" },
        { "0", nullptr, true, true, true, "审批中", historyRgb(25, 147, 231), "经办人:" },
        { "8", nullptr, false, false, false, "已作废", historyRgb(139, 144, 151), "经办人:" },
        // Results outside the list have no word: never one read past it.
        { "9", nullptr, false, false, false, std::nullopt, historyRgb(139, 144, 151), "经办人:" },
        { "-1", nullptr, false, false, false, std::nullopt, historyRgb(139, 144, 151), "经办人:" },
        { "x", nullptr, false, true, false, std::nullopt, historyRgb(25, 147, 231), "经办人:" },
        { "-1", nullptr, true, false, false, "审批中", historyRgb(139, 144, 151), "经办人:" },
    };
    for (const auto& c : cases) {
        auto look = reviewStepLook(historyEntry(c.result, "乙"), c.previous, c.firstUnProcess, c.highline, c.reach);
        EXPECT_EQ(look.statusText, c.status) << c.result;
        EXPECT_EQ(look.statusColor, c.statusColour) << c.result;
        // Role, name, five spaces and the formatted time form one string, so a change to the
        // spacing breaks this check and those on the empty time.
        EXPECT_EQ(look.reviewerText, c.role + "乙     " + formatedDateString("1790856000000")) << c.result;
        EXPECT_EQ(look.showsIcon, c.result == "1") << c.result;
    }
}

// Results 2 and 7 give an approval reason, the others listed a rejection reason, including "1",
// which is drawn in black. Without a cause the text is empty, but the colour is still set by the
// result. The reason's blue starts with 24, the status blue with 25, so the two can't be swapped.
TEST(ReviewStepLookTest, ReasonsAndTheEmptyTime)
{
    struct Case {
        std::string result, cause, reason;
        platform::Color colour;
    };
    for (const auto& c : std::vector<Case> {
             { "2", "同意", "批准原因: 同意", historyRgb(24, 147, 231) },
             { "7", "出差", "批准原因: 出差", historyRgb(24, 147, 231) },
             { "3", "不行", "驳回原因: 不行", historyRgb(255, 68, 40) },
             { "5", "缺票", "驳回原因: 缺票", historyRgb(255, 68, 40) },
             { "1", "补充", "驳回原因: 补充", historyRgb(0, 0, 0) },
             { "2", "", "", historyRgb(24, 147, 231) },
         }) {
        auto look = reviewStepLook(historyEntry(c.result, "丙", "", c.cause), nullptr, false, false, false);
        EXPECT_EQ(look.reasonText, c.reason) << c.result;
        EXPECT_EQ(look.reasonColor, c.colour) << c.result;
        // With no end time the text must end in the five separating spaces, which are its last
        // five bytes.
        EXPECT_EQ(look.reviewerText.substr(look.reviewerText.size() - 5), "     ") << "an empty time leaves the spaces";
    }
    Json custom = historyEntry("1", "丁");
    // The type picks the icon of the submitting entry: "1" gives the custom flow's, "0" the system
    // flow's.
    custom["type"] = "1";
    EXPECT_EQ(reviewStepLook(custom, nullptr, false, false, false).iconName, "createApprovalFlow_custom");
    EXPECT_EQ(reviewStepLook(historyEntry("1", "丁"), nullptr, false, false, false).iconName, "createApprovalFlow_system");
}

class ReimReviewCellTest : public apptest::AppTest {
protected:
    // Fills the one cell of the test and returns its status cells from top to bottom, which is the
    // reverse of the order of the entries.
    std::vector<std::shared_ptr<ReviewStatusCell>> draw(const Json& entries)
    {
        cell.setData(entries, Json(), Json());
        return cell.statusCells();
    }
    // The width is fixed at 375; the height of 44 is just a start, since setData makes the cell as
    // tall as its entries.
    ReimReviewCell cell { platform::Rect { { 0, 0 }, { 375, 44 } } };
};

// Nothing is pending here, so the newest entry takes the highlight and the two older ones turn
// grey. Entries are passed oldest first, so "驳回" from the end of the array is cells[0] and the
// submission is cells[2].
TEST_F(ReimReviewCellTest, AFinishedHistoryHighlightsOnlyTheNewestEntry)
{
    auto cells = draw(Json::array({ historyEntry("1", "王"), historyEntry("2", "李"), historyEntry("3", "张", "", "不行") }));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->statusLabel()->text(), "驳回") << "the newest entry on top";
    EXPECT_EQ(cells[0]->statusLabel()->textColor(), historyRgb(252, 70, 51));
    // The top entry has no neighbour above, so its upper connecting line is hidden.
    EXPECT_TRUE(cells[0]->upperLine()->isHidden());
    EXPECT_FALSE(cells[0]->reasonLabel()->isHidden());
    for (auto i : { 1, 2 })
        EXPECT_EQ(cells[static_cast<std::size_t>(i)]->statusLabel()->textColor(), historyRgb(139, 144, 151));
    EXPECT_EQ(cells[2]->statusLabel()->text(), "提交");
    EXPECT_FALSE(cells[2]->statusIcon()->isHidden());
    EXPECT_TRUE(cells[1]->reasonLabel()->isHidden());
    double total = 0;
    for (auto& entry : cells)
        total += entry->frame().height();
    // Content height and frame both have to equal the sum of the entries, or the surrounding table
    // would cut the history off or leave a gap.
    EXPECT_DOUBLE_EQ(cell.contentHeight(), total);
    EXPECT_DOUBLE_EQ(cell.frame().height(), total);
    EXPECT_GT(cells[2]->frame().height(), cells[1]->frame().height()) << "the last one has room below";
}

// Of the two entries with result "0", the earlier one, 张, is the step in review and is blue; 赵
// after it has not been reached and is grey. The steps already done are dark, not grey as in a
// finished history.
TEST_F(ReimReviewCellTest, APendingStepReadsInReviewBetweenDarkAndGrey)
{
    auto cells = draw(Json::array({ historyEntry("1", "王"), historyEntry("7", "李"), historyEntry("0", "张"),
        historyEntry("0", "赵") }));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0]->statusLabel()->text(), "未到达");
    EXPECT_EQ(cells[0]->statusLabel()->textColor(), historyRgb(139, 144, 151));
    EXPECT_EQ(cells[1]->statusLabel()->text(), "审批中");
    EXPECT_EQ(cells[1]->statusLabel()->textColor(), historyRgb(25, 147, 231));
    // rfind with position 0 tests for a prefix, since the time follows the name. The delegated
    // role comes from the entry before, whose result is "7".
    EXPECT_EQ(cells[1]->reviewerLabel()->text().rfind("经办人(被委托):张", 0), 0u);
    for (auto i : { 2, 3 })
        EXPECT_EQ(cells[static_cast<std::size_t>(i)]->statusLabel()->textColor(), historyRgb(78, 83, 91));
}

// Something other than an array gives no cells, while a null or an array inside the history still
// takes up a row. That row has the role and the spaces but no name, and result "42" leaves the
// status empty.
TEST_F(ReimReviewCellTest, OddHistoriesDrawWithoutWordsPastTheList)
{
    EXPECT_TRUE(draw(Json::object()).empty());
    EXPECT_TRUE(draw(Json("reviews")).empty());
    auto cells = draw(Json::array({ Json(), historyEntry("42", "王"), Json::array() }));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1]->statusLabel()->text(), "");
    EXPECT_EQ(cells[0]->reviewerLabel()->text(), "经办人:     ");
}

// Who looks matters as well as the status: a rejected record reads "被驳回" to its owner and "驳回" to
// others. Open states carry the approver's name after a dash, and a code without a word leaves
// just "-李四". No expected colour means that the label keeps the one it had.
TEST(ReimReviewSimpleCellTest, RecordModeSumsUpTheState)
{
    auto me = std::make_shared<Contact>();
    struct Case {
        std::string status;
        bool mine;
        std::string text;
        std::optional<platform::Color> colour;
    };
    const auto blue = historyRgb(40, 136, 229), red = historyRgb(255, 68, 40), deep = historyRgb(25, 147, 231);
    const std::vector<Case> cases = {
        { "0", true, "未提交-李四", std::nullopt },
        { "1", true, "已撤回", deep },
        { "2", false, "审批中-李四", blue },
        { "3", true, "被驳回", red },
        { "3", false, "驳回", red },
        { "4", false, "审批通过", deep },
        { "5", true, "被驳回", red },
        { "5", false, "财务驳回", red },
        { "6", true, "已删除", red },
        { "7", false, "待核对-李四", std::nullopt },
        { "8", false, "待付款-李四", std::nullopt },
        { "9", false, "审批通过", deep },
        { "10", false, "已作废-李四", std::nullopt },
        // Codes outside the names: no name, nothing read past the list.
        { "11", false, "-李四", std::nullopt },
        { "-1", false, "-李四", std::nullopt },
        { "abc", false, "-李四", std::nullopt },
    };
    // The owner counts as the current user when the ids match, so "1001" has to be set before the
    // cells are filled.
    QZUser::currentUser().setUserId(std::string("1001"));
    auto approver = Contact::fromDict({ { "id", "u3" }, { "fullname", "李四" } });
    for (const auto& c : cases) {
        ReimReviewSimpleCell cell;
        // Read before setData, as this is the colour that the cases without one must still show.
        const auto before = cell.detailTextLabel()->textColor();
        auto owner = Contact::fromDict({ { "id", c.mine ? "1001" : "u2" }, { "fullname", "某" } });
        cell.setData(Json::array(), Json(), approver, owner, c.status, false, "", true);
        EXPECT_EQ(cell.textLabel()->text(), ReimReviewSimpleCell::kRecordTitle);
        EXPECT_EQ(cell.detailTextLabel()->text(), c.text) << c.status;
        EXPECT_EQ(cell.detailTextLabel()->textColor(), c.colour.value_or(before)) << c.status;
        EXPECT_TRUE(cell.statusIcon()->isHidden());
    }
    // The current user is shared by the whole program, so it is cleared for the tests that follow.
    QZUser::currentUser().setUserId(std::string());
}

// A flow name made of spaces counts as no flow. Filling the same cell a second time shows that a
// real name turns on the custom flag, the icon and the blue, whatever the first call left behind.
TEST(ReimReviewSimpleCellTest, ConfirmationModeNamesTheFlow)
{
    ReimReviewSimpleCell cell;
    cell.setData(Json::array(), Json(), nullptr, nullptr, "", true, "  ", false);
    EXPECT_EQ(cell.textLabel()->text(), ReimReviewSimpleCell::kConfirmTitle);
    EXPECT_EQ(cell.detailTextLabel()->text(), ReimReviewSimpleCell::kNoFlow);
    EXPECT_TRUE(cell.statusIcon()->isHidden());
    cell.setData(Json::array(), Json(), nullptr, nullptr, "", true, "我的流程", false);
    EXPECT_EQ(cell.detailTextLabel()->text(), "我的流程");
    EXPECT_TRUE(cell.isCustom());
    EXPECT_FALSE(cell.statusIcon()->isHidden());
    EXPECT_EQ(cell.detailTextLabel()->textColor(), historyRgb(40, 136, 229));
}

// The base fixture is set up before the screens are registered, and the screens are unregistered
// before it is torn down, so the registrations live strictly inside its lifetime.
class ReviewHistoryScreensTest : public composertest::ComposerTest {
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        registerApprovalScreens();
    }
    void TearDown() override
    {
        composertest::unregisterApprovalScreens();
        ComposerTest::TearDown();
    }
    // The record has to be with the routes before the screen is pushed, because the screen loads
    // it by type and id. The rows arrive later, so the helper waits until there are some and then
    // lets the layout settle; a caller can ask for cells straight away.
    std::shared_ptr<ReviewDetailVC> openFiled(Json record)
    {
        routes.addRecord(record);
        auto detail = std::make_shared<ReviewDetailVC>();
        detail->setObjType(record["type"].get<std::string>());
        detail->setObjId(record["id"].get<std::string>());
        navigation->pushViewController(detail, false);
        driver->settle();
        EXPECT_TRUE(testsupport::runUntil([&] { return !detail->rows().empty(); }));
        driver->settle();
        return detail;
    }
    // Status "2" and the pending last review describe the same state, a record waiting for 李四, so
    // the summary row and the history agree. The ids in scopeList have matching entries, in the
    // same order, in scopeListInfo, which supplies the names.
    static Json filedRecord()
    {
        return { { "id", "r9" }, { "type", "vacate" }, { "number", "SP-9" }, { "owner", "u2" }, { "approver", "u3" },
            { "status", "2" }, { "ownerInfo", { { "id", "u2" }, { "fullname", "张三" } } },
            { "approverInfo", { { "id", "u3" }, { "fullname", "李四" } } },
            { "reviews", Json::array({ historyEntry("1", "张三"), historyEntry("0", "李四") }) },
            { "scopeList", Json::array({ "u5", "u6" }) },
            { "scopeListInfo", Json::array({ { { "id", "u5" }, { "fullname", "周五" } }, { { "id", "u6" }, { "fullname", "吴六" } } }) },
            { "categories", Json::array({ { { "name", "请假单" }, { "children", Json::array() } } }) } };
    }
};

// The summary is made from the status and the approver, the history from the reviews. Tapping the
// row passes the record on, and the two entries appear as "审批中" and "提交".
TEST_F(ReviewHistoryScreensTest, TheFlowRowOpensTheHistory)
{
    auto detail = openFiled(filedRecord());
    auto flow = std::dynamic_pointer_cast<ReimReviewSimpleCell>(detail->cellFor(ReviewDetailVC::Row::Flow));
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->detailTextLabel()->text(), "审批中-李四");
    ASSERT_TRUE(driver->tap(flow));
    driver->settle();
    auto history = std::dynamic_pointer_cast<ReviewHistoryViewController>(navigation->topViewController());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->title(), ReviewHistoryViewController::kTitle);
    ASSERT_TRUE(history->reviewCell());
    auto cells = history->reviewCell()->statusCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(driver->isShown("审批中"));
    EXPECT_TRUE(driver->isShown("提交"));
    EXPECT_EQ(history->tableView()->numberOfRows(0), 2);
}

TEST_F(ReviewHistoryScreensTest, TheNotifiedPartiesAreListedReadOnly)
{
    auto detail = openFiled(filedRecord());
    ASSERT_TRUE(driver->tap(detail->cellFor(ReviewDetailVC::Row::Scope)));
    driver->settle();
    auto list = std::dynamic_pointer_cast<ReviewContactListVC>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), ReviewDetailVC::kScopeTitle);
    ASSERT_EQ(list->contactList().size(), 2u);
    EXPECT_TRUE(driver->isShown("周五"));
    EXPECT_TRUE(driver->isShown("吴六"));
    auto row = std::dynamic_pointer_cast<ReviewContactListCell>(
        list->tableView()->cellForRow(platform::IndexPath { 0, 0 }));
    ASSERT_TRUE(row);
    // An avatar with a tap block would open something by itself, so the block has to be empty, and
    // tapping the whole row must leave the list on top.
    EXPECT_FALSE(static_cast<bool>(row->headButton()->tapBlock)) << "the avatar opens nothing";
    ASSERT_TRUE(driver->tap(row));
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), list);
}

// The argument has to suit the screen: the history takes the whole record, the contact list just
// the array of contact entries, and the type selection a string. The cast shows that the class
// registered under a name is the expected one.
TEST_F(ReviewHistoryScreensTest, TheRegistryMakesEveryScreenTheDetailAndListsOpen)
{
    const Json record = filedRecord();
    auto history = std::dynamic_pointer_cast<ReviewHistoryViewController>(
        ScreenFactoryRegistry::make(ReviewHistoryViewController::kClassName, record));
    ASSERT_TRUE(history);
    auto contacts = std::dynamic_pointer_cast<ReviewContactListVC>(
        ScreenFactoryRegistry::make(ReviewContactListVC::kClassName, record["scopeListInfo"]));
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->contactList().size(), 2u);
    // For these names it is enough that a factory is registered; the loop makes no screens.
    for (const char* name : { "ApprovalBPMTableView", "addReviewsTableView", "ReviewTypeSelectionViewController" })
        EXPECT_TRUE(ScreenFactoryRegistry::hasFactory(name)) << name;
    auto selection = ScreenFactoryRegistry::make("ReviewTypeSelectionViewController", std::string());
    EXPECT_TRUE(selection);
}

} // namespace

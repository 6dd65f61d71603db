/*
 * Feeds reimbursement records to a table cell through setDataDic and reads back its labels, its
 * height and the id its avatar hands over. Within a test one cell takes several records in turn,
 * so the checks also cover what a new record changes and what it leaves from the one before.
 */
#include "approvals/QZMyReimburseTableViewCell.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/categories/StringDateDisplay.h"
#include "app/AppTest.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Label.h"

namespace {

class QZMyReimburseTableViewCellTest : public apptest::AppTest {
protected:
    std::shared_ptr<QZMyReimburseTableViewCell> cell = std::make_shared<QZMyReimburseTableViewCell>();
};

// Status and amount are passed as Json so that a test can send the same value as text or as a
// number, or send null.
Json claim(Json status, Json amount)
{
    return { { "id", "rb1" }, { "status", std::move(status) }, { "amount", std::move(amount) }, { "owner", "u7" },
        { "ownerInfo", { { "id", "u7" }, { "fullname", "王小明" } } },
        { "approverInfo", { { "id", "u9" }, { "fullname", "陈静" } } }, { "startTime", "1790856000000" } };
}

TEST_F(QZMyReimburseTableViewCellTest, ShowsTheFilerTheAmountWithoutZeroDecimalsAndTheState)
{
    struct Case {
        Json status;
        Json amount;
        const char* money;
        const char* state;
    } cases[] = {
        { "2", "120.00", "120", "处理中-陈静" },
        { 2, "120.50", "120.50", "处理中-陈静" },
        { "0", "120.0", "120", "未提交" },
        { "1", "0.5", "0.5", "已撤回" },
        { "3", "8", "8", "驳回" },
        { "4", "1200.00", "1200", "已完成" },
        { "5", "99.90", "99.90", "财务驳回" },
    };
    // Decimals go when they are zeros: "120.00" becomes 120, while "120.50" keeps both digits.
    // Status "2" and 2 read alike, and among these states that one alone adds the approver's name.
    for (const auto& c : cases) {
        cell->setDataDic(claim(c.status, c.amount));
        EXPECT_EQ(cell->money->text(), c.money) << c.amount.dump();
        EXPECT_EQ(cell->status->text(), c.state) << c.status.dump();
        EXPECT_EQ(cell->name->text(), "王小明");
        EXPECT_EQ(cell->time->text(), formatedDateStringStyle4("1790856000000"));
        // The row grows with the state's text.
        EXPECT_DOUBLE_EQ(cell->frame().height(),
            cell->status->sizeThatFits({ 118, 19 }).height + QZMyReimburseTableViewCell::kBaseHeight);
    }

    // A claim in progress whose approver is not given names nobody.
    Json noApprover = claim("2", "10");
    noApprover.erase("approverInfo");
    cell->setDataDic(noApprover);
    EXPECT_EQ(cell->status->text(), "处理中-");
}

TEST_F(QZMyReimburseTableViewCellTest, AStateOutsideItsNamesLeavesTheLabelAsItWas)
{
    cell->setDataDic(claim("4", "10"));
    // The label holds 已完成 from status "4" before the loop starts. Values outside 0 to 5, and ones
    // that are no number, must leave that text in place.
    for (Json status : { Json("6"), Json("10"), Json(-1), Json("abc"), Json(nullptr) }) {
        cell->setDataDic(claim(status, "10"));
        EXPECT_EQ(cell->status->text(), "已完成") << status.dump();
    }
}

TEST_F(QZMyReimburseTableViewCellTest, TheAvatarHandsOverTheFilersIdOnlyWhenItIsAText)
{
    std::vector<std::string> opened;
    cell->iconClick = [&](const std::string& id) { opened.push_back(id); };
    cell->setDataDic(claim("2", "10"));
    cell->iconButtonClick();
    Json numeric = claim("2", "10");
    // The owner is now a number, so the second click must not reach iconClick, and the list keeps
    // the single u7 from the first.
    numeric["owner"] = 7;
    cell->setDataDic(numeric);
    cell->iconButtonClick();
    EXPECT_EQ(opened, std::vector<std::string> { "u7" });
}

} // namespace

#include "crm/sales/CrmCustomerCommentCell.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "../../AppTest.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/ShowImageView.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace crmcustomercommentcelltest {

class CrmCustomerCommentCellTest : public apptest::AppTest {
protected:
    void SetUp() override { platform::Screen::main().setSize(375, 667); }

    static std::shared_ptr<CrmCustomerCommentCell> cellWith(const Json& dict)
    {
        auto cell = CrmCustomerCommentCell::fromNib();
        cell->setFrame({ 0, 0, 375, 200 });
        cell->setComment(CrmBaseModel::createWithDictionary<CrmComment>(dict));
        return cell;
    }
};

TEST_F(CrmCustomerCommentCellTest, TheCardShowsTheAuthorTheTextAtItsHeightAndOneRowOfPictures)
{
    auto cell = cellWith({ { "content", "第一行\n第二行\n第三行" }, { "attachment", "http://p/1,http://p/2" },
        { "createdAt", 1500000000999LL }, { "createdByIdInfo", { { "fullname", "王小明" }, { "avatar", "http://a/9" } } } });
    EXPECT_EQ(cell->userName()->text(), "王小明");
    EXPECT_EQ(cell->userIcon()->imageURL(), "http://a/9/small");
    EXPECT_EQ(cell->content()->text(), "第一行\n第二行\n第三行");
    EXPECT_EQ(cell->createdTime()->text(), CrmCustomerCommentCell::createdTimeText(1500000000));
    EXPECT_EQ(cell->separatorInset().left, 1000);
    EXPECT_GT(cell->contentHeight(), 40) << "three lines";
    EXPECT_EQ(cell->showImageView()->imageUrls, (std::vector<std::string> { "http://p/1", "http://p/2" }));
    EXPECT_EQ(cell->height(), cell->contentHeight() + 75 + 90);
}

TEST_F(CrmCustomerCommentCellTest, WithoutTextOrPicturesOnlyTheFixedPartRemains)
{
    auto cell = cellWith({ { "content", "" } });
    EXPECT_EQ(cell->contentHeight(), 0);
    EXPECT_TRUE(cell->imagesView()->isHidden());
    EXPECT_EQ(cell->height(), 90);
    // A second follow-up on the same row takes its own height.
    cell->setComment(CrmBaseModel::createWithDictionary<CrmComment>({ { "content", "拜访" } }));
    EXPECT_GT(cell->height(), 90);
}

} // namespace crmcustomercommentcelltest

#include "chat/OAUserIconsCollectionView.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

struct GridSource : OAUserIconsCollectionViewDataSource {
    std::vector<std::string> userIconsCollectionViewGetUserIdArr(OAUserIconsCollectionView&) override { return ids; }
    bool userIconsCollectionViewNeedAddButton(OAUserIconsCollectionView&) override { return add; }
    bool userIconsCollectionViewNeedDeleteButton(OAUserIconsCollectionView&) override { return remove; }
    bool userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& id) override
    {
        return deleting && id != "leader";
    }
    int userIconsCollectionViewGetOwnerTypeOfUserAt(OAUserIconsCollectionView&, std::size_t index) override
    {
        return ids.at(index) == "leader" ? 2 : 0;
    }
    void userIconsCollectionViewDeleteUserBegin(OAUserIconsCollectionView&) override { deleting = !deleting; }
    void userIconsCollectionViewDeleteUserEnd(OAUserIconsCollectionView&) override { deleting = false; }

    std::vector<std::string> ids;
    bool add = false;
    bool remove = false;
    bool deleting = false;
};

class MemberGridTest : public testsupport::QuorbelTest { };

} // namespace

TEST_F(MemberGridTest, TilesRowsAndBadgesFollowTheSource)
{
    struct Case {
        std::size_t members;
        bool add, remove;
        double height;
    } cases[] = {
        { 0, false, false, 8 },
        { 3, true, false, 98 },
        { 3, true, true, 188 },
        { 8, false, false, 188 },
        { 9, true, true, 278 },
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<GridSource>();
        for (std::size_t i = 0; i < c.members; ++i)
            source->ids.push_back("u" + std::to_string(i));
        source->add = c.add;
        source->remove = c.remove;
        OAUserIconsCollectionView grid(platform::Rect(0, 0, 320, 10));
        grid.setUserSource(source);
        grid.reloadData();
        EXPECT_EQ(grid.contentHeight(), c.height) << c.members << c.add << c.remove;
        EXPECT_EQ(grid.frame().height(), c.height);
        EXPECT_EQ(grid.shownIds(), source->ids);
    }

    auto source = std::make_shared<GridSource>();
    source->ids = { "leader", "a", "b" };
    source->remove = true;
    OAUserIconsCollectionView grid(platform::Rect(0, 0, 320, 10));
    grid.setUserSource(source);
    grid.reloadData();
    EXPECT_EQ(grid.ownerTypes(), (std::vector<int> { 2, 0, 0 }));
    EXPECT_TRUE(grid.badgedIds().empty());
    grid.tapDelete();
    EXPECT_EQ(grid.badgedIds(), (std::vector<std::string> { "a", "b" })) << "never on the leader";
    grid.tapBackground();
    grid.reloadData();
    EXPECT_TRUE(grid.badgedIds().empty());
}

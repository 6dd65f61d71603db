/*
 * Drives the grid of member icons with a scripted data source and checks which tiles it lays out,
 * how high it becomes and which calls it makes back. The source is set first and reloadData then
 * reads the ids, the wish for add and delete tiles, the badges and the owner types from it. The
 * expected layout depends on the setting type and on the screen size, which is global, so the
 * fixture puts that back after each test. Taps go either through the grid's own tap methods or
 * through the buttons inside its tiles.
 */
#include "chat/OAUserIconsCollectionView.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

namespace {

// A data source whose answers are plain fields. A test changes them and calls reloadData to have
// the grid ask again. The delete callbacks write to the same deleting flag that the badge question
// reads.
struct GridSource : OAUserIconsCollectionViewDataSource {
    std::vector<std::string> userIconsCollectionViewGetUserIdArr(OAUserIconsCollectionView&) override { return ids; }
    bool userIconsCollectionViewNeedAddButton(OAUserIconsCollectionView&) override { return add; }
    bool userIconsCollectionViewNeedDeleteButton(OAUserIconsCollectionView&) override { return remove; }
    bool userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& id) override
    {
        // Badges need delete mode and skip the id "leader", which lets a test tell that the grid
        // asks for each user and not once for all.
        return deleting && id != "leader";
    }
    int userIconsCollectionViewGetOwnerTypeOfUserAt(OAUserIconsCollectionView&, std::size_t index) override
    {
        // at() throws for an index outside ids, so a grid asking about a tile that is no member,
        // such as the add tile, would fail loudly.
        return ids.at(index) == "leader" ? 2 : 0;
    }
    // A toggle: a second begin ends delete mode, while the end callback clears it whatever the
    // state was.
    void userIconsCollectionViewDeleteUserBegin(OAUserIconsCollectionView&) override { deleting = !deleting; }
    void userIconsCollectionViewDeleteUserEnd(OAUserIconsCollectionView&) override { deleting = false; }

    std::vector<std::string> ids;
    bool add = false;
    bool remove = false;
    bool deleting = false;
};

class MemberGridTest : public apptest::AppTest {
protected:
    void TearDown() override
    {
        // The screen is shared by the whole process. Without this, a 414 by 736 screen would leak
        // into the next test and change how many tiles fit in a row.
        platform::Screen::main().setSize(375, 667);
        apptest::AppTest::TearDown();
    }
};

// The tiles as letters: "+" add, "-" delete, "m" member, "." blank.
std::string gridTileKinds(const OAUserIconsCollectionView& grid)
{
    std::string kinds;
    for (const auto& tile : grid.tiles()) {
        switch (tile.kind) {
        case OAUserIconsCollectionView::TileKind::Add: kinds += '+'; break;
        case OAUserIconsCollectionView::TileKind::Delete: kinds += '-'; break;
        case OAUserIconsCollectionView::TileKind::Member: kinds += 'm'; break;
        case OAUserIconsCollectionView::TileKind::Blank: kinds += '.'; break;
        }
    }
    return kinds;
}

} // namespace

TEST_F(MemberGridTest, TilesRowsAndBadgesFollowTheSource)
{
    // At 320 wide four tiles fit in a row, and the height is 8 plus 90 for each row. Three members
    // with add make 4 tiles and 98; with delete as well there are 5 tiles, two rows and 188. Nine
    // members with both make 11 tiles, three rows and 278. No tiles leave just the 8.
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
        grid.setSettingType(OAUserIconsCollectionView::kSettingTypeDepartment);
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
    grid.setSettingType(OAUserIconsCollectionView::kSettingTypeDepartment);
    grid.setUserSource(source);
    grid.reloadData();
    EXPECT_EQ(grid.ownerTypes(), (std::vector<int> { 2, 0, 0 }));
    EXPECT_TRUE(grid.badgedIds().empty());
    grid.tapDelete();
    EXPECT_EQ(grid.badgedIds(), (std::vector<std::string> { "a", "b" })) << "never on the leader";
    grid.tapBackground();
    // Badges are read again on reload, so they vanish only because the background tap had the
    // source leave delete mode.
    grid.reloadData();
    EXPECT_TRUE(grid.badgedIds().empty());
}

TEST_F(MemberGridTest, AChatsRowAndADepartmentsRowsByScreen)
{
    // Five tiles fit in a row on the 736 screen and four on the 667 one. A chat keeps to one row,
    // so add and six members show "+mmmm", and the wish for a delete tile is not met. A department
    // wraps instead: eight members with add and delete are 10 tiles, two rows of five (188) or
    // three rows of four (278).
    struct Case {
        int type;
        double screenHeight;
        std::size_t members;
        bool add, remove;
        const char* kinds;
        std::vector<std::string> shown;
        double height;
    } cases[] = {
        // A chat: the add tile first, one row of what fits.
        { 0, 736, 3, true, false, "+mmm", { "u0", "u1", "u2" }, 98 },
        { 0, 736, 6, true, true, "+mmmm", { "u0", "u1", "u2", "u3" }, 98 },
        { 0, 667, 6, false, false, "mmmm", { "u0", "u1", "u2", "u3" }, 98 },
        { 0, 667, 1, true, false, "+m", { "u0" }, 98 },
        // A department: everybody, then add and delete.
        { 2, 736, 8, true, true, "mmmmmmmm+-", { "u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7" }, 188 },
        { 2, 667, 8, true, true, "mmmmmmmm+-", { "u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7" }, 278 },
        { 2, 667, 2, false, true, "mm-", { "u0", "u1" }, 98 },
    };
    for (const auto& c : cases) {
        // Set before the grid is created, since create() is given no frame and the grid's width is
        // expected to equal the screen's.
        platform::Screen::main().setSize(c.screenHeight == 736 ? 414 : 375, c.screenHeight);
        auto source = std::make_shared<GridSource>();
        for (std::size_t i = 0; i < c.members; ++i)
            source->ids.push_back("u" + std::to_string(i));
        source->add = c.add;
        source->remove = c.remove;
        auto grid = OAUserIconsCollectionView::create(c.type);
        grid->setUserSource(source);
        grid->reloadData();
        const auto label = std::to_string(c.type) + "/" + std::to_string(int(c.screenHeight)) + "/" + std::to_string(c.members);
        EXPECT_EQ(gridTileKinds(*grid), c.kinds) << label;
        EXPECT_EQ(grid->shownIds(), c.shown) << label;
        EXPECT_EQ(grid->frame().height(), c.height) << label;
        EXPECT_EQ(grid->frame().width(), c.screenHeight == 736 ? 414 : 375) << label;
    }

    // Without a source: nothing but the top inset.
    auto empty = OAUserIconsCollectionView::create();
    empty->reloadData();
    EXPECT_TRUE(empty->tiles().empty());
    EXPECT_EQ(empty->frame().height(), 8);
}

TEST_F(MemberGridTest, TilesAskTheSourceAndKeepInsideTheScreen)
{
    // Adds a log of taps to the plain source, so one vector shows both which callbacks ran and in
    // what order.
    struct Recorder : GridSource {
        void userIconsCollectionViewAddUser(OAUserIconsCollectionView&) override { taps.push_back("add"); }
        void userIconsCollectionViewOnClickOfUser(OAUserIconsCollectionView&, const std::string& id) override { taps.push_back(id); }
        std::vector<std::string> taps;
    };
    platform::Screen::main().setSize(375, 667);
    auto source = std::make_shared<Recorder>();
    source->ids = { "leader", "a", "b", "c", "d" };
    source->add = true;
    auto grid = OAUserIconsCollectionView::create();
    grid->setUserSource(source);
    grid->reloadData();
    // Owner types cover the members shown, not all five ids: the add tile takes one of four
    // places, leaving "leader", "a" and "b".
    EXPECT_EQ(grid->ownerTypes(), (std::vector<int> { 2, 0, 0 }));
    // Every tile lies inside the grid, the last one too.
    for (const auto& subview : grid->subviews())
        EXPECT_LE(subview->frame().x() + subview->frame().width(), 375);

    // Finds a button by its identifier two levels down, in the parts of the tiles, and fires it as
    // a finger lifted inside would. A failed ASSERT here leaves the lambda only; the taps compared
    // at the end would then fall short.
    auto tap = [&](const std::string& id) {
        std::shared_ptr<platform::Button> found;
        for (const auto& tile : grid->subviews())
            for (const auto& part : tile->subviews())
                if (part->accessibilityIdentifier() == id)
                    found = std::dynamic_pointer_cast<platform::Button>(part);
        ASSERT_TRUE(found) << id;
        found->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    };
    tap("OAUserIconsCollectionView.add");
    tap("OAUserIconsCollectionView.user.b");
    EXPECT_EQ(source->taps, (std::vector<std::string> { "add", "b" }));
}

/*
 * Opens one sheet of user avatars over a navigation stack on a fixed 320 by 568 screen and follows
 * it from its slide in, through taps on the avatars, to its removal. The fixture answers the
 * sheet's contact lookups from a map and replaces the contact details screen with one whose title
 * carries the user id. The steps depend on each other: the slide must have ended before the final
 * frames are read, and each tap check relies on how far the clock has moved since the tap before
 * it.
 */
#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QZProfileIconListViewController.h"
#include "SDK/customViews/QZProfileIconListViewControllerCell.h"
#include "SDK/customViews/QZProfileIconListViewControllerSectionTitle.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/Contact.h"
#include "contacts/QPAddressBookUser.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "store/ImageCache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

using platform::Color;

namespace {

class PlOpenedProfile : public QZViewController {
public:
    // The id goes into the title so that a test can read from the navigation stack which user was
    // opened.
    explicit PlOpenedProfile(const std::string& id) { setTitle("profile:" + id); }
};

class ProfileIconListViewControllerTest : public BaseScreenFixture {
protected:
    // The screen size is read before the body changes it, so that the destructor can put it back
    // for the tests that follow.
    ProfileIconListViewControllerTest() : savedWidth_(platform::Screen::main().width()), savedHeight_(platform::Screen::main().height())
    {
        platform::Screen::main().setSize(320, 568);
        window->setFrame({ 0, 0, 320, 568 });
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        for (const auto& [id, name] : std::map<std::string, std::string> { { "a", "王芳" }, { "b", "李雷" }, { "c", "韩梅梅" } })
            users[id] = std::make_shared<QPAddressBookUser>(Json { { "id", id }, { "status", "1" }, { "fullname", name }, { "type", "0" } });
        // An id that is not in the map gives null. The map is read at the time of the call, so
        // users added later are found too.
        ContactLookup::install({ [this](const std::string& id) {
                                    auto it = users.find(id);
                                    return it == users.end() ? nullptr : it->second;
                                },
            nullptr, nullptr });
        // A null user gives the title "profile:?" instead of a crash, so a wrong push shows up in
        // a title check.
        ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
            [](const std::shared_ptr<QPAddressBookUser>& user) { return std::make_shared<PlOpenedProfile>(user ? user->userID() : "?"); });
        master = namedScreen("post");
        stack = wrapInNavigationController(master);
        show(stack);
    }
    ~ProfileIconListViewControllerTest() override
    {
        // Image loads must finish while the shared cache is still installed, so the wait comes
        // before the cache is taken away.
        testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
        ImageCache::setSharedCache(nullptr);
        platform::Screen::main().setSize(savedWidth_, savedHeight_);
    }

    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users;
    std::shared_ptr<QZViewController> master;
    std::shared_ptr<platform::NavigationController> stack;

private:
    double savedWidth_, savedHeight_;
};

} // namespace

TEST_F(ProfileIconListViewControllerTest, ReadReceiptsSlideUpInTitledSectionsAndTheShadeSlidesThemAway)
{
    using Ref = QZProfileIconListViewController::UserRef;
    // The three sections cover the edge cases checked below: a title with two users, a title with
    // none, and an empty title over one known user and one empty reference.
    auto sheet = QZProfileIconListViewController::showWithMasterViewController(master,
        { { { "已读", { Ref(std::string("a")), Ref(std::string("b")) } } }, { { "未读", {} } }, { { "", { Ref(std::string("c")), Ref() } } } },
        "阅读情况");
    EXPECT_EQ(sheet->parentViewController(), master);
    const double masterHeight = master->view()->bounds().size.height;
    auto container = sheet->collectionViewContainer();
    // The height is settled before the slide starts, but the position is not. The lower edge is
    // compared with the master's only after the clock has covered the slide.
    EXPECT_DOUBLE_EQ(container->frame().size.height, masterHeight - 100);
    clock.advance(QZProfileIconListViewController::kSlideDuration);
    driver.settle();
    EXPECT_DOUBLE_EQ(container->frame().maxY(), masterHeight);
    EXPECT_DOUBLE_EQ(sheet->shadowView()->alpha(), 0.8);
    EXPECT_TRUE(driver.isShown("阅读情况"));

    auto& collection = *sheet->collectionView();
    EXPECT_EQ(collection.numberOfSections(), 3);
    EXPECT_EQ(collection.numberOfItems(0), 2);
    EXPECT_EQ(collection.numberOfItems(1), 0);
    // A titled section keeps its 30 point header even with no users in it; an empty title takes
    // the header away.
    for (const auto& [section, height] : std::vector<std::pair<int, double>> { { 0, 30 }, { 1, 30 }, { 2, 0 } })
        EXPECT_DOUBLE_EQ(sheet->referenceSizeForHeader(collection, section)->height, height) << section;
    EXPECT_TRUE(driver.isShown("已读"));
    EXPECT_TRUE(driver.isShown("未读"));
    EXPECT_TRUE(driver.isShown("韩梅梅"));
    // An element that is no user gives a cell without contact.
    auto blank = std::dynamic_pointer_cast<QZProfileIconListViewControllerCell>(collection.cellForItem({ 2, 1 }));
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->user());
    EXPECT_EQ(blank->nameLabel()->text(), "");

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "profile_icon_sheet.png").string()));

    // A tap on an avatar opens the user; a second one right after is ignored.
    auto b = std::dynamic_pointer_cast<QZProfileIconListViewControllerCell>(collection.cellForItem({ 0, 1 }));
    ASSERT_TRUE(b);
    ASSERT_TRUE(driver.tap(b->userIcon()));
    driver.settle();
    EXPECT_EQ(stack->viewControllers().back()->title(), "profile:b");
    EXPECT_EQ(stack->viewControllers().size(), 2u);
    // After the pop the sheet is on top again with the clock still inside the half second, so the
    // same avatar can be tapped once more.
    stack->popViewController(false);
    driver.settle();
    ASSERT_TRUE(driver.tap(b->userIcon()));
    driver.settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u) << "within half a second of the last tap";
    // 0.6 seconds is past the half second block. If the tap on the blank cell opens nothing now,
    // the cause is the missing contact and not the earlier tap.
    clock.advance(0.6);
    ASSERT_TRUE(driver.tap(blank->userIcon()));
    driver.settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u) << "no contact, no tap";

    // The shade slides the sheet away and removes it from its master.
    ASSERT_TRUE(driver.tapAt({ 160, 100 }));
    // The view and parent links are read after the full slide, since the sheet may stay attached
    // while it moves.
    clock.advance(QZProfileIconListViewController::kSlideDuration);
    driver.settle();
    EXPECT_FALSE(sheet->view()->superview());
    EXPECT_FALSE(sheet->parentViewController());
}

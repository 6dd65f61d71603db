#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/QPAddressBookUser.h"
#include "store/ImageCache.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

using platform::Rect;

namespace {

class UidOpenedProfile : public QZViewController {
public:
    explicit UidOpenedProfile(const std::string& id) { setTitle("profile:" + id); }
};

class UserIconDelegatorTest : public BaseScreenFixture {
protected:
    UserIconDelegatorTest()
    {
        window->setFrame({ 0, 0, 320, 568 });
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        for (int i = 0; i < 10; ++i) {
            const std::string id = "u" + std::to_string(i);
            users[id] = std::make_shared<QPAddressBookUser>(
                Json { { "id", id }, { "status", "1" }, { "fullname", "同事" + std::to_string(i) }, { "type", "0" } });
        }
        ContactLookup::install({ [this](const std::string& id) {
                                    auto it = users.find(id);
                                    return it == users.end() ? nullptr : it->second;
                                },
            nullptr, nullptr });
        root = namedScreen("members");
        stack = wrapInNavigationController(root);
        show(stack);
    }
    ~UserIconDelegatorTest() override
    {
        testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
        ImageCache::setSharedCache(nullptr);
    }

    static std::vector<std::string> ids(int count)
    {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i)
            list.push_back("u" + std::to_string(i));
        return list;
    }
    std::shared_ptr<QRBUserIconCollectionViewCell> cellAt(platform::CollectionView& view, int item)
    {
        return std::dynamic_pointer_cast<QRBUserIconCollectionViewCell>(view.cellForItem({ 0, item }));
    }

    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users;
    std::shared_ptr<QZViewController> root;
    std::shared_ptr<platform::NavigationController> stack;
};

} // namespace

// The owner sizes the collection from these: the items a row holds in the
// view's width less its insets, the rows, and the height with the layout's
// spacing, header, footer and insets.
TEST_F(UserIconDelegatorTest, RowsAndHeightFollowTheViewsWidthInsetsAndSpacing)
{
    struct Case {
        const char* name;
        int users;
        int mode;
        double width;
        platform::EdgeInsets insets;  // top, left, bottom, right
        bool ownSpacing;  // the layout's 10-point spacing and 30/20 header and footer, not the delegator's none
        platform::Size cell;
        int items, perRow, rows, addRow;
        double height;
    } cases[] = {
        { "seven users and the icon after them, four to a row", 7, 2, 420, {}, false, { 100, 100 }, 8, 4, 2, 7, 200 },
        { "the icon before them", 7, 1, 420, {}, false, { 100, 100 }, 8, 4, 2, 0, 200 },
        { "no icon", 7, 0, 420, {}, false, { 100, 100 }, 7, 4, 2, -1, 200 },
        { "insets narrow the row and add to the height", 4, 0, 420, { 5, 15, 7, 15 }, false, { 100, 100 }, 4, 3, 2, -1, 212 },
        { "narrower than its insets: nothing fits", 3, 2, 100, { 0, 60, 0, 60 }, false, { 100, 100 }, 4, 0, 0, 3, 0 },
        { "no users: no rows, the icon alone neither", 0, 2, 420, {}, false, { 100, 100 }, 1, 4, 0, 0, 0 },
        { "spacing, header and footer of the layout", 5, 0, 300, { 5, 0, 5, 0 }, true, { 60, 80 }, 5, 4, 2, -1, 230 },
        { "an item with its spacing of no width fits none", 2, 0, 300, {}, false, { 0, 80 }, 2, 0, 0, -1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
        layout->minimumInteritemSpacing = 10;
        layout->minimumLineSpacing = 10;
        layout->headerReferenceSize = { 0, 30 };
        layout->footerReferenceSize = { 0, 20 };
        auto view = std::make_shared<platform::CollectionView>(Rect(0, 0, c.width, 400), layout);
        auto delegator = std::make_shared<QRBUserIconCollectionViewDelegator>();
        delegator->setCollectionView(view.get());
        view->setDataSource(delegator);
        if (c.ownSpacing) {
            view->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>());
        } else {
            view->setDelegate(delegator);
            layout->headerReferenceSize = {};
            layout->footerReferenceSize = {};
        }
        view->setContentInset(c.insets);
        delegator->setItemSize(c.cell);
        delegator->setAddIconMode(c.mode);
        delegator->setUserIds(ids(c.users));
        EXPECT_EQ(delegator->numberOfItems(*view, 0), c.items);
        EXPECT_EQ(delegator->countOfItemPerRow(), c.perRow);
        EXPECT_EQ(delegator->calculateCountforRows(), c.rows);
        EXPECT_EQ(delegator->rowForAddIcon(), c.addRow);
        EXPECT_EQ(delegator->hasAddIcon(), c.mode != 0);
        for (int item = 0; item < c.items; ++item)
            EXPECT_EQ(delegator->indexPathIsAddIcon({ 0, item }), item == c.addRow) << item;
        EXPECT_DOUBLE_EQ(delegator->heigtForRowAtCollectionView(), c.cell.height);
        const double spacing = c.ownSpacing ? 10 : 0;
        const double extra = c.ownSpacing ? 50 : 0;
        EXPECT_DOUBLE_EQ(delegator->collectionViewContentHeight(),
            c.rows > 0 ? c.height : extra - spacing + c.insets.top + c.insets.bottom);
    }
}

// With the add-member icon first, every user moves one item on: the cells,
// the taps and the add action all agree.
TEST_F(UserIconDelegatorTest, AddIconBeforeTheUsersShiftsThemByOne)
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [](const std::shared_ptr<QPAddressBookUser>& user) { return std::make_shared<UidOpenedProfile>(user ? user->userID() : "?"); });
    auto list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 20, 320, 300), nullptr);
    root->view()->addSubview(list);
    auto delegator = list->delegator();
    int adds = 0;
    delegator->setAddMemberAction([&] { ++adds; });
    delegator->setAddIconMode(QRBUserIconCollectionViewDelegator::kAddIconBefore);
    delegator->setUserIds(ids(4));
    driver.settle();

    EXPECT_EQ(cellAt(*list, 0)->nameLabel()->text(), "");
    EXPECT_EQ(cellAt(*list, 3)->nameLabel()->text(), "同事2");
    EXPECT_EQ(cellAt(*list, 4)->nameLabel()->text(), "同事3");
    ASSERT_TRUE(driver.tap(cellAt(*list, 0)));
    driver.settle();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(stack->viewControllers().back()->title(), "members");
    ASSERT_TRUE(driver.tap(cellAt(*list, 3)));
    driver.settle();
    EXPECT_EQ(stack->viewControllers().back()->title(), "profile:u2");
    // A value that is no mode means no icon.
    delegator->setAddIconMode(5);
    EXPECT_EQ(delegator->addIconMode(), 0);
    EXPECT_EQ(delegator->rowForAddIcon(), -1);
}

// Each style takes the cells of its interface file; the corner-badge style
// marks the users of metaData with the badge image.
TEST_F(UserIconDelegatorTest, StylesTakeTheirCellsAndTheThirdBadgesTheChosenUsers)
{
    const auto delayed = bundleImage("report_delayed");
    ASSERT_TRUE(delayed);
    auto star = platform::Image::solid({ 10, 10 }, platform::Color::rgb(240, 60, 60));
    struct Case {
        int style;
        std::shared_ptr<platform::Image> badgeImage;  // set on the delegator
        bool names;
        std::shared_ptr<platform::Image> badgeShown;  // on the chosen user
    } cases[] = {
        { QRBUserIconCollectionViewDelegator::kStyleHeadOnly, nullptr, false, nullptr },
        { QRBUserIconCollectionViewDelegator::kStyleHeadAndName, nullptr, true, nullptr },
        { QRBUserIconCollectionViewDelegator::kStyleHeadNameCornerBadge, nullptr, true, delayed },
        { QRBUserIconCollectionViewDelegator::kStyleHeadNameCornerBadge, star, true, star },
        { 9, nullptr, true, nullptr },  // no style: the plain cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 20, 320, 300), nullptr);
        root->view()->addSubview(list);
        auto delegator = list->delegator();
        delegator->setStyle(c.style);
        if (c.badgeImage)
            delegator->setBadgeImage(c.badgeImage);
        delegator->setMetaData({ "u1" });
        delegator->setUserIds(ids(3));
        driver.settle();
        EXPECT_EQ(delegator->style(), c.style);
        EXPECT_EQ(delegator->hasbadgeImage(), c.style == 3);
        for (int item = 0; item < 3; ++item) {
            auto cell = cellAt(*list, item);
            ASSERT_TRUE(cell) << item;
            EXPECT_EQ(cell->nameLabel() != nullptr, c.names);
            if (cell->nameLabel()) {
                EXPECT_EQ(cell->nameLabel()->text(), "同事" + std::to_string(item));
            }
            auto badge = cell->badgeImageView()->image();
            if (item == 1 && c.badgeShown) {
                ASSERT_TRUE(badge);
                EXPECT_EQ(badge->pngData(), c.badgeShown->pngData());
            } else {
                EXPECT_FALSE(badge) << item;
            }
        }
        list->removeFromSuperview();
    }
}

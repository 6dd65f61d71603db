/*
 * Tests the delegator that feeds a collection of contacts: its row and height arithmetic, the
 * place of the add-member icon, the cell styles, and the way contacts and picker answers turn into
 * cells. The fixture supplies ten users, "u0" to "u9", and a "members" screen in a navigation
 * stack; lookups go to its two maps, which a test may extend. The arithmetic test builds a bare
 * collection view and wires the delegator by hand, while the others use the ready-made list and
 * its own delegator. They configure the delegator, let the screen settle, then read the cells back
 * or tap them.
 */
#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "store/ImageCache.h"
#include "support/FakeRestService.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using platform::Rect;

namespace {

// Shows which profile a tap opened: the user's id becomes the title, which a test reads from the
// top of the navigation stack.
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
        // The names carry the same number as the ids, so a test can work out the expected name
        // from the position: "u2" is "同事2".
        for (int i = 0; i < 10; ++i) {
            const std::string id = "u" + std::to_string(i);
            users[id] = std::make_shared<QPAddressBookUser>(
                Json { { "id", id }, { "status", "1" }, { "fullname", "同事" + std::to_string(i) }, { "type", "0" } });
        }
        // Both lookups search the fixture's maps at the time of the call, so a contact that a test
        // adds after construction is still found, and an id in neither map comes back as null.
        ContactLookup::install({ [this](const std::string& id) {
                                    auto it = users.find(id);
                                    return it == users.end() ? nullptr : it->second;
                                },
            nullptr,
            [this](const std::string& id) {
                auto it = departments.find(id);
                return it == departments.end() ? nullptr : it->second;
            } });
        root = namedScreen("members");
        stack = wrapInNavigationController(root);
        show(stack);
    }
    ~UserIconDelegatorTest() override
    {
        // Image loads still under way are allowed to end before the shared cache is taken down, so
        // that none finishes without it.
        testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
        ImageCache::setSharedCache(nullptr);
    }

    // Ids beyond "u9" would be unknown to the lookup, so a count of up to ten gives users that all
    // have names.
    static std::vector<std::string> ids(int count)
    {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i)
            list.push_back("u" + std::to_string(i));
        return list;
    }
    // The result is null when the item has no cell or its cell is of another class; callers that
    // expect a cell rely on one being realised.
    std::shared_ptr<QRBUserIconCollectionViewCell> cellAt(platform::CollectionView& view, int item)
    {
        return std::dynamic_pointer_cast<QRBUserIconCollectionViewCell>(view.cellForItem({ 0, item }));
    }

    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users;
    std::map<std::string, std::shared_ptr<QZDepartment>> departments;
    std::shared_ptr<QZViewController> root;
    std::shared_ptr<platform::NavigationController> stack;
};

} // namespace

// The owner sizes the collection from these: the items a row holds in the
// view's width less its insets, the rows, and the height with the layout's
// spacing, header, footer and insets.
TEST_F(UserIconDelegatorTest, RowsAndHeightFollowTheViewsWidthInsetsAndSpacing)
{
    // For rows of 100-point cells, 420 points hold 4, so 8 items take 2 rows and 200 points.
    // Insets of 15 on each side leave 390, which holds 3, and the 5 above and 7 below raise 200 to
    // 212. With the layout's own spacing, four 60-point cells and three gaps take 270 of 300
    // points and a fifth would need 340; two rows then give 160 + 10 + 30 + 20 + 10 = 230.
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
        // The delegator is given a plain pointer, so the view has to live as long as it is used;
        // the shared pointer above holds it until the end of the iteration.
        delegator->setCollectionView(view.get());
        view->setDataSource(delegator);
        if (c.ownSpacing) {
            // An empty delegate leaves the layout's own spacing, header and footer in force. In
            // the other branch the delegator is asked for the spacing, and the header and footer
            // are cleared because the heights expected there include neither.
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
        // The icon counts as an item even when there are no users, where one item goes with no
        // rows at all.
        EXPECT_EQ(delegator->numberOfItems(*view, 0), c.items);
        EXPECT_EQ(delegator->countOfItemPerRow(), c.perRow);
        EXPECT_EQ(delegator->calculateCountforRows(), c.rows);
        EXPECT_EQ(delegator->rowForAddIcon(), c.addRow);
        EXPECT_EQ(delegator->hasAddIcon(), c.mode != 0);
        // An expected row of -1 matches no item, so without an icon each item must answer false.
        for (int item = 0; item < c.items; ++item)
            EXPECT_EQ(delegator->indexPathIsAddIcon({ 0, item }), item == c.addRow) << item;
        EXPECT_DOUBLE_EQ(delegator->heigtForRowAtCollectionView(), c.cell.height);
        const double spacing = c.ownSpacing ? 10 : 0;
        const double extra = c.ownSpacing ? 50 : 0;
        // With no rows, the sum of rows and gaps becomes minus one gap, since there is one gap
        // fewer than rows; header, footer and insets are then added. In the cases listed here that
        // comes to 0, because those without rows have neither spacing nor vertical insets.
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
    // This test never sizes the list to its content: the five cells need two rows of 100 points,
    // which fit in the 300 given here.
    auto list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 20, 320, 300), nullptr);
    root->view()->addSubview(list);
    auto delegator = list->delegator();
    int adds = 0;
    delegator->setAddMemberAction([&] { ++adds; });
    // The icon takes item 0, so item n shows user n - 1: item 3 is "u2", named "同事2", and item 4
    // is "u3".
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
    // An unknown mode is not kept but turned into 0, unlike an unknown style, which the delegator
    // still reports as it was set.
    EXPECT_EQ(delegator->addIconMode(), 0);
    EXPECT_EQ(delegator->rowForAddIcon(), -1);
}

// Each style takes the cells of its interface file; the corner-badge style
// marks the users of metaData with the badge image.
TEST_F(UserIconDelegatorTest, StylesTakeTheirCellsAndTheThirdBadgesTheChosenUsers)
{
    // This is the badge expected when the corner-badge style is used without an image of its own;
    // the fourth case sets one and expects that instead.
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
        // The chosen user is set for every style, so the cases also show that the other styles
        // leave the badge out even when someone is chosen.
        delegator->setMetaData({ "u1" });
        delegator->setUserIds(ids(3));
        driver.settle();
        EXPECT_EQ(delegator->style(), c.style);
        EXPECT_EQ(delegator->hasbadgeImage(), c.style == 3);
        for (int item = 0; item < 3; ++item) {
            auto cell = cellAt(*list, item);
            ASSERT_TRUE(cell) << item;
            // In the head-only style the label does not exist at all, so code that reads a name
            // has to check the pointer first, as the next line does.
            EXPECT_EQ(cell->nameLabel() != nullptr, c.names);
            if (cell->nameLabel()) {
                EXPECT_EQ(cell->nameLabel()->text(), "同事" + std::to_string(item));
            }
            auto badge = cell->badgeImageView()->image();
            if (item == 1 && c.badgeShown) {
                ASSERT_TRUE(badge);
                // The encoded pictures are compared, not the pointers, so a separately loaded copy
                // of the same image passes.
                EXPECT_EQ(badge->pngData(), c.badgeShown->pngData());
            } else {
                EXPECT_FALSE(badge) << item;
            }
        }
        // Each case adds a new list at the same place on the same screen, so the old one is
        // removed first to keep them from piling up.
        list->removeFromSuperview();
    }
}

namespace {

// A face of one colour, as a downloaded avatar.
std::shared_ptr<platform::Image> uidFace(platform::Color color)
{
    platform::Canvas canvas({ 60, 60 }, 2);
    canvas.fillRect({ 0, 0, 60, 60 }, color);
    canvas.fillEllipse({ 18, 14, 24, 24 }, platform::Color::white(1, 0.8));
    return canvas.makeImage();
}

// Two pictures alike: the same pixel size and colours over a grid of points.
::testing::AssertionResult uidSamePicture(const std::shared_ptr<platform::Image>& shown, const std::shared_ptr<platform::Image>& expected)
{
    // A missing picture is a failure even if both are missing, so two absent images never count as
    // alike.
    if (!shown || !expected)
        return ::testing::AssertionFailure() << "no picture";
    if (shown->pixelWidth() != expected->pixelWidth() || shown->pixelHeight() != expected->pixelHeight())
        return ::testing::AssertionFailure() << "size " << shown->pixelWidth() << " against " << expected->pixelWidth();
    // Samples 16 points at one to four fifths of each side, which stay inside the image. For a
    // 120-pixel face these are pixels 24, 48, 72 and 96; 24,24 falls on the plain colour and 48,48
    // on the pale ellipse, so both parts are compared.
    for (int i = 1; i < 5; ++i)
        for (int j = 1; j < 5; ++j) {
            const int x = shown->pixelWidth() * i / 5, y = shown->pixelHeight() * j / 5;
            if (!(shown->colorAt(x, y) == expected->colorAt(x, y)))
                return ::testing::AssertionFailure() << "colour at " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

} // namespace

// Users, departments, the whole company and chat groups each show their name
// and their own picture: the avatar's smallest size when they have one, a
// department's first letter, the company's and groups' icons, the default
// face otherwise. Ids the directory knows become its contacts; an unknown one
// stays, nameless, and a tap passes each contact's id on.
TEST_F(UserIconDelegatorTest, ContactsShowTheirNameAndPictureAndTapsPassTheirIds)
{
    testsupport::FakeRestService service;
    service.on("GET", "/avatars/wang/mini", testsupport::FakeRestReply::text(uidFace(platform::Color::rgb(40, 136, 229))->pngData(), 200, "image/png"));
    service.on("GET", "/avatars/sales/mini", testsupport::FakeRestReply::text(uidFace(platform::Color::rgb(230, 120, 40))->pngData(), 200, "image/png"));
    users["wang"] = std::make_shared<QPAddressBookUser>(Json { { "id", "wang" }, { "status", "1" }, { "fullname", "王芳" }, { "type", "0" },
        { "avatar", service.url("/avatars/wang") } });
    departments["rd"] = std::make_shared<QZDepartment>(Json { { "id", "rd" }, { "fullname", "研发部" } });
    departments["sales"] = std::make_shared<QZDepartment>(Json { { "id", "sales" }, { "fullname", "销售部" }, { "avatar", service.url("/avatars/sales") } });
    auto group = std::make_shared<Contact>();
    group->setCid("g1");
    group->setFullname("周报群");
    group->setContactType(Contact::kTypeChatGroup);
    group->setDefaultIcon("contacts_icon_group.png");

    // The order of the cases is the order of the cells: item n is checked against case n, so a new
    // case also needs its contact at the same position in the list below.
    struct Case {
        const char* what;
        std::string id;
        std::string name;
        std::shared_ptr<platform::Image> picture;
    } cases[] = {
        { "a user with an avatar", "wang", "王芳", uidFace(platform::Color::rgb(40, 136, 229)) },
        { "a user without one", "u1", "同事1", bundleImage("man100.png") },
        { "a department without a picture: its first letter", "rd", "研发部", letterAvatarImage("研发部", 40, 40) },
        { "a department with one", "sales", "销售部", uidFace(platform::Color::rgb(230, 120, 40)) },
        { "the whole company", "org", "全公司", bundleImage("quan.png") },
        { "a chat group without a logo", "g1", "周报群", bundleImage("contacts_icon_group.png") },
        { "an id nobody knows", "ghost", "", bundleImage("man100.png") },
    };
    auto list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 20, 320, 300), nullptr);
    root->view()->addSubview(list);
    auto delegator = list->delegator();
    std::vector<std::string> tapped;
    delegator->setUserTapAction([&](const std::string& id) { tapped.push_back(id); });
    delegator->setStyle(QRBUserIconCollectionViewDelegator::kStyleHeadNameCornerBadge);
    // The department is chosen through a newly made contact, so the badge cannot depend on the
    // list holding the very same object.
    delegator->setMetaData(Contact::List { std::make_shared<Contact>(*departments["rd"]) });
    delegator->setUserIds({ "wang", "u1", "rd", "sales", "ghost" });
    // From here on the name means this local copy and no longer the fixture's map. The company and
    // the group are in neither map, so they are inserted as ready contacts at position 4, between
    // "sales" and "ghost".
    auto users = delegator->users();
    users.insert(users.begin() + 4, { Contact::createWithCompany("org", Contact::kCompanyName), group });
    users.push_back(nullptr);  // nothing to show: left out
    delegator->setUsers(users);
    ASSERT_EQ(delegator->users().size(), std::size(cases));
    EXPECT_EQ(delegator->users()[2]->contactType(), Contact::kTypeDepartment);
    // The cell size must be set before the height is read. At 80 points wide, four cells fill the
    // 320 points, so seven contacts need two rows and a height of 200.
    delegator->setItemSize({ 80, 100 });
    auto frame = list->frame();
    frame.size.height = delegator->collectionViewContentHeight();
    list->setFrame(frame);
    driver.settle();
    // The first settle brings up the cells and their image requests; once those have ended, the
    // second settle lets the pictures reach the screen before they are compared.
    testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
    driver.settle();

    std::vector<std::string> ids;
    for (int item = 0; item < int(std::size(cases)); ++item) {
        const auto& c = cases[item];
        SCOPED_TRACE(c.what);
        ids.push_back(c.id);
        auto cell = cellAt(*list, item);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLabel()->text(), c.name);
        EXPECT_TRUE(uidSamePicture(cell->userIcon()->image(), c.picture));
        // The chosen department carries the corner badge, as a contact.
        EXPECT_EQ(cell->badgeImageView()->image() != nullptr, c.id == "rd");
    }
    // The ids follow the order of the contacts, including those passed in as objects and the one
    // the lookup does not know.
    EXPECT_EQ(delegator->userIds(), ids);

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "user_icon_contacts.png").string()));

    for (int item = 0; item < int(std::size(cases)); ++item)
        ASSERT_TRUE(driver.tap(cellAt(*list, item))) << item;
    EXPECT_EQ(tapped, ids);
}

// Serves as the contact picker. It makes no choice itself: the test keeps the request and calls
// its block to answer.
class UidPicker : public QZViewController {
public:
    UidPicker() { setTitle("picker"); }
};

// The add-member icon opens the contact picker with the users preselected;
// what the picker confirms (users, departments, groups) becomes the users.
// An answer that comes after the list has gone changes nothing.
TEST_F(UserIconDelegatorTest, AddIconOpensThePickerAndItsChoiceBecomesTheUsers)
{
    using Request = QRBUserIconCollectionViewDelegator::ContactPickerRequest;
    departments["rd"] = std::make_shared<QZDepartment>(Json { { "id", "rd" }, { "fullname", "研发部" } });
    auto list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 20, 320, 300), nullptr);
    root->view()->addSubview(list);
    auto delegator = list->delegator();
    delegator->setAddIconMode(QRBUserIconCollectionViewDelegator::kAddIconAfter);
    delegator->setUserIds(ids(2));
    driver.settle();
    auto addIcon = bundleImage("addMember");
    ASSERT_TRUE(addIcon);
    // Two users occupy items 0 and 1, so the icon after them is item 2.
    EXPECT_TRUE(uidSamePicture(cellAt(*list, 2)->userIcon()->image(), addIcon));

    // No picker in this build: the tap opens nothing.
    ScreenFactoryRegistry::unregisterFactory(QRBUserIconCollectionViewDelegator::kContactBookViewController);
    ASSERT_TRUE(driver.tap(cellAt(*list, 2)));
    driver.settle();
    EXPECT_EQ(stack->viewControllers().back()->title(), "members");

    std::vector<Request> requests;
    ScreenFactoryRegistry::registerFactory<Request>(QRBUserIconCollectionViewDelegator::kContactBookViewController,
        [&](const Request& request) {
            // The request is copied, so its answer block can still be called after the picker has
            // been popped.
            requests.push_back(request);
            return std::make_shared<UidPicker>();
        });
    ASSERT_TRUE(driver.tap(cellAt(*list, 2)));
    driver.settle();
    EXPECT_EQ(stack->viewControllers().back()->title(), "picker");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Contact::toIds(requests[0].selectedContacts), Json::array({ "u0", "u1" }));
    ASSERT_TRUE(requests[0].selectContactMetaBlock);

    stack->popViewController(false);
    // The three lists are users, departments and groups, and the new ids follow that order. They
    // replace the old users instead of joining them: "u0" and "u1" are gone, and the icon moves
    // from item 2 to item 3.
    requests[0].selectContactMetaBlock({ std::make_shared<Contact>(*users["u5"]) }, { std::make_shared<Contact>(*departments["rd"]) },
        { Contact::createWithCompany("org", Contact::kCompanyName) });
    driver.settle();
    EXPECT_EQ(delegator->userIds(), (std::vector<std::string> { "u5", "rd", "org" }));
    ASSERT_TRUE(cellAt(*list, 1));
    EXPECT_EQ(cellAt(*list, 0)->nameLabel()->text(), "同事5");
    EXPECT_EQ(cellAt(*list, 1)->nameLabel()->text(), "研发部");
    EXPECT_EQ(cellAt(*list, 2)->nameLabel()->text(), "全公司");
    EXPECT_TRUE(uidSamePicture(cellAt(*list, 3)->userIcon()->image(), addIcon));

    // The list is gone before the picker answers.
    auto late = requests[0].selectContactMetaBlock;
    // The screen and two local variables refer to the list and its delegator. All three have to
    // let go, or the late answer would still find the delegator alive.
    list->removeFromSuperview();
    list.reset();
    delegator.reset();
    // The block is a copy of its own and can be called after the list is gone; the test is that
    // the call returns without touching what was released.
    late({ std::make_shared<Contact>(*users["u6"]) }, {}, {});
    // The registered factory refers to the local list of requests, so it must be gone before this
    // test returns.
    ScreenFactoryRegistry::unregisterFactory(QRBUserIconCollectionViewDelegator::kContactBookViewController);
}

// Changing the style of a list already shown gives every cell the new
// style's look, even those that came from the old style's cells; all share
// one reuse identifier.
TEST_F(UserIconDelegatorTest, AStyleChangeAfterCellsWereShownRestylesEveryCell)
{
    auto list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 20, 320, 300), nullptr);
    root->view()->addSubview(list);
    auto delegator = list->delegator();
    // The first five cells are made in the style the delegator starts with, so each later step has
    // older cells to take over.
    delegator->setUserIds(ids(5));
    driver.settle();
    struct Step {
        int style;
        bool names;
        int items;
    } steps[] = {
        { QRBUserIconCollectionViewDelegator::kStyleHeadAndName, true, 5 },
        { QRBUserIconCollectionViewDelegator::kStyleHeadOnly, false, 5 },
        { QRBUserIconCollectionViewDelegator::kStyleHeadOnly, false, 2 },  // fewer cells: the rest queued
        { QRBUserIconCollectionViewDelegator::kStyleHeadNameCornerBadge, true, 5 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "style " << step.style << ", " << step.items << " users");
        // The style is changed before the users, so the cells for the new users are set up under
        // the new style.
        delegator->setStyle(step.style);
        delegator->setUserIds(ids(step.items));
        driver.settle();
        // All the cells are visible in each step: five of 100 points take two rows in a list 300
        // high.
        ASSERT_EQ(int(list->visibleCells().size()), step.items);
        for (int item = 0; item < step.items; ++item) {
            auto cell = cellAt(*list, item);
            ASSERT_TRUE(cell) << item;
            EXPECT_EQ(cell->reuseIdentifier(), "QRBUserIconCollectionViewDelegatorCellIdentifier");
            EXPECT_EQ(cell->nameLabel() != nullptr, step.names) << item;
            if (cell->nameLabel()) {
                EXPECT_EQ(cell->nameLabel()->text(), "同事" + std::to_string(item));
            }
        }
    }
    EXPECT_STREQ(QRBUserIconCollectionViewDelegator::cellIdentifier(), "QRBUserIconCollectionViewDelegatorCellIdentifier");
}

/*
 * Tests the personal page: its header, which rows appear, the badges and prompts on them, and the
 * screens they open. The rows follow from the shared current user, so a test sets the user's
 * companies and campaign address first and opens the screen afterwards. The draft counts come from
 * the fake service each time the page is about to appear, while the campaign prompt is kept in a
 * cached value that outlives a single screen. The last tests cover opening the page from the
 * workbench and picking values out of a campaign link.
 */
#include "account/QZMeViewController.h"

#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/BadgeView.h"
#include "account/MeHeadTableViewCell.h"
#include "account/MeScreens.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "shell/NavigatorController.h"
#include "account/QZFaqViewController.h"
#include "account/QZProfileViewController.h"
#include "account/SelectCompanyVC.h"
#include "app/account/MePagesFixture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

#include <filesystem>

namespace {

using accounttest::failReply;
using accounttest::MePagesFixture;
using accounttest::okReply;

class QZMeViewControllerTest : public MePagesFixture {
protected:
    void SetUp() override
    {
        MePagesFixture::SetUp();
        auto& user = QZUser::currentUser();
        user.setFullname("孙悦");
        user.setPosition("销售经理");
        user.setDefaultAvatar(true);
        // Registered before any screen is pushed, since the page asks for the counts as it
        // appears.
        unread("0", "0");
    }
    void TearDown() override
    {
        auto& user = QZUser::currentUser();
        // The current user is shared by the whole process, so a campaign address or company list
        // left here would add rows in the next test.
        user.setMarketingUrl(std::nullopt);
        user.setAllCompanies(Json());
        MePagesFixture::TearDown();
    }
    void unread(const char* draftUnread, const char* draftTotal)
    {
        // A later call replaces the counts for requests made from then on; a page that is already
        // showing keeps its old ones until it asks again.
        service.on("GET", "/api/notifications/unreadcount",
            okReply({ { "unread", "0" }, { "draftBoxUnread", draftUnread }, { "draftBoxTotal", draftTotal } }));
    }
    void open()
    {
        push(screen);
        // Waits for a total of one request, then for the reply to be worked off, so the counts are
        // in place when this returns.
        ASSERT_TRUE(waitForRequests("GET", "/api/notifications/unreadcount", 1));
        idle();
        driver.settle();
    }
    std::vector<std::size_t> sectionSizes() const
    {
        // The number of rows in each section, top to bottom, is enough to tell the layouts apart.
        std::vector<std::size_t> sizes;
        for (const auto& section : screen->cells())
            sizes.push_back(section.size());
        return sizes;
    }

    std::shared_ptr<QZMeViewController> screen = std::make_shared<QZMeViewController>();
};

TEST_F(QZMeViewControllerTest, ShowsTheHeaderAndTheRowsThatApply)
{
    struct Case {
        const char* what;
        const char* marketingUrl;
        Json companies;
        std::vector<std::size_t> sections;
        bool switchShown;
    };
    // With one company and no campaign the sections hold 1, 3 and 1 rows. A campaign adds a
    // section, giving 1, 3, 1, 1; a second company adds a row to the last section, giving 1, 3, 2.
    const Case cases[] = {
        { "one company, no campaign", "", Json::array({ Json::object() }), { 1, 3, 1 }, false },
        { "a campaign", "h5/marketing", Json::array({ Json::object() }), { 1, 3, 1, 1 }, false },
        { "two companies", "", Json::array({ Json::object(), Json::object() }), { 1, 3, 2 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& user = QZUser::currentUser();
        user.setMarketingUrl(std::string(c.marketingUrl));
        user.setAllCompanies(c.companies);
        // A fresh screen is made after the user has been changed, so each layout is built from the
        // new values.
        screen = std::make_shared<QZMeViewController>();
        push(screen);
        EXPECT_EQ(sectionSizes(), c.sections);
        EXPECT_EQ(driver.isShown("切换公司"), c.switchShown);
        navigation->popToRootViewController(false);
        driver.settle();
    }
    screen = std::make_shared<QZMeViewController>();
    open();
    EXPECT_TRUE(driver.isShown(QZMeViewController::kTitle));
    EXPECT_TRUE(driver.isShown(QZMeViewController::kCloseTitle));
    auto head = screen->headCell();
    EXPECT_EQ(head->nameLabel->text(), "孙悦");
    EXPECT_EQ(head->positionLabel->text(), "销售经理");
    ASSERT_TRUE(screen->headCellPrompt());
    EXPECT_FALSE(screen->headCellPrompt()->isHidden()) << "no avatar of the user's own yet";
    // Leaves account-me.png in the working directory for looking at; only the writing is checked,
    // not the picture.
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "account-me.png").string()));

    // A picture of the user's own removes the mark for good.
    QZUser::currentUser().setDefaultAvatar(false);
    screen->checkHeadCellPrompt();
    EXPECT_FALSE(screen->headCellPrompt());
    // Going back to the default picture must not bring the mark back once this screen has removed
    // it.
    QZUser::currentUser().setDefaultAvatar(true);
    screen->checkHeadCellPrompt();
    EXPECT_FALSE(screen->headCellPrompt());
}

TEST_F(QZMeViewControllerTest, TheDraftRowShowsUnreadBeforeTotal)
{
    struct Case {
        const char* unread;
        const char* total;
        const char* badge;  // nullptr: hidden
        const char* count;  // nullptr: hidden
    };
    // Unread drafts win over the total: 2 of 5 shows the badge "2" and hides the number. With none
    // unread the total 5 is shown as a plain number, and with no drafts both are hidden.
    const Case cases[] = {
        { "0", "0", nullptr, nullptr },
        { "2", "5", "2", nullptr },
        { "0", "5", nullptr, "5" },
    };
    open();
    // Starts at 1 because open() has already caused one request.
    std::size_t asked = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unread) + "/" + c.total);
        unread(c.unread, c.total);
        // Called directly to make the page ask again without leaving it and coming back.
        screen->viewWillAppear(false);
        ASSERT_TRUE(waitForRequests("GET", "/api/notifications/unreadcount", ++asked));
        idle();
        auto badge = screen->badgeView();
        const bool badgeShown = badge && !badge->isHidden();
        EXPECT_EQ(badgeShown, c.badge != nullptr);
        if (c.badge && badge) {
            EXPECT_EQ(badge->text(), c.badge);
            // In the row's content, clear of the chevron beside it.
            EXPECT_LE(badge->frame().maxX(), screen->draftCell->contentView()->bounds().width() - 8);
            EXPECT_GT(badge->frame().origin.x, screen->draftCell->contentView()->bounds().width() / 2);
        }
        EXPECT_EQ(!screen->draftNumber->isHidden(), c.count != nullptr);
        if (c.count) {
            EXPECT_EQ(screen->draftNumber->text(), c.count);
        }
    }

    // A failed count leaves both as they were and says why.
    service.on("GET", "/api/notifications/unreadcount", failReply("稍后再试"));
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitForRequests("GET", "/api/notifications/unreadcount", ++asked));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("稍后再试"); }));
    // The last good counts were 0 unread of 5, so the number "5" has to stay and the badge has to
    // stay hidden.
    EXPECT_FALSE(screen->draftNumber->isHidden());
    EXPECT_EQ(screen->draftNumber->text(), "5");
    EXPECT_TRUE(screen->badgeView()->isHidden());
}

TEST_F(QZMeViewControllerTest, TheCampaignRowClearsItsPromptForGood)
{
    // "1" means the prompt is still due; opening the row writes "0", which is checked below.
    setCachedValue(QZMeViewController::kMarketingPromptKey, "1");
    QZUser::currentUser().setMarketingUrl(std::string("h5/marketing"));
    open();
    EXPECT_FALSE(screen->marketingNewPrompt->isHidden()) << "shown until the row is opened";
    ASSERT_TRUE(driver.tap("邀请有礼"));
    driver.settle();
    EXPECT_TRUE(screen->marketingNewPrompt->isHidden());
    EXPECT_EQ(cachedValue(QZMeViewController::kMarketingPromptKey), "0");
    EXPECT_EQ(navigation->topViewController()->title(), QZMeViewController::kMarketingTitle);

    navigation->popToRootViewController(false);
    // A new controller has no memory of the tap, so a hidden prompt here can come only from the
    // cached value.
    screen = std::make_shared<QZMeViewController>();
    push(screen);
    EXPECT_TRUE(screen->marketingNewPrompt->isHidden()) << "nor on the next opening";
}

TEST_F(QZMeViewControllerTest, RowsOpenTheirScreens)
{
    // The row for switching appears only with more than one company, so two entries are set
    // although they are empty.
    QZUser::currentUser().setAllCompanies(Json::array({ Json::object(), Json::object() }));
    setProfile({ { "alternativeProfiles", Json::array({ { { "id", "1002" }, { "organization", { { "id", "2002" }, { "fullname", "蓝湾物流" } } } } }) } });
    open();
    ASSERT_TRUE(driver.tap("帮助与反馈"));
    driver.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QZFaqViewController>(navigation->topViewController()));
    // The next row is on the personal page, so the opened screen is popped back to it first.
    navigation->popToViewController(screen.get(), false);
    driver.settle();

    // The name is part of the header, so tapping it is the same as tapping the header row.
    ASSERT_TRUE(driver.tap("孙悦"));
    driver.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QZProfileViewController>(navigation->topViewController()));
    navigation->popToViewController(screen.get(), false);
    driver.settle();

    ASSERT_TRUE(driver.tap("切换公司"));
    // The company list need not be on top right after the tap, so it is polled for.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return std::dynamic_pointer_cast<SelectCompanyVC>(navigation->topViewController()) != nullptr;
    }));
    EXPECT_TRUE(driver.isShown("蓝湾物流"));
}

TEST_F(QZMeViewControllerTest, TheWorkbenchsStandInOpensTheMePage)
{
    // The page is opened through the registered screen factories, so they must be in place before
    // the tap.
    registerMeScreens();
    auto frame = NavigatorController::create();
    window->setRootViewController(wrapInNavigationController(frame));
    driver.settle();
    ASSERT_TRUE(driver.tap(QZMeViewController::kTitle));
    driver.wait(1);
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(driver.presentedController());
    ASSERT_TRUE(presented);
    ASSERT_FALSE(presented->viewControllers().empty());
    // The page arrives as the first controller of a navigation stack of its own, presented over
    // the workbench, and its close button takes the whole stack away.
    EXPECT_TRUE(std::dynamic_pointer_cast<QZMeViewController>(presented->viewControllers().front()));
    ASSERT_TRUE(driver.tap(QZMeViewController::kCloseTitle));
    driver.wait(1);
    EXPECT_FALSE(driver.presentedController());
    // The registry is static, so the names are taken out again to keep them from reaching other
    // tests.
    for (const char* name : { "QZMeViewController", "QZProfileViewController", "QZMsgNotifySettingVC", "QZFaqViewController" })
        ScreenFactoryRegistry::unregisterFactory(name);
}

TEST_F(QZMeViewControllerTest, FindsTheValuesOfACampaignLink)
{
    // Pairs are written key==value and joined by &&. Asking for "title" skips to "Hello" and stops
    // at the &&, "url" gives "x", and a key that is not in the link gives an empty string.
    const std::string link = "app://WXSceneSession?title==Hello&&url==x";
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = { { "title", "Hello" }, { "url", "x" }, { "summary", "" } };
    for (const auto& c : cases)
        EXPECT_EQ(QZMeViewController::findUrlKeyValue(link, c.key), c.value) << c.key;
    // No && follows here, so the value runs to the end of the text; the question mark is not
    // needed either.
    EXPECT_EQ(QZMeViewController::findUrlKeyValue("title==last", "title"), "last");
    // An ordinary web address is reported as not handled.
    EXPECT_FALSE(QZMeViewController::processWechatLink("https://example.com/page"));
}

} // namespace

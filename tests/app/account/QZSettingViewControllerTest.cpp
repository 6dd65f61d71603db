/*
 * Drives the settings screen inside a running app and checks which rows it lists, what they open,
 * and what clearing and logging out do to data on disk and to the session. A stored user is in
 * place before launch, so the app comes up signed in, and the settings are then presented over
 * whatever screen is on top. The first fixture covers the app's own configuration. The second
 * derives from it and repeats the row checks for several editions, with a temporary resource
 * folder swapped in before launch. Resources and skin configuration are process-wide, so that
 * fixture must put them back after a case.
 */
#include "account/QZSettingViewController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "account/FirstRunSplashVC.h"
#include "account/QRBAboutViewController.h"
#include "account/QZLoginAccountAndPasswordViewController.h"
#include "account/QZMsgNotifySettingVC.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "shell/TestVC.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"

namespace {

namespace settingsfs = std::filesystem;

// A signed-in user with the settings presented in a stack of their own, as
// the Me page opens them.
class QZSettingViewControllerTest : public signintest::SignInTest {
protected:
    // The order matters: the user has to be stored before launch() for the app to start signed in,
    // and the driver can only be built afterwards because it works on the delegate's window. The
    // returned pointer keeps the screen alive even after the app dismisses it, so a test can still
    // inspect it.
    std::shared_ptr<QZSettingViewController> openSettings()
    {
        storeUser("1001", "2001", "tok-1001");
        launch();
        EXPECT_TRUE(signedIn());
        driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
        driver->settle();
        auto settings = std::make_shared<QZSettingViewController>();
        presentOnTopAnimated(settings, false);
        driver->settle();
        return settings;
    }
    // Creates the parent folders first, since an output stream does not create them and would fail
    // silently. An existing file is replaced, not appended to.
    static void write(const std::string& path, const std::string& bytes)
    {
        settingsfs::create_directories(settingsfs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, so comparing the result with what was written also
    // catches a deleted file.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST_F(QZSettingViewControllerTest, ListsTheRowsOfTheInHouseEditionForASignedInUser)
{
    auto settings = openSettings();
    EXPECT_EQ(settings->title(), "设置");
    EXPECT_EQ(settings->versionLabel()->text(), "当前版本：V1.0.0");
    const auto& o = settings->outlets();
    using Section = std::vector<std::shared_ptr<platform::TableViewCell>>;
    // The cells are shared pointers, so this compares identity: the very outlet objects must
    // appear, in this order and with these section breaks. Cells that merely look alike would not
    // match.
    EXPECT_EQ(settings->cells(), (std::vector<Section> { { o.checkVersionCell, o.updateCell, o.msgNotifyCell },
                                     { o.aboutCell }, { o.clearCell }, { o.logoutCell1 } }));
    ASSERT_TRUE(driver->tap("QZSettingViewController.about"));
    driver->settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QRBAboutViewController>(driver->topController()));
}

TEST_F(QZSettingViewControllerTest, ALongPressOnTheVersionOpensTheTestScreen)
{
    openSettings();
    ASSERT_TRUE(driver->longPress(driver->findId("QZSettingViewController.version")));
    driver->settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<TestVC>(driver->topController()));
}

TEST_F(QZSettingViewControllerTest, ClearingRemovesOnlyTheSignedInUsersCaches)
{
    auto settings = openSettings();
    auto& store = LocalCache::instance();
    // Clearing has three kinds of data to remove: a stored value, a row in the common database and
    // a downloaded file. One of each is planted here and below, and looked for again after the
    // alert is answered.
    store.storeValueForKey("42", "contactVersion");
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
        db.execute("INSERT INTO mylist (workid,api,content) VALUES ('w','posts','[]')");
    });
    const auto cached = platform::Sandbox::caches() + "/fileCache/report.pdf";
    write(cached, "downloaded");
    // Another user's and another organisation's databases on the same device.
    const auto folder = LocalCache::localCacheDirectory() + "/";
    // The file name of the signed-in user's database contains "_1001_2001_", the user id followed
    // by the organisation id. The neighbours' names are derived from it, so they differ from the
    // real one in a single id.
    const auto mine = store.getCommonDBPath();
    const auto mineName = settingsfs::path(mine).filename().string();
    std::vector<std::string> others;
    // The first pair changes the user and keeps the organisation, the second does the opposite. A
    // cleaner that matched on only one of the two ids would hit one of these files.
    for (const auto& [from, to] : { std::pair { "_1001_2001_", "_1002_2001_" }, std::pair { "_1001_2001_", "_1001_2002_" } }) {
        auto name = mineName;
        // If the ids were ever missing from the name, find() would give npos and replace() would
        // throw std::out_of_range, so a changed naming scheme fails here instead of passing
        // quietly.
        name.replace(name.find(from), std::string(from).size(), to);
        others.push_back(folder + name);
        // The content repeats the file's own name, so the comparison at the end notices a file
        // that was emptied, overwritten or swapped with the other one.
        write(others.back(), "other account " + name);
    }

    // "取消" changes nothing.
    ASSERT_TRUE(driver->tap("QZSettingViewController.clear"));
    // alertText() gives title and question joined by "|".
    EXPECT_EQ(alertText(), std::string(QZSettingViewController::kClearTitle) + "|" + QZSettingViewController::kClearQuestion);
    ASSERT_TRUE(driver->answerAlert("取消"));
    driver->settle();
    EXPECT_TRUE(settingsfs::exists(cached));
    EXPECT_EQ(store.getValueForKey("contactVersion"), "42");

    ASSERT_TRUE(driver->tap("QZSettingViewController.clear"));
    ASSERT_TRUE(driver->answerAlert("删除"));
    driver->settle();
    EXPECT_TRUE(driver->isShown("删除完毕"));
    EXPECT_FALSE(settingsfs::exists(cached));
    // After clearing, the key reads back as "0", not as an empty string.
    EXPECT_EQ(store.getValueForKey("contactVersion"), "0");
    // The row must be gone while the database file itself, checked next, stays: the user's own
    // database is emptied in place, not deleted.
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) { EXPECT_EQ(db.queryInt64("select count(*) from mylist"), 0); });
    EXPECT_TRUE(settingsfs::exists(mine));
    for (const auto& other : others)
        EXPECT_EQ(read(other), "other account " + settingsfs::path(other).filename().string()) << other;
    // The notice is temporary and has to be gone after this wait.
    driver->wait(1.5);
    EXPECT_FALSE(driver->isShown("删除完毕"));
}

TEST_F(QZSettingViewControllerTest, LogoutClosesTheSettingsAndSignsOutWithoutAsking)
{
    auto settings = openSettings();
    // Counted as a difference, so that requests made earlier in the test cannot satisfy the check
    // below.
    const auto before = requestsTo("/api/profile/logout");
    ASSERT_TRUE(driver->tap("QZSettingViewController.logout1"));
    EXPECT_FALSE(driver->visibleAlert()) << "no confirmation";
    // Signing out ends with the splash as the window's root. The session checks come after this
    // wait because the change of root need not be finished when tap() returns.
    ASSERT_TRUE(testsupport::runUntil([&] { return std::dynamic_pointer_cast<FirstRunSplashVC>(root()) != nullptr; }));
    EXPECT_FALSE(QZUser::isLogin());
    EXPECT_TRUE(waitForRequests("/api/profile/logout", before + 1));
    // Either outcome counts as closed: the screen has no navigation controller left, or it has one
    // that nobody presents any more.
    EXPECT_FALSE(settings->navigationController() && settings->navigationController()->presentingViewController());
}

namespace {

// One edition to run. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires. The rows are the expected names from
// nameOf(), section by section.
struct SettingsEditionCase {
    const char* name;
    const char* config;
    bool signedIn;
    std::vector<std::vector<std::string>> rows;
};

// An empty inner list is a real expectation: the customer edition keeps its second section
// although no row is left in it.
const SettingsEditionCase kSettingsEditionCases[] = {
    { "InHouseSignedIn", R"({"ChannelVersion": "enterprise"})", true,
      { { "checkVersion", "update", "msgNotify" }, { "about" }, { "clear" }, { "logout" } } },
    { "InHouseSignedOut", R"({"ChannelVersion": "enterprise"})", false,
      { { "checkVersion", "update", "msgNotify" }, { "about" }, { "clear" }, { "blank" } } },
    { "StoreSignedIn", R"({"ChannelVersion": "appstore", "AppStoreID": "1012345678"})", true,
      { { "update", "msgNotify" }, { "store", "about" }, { "clear" }, { "logout" } } },
    { "CustomerSignedIn", R"({"ChannelVersion": "pellor", "ShouldSupportPellor": 1})", true,
      { { "checkVersion", "msgNotify" }, {}, { "clear" }, { "logout" } } },
};

// The settings of each edition: the edition's configuration is the app's
// resources with its own skin configuration, read afresh for the case and
// the app's own again afterwards.
class QZSettingEditionsTest : public QZSettingViewControllerTest,
                              public ::testing::WithParamInterface<SettingsEditionCase> {
protected:
    // Must run before launch(), so that the app starts with this configuration. The folder
    // replaces the resources as a whole, which is why Info.json is copied along with the new skin
    // configuration. The two resets come last: they drop what was already loaded, and the next
    // read must find the files written and the variable set.
    void useEdition(const std::string& config)
    {
        const std::string folder = home.path() + "/edition";
        settingsfs::create_directories(folder + "/skin.bundle");
        settingsfs::copy_file(QUORBEL_RESOURCES_DIR "/Info.json", folder + "/Info.json",
                              settingsfs::copy_options::overwrite_existing);
        std::ofstream(folder + "/skin.bundle/config.json") << config;
        setenv("QUORBEL_RESOURCES", folder.c_str(), 1);
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }
    void TearDown() override
    {
        QZSettingViewControllerTest::TearDown();
        // The variable has to go before the two resets, or the next load could read the edition's
        // folder again and carry its configuration into a later test.
        unsetenv("QUORBEL_RESOURCES");
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }
    // A row's name, as the list holds it.
    static std::string nameOf(const QZSettingViewController& settings, const std::shared_ptr<platform::TableViewCell>& cell)
    {
        // Rows are recognised by pointer. The blank row has no outlet in this table, so a cell
        // that matches none of them is reported as "blank".
        const auto& o = settings.outlets();
        const std::pair<std::shared_ptr<platform::TableViewCell>, const char*> names[] = {
            { o.checkVersionCell, "checkVersion" }, { o.updateCell, "update" }, { o.msgNotifyCell, "msgNotify" },
            { o.toAppstoreCell, "store" }, { o.aboutCell, "about" }, { o.clearCell, "clear" },
            { o.logoutCell1, "logout" },
        };
        for (const auto& [outlet, name] : names)
            if (outlet == cell)
                return name;
        return "blank";
    }
};

} // namespace

TEST_P(QZSettingEditionsTest, ListsTheEditionsRowsAndEachRowActs)
{
    using Sections = std::vector<std::vector<std::string>>;
    const SettingsEditionCase& c = GetParam();
    {
        useEdition(c.config);
        std::shared_ptr<QZSettingViewController> settings;
        if (c.signedIn) {
            settings = openSettings();
        } else {
            launch();
            driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
            driver->settle();
            settings = std::make_shared<QZSettingViewController>();
            presentOnTopAnimated(settings, false);
            driver->settle();
        }
        Sections shown;
        for (const auto& section : settings->cells()) {
            // Added before the cells are visited, so a section without rows still shows up as an
            // empty list.
            shown.emplace_back();
            for (const auto& cell : section)
                shown.back().push_back(nameOf(*settings, cell));
        }
        EXPECT_EQ(shown, c.rows);

        // Looks at the rows actually listed, not at the expected ones, so the taps below follow
        // what is on the screen.
        auto has = [&](const std::string& row) {
            for (const auto& section : shown)
                if (std::find(section.begin(), section.end(), row) != section.end())
                    return true;
            return false;
        };
        // Goes back only if the tap opened another screen. A failed ASSERT in here leaves just the
        // lambda, not the test, so the steps after it still run.
        auto backToSettings = [&] {
            if (driver->topController() != settings) {
                ASSERT_TRUE(driver->goBack());
            }
            driver->settle();
            ASSERT_EQ(driver->topController(), settings);
        };
        if (has("checkVersion")) {
            // Asked by the user: the registration goes out at once.
            const auto before = requestsTo("/api/config");
            ASSERT_TRUE(driver->tap("QZSettingViewController.checkVersion"));
            EXPECT_TRUE(waitForRequests("/api/config", before + 1));
            backToSettings();
        }
        if (has("update")) {
            ASSERT_TRUE(driver->tap("QZSettingViewController.account"));
            driver->settle();
            EXPECT_TRUE(std::dynamic_pointer_cast<QZLoginAccountAndPasswordViewController>(driver->topController()));
            backToSettings();
        }
        // Not guarded by has(), because the four editions all list this row.
        ASSERT_TRUE(driver->tap("QZSettingViewController.notify"));
        driver->settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<QZMsgNotifySettingVC>(driver->topController()));
        backToSettings();
        if (has("store")) {
            // Emptied first, so the comparison sees only the address opened by this tap. Its id is
            // the AppStoreID of the edition's configuration.
            platform::UrlOpener::shared().clearOpenedURLs();
            ASSERT_TRUE(driver->tap("QZSettingViewController.store"));
            EXPECT_EQ(platform::UrlOpener::shared().openedURLs(),
                      std::vector<std::string> { "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewSoftware?id=1012345678" });
        }
        if (!c.signedIn) {
            // The blank row in place of the logout does nothing.
            const auto blank = settings->cells().back().front();
            ASSERT_TRUE(driver->tap(std::static_pointer_cast<platform::View>(blank)));
            driver->settle();
            EXPECT_EQ(driver->topController(), settings);
            EXPECT_FALSE(driver->visibleAlert());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, QZSettingEditionsTest, ::testing::ValuesIn(kSettingsEditionCases),
                         [](const ::testing::TestParamInfo<SettingsEditionCase>& info) { return std::string(info.param.name); });

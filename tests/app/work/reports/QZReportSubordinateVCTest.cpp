/*
 * Checks a screen that lists contacts fetched from the service and changes them through a contact
 * picker. A registered factory stands in for the picker: it stores each request in picks and
 * returns a bare view controller, and a test plays the user by calling the stored request's
 * selectContactMetaBlock. The outcome shows in the recorded POSTs, the top of the navigation stack
 * and the table's rows. openScreen comes first, and add() has to run before picks holds a request
 * to answer.
 */
#include "work/reports/QZReportSubordinateVC.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "app/work/FeedFixture.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"

namespace {

// The default type "0" is used for users; the tests pass "2" for groups and "1" for departments.
Json subordinate(const char* id, const char* name, const char* type = "0")
{
    return { { "id", id }, { "fullname", name }, { "type", type } };
}

} // namespace

class QZReportSubordinateVCTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(OAAppDelegate::kContactBookViewController,
            [this](const ContactPickerRequest& request) {
                // The request is copied, so its callback can still be called after the factory has
                // returned.
                picks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
        service.on("POST", "/api/reports/subordinates/addOrUpdate", ok(Json::object()));
    }
    void TearDown() override
    {
        // The registered factory holds this fixture's address; left in place, it would write to
        // the picks of a fixture that is gone.
        ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kContactBookViewController);
        FeedFixture::TearDown();
    }
    // The reply is registered before the screen is pushed, since showing the screen sends the
    // request. A recorded request does not mean that the reply has reached the screen, so callers
    // wait for the rows or the empty image themselves.
    std::shared_ptr<QZReportSubordinateVC> openScreen(Json users, Json groups)
    {
        service.on("GET", "/api/reports/subordinates/get",
            ok({ { "subordinatesInfo", std::move(users) }, { "subordinateGroupsInfo", std::move(groups) } }));
        auto screen = std::make_shared<QZReportSubordinateVC>();
        screen->setTitle("汇报下属");
        navigation->pushViewController(screen, false);
        driver->settle();
        EXPECT_TRUE(testsupport::runUntil([&] { return !requestsTo("GET", "/api/reports/subordinates/get").empty(); }));
        driver->settle();
        return screen;
    }
    // The ids keep the contacts' order, so a comparison checks the order as well as the members.
    static std::vector<std::string> idsOf(const QZReportSubordinateVC::ContactList& contacts)
    {
        return Contact::toIds(contacts).get<std::vector<std::string>>();
    }
    static QZReportSubordinateVC::ContactList contacts(std::initializer_list<Json> dicts)
    {
        return Contact::fromDicts(Json(dicts));
    }
    std::string rightButton(QZReportSubordinateVC& screen) { return screen.navigationItem().rightBarButtonItem()->title(); }
    std::size_t saves() const { return requestsTo("POST", "/api/reports/subordinates/addOrUpdate").size(); }

    std::vector<ContactPickerRequest> picks;
};

TEST_F(QZReportSubordinateVCTest, EmptyOrListedWithTheButtonToMatch)
{
    auto empty = openScreen(Json::array(), Json::array());
    // The comma operator settles the driver on every poll and passes on only the second value, so
    // the screen can take in the reply between two checks.
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->settle(), !empty->emptyImageView()->isHidden(); }));
    EXPECT_EQ(rightButton(*empty), "添加");
    EXPECT_EQ(requestsTo("GET", "/api/reports/subordinates/get").at(0).queryValue("type"), "1");
    navigation->popViewController(false);

    auto listed = openScreen(Json::array({ subordinate("u2", "李四") }), Json::array({ subordinate("g1", "项目群", "2") }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->settle(), listed->allContacts().size() == 2; }));
    EXPECT_EQ(rightButton(*listed), "更改");
    EXPECT_TRUE(listed->emptyImageView()->isHidden());
    EXPECT_EQ(listed->tableView()->numberOfRows(0), 2);
}

TEST_F(QZReportSubordinateVCTest, SavesOnlyAChangeWithUsersThenGroupsThenDepartments)
{
    auto screen = openScreen(Json::array({ subordinate("u2", "李四") }), Json::array({ subordinate("g1", "项目群", "2") }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->settle(), screen->allContacts().size() == 2; }));
    screen->add();
    driver->settle();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].title, QZReportSubordinateVC::kPickerTitle);
    // The picker opens with the present contacts already selected, users before groups.
    EXPECT_EQ(idsOf(picks[0].selectedContacts), (std::vector<std::string> { "u2", "g1" }));

    // The same people in another order: nothing to save.
    picks[0].selectContactMetaBlock(contacts({ subordinate("u2", "李四") }), {}, contacts({ subordinate("g1", "项目群", "2") }));
    driver->settle();
    // An unchanged selection closes the picker without a POST; u2 and g1 are what the screen
    // already holds.
    EXPECT_EQ(saves(), 0u);
    EXPECT_EQ(navigation->topViewController(), screen);

    screen->add();
    driver->settle();
    // The callback takes users, departments and groups in that order, while the body below lists
    // users, groups and departments: u2 and u3, then g1, then d1.
    picks.back().selectContactMetaBlock(contacts({ subordinate("u2", "李四"), subordinate("u3", "王五") }),
        contacts({ subordinate("d1", "研发部", "1") }), contacts({ subordinate("g1", "项目群", "2") }));
    ASSERT_TRUE(testsupport::runUntil([&] { return saves() == 1; }));
    const Json body = *requestsTo("POST", "/api/reports/subordinates/addOrUpdate")[0].json();
    EXPECT_EQ(body["type"], "1");
    EXPECT_EQ(body["subordinates"], Json::array({ "u2", "u3", "g1", "d1" }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->settle(), navigation->topViewController() == screen; }));
    // Two users, one group and one department make four rows.
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 4);
}

TEST_F(QZReportSubordinateVCTest, AFailedSaveKeepsTheSavedSubordinates)
{
    // Takes the place of the successful reply registered in SetUp.
    service.on("POST", "/api/reports/subordinates/addOrUpdate", failure("50000", "保存失败"));
    auto screen = openScreen(Json::array({ subordinate("u2", "李四") }), Json::array());
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->settle(), screen->allContacts().size() == 1; }));
    screen->add();
    driver->settle();
    // Kept before the selection is answered, so the check after the failure can tell that the very
    // same controller is still on top.
    auto picker = navigation->topViewController();
    picks.back().selectContactMetaBlock(contacts({ subordinate("u3", "王五") }), {}, {});
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "保存失败"; }));
    EXPECT_EQ(navigation->topViewController(), picker) << "the picker stays for another try";
    // u3 was picked but not saved, so the list stays at u2: it changes with a successful save, not
    // with the selection.
    EXPECT_EQ(idsOf(screen->allContacts()), (std::vector<std::string> { "u2" }));
}

/*
 * Tests a screen that lists the people of the device's address book and uploads the ticked ones as
 * CRM contacts. A test sets the access state, opens the screen and waits for the reading, ticks
 * rows, confirms with the OK button, and then checks the request sent and what stayed ticked. The
 * address book, the contact store, the signed-in user and the time of the last tap are shared by
 * the process, so SetUp puts them in a known state. Time for taps comes from a virtual clock,
 * while readings and requests are waited for with runUntil.
 */
#include "crm/customers/CrmContactBookImport.h"

#include <set>

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "contacts/QZContactDoc.h"
#include "crm/customers/CrmContactBookViewCell.h"
#include "crm/customers/CrmContactScreens.h"
#include "platform/devices/AddressBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

using platform::AddressBook;
using testsupport::CrmRoutes;

// An empty phone adds no number at all, not an empty one.
platform::AddressBookPerson person(const std::string& family, const std::string& given, const std::string& phone)
{
    platform::AddressBookPerson p;
    p.setLastName(family);
    p.setFirstName(given);
    if (!phone.empty())
        p.addPhone(phone, "手机");
    return p;
}

// 吴九's number belongs to an activated colleague.
std::vector<platform::AddressBookPerson> book()
{
    return { person("张", "三", "13800000001"), person("李", "四", "13800000002"), person("王", "五", "13800000003"),
        person("吴", "九", "13900000009"), person("赵", "六", "13800000006") };
}

class CrmContactBookImportTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("u1"));
        QZUser::currentUser().setOrganizationId(std::string("org1"));
        // Set before the store opens, so the hook already answers while it is opening.
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        // Waits for what the opening started before u9 is merged. The second wait below makes sure
        // u9 is in the store before a screen opens, because refusing that colleague's number
        // depends on it.
        doc.waitForMerges();
        doc.mergeContacts(Json::array({ Json { { "id", "u9" }, { "type", "1" }, { "fullname", "吴九" }, { "status", "1" },
                                           { "mobile", "13900000009" } } }),
            false);
        doc.waitForMerges();
        AddressBook::resetDevice();
        AddressBook::seedPeople(book());
        registerCrmContactScreens();
        // The interval between taps holds across screens and tests alike.
        CrmContactBookImport::lastTapTime() = -1e9;
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        driver.settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        if (auto dialog = driver.find<VorlixAlertView>())
            dialog->close();
        // One test adds an observer under this fixture that counts into a local variable. It has
        // to go before anything posts the notification again.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AddressBook::resetDevice();
        doc.closeContactDoc();
        doc.waitForMerges();
        // The hooks are cleared last, so the store still closes with the ones it ran with.
        doc.hooks() = {};
    }

    // The access status must be settled beforehand: a screen still waiting for an answer to the
    // access question needs the longer path in AccessDecidesWhatIsListed.
    std::shared_ptr<CrmContactBookImport> open()
    {
        auto screen = CrmContactBookImport::create();
        navigation->pushViewController(screen, false);
        driver.settle();
        waitForReading(*screen);
        return screen;
    }
    // The list is usable only once loading has ended; settling then lays the rows out. A timeout
    // is recorded as a failure but doesn't stop the test.
    void waitForReading(CrmContactBookImport& screen)
    {
        EXPECT_TRUE(testsupport::runUntil([&] { return !screen.bInLoading(); }));
        driver.settle();
    }
    void settleRequests()
    {
        // The first step runs what is due on the virtual clock, so a request about to go out is
        // counted before the wait looks for zero. The step after the wait does the same for work
        // that the answer has scheduled.
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
        clock.advance(0.01);
        driver.settle();
    }
    // Finds the first entry with that display name in any section, so the names in a test's book
    // have to differ. An unknown name records a failure and gives a default path.
    platform::IndexPath pathOf(CrmContactBookImport& screen, const std::string& name)
    {
        const auto& sections = screen.listContent();
        for (int s = 0; s < static_cast<int>(sections.size()); ++s)
            for (int r = 0; r < static_cast<int>(sections[s].size()); ++r)
                if (sections[s][r]->fullname() == name)
                    return platform::IndexPath::forRow(r, s);
        ADD_FAILURE() << name << " is not listed";
        return {};
    }
    // A row tap, a second after the last one.
    void tick(CrmContactBookImport& screen, const std::string& name)
    {
        // Taps less than half a second apart are ignored, so every tick needs this step. The clock
        // is virtual and no real time passes.
        clock.advance(1);
        screen.didSelectRow(*screen.tableView(), pathOf(screen, name));
    }
    std::vector<std::string> names(const Contact::List& list)
    {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c->fullname());
        return out;
    }
    // Asks the screen for the cell directly, so the row needn't be visible. 1 means ticked, and -1
    // means the cell was of another type.
    int stateOf(CrmContactBookImport& screen, const std::string& name)
    {
        auto cell = std::dynamic_pointer_cast<CrmContactBookViewCell>(
            screen.cellForRow(*screen.tableView(), pathOf(screen, name)));
        return cell ? cell->selectState() : -1;
    }
    // One body for each request, in sending order, so the size also tells how often the screen
    // uploaded.
    std::vector<Json> imports() const { return crm.bodiesSentTo("POST", "contact/import"); }

    // The order of these members matters: crm is built on service and driver on window, and
    // destruction runs the other way round.
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    CrmRoutes crm { service };
    QZContactDoc& doc = QZContactDoc::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

TEST_F(CrmContactBookImportTest, AccessDecidesWhatIsListed)
{
    struct Case {
        const char* what;
        platform::AuthorizationStatus status;
        // Empty when the access question was settled earlier and no prompt is expected.
        std::optional<bool> answer;
        std::size_t listed;
        bool refused;
    };
    // The alert belongs to access denied earlier. Someone who refuses in the prompt just now gets
    // an empty list without it.
    const Case cases[] = {
        { "granted before", platform::AuthorizationStatus::Authorized, std::nullopt, 5, false },
        { "denied before", platform::AuthorizationStatus::Denied, std::nullopt, 0, true },
        { "asked and granted", platform::AuthorizationStatus::NotDetermined, true, 5, false },
        { "asked and refused", platform::AuthorizationStatus::NotDetermined, false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is reset before the people and the status are set, so no case inherits the
        // answer given in the one before.
        AddressBook::resetDevice();
        AddressBook::seedPeople(book());
        AddressBook::setAuthorizationStatus(c.status);
        auto screen = CrmContactBookImport::create();
        navigation->pushViewController(screen, false);
        driver.settle();
        if (c.answer) {
            ASSERT_TRUE(testsupport::runUntil([] { return AddressBook::pendingAccessRequests() == 1; }));
            AddressBook::answerAccessRequest(*c.answer);
            // The screen reads once without access and again after the answer. Waiting for loading
            // to end would not be enough, because it can be over between the two; the count of 2
            // shows that the second reading has begun.
            EXPECT_TRUE(testsupport::runUntil([&] { return screen->readings() >= 2 && !screen->bInLoading(); }));
        }
        waitForReading(*screen);
        // The entries are spread over sections, so they are added up. All 5 people of the book
        // count, including the one whose number can't be imported.
        std::size_t listed = 0;
        for (const auto& section : screen->listContent())
            listed += section.size();
        EXPECT_EQ(listed, c.listed);
        auto alert = driver.visibleAlert();
        EXPECT_EQ(alert && alert->title() == "提示", c.refused);
        // An alert left open would still be found as visible in the next case.
        if (alert)
            alert->dismissViewController(false);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmContactBookImportTest, NamesReadAsTheirScriptWritesThem)
{
    // Latin names read given name first with a space. Chinese and Korean names, and a Chinese
    // family name with a Latin given name, read family name first without one. A person with only
    // one part gets no stray space.
    AddressBook::seedPeople({ person("Brown", "Amy", "13700000001"), person("王", "小明", "13700000002"),
        person("O'Neil", "Seán", "13700000003"), person("", "Madonna", "13700000004"), person("김", "민준", "13700000005"),
        person("张", "Amy", "13700000006") });
    AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    auto screen = open();
    // Kept as a set, because the order and the sections are not what this test is about.
    std::set<std::string> listed;
    for (const auto& section : screen->listContent())
        for (const auto& contact : section)
            listed.insert(contact->fullname());
    EXPECT_EQ(listed, (std::set<std::string> { "Amy Brown", "王小明", "Seán O'Neil", "Madonna", "김민준", "张Amy" }));
}

TEST_F(CrmContactBookImportTest, ImportingThreeLocksThemAndSaysSo)
{
    AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    auto screen = open();
    EXPECT_EQ(screen->navigationItem().title(), "选择人员");
    EXPECT_EQ(screen->okButton()->title(), "确定(0)");
    tick(*screen, "李四");
    tick(*screen, "张三");
    tick(*screen, "赵六");
    EXPECT_EQ(screen->okButton()->title(), "确定(3)");
    // A second tap takes the tick away, so this entry is not among the three uploaded.
    tick(*screen, "赵六");
    EXPECT_EQ(screen->okButton()->title(), "确定(2)");
    tick(*screen, "吴九");
    EXPECT_EQ(screen->okButton()->title(), "确定(2)") << "an activated colleague's number is not imported";
    tick(*screen, "王五");

    int changed = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, "crmContactChanged",
        [&changed](const platform::Notification&) { ++changed; });
    // The answer names the imported entries by position, here as text and as a number mixed. Both
    // forms have to count for all three to be taken as imported.
    crm.route("POST", "contact/import", CrmRoutes::success(Json::array({ "0", 1, "2" })));
    // Holding the answer keeps the first request open while the button is pressed again. The wait
    // before that second press makes sure the first request has really reached the service.
    auto gate = crm.hold("POST", "contact/import");
    screen->okButton()->trigger();
    EXPECT_TRUE(testsupport::runUntil([&] { return imports().size() == 1; }));
    screen->okButton()->trigger();
    gate->release();
    settleRequests();
    ASSERT_EQ(imports().size(), 1u) << "a second confirmation before the answer sends nothing";
    const auto items = imports()[0]["items"];
    ASSERT_EQ(items.size(), 3u);
    // The items follow the order of ticking, not of the book, and contactId is the position in
    // this upload written as text. The server's answer refers to the same positions.
    EXPECT_EQ(items[0], (Json { { "name", "李四" }, { "phone", "13800000002" }, { "title", "" }, { "description", "" }, { "contactId", "0" } }));
    EXPECT_EQ(items[1]["name"], "张三");
    EXPECT_EQ(items[2]["contactId"], "2");

    EXPECT_TRUE(driver.isShown("联系人导入成功！"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(screen->okButton()->title(), "确定(0)");
    // Imported entries leave the selection, so the count is 0 and selectedContent() is empty, but
    // their rows still draw as ticked.
    EXPECT_EQ(stateOf(*screen, "张三"), 1) << "imported entries stay ticked";
    tick(*screen, "张三");
    EXPECT_EQ(screen->okButton()->title(), "确定(0)") << "and cannot be unticked";
    EXPECT_TRUE(screen->selectedContent().empty());
}

TEST_F(CrmContactBookImportTest, APartialImportAsksAndSendsTheRestAtTheirNewPositions)
{
    AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    auto screen = open();
    for (const char* name : { "张三", "李四", "王五" })
        tick(*screen, name);
    // Three entries were sent, at positions 0 to 2. 0 and "2" lock the first and the third; 7 is
    // out of range and "x" is no number, so both are passed over. The entry at position 1 remains.
    crm.reply("POST", "contact/import", CrmRoutes::success(Json::array({ 0, "2", 7, "x" })));
    screen->okButton()->trigger();
    settleRequests();
    EXPECT_EQ(names(screen->selectedContent()), (std::vector<std::string> { "李四" }));
    EXPECT_EQ(screen->okButton()->title(), "确定(1)");
    ASSERT_TRUE(driver.visibleAlert());
    EXPECT_EQ(driver.visibleAlert()->title(), "导入过程中出现问题");
    // Set before the alert is answered, because going on sends the next request.
    crm.reply("POST", "contact/import", CrmRoutes::success(Json::array({ 0 })));
    ASSERT_TRUE(driver.answerAlert("继续"));
    settleRequests();
    ASSERT_EQ(imports().size(), 2u);
    // The remaining entry was at position 1 and now goes out as "0". Positions are counted afresh
    // for each upload, so the 0 in the second answer means this entry.
    EXPECT_EQ(imports()[1]["items"], Json::array({ Json { { "name", "李四" }, { "phone", "13800000002" }, { "title", "" },
                                           { "description", "" }, { "contactId", "0" } } }));
    EXPECT_TRUE(driver.isShown("联系人导入成功！"));
}

TEST_F(CrmContactBookImportTest, FailuresAndAnswersThatAreNoListLockNothing)
{
    AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    auto screen = open();
    tick(*screen, "张三");
    struct Case {
        const char* what;
        testsupport::FakeRestReply reply;
        const char* message;
    };
    // The object holds "0" as key and value, much like a position, but only a list counts as an
    // answer.
    const Case cases[] = {
        { "refused", CrmRoutes::failure("1", "导入数量超限"), "导入数量超限" },
        { "an object", CrmRoutes::success(Json { { "0", "0" } }), "导入失败" },
        { "nothing", CrmRoutes::success(Json()), "导入失败" },
    };
    // All cases run on one screen with one ticked entry. Each can confirm again only because the
    // failure before it left the tick in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two cases expect the same text, so a box left over from the one before would
        // satisfy the check.
        AlertBox::removeBoxes();
        crm.reply("POST", "contact/import", c.reply);
        screen->okButton()->trigger();
        settleRequests();
        EXPECT_TRUE(driver.isShown(c.message));
        EXPECT_EQ(screen->okButton()->title(), "确定(1)");
        EXPECT_FALSE(driver.visibleAlert()) << "no offer to send the rest";
    }
    // selNoChanged() holds the locked entries; after three failures there must be none.
    EXPECT_TRUE(screen->selNoChanged().empty());
}

TEST_F(CrmContactBookImportTest, TwoTapsWithinHalfASecondTickOne)
{
    AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    auto screen = open();
    clock.advance(1);
    // Selects the row directly, because tick() would move the clock a full second.
    screen->didSelectRow(*screen->tableView(), pathOf(*screen, "张三"));
    clock.advance(0.3);
    screen->didSelectRow(*screen->tableView(), pathOf(*screen, "李四"));
    EXPECT_EQ(names(screen->selectedContent()), (std::vector<std::string> { "张三" }));
    // This tap comes 0.6 seconds after the first and 0.3 after the ignored one. It counts, so the
    // half second runs from the last accepted tap and an ignored tap doesn't extend it.
    clock.advance(0.3);
    screen->didSelectRow(*screen->tableView(), pathOf(*screen, "李四"));
    EXPECT_EQ(names(screen->selectedContent()), (std::vector<std::string> { "张三", "李四" }));
}

TEST_F(CrmContactBookImportTest, TheBookIsReadAgainOnlyWhenItChangedAndTicksFollowThePeople)
{
    AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    auto screen = open();
    // Later checks compare with this count, so they don't depend on how many readings opening the
    // screen takes.
    const int first = screen->readings();
    tick(*screen, "王五");
    tick(*screen, "张三");

    // Covering the screen and going back makes it appear again, which is when it could read the
    // book a second time.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    navigation->popViewController(false);
    driver.settle();
    waitForReading(*screen);
    EXPECT_EQ(screen->readings(), first) << "an unchanged book is not read again";

    // The book changes: 张三 moves, a person is added, 王五 goes.
    auto people = book();
    // Index 2 is 王五. With the new person put in front, 张三 moves from position 0 to 1, so a
    // selection kept by position would end up on the wrong person.
    people.erase(people.begin() + 2);
    people.insert(people.begin(), person("钱", "七", "13800000007"));
    AddressBook::seedPeople(people);
    // Posting the notification makes the screen look at the book; the count may then rise by one
    // only.
    platform::NotificationCenter::defaultCenter().post(QZContactDoc::kContactChangedNotify);
    waitForReading(*screen);
    EXPECT_EQ(screen->readings(), first + 1);
    // The person who left the book loses the tick, and the one who moved keeps it.
    EXPECT_EQ(names(screen->selectedContent()), (std::vector<std::string> { "张三" }));
    EXPECT_EQ(screen->okButton()->title(), "确定(1)");
    EXPECT_EQ(stateOf(*screen, "张三"), 1) << "the tick shows on the new reading's entry";
    crm.reply("POST", "contact/import", CrmRoutes::success(Json::array({ 0 })));
    screen->okButton()->trigger();
    settleRequests();
    // The upload follows the new selection too: one item, with nothing left of the person who is
    // gone.
    EXPECT_EQ(imports().at(0)["items"].size(), 1u);
}

} // namespace

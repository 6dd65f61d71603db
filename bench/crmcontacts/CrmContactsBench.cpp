// The CRM contact screens at the sizes users reach:
//  (a) the address-book import over a book of 5,000 people: its first
//      display (the book read on its thread, sections and search letters,
//      the table laid out and drawn) against reading the book into the same
//      sections alone, at most 2 times; a reappearance with the book
//      unchanged reads nothing; a keystroke of its search, results laid
//      out, under 5 ms;
//  (b) the contact chooser holding 2,000 contacts linked to no customer, 500
//      of them ticked: a screen of new rows laid out under 4 ms, each row a
//      cell made afresh with its texts and tick, as when the list arrives.
// Each figure is the median of the runs. The import's display is timed in
// the processor time of the whole process (its reading runs on a thread of
// its own), the rest in the main thread's, with the wall time beside it.
#include "BenchDisplay.h"
#include "BenchGoal.h"
#include "BenchRuns.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "crm/customers/CrmChooseContactController.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactBookImport.h"
#include "crm/customers/CrmContactCell.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/foundation/CrmCache.h"
#include "platform/devices/AddressBook.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "app/FakeServer.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::CrmRoutes;

constexpr int kPeople = 5000;
constexpr int kUnlinked = 2000;
constexpr int kTicked = 500;
constexpr int kRuns = 7;

// Names as a phone book holds them: common family names, one or two given
// characters, now and then a Latin name; one or two numbers each.
std::vector<platform::AddressBookPerson> addressBook()
{
    static const char* const kFamily[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "欧阳", "孙", "郑" };
    static const char* const kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "杰", "婷" };
    std::mt19937 random(5);
    std::vector<platform::AddressBookPerson> people;
    people.reserve(kPeople);
    for (int i = 0; i < kPeople; ++i) {
        platform::AddressBookPerson p;
        if (i % 17 == 0) {
            p.setFirstName("Anna" + std::to_string(i));
            p.setLastName("Miller");
        } else {
            p.setLastName(kFamily[random() % std::size(kFamily)]);
            std::string given = kGiven[random() % std::size(kGiven)];
            if (random() % 2)
                given += kGiven[random() % std::size(kGiven)];
            p.setFirstName(given);
        }
        p.addPhone("139" + std::to_string(10000000 + i), "手机");
        if (i % 5 == 0)
            p.addPhone("021-" + std::to_string(50000000 + i), "工作");
        people.push_back(std::move(p));
    }
    return people;
}

void settle(platform::Window& window)
{
    while (platform::RunLoop::main().runOnce()) { }
    window.layoutIfNeeded();
}

void measureImport(platform::Window& window)
{
    const char* what = "the address-book import over 5,000 people";
    BenchRuns readCpu, readWall;
    for (int run = 0; run < kRuns; ++run) {
        const double cpu = benchProcessCpuMs();
        const auto start = BenchClock::now();
        QZContactDoc::Sections sections;
        getCrmContact(sections);
        readCpu.add(benchProcessCpuMs() - cpu);
        readWall.add(benchMsSince(start));
        if (sections.empty())
            benchFailed(what, "the book read as empty");
    }

    BenchRuns showCpu, showWall, againCpu, againReadings, keyCpu, keyWall;
    for (int run = 0; run < kRuns; ++run) {
        const double cpu = benchProcessCpuMs();
        const auto start = BenchClock::now();
        auto screen = CrmContactBookImport::create();
        auto navigation = platform::NavigationController::create(screen);
        window.setRootViewController(navigation);
        window.layoutIfNeeded();
        if (!platform::RunLoop::main().runUntil([&] { return screen->readings() > 0 && !screen->bInLoading(); }, 60))
            benchFailed(what, "the book was not shown within 60 s");
        settle(window);
        benchDrawFrame(window);
        showCpu.add(benchProcessCpuMs() - cpu);
        showWall.add(benchMsSince(start));
        if (screen->listContent().empty())
            benchFailed(what, "the import shows no entry");

        // Another screen over it, then back: the book has not changed.
        const int readings = screen->readings();
        const double againStart = benchThreadCpuMs();
        navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
        settle(window);
        navigation->popViewController(false);
        settle(window);
        platform::RunLoop::main().runUntil([&] { return !screen->bInLoading(); }, 60);
        benchDrawFrame(window);
        againCpu.add(benchThreadCpuMs() - againStart);
        againReadings.add(screen->readings() - readings);

        // Keystrokes of a search, each with its results laid out.
        auto display = screen->searchDisplay();
        if (!display)
            benchFailed(what, "the import has no search");
        display->setActive(true, false);
        settle(window);
        for (const char* typed : { "z", "zh", "zha", "zhang", "张", "张伟", "w", "wa", "wang", "13", "139", "1391000" }) {
            const double keyStart = benchThreadCpuMs();
            const auto keyWallStart = BenchClock::now();
            screen->shouldReloadTableForSearchString(*display, typed);
            auto results = display->searchResultsTableView();
            if (results) {
                results->reloadData();
                results->layoutIfNeeded();
            }
            keyCpu.add(benchThreadCpuMs() - keyStart);
            keyWall.add(benchMsSince(keyWallStart));
        }
        display->setActive(false, false);
        window.setRootViewController(nullptr);
        settle(window);
    }
    std::printf("import over %d people: first display CPU %.1f ms (wall %.1f ms); reading the book alone CPU %.1f ms "
                "(wall %.1f ms); again with no change CPU %.2f ms, %.0f reading(s); a search keystroke CPU %.2f ms "
                "(wall %.2f ms); load %s\n",
        kPeople, showCpu.median(), showWall.median(), readCpu.median(), readWall.median(), againCpu.median(),
        againReadings.median(), keyCpu.median(), keyWall.median(), benchLoadAverage().c_str());
    reportGoal("import over 5,000 people: first display, times reading the book alone (CPU)",
        showCpu.median() / readCpu.median(), 2, "x");
    reportGoal("import: readings of the book when it reappears unchanged", againReadings.median(), 0, "");
    reportGoal("import over 5,000 people: a search keystroke, results laid out (CPU)", keyCpu.median(), 5, "ms");
}

Json unlinkedContacts()
{
    Json items = Json::array();
    for (int i = 1; i <= kUnlinked; ++i)
        items.push_back({ { "id", i }, { "name", "联系人" + std::to_string(i) }, { "title", "经理" },
            { "phone", "1380000" + std::to_string(1000 + i) }, { "operations", Json::array({ "CONTACT_ACCESS" }) } });
    return { { "items", items } };
}

void measureChooser(platform::Window& window, CrmRoutes& crm)
{
    const char* what = "the contact chooser over 2,000 contacts";
    crm.route("POST", "contact/search/my", CrmRoutes::success(unlinkedContacts()));
    auto chooser = CrmChooseContactController::controllerWithIsAdd(true);
    window.setRootViewController(platform::NavigationController::create(chooser));
    window.layoutIfNeeded();
    if (!platform::RunLoop::main().runUntil([&] { return chooser->contacts().size() >= std::size_t(kUnlinked); }, 60))
        benchFailed(what, "the 2,000 contacts did not arrive");
    settle(window);
    auto table = chooser->tableView();
    for (int i = 0; i < kTicked; ++i)
        chooser->didSelectRow(*table, platform::IndexPath::forRow(i * (kUnlinked / kTicked), 0));
    if (chooser->selectedContacts().size() != std::size_t(kTicked))
        benchFailed(what, "the 500 ticks did not take");

    // A screen of new rows as the user gets it when the chooser's list
    // arrives: the table holds no row yet and no cell to reuse, so every
    // row is a cell made afresh, given its contact's texts and its tick, and
    // laid out. Each run takes such a screen at another place down the list
    // (ticked and unticked rows alike); what the table gives back before the
    // run is taken out of its reuse pool, untimed.
    BenchRuns cpu, wall, drawCpu;
    const double screenHeight = table->bounds().height();
    const double end = table->contentSize().height - screenHeight;
    const auto source = std::static_pointer_cast<platform::TableViewDataSource>(chooser);
    std::size_t rowsPerScreen = 0;
    for (double y = 0; y < end; y += screenHeight * 9) {
        table->setDataSource({});
        table->layoutIfNeeded();
        while (table->dequeueReusableCell(CrmContactCell::kReuseIdentifier)) { }
        if (!table->visibleCells().empty())
            benchFailed(what, "rows stayed on the emptied table");
        table->setContentOffset({ 0, y }, false);
        const double start = benchThreadCpuMs();
        const auto wallStart = BenchClock::now();
        table->setDataSource(source);
        table->layoutIfNeeded();
        cpu.add(benchThreadCpuMs() - start);
        wall.add(benchMsSince(wallStart));
        // Beside the goal: the same rows drawn for the first time, where
        // their labels lay out their texts.
        const double drawStart = benchThreadCpuMs();
        benchDrawFrame(*table);
        drawCpu.add(benchThreadCpuMs() - drawStart);
        const auto shown = table->visibleCells();
        if (shown.empty() || table->contentOffset().y != y)
            benchFailed(what, "no screen of rows where the list was scrolled to");
        rowsPerScreen = std::max(rowsPerScreen, shown.size());
        for (const auto& cell : shown) {
            auto row = std::dynamic_pointer_cast<CrmContactCell>(cell);
            if (!row || !row->contact() || row->nameLabel()->text().empty())
                benchFailed(what, "a row shows no contact");
            const auto id = row->contact()->contactId();
            if (row->isSelected() != (id && chooser->selectedContacts().count(*id) > 0))
                benchFailed(what, "a row's tick is not its contact's");
        }
    }
    if (table->indexPathsForSelectedRows().size() == 0)
        benchFailed(what, "no ticked row was shown");
    std::printf("chooser over %d contacts, %d ticked: a screen of %zu new rows laid out CPU %.3f ms (wall %.3f ms) over "
                "%zu screens, then drawn CPU %.2f ms; load %s\n",
        kUnlinked, kTicked, rowsPerScreen, cpu.median(), wall.median(), cpu.count(), drawCpu.median(),
        benchLoadAverage().c_str());
    reportGoal("chooser over 2,000 contacts, 500 ticked: a screen of rows laid out (CPU)", cpu.median(), 4, "ms");
    window.setRootViewController(nullptr);
    settle(window);
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::FakeRestService service;
    CrmRoutes crm { service };
    QZUser::resetForTesting();
    ServerEnvironment::instance().reset();
    useFakeServer(service);
    QZClient::instance().setAccessToken("T1");
    QZUser::currentUser().setUserId(std::string("501"));
    QZUser::currentUser().setOrganizationId(std::string("org1"));
    CrmCache::shared().removeAllMemoryObjects();
    auto& doc = QZContactDoc::instance();
    doc.hooks().isLoggedIn = [] { return false; };
    doc.openContactDoc();
    doc.waitForMerges();
    platform::AddressBook::resetDevice();
    platform::AddressBook::seedPeople(addressBook());
    platform::AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    registerCrmContactScreens();
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();

    measureImport(*window);
    measureChooser(*window, crm);

    window->setRootViewController(nullptr);
    doc.closeContactDoc();
    doc.waitForMerges();
    doc.hooks() = {};
    platform::AddressBook::resetDevice();
    return 0;
}

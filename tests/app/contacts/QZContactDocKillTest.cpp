// A full synchronisation of 50,000 items is killed with SIGKILL at each of
// its steps; the next opening must find rows and a version that agree: the
// version never stands for rows the table does not hold. Each child is
// forked before this process has any thread of the store's or the
// directory's (a fork of a threaded process is beyond ThreadSanitizer, so
// this suite stays out of its run).
#include "ContactDocTest.h"
#include "app/AppTest.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/Sandbox.h"

using namespace contactdoctest;

namespace {

// The full synchronisation killed inside its table writes is of 50,000
// items; the other steps are the same at any size, and run on smaller ones
// so that the four children stay quick on a small machine.
constexpr int kLargeItems = 50000;
constexpr int kSmallItems = 5000;
constexpr const char* kFullVersion = "v-full";

enum class KillAt {
    ReplyOnItsWay,  // the reply is being sent and parsed
    TableWrites,    // inside the table's transactions
    BeforeVersion,  // rows written, version not yet
    Never,
};

struct KillCase {
    const char* name;
    KillAt at;
    std::string userId;
    int items;
};

// Written out directly: building it as JSON values takes longer than the
// synchronisation it feeds.
std::string fullReply(int count)
{
    std::string items;
    items.reserve(std::size_t(count) * 120);
    for (int i = 0; i < count - 100; ++i) {
        const std::string n = std::to_string(i);
        items += (i ? "," : "");
        items += R"({"id":"u)" + n + R"(","type":"1","status":"1","fullname":"员工)" + n + R"(","mobile":"139)"
            + std::to_string(10000000 + i) + "\"}";
    }
    for (int d = 0; d < 100; ++d) {
        const std::string n = std::to_string(d);
        items += R"(,{"id":"d)" + n + R"(","type":"3","status":"1","fullname":"部门)" + n + R"(","parentId":")" + kOrg
            + R"(","userIds":["u)" + n + "\"]}";
    }
    return R"({"status":"0","data":{"updatedAt":")" + std::string(kFullVersion) + R"(","items":[)" + items + "]}}";
}

void report(int fd, char step)
{
    if (write(fd, &step, 1) != 1)
        _exit(3);
}

// The child: signs in, opens the store and the directory, synchronises.
// It reports 'R' when the service sends the reply, 'W' before the table
// writes, 'D' after them and 'F' when the version is stored.
[[noreturn]] void runChild(const KillCase& c, const std::string& reply, int fd)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    auto& me = QZUser::currentUser();
    me.setUserId(c.userId);
    me.setOrganizationId(std::string(kOrg));
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openContactDB())
        _exit(2);
    service.on("POST", kSyncRoute, [&](const testsupport::FakeRestRequest&) {
        report(fd, 'R');
        return testsupport::FakeRestReply::text(reply, 200, "application/json");
    });
    auto& doc = QZContactDoc::instance();
    doc.hooks().isLoggedIn = [] { return true; };
    doc.hooks().willWriteContactTable = [fd] { report(fd, 'W'); };
    doc.hooks().didWriteContactTable = [fd, at = c.at] {
        if (at == KillAt::BeforeVersion)
            raise(SIGKILL);
        report(fd, 'D');
    };
    doc.openContactDoc();
    doc.synchronizeContact();
    testsupport::runUntil([&] {
        doc.waitForMerges();
        return cachedValue(QZContactDoc::kContactVersionKey) == kFullVersion && !doc.bSyncing();
    }, 300);
    report(fd, 'F');
    _exit(0);
}

class QZContactDocKillTest : public apptest::AppTest {
protected:
    // Each child works in a home of its own: the four write their settings
    // files at the same time.
    std::string homeOf(const KillCase& c) const { return home.path() + "/" + c.userId; }
};

TEST_F(QZContactDocKillTest, KilledFullSynchronisationLeavesRowsAndVersionThatAgree)
{
    const KillCase cases[] = {
        { "reply on its way", KillAt::ReplyOnItsWay, "k1", kSmallItems },
        { "inside the table writes", KillAt::TableWrites, "k2", kLargeItems },
        { "between the rows and the version", KillAt::BeforeVersion, "k3", kSmallItems },
        { "not killed", KillAt::Never, "k4", kSmallItems },
    };
    // A child forked from a process whose queues already run would have
    // none of their threads: the suite needs a process of its own, as CTest
    // gives each suite.
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    if (threads > 1)
        GTEST_SKIP() << "runs only in a process of its own (ctest -R QZContactDocKillTest)";
    const std::string smallReply = fullReply(kSmallItems);
    const std::string largeReply = fullReply(kLargeItems);
    struct Child {
        pid_t pid = -1;
        int fd = -1;
        char killOn = 0;
        std::string steps;
        int status = 0;
    };
    std::vector<Child> children;
    // All four at once, each forked before this process has a thread of
    // the store's.
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::filesystem::create_directories(homeOf(c));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            platform::Sandbox::setHome(homeOf(c));
            runChild(c, c.items == kLargeItems ? largeReply : smallReply, fds[1]);
        }
        close(fds[1]);
        children.push_back({ pid, fds[0],
            c.at == KillAt::ReplyOnItsWay ? 'R' : c.at == KillAt::TableWrites ? 'W' : char(0), {}, 0 });
    }
    for (std::size_t open = children.size(); open > 0;) {
        std::vector<pollfd> fds;
        for (const auto& child : children)
            fds.push_back({ child.fd, POLLIN, 0 });
        ASSERT_GT(poll(fds.data(), fds.size(), 300000), 0) << "a child stopped reporting";
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto& child = children[i];
            if (child.fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char step;
            const bool ended = read(child.fd, &step, 1) != 1;
            if (!ended)
                child.steps += step;
            if (ended || step == child.killOn) {
                if (!ended)
                    kill(child.pid, SIGKILL);
                waitpid(child.pid, &child.status, 0);
                close(child.fd);
                child.fd = -1;
                --open;
            }
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& child = children[i];
        if (cases[i].at == KillAt::Never) {
            EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.steps;
            EXPECT_EQ(child.steps, "RWDF");
        } else {
            EXPECT_TRUE(WIFSIGNALED(child.status)) << child.steps;
        }
    }

    // Reopened as the next start would: the rows and the version agree.
    auto& store = LocalCache::instance();
    auto& doc = QZContactDoc::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Sandbox::setHome(homeOf(c));
        auto& me = QZUser::currentUser();
        me.setUserId(c.userId);
        me.setOrganizationId(std::string(kOrg));
        ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
        const std::string version = cachedValue(QZContactDoc::kContactVersionKey).value_or("");
        std::int64_t rows = -1;
        store.inDatabase(LocalCache::Database::Contact,
            [&](SqlDatabase& db) { rows = db.queryInt64("select count(*) from contact").value_or(-1); });
        if (version == kFullVersion)
            EXPECT_EQ(rows, c.items);
        else
            EXPECT_EQ(version, "") << "a version the rows do not back";
        EXPECT_TRUE(rows == 0 || rows == c.items) << rows;
        switch (c.at) {
        case KillAt::ReplyOnItsWay:
            EXPECT_EQ(rows, 0);
            break;
        case KillAt::BeforeVersion:
            EXPECT_EQ(rows, c.items) << "the rows were committed";
            EXPECT_EQ(version, "");
            break;
        case KillAt::Never: {
            EXPECT_EQ(version, kFullVersion);
            // The next login's restore brings every row back.
            doc.openContactDoc();
            doc.waitForMerges();
            EXPECT_EQ(doc.rawObjCount(), static_cast<std::size_t>(c.items));
            EXPECT_EQ(doc.getUserWithId("u4899")->fullName(), "员工4899");
            EXPECT_EQ(doc.getUserDepartments("u7"), std::vector<std::string>({ "d7" }));
            doc.closeContactDoc();
            break;
        }
        case KillAt::TableWrites:
            break;
        }
        store.closeDB();
    }
    platform::Sandbox::setHome(home.path());
    doc.hooks() = {};
}

} // namespace

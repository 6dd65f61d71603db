// A full synchronisation of 50,000 items is killed with SIGKILL at each of
// its steps; the next opening must find rows and a version that agree: the
// version never stands for rows the table does not hold. Each child is
// forked before this process has any thread of the store's or the
// directory's (a fork of a threaded process is beyond ThreadSanitizer, so
// this suite stays out of its run).
#include "ContactDocTest.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "contacts/QPAddressBookUser.h"

using namespace contactdoctest;

namespace {

constexpr int kItems = 50000;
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
};

std::string fullReply()
{
    Json items = Json::array();
    for (int i = 0; i < kItems - 100; ++i)
        items.push_back(userItem("u" + std::to_string(i), "员工" + std::to_string(i),
            { { "mobile", "139" + std::to_string(10000000 + i) } }));
    for (int d = 0; d < 100; ++d)
        items.push_back(departmentItem("d" + std::to_string(d), "部门" + std::to_string(d), kOrg,
            { "u" + std::to_string(d) }));
    return Json { { "status", "0" }, { "data", { { "items", items }, { "updatedAt", kFullVersion } } } }.dump();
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

class QZContactDocKillTest : public testsupport::QuorbelTest { };

TEST_F(QZContactDocKillTest, KilledFullSynchronisationLeavesRowsAndVersionThatAgree)
{
    const KillCase cases[] = {
        { "reply on its way", KillAt::ReplyOnItsWay, "k1" },
        { "inside the table writes", KillAt::TableWrites, "k2" },
        { "between the rows and the version", KillAt::BeforeVersion, "k3" },
        { "not killed", KillAt::Never, "k4" },
    };
    const std::string reply = fullReply();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            runChild(c, reply, fds[1]);
        }
        close(fds[1]);
        const char killOn = c.at == KillAt::ReplyOnItsWay ? 'R' : c.at == KillAt::TableWrites ? 'W' : 0;
        std::string steps;
        pollfd fd { fds[0], POLLIN, 0 };
        while (poll(&fd, 1, 300000) > 0) {
            char step;
            if (read(fds[0], &step, 1) != 1)
                break;
            steps += step;
            if (step == killOn) {
                kill(child, SIGKILL);
                break;
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);
        if (c.at == KillAt::Never) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << steps;
            EXPECT_EQ(steps, "RWDF");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status)) << steps;
        }
    }

    // Reopened as the next start would: the restore and the version agree.
    auto& store = LocalCache::instance();
    auto& doc = QZContactDoc::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& me = QZUser::currentUser();
        me.setUserId(c.userId);
        me.setOrganizationId(std::string(kOrg));
        ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
        doc.openContactDoc();
        doc.waitForMerges();
        const std::string version = cachedValue(QZContactDoc::kContactVersionKey).value_or("");
        const std::size_t restored = doc.rawObjCount();
        if (version == kFullVersion) {
            EXPECT_EQ(restored, static_cast<std::size_t>(kItems));
            EXPECT_EQ(doc.getUserWithId("u49899")->fullName(), "员工49899");
            EXPECT_EQ(doc.getUserDepartments("u7"), std::vector<std::string>({ "d7" }));
        } else {
            EXPECT_EQ(version, "") << "a version the rows do not back";
            EXPECT_TRUE(restored == 0 || restored == static_cast<std::size_t>(kItems)) << restored;
        }
        switch (c.at) {
        case KillAt::ReplyOnItsWay:
            EXPECT_EQ(restored, 0u);
            break;
        case KillAt::BeforeVersion:
            EXPECT_EQ(restored, static_cast<std::size_t>(kItems)) << "the rows were committed";
            EXPECT_EQ(version, "");
            break;
        case KillAt::Never:
            EXPECT_EQ(version, kFullVersion);
            break;
        case KillAt::TableWrites:
            break;
        }
        doc.closeContactDoc();
        store.closeDB();
    }
    doc.hooks() = {};
}

} // namespace

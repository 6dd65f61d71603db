/*
 * Exercises Keychain through its public calls, first with the file as the store, then with a
 * secret service on a private session bus. Two environment variables steer the choice of store, so
 * the tests that depend on it set them, call Keychain::chooseStore, and then check where the items
 * ended up. SessionBus owns the daemons such a test needs, and KeychainEnvironment puts the
 * variables and the chosen store back at the end, so that one test's choice does not leak into the
 * next.
 */
#include "platform/foundation/Keychain.h"
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Sandbox.h"

#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Keychain;

class KeychainTest : public testsupport::QuorbelTest { };

TEST_F(KeychainTest, PasswordsRoundTripInAFileOnlyTheUserCanRead)
{
    ASSERT_TRUE(Keychain::setPassword("first", "com.quorbel.app", "deviceUUID"));
    // Same service and account as the line before, so this has to replace "first". The non-ASCII
    // characters also check that UTF-8 comes back byte for byte.
    ASSERT_TRUE(Keychain::setPassword("5F0E-密码", "com.quorbel.app", "deviceUUID"));
    ASSERT_TRUE(Keychain::setPassword("other", "com.quorbel.app", "mail"));

    EXPECT_EQ(Keychain::passwordForService("com.quorbel.app", "deviceUUID"), "5F0E-密码");
    EXPECT_EQ(Keychain::passwordForService("com.quorbel.app", "mail"), "other");
    EXPECT_FALSE(Keychain::passwordForService("com.quorbel.app", "absent"));
    EXPECT_FALSE(Keychain::passwordForService("elsewhere", "deviceUUID"));

    struct stat st {};
    ASSERT_EQ(stat(Keychain::path().c_str(), &st), 0);
    // st_mode holds the file type as well, so the mask keeps just the permission bits before
    // comparing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home.path() + "/Library/Keychain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(Keychain::deletePasswordForService("com.quorbel.app", "deviceUUID"));
    EXPECT_FALSE(Keychain::passwordForService("com.quorbel.app", "deviceUUID"));
    EXPECT_EQ(Keychain::passwordForService("com.quorbel.app", "mail"), "other");
    // The item is already gone here: deleting something absent counts as success.
    EXPECT_TRUE(Keychain::deletePasswordForService("com.quorbel.app", "deviceUUID"));
}

TEST_F(KeychainTest, DamagedFileReadsAsNoItemsAndCanBeWrittenAgain)
{
    // The text breaks off inside the inner object, so it is not valid JSON. Reading has to answer
    // "no item", and the next write has to succeed over the damaged content.
    ASSERT_TRUE(platform::AtomicFile::write(Keychain::path(), "{\"svc\": {\"acc\": ", 0600));
    EXPECT_FALSE(Keychain::passwordForService("svc", "acc"));
    ASSERT_TRUE(Keychain::setPassword("p", "svc", "acc"));
    EXPECT_EQ(Keychain::passwordForService("svc", "acc"), "p");
    // The byte 0xff cannot occur in UTF-8. The write is refused, and the value stored before it
    // must survive.
    EXPECT_FALSE(Keychain::setPassword("bad\xff", "svc", "acc"));
    EXPECT_EQ(Keychain::passwordForService("svc", "acc"), "p");
}

namespace {

// A session bus of the test's own (dbus-daemon), and on it, when asked, a
// secret service (gnome-keyring-daemon with an unlocked login keyring in
// the test's home). Both end with the object.
class SessionBus {
public:
    // On failure address_ stays empty, and that is what callers test. A missing dbus-daemon still
    // gives a valid pipe, because popen starts a shell, but then there is no line to read.
    explicit SessionBus(const std::string& home) : home_(home)
    {
        // With --fork the daemon goes to the background, so the shell ends and pclose returns.
        // Address and process id both go to descriptor 1 and are read below in that order.
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out)
            return;
        char line[512];
        if (std::fgets(line, sizeof line, out))
            address_ = trimmed(line);
        if (std::fgets(line, sizeof line, out))
            busPid_ = std::atoi(line);
        ::pclose(out);
    }
    ~SessionBus()
    {
        // The keyring is a client of the bus, so it is stopped first. Ids that were never set are
        // skipped, since kill with 0 or -1 would signal a whole group of processes. Only the
        // keyring is a direct child that can be waited for; the bus daemon has forked itself away.
        for (pid_t pid : { keyringPid_, busPid_ }) {
            if (pid <= 0)
                continue;
            ::kill(pid, SIGTERM);
            if (pid == keyringPid_)
                ::waitpid(pid, nullptr, 0);
        }
    }
    // A copy would signal the same processes a second time when it ends.
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }

    // False when the keyring could not be started.
    bool startKeyring()
    {
        int input[2];
        // The address is tested first, so no pipe is opened when there is no bus.
        if (address_.empty() || ::pipe(input) != 0)
            return false;
        const std::string data = home_ + "/keyring";
        std::filesystem::create_directories(data);
        ::chmod(data.c_str(), 0700);
        // The child's environment is made before the fork: after it, only
        // what is safe in a threaded process runs.
        std::vector<std::string> environment;
        // The four variables set below are left out here, so that none appears twice in the
        // child's environment. The "=" is part of each comparison: a variable such as HOMEPAGE is
        // kept.
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("DBUS_SESSION_BUS_ADDRESS=") && !text.starts_with("HOME=")
                && !text.starts_with("XDG_DATA_HOME=") && !text.starts_with("XDG_RUNTIME_DIR="))
                environment.emplace_back(text);
        }
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
        for (const char* name : { "HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=" })
            environment.push_back(name + data);
        // These pointers lead into the strings of environment, so they are taken only after its
        // last push_back; growing the vector could move the strings. The null pointer marks the
        // end of the list for execvpe.
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char program[] = "gnome-keyring-daemon";
        char foreground[] = "--foreground";
        char unlock[] = "--unlock";
        char components[] = "--components=secrets";
        char* argv[] = { program, foreground, unlock, components, nullptr };
        const pid_t pid = ::fork();
        // The child reads the pipe as its standard input. It has to close its copy of the writing
        // end, or it would never see the end of that input. execvpe returns only on failure, and
        // _exit then leaves without running the parent's exit handlers or flushing its copied
        // buffers.
        if (pid == 0) {
            ::dup2(input[0], 0);
            ::close(input[0]);
            ::close(input[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvpe(program, argv, envp.data());
            ::_exit(127);
        }
        ::close(input[0]);
        // The reading end is already closed, so only the writing end is left to release.
        if (pid < 0) {
            ::close(input[1]);
            return false;
        }
        keyringPid_ = pid;
        // The login keyring's password on its input, then its end.
        (void)!::write(input[1], "test", 4);
        ::close(input[1]);
        // The daemon may not have reached the bus yet, so a caller has to wait for the service to
        // appear.
        return true;
    }

private:
    static std::string trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    std::string home_;
    std::string address_;
    pid_t busPid_ = -1;
    pid_t keyringPid_ = -1;
};

// The environment of the keychain's choice, put back afterwards.
class KeychainEnvironment {
public:
    KeychainEnvironment() : keychain_(get("QUORBEL_KEYCHAIN")), bus_(get("DBUS_SESSION_BUS_ADDRESS")) { }
    // The variables go back first, because chooseStore has to see the restored values.
    ~KeychainEnvironment()
    {
        put("QUORBEL_KEYCHAIN", keychain_);
        put("DBUS_SESSION_BUS_ADDRESS", bus_);
        Keychain::chooseStore();
    }
    // No value means the variable is removed, which differs from setting it to an empty string.
    static void put(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    static std::optional<std::string> get(const char* name)
    {
        // The text is copied at once, since a later setenv or unsetenv may invalidate the pointer.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::optional<std::string> keychain_;
    std::optional<std::string> bus_;
};

} // namespace

TEST_F(KeychainTest, TheFileServesWhereNoSecretServiceRuns)
{
    // Declared before the bus and so destroyed after it: the daemons are gone by the time the
    // store is chosen again.
    KeychainEnvironment restore;
    SessionBus bus(home.path());
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        std::optional<std::string> address;
    } cases[] = {
        { "no session bus", std::nullopt, std::nullopt },
        { "a bus that cannot be reached", std::nullopt, "unix:path=" + home.path() + "/no-bus" },
        { "a bus without a secret service", std::nullopt, bus.address() },
        { "the file chosen by setting", "file", bus.address() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty address means the private bus did not start. A case with no address at all is
        // different: it wants the variable unset, and it runs.
        if (c.address && c.address->empty())
            continue; // dbus-daemon is missing; the other cases still run
        KeychainEnvironment::put("QUORBEL_KEYCHAIN", c.setting);
        KeychainEnvironment::put("DBUS_SESSION_BUS_ADDRESS", c.address);
        EXPECT_EQ(Keychain::chooseStore(), platform::KeychainStore::File);
        // The case's name serves as the account, so a value left by an earlier case cannot satisfy
        // the read.
        ASSERT_TRUE(Keychain::setPassword("secret-1", "svc", c.name));
        EXPECT_EQ(Keychain::passwordForService("svc", c.name), "secret-1");
        // Finding the secret as plain text in the file proves that the file took it.
        EXPECT_NE(testsupport::readFileBytes(Keychain::path()).find("secret-1"), std::string::npos);
    }
}

TEST_F(KeychainTest, ARunningSecretServiceTakesTheItemsOutOfTheFile)
{
    KeychainEnvironment restore;
    SessionBus bus(home.path());
    if (bus.address().empty() || !bus.startKeyring())
        GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is missing (scripts/setup installs them)";
    // Kept in the file before the service came.
    KeychainEnvironment::put("QUORBEL_KEYCHAIN", "file");
    Keychain::chooseStore();
    ASSERT_TRUE(Keychain::setPassword("kept-before", "svc", "old"));

    ::unsetenv("QUORBEL_KEYCHAIN");
    KeychainEnvironment::put("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // The daemon needs time to register, so the store is chosen again and again until the service
    // answers or the time is up.
    ASSERT_TRUE(testsupport::runUntil(
        [] { return Keychain::chooseStore() == platform::KeychainStore::SecretService; }, testsupport::scaled(20)))
        << "the keyring did not come on the bus";
    EXPECT_FALSE(std::filesystem::exists(Keychain::path())) << "the file's items moved into the service";
    EXPECT_EQ(Keychain::passwordForService("svc", "old"), "kept-before");

    ASSERT_TRUE(Keychain::setPassword("5F0E-密码", "svc", "new"));
    EXPECT_EQ(Keychain::passwordForService("svc", "new"), "5F0E-密码");
    EXPECT_FALSE(std::filesystem::exists(Keychain::path())) << "nothing written in the clear";
    EXPECT_FALSE(Keychain::passwordForService("svc", "absent"));

    // Another installation of the app (another home) has items of its own.
    const std::string ownHome = platform::Sandbox::home();
    // The same service and account must find nothing under a different home. The first home is put
    // back before the deletions, which are meant for its items.
    testsupport::TempHome other;
    platform::Sandbox::setHome(other.path());
    EXPECT_FALSE(Keychain::passwordForService("svc", "new"));
    platform::Sandbox::setHome(ownHome);

    EXPECT_TRUE(Keychain::deletePasswordForService("svc", "new"));
    EXPECT_FALSE(Keychain::passwordForService("svc", "new"));
    EXPECT_TRUE(Keychain::deletePasswordForService("svc", "new"));
    EXPECT_TRUE(Keychain::deletePasswordForService("svc", "old"));
}

/*
 * Pushes the keychain and the settings into failures while known secrets are in play, and checks
 * what reaches the log. Each case is a function that causes one kind of trouble and checks that
 * the storage call reports it. The loop at the end runs each case under a log capture of its own,
 * then requires that something was logged and that none of the secret strings is in it.
 */
#include "platform/foundation/Log.h"
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <limits>

using platform::Keychain;
using platform::Log;
using platform::UserDefaults;

namespace {

// One of each kind of secret the app keeps in the keychain and the settings.
const std::string kToken = "tok-7f3a9c2e51b84d06a1";
const std::string kPassword = "pw-Qz!93kd#9sEcret";
const std::string kDatabaseKey = "dbkey-4c1e88a0f2b7d315";
const std::string kSmsCode = "739164";
// The captured text is searched for these strings, so a secret added to the stored data has to be
// added here too, or its leak would go unnoticed.
const std::vector<std::string> kSecrets = { kToken, kPassword, kDatabaseKey, kSmsCode };

const Json kStoredUser = {
    { "id", "u1" }, { "access_token", kToken }, { "password", kPassword }, { "smsCode", kSmsCode },
    { "databaseKey", kDatabaseKey },
};

// The storage paths that log on trouble, each driven with secrets in play:
// what they log names the file, never what is in it.
class LogSecretsTest : public testsupport::QuorbelTest {
protected:
    // Debug is the lowest level, so a secret in a debug line is caught as well.
    void SetUp() override { Log::setMinimumLevel(Log::Level::Debug); }
    void TearDown() override { Log::setMinimumLevel(Log::Level::Info); }

    // A failing ASSERT leaves only this helper, not the case that called it.
    void storeSecretsInKeychain()
    {
        ASSERT_TRUE(Keychain::setPassword(kToken, "com.quorbel.app", "token"));
        ASSERT_TRUE(Keychain::setPassword(kPassword, "com.quorbel.app", "password"));
        ASSERT_TRUE(Keychain::setPassword(kDatabaseKey, "com.quorbel.localCache", "databaseKey"));
        ASSERT_TRUE(Keychain::setPassword(kSmsCode, "com.quorbel.app", "smsCode"));
    }

    // A folder with something in it where the file should be: it can be
    // neither read nor replaced.
    static void blockWithFolder(const std::string& path)
    {
        // A plain file at the path would stop create_directories, so it goes first. The inner
        // folder keeps the outer one from being empty, and so from being replaced by a rename.
        std::filesystem::remove(path);
        std::filesystem::create_directories(path + "/blocked");
    }

    std::string defaultsPath() const { return home.path() + "/Library/Preferences/secrets.json"; }
};

} // namespace

TEST_F(LogSecretsTest, StorageTroubleNeverLogsWhatIsStored)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        { "keychain damaged on disk",
            [this] {
                storeSecretsInKeychain();
                const auto text = platform::AtomicFile::read(Keychain::path()).value_or("");
                // Only the last two characters are cut, so the secrets are still in the damaged
                // text that the reader has to report on.
                ASSERT_TRUE(platform::AtomicFile::write(Keychain::path(), text.substr(0, text.size() - 2), 0600));
                EXPECT_FALSE(Keychain::passwordForService("com.quorbel.app", "token"));
            } },
        { "keychain item that is not text",
            [] {
                // The added byte makes the text invalid UTF-8 while the secret in front of it
                // stays whole, as an error message quoting the value would show.
                for (const auto& secret : kSecrets)
                    EXPECT_FALSE(Keychain::setPassword(secret + "\xff", "com.quorbel.app", "token"));
            } },
        { "keychain that can be neither read nor written",
            [this] {
                blockWithFolder(Keychain::path());
                for (const auto& secret : kSecrets)
                    EXPECT_FALSE(Keychain::setPassword(secret, "com.quorbel.app", "token"));
                EXPECT_FALSE(Keychain::passwordForService("com.quorbel.app", "token"));
            } },
        { "settings damaged on disk",
            [this] {
                // The user is JSON text stored as a string inside another JSON object, so the
                // whole ends in a brace, a quote and a brace. Cutting those three leaves the
                // string unclosed. The secrets contain nothing that JSON escapes, so they would
                // still be found literally.
                const std::string text = Json { { "DefaultUser", kStoredUser.dump() } }.dump();
                ASSERT_TRUE(platform::AtomicFile::write(defaultsPath(), text.substr(0, text.size() - 3), 0600));
                UserDefaults defaults(defaultsPath());
                EXPECT_FALSE(defaults.stringForKey("DefaultUser"));
            } },
        { "settings value refused",
            [this] {
                UserDefaults defaults(defaultsPath());
                Json user = kStoredUser;
                // JSON has no notation for NaN, so the whole object is refused, with all the
                // secrets beside the bad number.
                user["score"] = std::numeric_limits<double>::quiet_NaN();
                EXPECT_FALSE(defaults.setObject(user, "DefaultUser"));
                EXPECT_FALSE(defaults.setObject(Json::binary({ 1, 2 }), "DefaultUser"));
            } },
        { "settings that can be neither read nor written",
            [this] {
                blockWithFolder(defaultsPath());
                UserDefaults defaults(defaultsPath());
                EXPECT_FALSE(defaults.setString(kToken, "access_token"));
                EXPECT_FALSE(defaults.setObject(kStoredUser, "DefaultUser"));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome fresh;
        Log::Capture capture;
        c.run();
        const std::string text = capture.text();
        // Without this check a case that logged nothing would pass the search below without
        // proving anything.
        EXPECT_FALSE(text.empty()) << "the trouble is logged";
        for (const auto& secret : kSecrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " reached the log:\n" << text;
    }
}

/*
 * Sends secrets through the network client and the stored user while replies, keychain and
 * settings file fail, then searches the captured log for them. The fake service echoes each
 * request into its error replies, so a secret can reach the log from the request or from the
 * answer. Log::Capture gathers the text and expectNoSecretIn looks for each secret in it. The log
 * level and the shell hooks are shared by the whole process, so the fixture puts them back after
 * each test.
 */
#include "ApiOutcome.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpOperation.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <filesystem>

using platform::Log;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Each value is searched for as a bare substring, so it has to be distinctive enough not to turn
// up in a log line by chance.
const std::string kToken = "tok-7f3a9c2e51b84d06a1";
const std::string kPassword = "pw-Qz!93kd#9sEcret";
const std::string kEmailPassword = "mailpw-51c0e7Ab";
const std::string kSmsCode = "739164";
const std::vector<std::string> kSecrets = { kToken, kPassword, kEmailPassword, kSmsCode };

// The client and the user model with every secret they carry in play, the
// service answering badly in every way it can; nothing secret may show in
// what they log, at any level.
class ClientSecretsLogTest : public apptest::AppTest {
protected:
    // Debug lines must be let through here, or a secret written only at that level would go
    // unseen.
    void SetUp() override { Log::setMinimumLevel(Log::Level::Debug); }
    void TearDown() override
    {
        Log::setMinimumLevel(Log::Level::Info);
        // The hooks live in a shared object while the lambda set below refers to a local counter;
        // left in place, it would outlive that counter.
        AppShellHook::shared().logoutByServer = nullptr;
        AppShellHook::shared().accessTokenChanged = nullptr;
    }

    static void expectNoSecretIn(const std::string& text)
    {
        for (const auto& secret : kSecrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " reached the log:\n" << text;
    }

    // What the service echoes back: the request as it arrived, secrets and all.
    static std::string echo(const FakeRestRequest& r)
    {
        // Path, query, header and body are joined because the requests below carry secrets in
        // several of these places.
        return r.method + " " + r.path + "?" + r.query + " " + r.header("Authorization") + " " + r.body;
    }
};

} // namespace

TEST_F(ClientSecretsLogTest, FailedRequestsCarryingSecretsLogNoneOfThem)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    int logouts = 0;
    AppShellHook::shared().logoutByServer = [&] { ++logouts; };
    QZClient& client = QZClient::instance();
    // The token is set before anything is sent, so the client already holds it when it builds each
    // request.
    client.setAccessToken(kToken);

    struct Case {
        const char* name;
        std::function<FakeRestReply(const FakeRestRequest&)> reply;
    } cases[] = {
        { "refused as unauthorised", [](const FakeRestRequest& r) {
             // The refusal is stated twice, in the envelope's status and as the HTTP code.
             return FakeRestReply::json({ { "status", "401" }, { "message", echo(r) } }, 401); } },
        { "server error with a text body", [](const FakeRestRequest& r) {
             return FakeRestReply::text(echo(r), 500); } },
        { "malformed JSON", [](const FakeRestRequest& r) {
             // The echo stands unquoted after "data" and the object is never closed, so the text
             // starts like a good reply and then fails to parse.
             return FakeRestReply::text("{\"status\": \"0\", \"data\": " + echo(r), 200, "application/json"); } },
        { "error envelope", [](const FakeRestRequest& r) {
             return FakeRestReply::json({ { "status", "1001" }, { "message", echo(r) }, { "data", echo(r) } }); } },
        { "connection dropped", [](const FakeRestRequest&) { return FakeRestReply::drop(); } },
    };
    const Json login = { { "mobile", "13800000000" }, { "password", kPassword }, { "emailPassword", kEmailPassword },
        { "smsCode", kSmsCode }, { "access_token", kToken } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("*", "/api/*", c.reply);
        service.on("*", "/files/*", c.reply);
        // A capture for each case ties a leak to the reply that caused it. Declared before the
        // operations, it is also destroyed after them.
        Log::Capture capture;
        std::vector<QZClient::Operation> operations;
        // Held by pointer, so an outcome keeps its address when the vector grows and its
        // completion still refers to a living object.
        std::vector<std::unique_ptr<ApiOutcome>> outcomes;
        auto send = [&](const std::string& api, ApiRequestMethod method, const Json& params) {
            outcomes.push_back(std::make_unique<ApiOutcome>());
            operations.push_back(client.requestWithAPI(api, method, params, outcomes.back()->completion()));
        };
        send("profile/login", ApiRequestMethod::POST, login);
        // Here the secrets also stand in the address itself, where a logged URL would show them.
        send("profile/login?code=" + kSmsCode + "&password=" + kPassword, ApiRequestMethod::GET, login);
        send("tasks", ApiRequestMethod::PUT, login);
        send("tasks", ApiRequestMethod::GET, login);
        outcomes.push_back(std::make_unique<ApiOutcome>());
        operations.push_back(client.httpUploadFileWithURLFileData("upload?code=" + kSmsCode, "\xff\xd8 bytes",
            "image/jpeg", login, outcomes.back()->completion(), nullptr));
        bool downloaded = false;
        // The target directory is not created here, and the token is in the address. The end of
        // the download is seen through its own flag.
        operations.push_back(client.downloadFileWithOption(login, service.url("/files/f?token=" + kToken),
            home.path() + "/missing/dir/f", [&](bool) { downloaded = true; }, nullptr));
        // Waits until each operation that was returned has finished and the download has reported;
        // the callbacks refer to locals of this round, so leaving earlier would be wrong. Null
        // operations are passed over.
        ASSERT_TRUE(runUntil([&] {
            for (const auto& operation : operations)
                if (operation && !operation->isFinished())
                    return false;
            return downloaded;
        }));
        // The condition is never true, so the loop simply runs for its 0.05 seconds.
        runUntil([] { return false; }, 0.05);  // completions posted to the main loop
        expectNoSecretIn(capture.text());
    }
    // Shows that the refusals really reached the logout hook, so the search above did not pass
    // merely because nothing happened.
    EXPECT_GT(logouts, 0);
}

TEST_F(ClientSecretsLogTest, StoredUserWithSecretsOnTroubledStorageLogsNoneOfThem)
{
    Log::Capture capture;
    // An older version's stored user, passwords inside, with a keychain that
    // cannot be written: moving the passwords fails, and is logged.
    auto& defaults = platform::UserDefaults::standard();
    // The record holds the token and both passwords in plain text, and must be stored before
    // currentUser() is called below.
    const Json stored = { { "id", "u1" }, { "access_token", kToken }, { "password", kPassword },
        { "emailPassword", kEmailPassword } };
    ASSERT_TRUE(defaults.setString(stored.dump(), kDefaultUserKey));
    // Makes the keychain's path a directory with something in it, so a file can be neither written
    // nor renamed into its place.
    std::filesystem::create_directories(platform::Keychain::path() + "/blocked");

    QZUser& user = QZUser::currentUser();
    EXPECT_EQ(user.accessToken(), kToken);
    // Another of the listed secrets serves as the new password, so a changed value goes through
    // the failing save as well.
    user.setPassword(kSmsCode);
    user.save();

    // Then the settings file is damaged: read again as empty, and logged.
    std::string file;
    // The file's name is not assumed; it is found by its extension.
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/Library/Preferences"))
        if (entry.path().extension() == ".json")
            file = entry.path().string();
    ASSERT_FALSE(file.empty());
    const auto text = platform::AtomicFile::read(file).value_or("");
    // Finding the user's id proves this is the right file, without which the token's absence would
    // mean nothing.
    ASSERT_NE(text.find("u1"), std::string::npos);
    EXPECT_EQ(text.find(kToken), std::string::npos) << "the token is never kept in the preferences";
    // Half of the text leaves the JSON object unclosed.
    ASSERT_TRUE(platform::AtomicFile::write(file, text.substr(0, text.size() / 2), 0644));
    EXPECT_FALSE(defaults.stringForKey(kDefaultUserKey));

    // One entry at least for the failed keychain and one for the damaged file; an empty log would
    // pass the search without proving anything.
    EXPECT_GE(capture.entries().size(), 2u) << capture.text();
    expectNoSecretIn(capture.text());
}

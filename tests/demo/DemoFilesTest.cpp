/*
 * Drives the demo's file disk through the app's own client code: signing in, listing, sorting,
 * copying, searching, uploading, downloading and paging documents. The fixture starts a service
 * over the repository's world and points shared singletons at it, which TearDown has to put back.
 * After signIn, tests send requests through call and read the listings with namesOf and entry.
 * Uploads and downloads use the client's file functions instead, and the results are compared with
 * the bytes on disk or in the world.
 */
#include "DemoService.h"
#include "DemoWorld.h"
#include "DemoFiles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestHome.h"

namespace demofilestest {

using testsupport::runUntil;

// The outcome of one request. message is set when the request was refused or failed, so tests take
// its absence as success and only then read data.
struct Reply {
    Json data;
    std::optional<std::string> message;
};

// The demo service over the repository's world, no broker; each test signs
// in as one of the demo accounts.
class DemoFilesTest : public apptest::AppTest {
protected:
    // The hook forwards token changes to QZClient and is installed before anyone signs in. The
    // macro around startRepositoryWorld is needed because a fatal failure inside a helper only
    // leaves that helper; here it ends SetUp as well.
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        AppShellHook::shared().accessTokenChanged = [](const std::string& token) { QZClient::instance().setAccessToken(token); };
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
    }
    // Undoes what SetUp and signIn left in singletons that outlive the fixture. Logging out comes
    // first, while the token hook is still installed; the token is then cleared explicitly and the
    // hook removed.
    void TearDown() override
    {
        QZUser::logout();
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().accessTokenChanged = nullptr;
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // Logs in over the service and stores the account the way the client code expects it: settings
    // first, then the user built from the reply. The password is added by hand before save. It
    // contains a fatal assertion, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void signIn(const char* login, const char* password)
    {
        // Uses the full address of the service, while the calls made after signing in pass
        // relative paths.
        const Reply r = call(service->baseUrl() + "profile/login", ApiRequestMethod::POST,
            { { "username", login }, { "password", password }, { "imei", "ABCDEF0123456789ABCDEF0" } });
        ASSERT_FALSE(r.message) << *r.message;
        QZUser::saveMySetting(r.data["settings"]);
        auto user = QZUser::createWithData(r.data);
        user->setPassword(password);
        user->save();
    }
    // Waits for the callback, which writes to locals of this function, and returns what it got. If
    // the wait runs out, a failure is recorded and the reply stays empty, with null data and no
    // message.
    Reply call(const std::string& path, ApiRequestMethod method, const Json& params = nullptr)
    {
        Reply reply;
        bool done = false;
        apiRequest(path, method, params,
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                reply = { data, message };
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; })) << path;
        return reply;
    }
    // Keeps the order of the listing, so the result also serves to check sorting.
    static std::vector<std::string> namesOf(const Json& list)
    {
        std::vector<std::string> names;
        for (const auto& item : list)
            names.push_back(item["name"]);
        return names;
    }
    // Searches the folders first and then the files, returning the first match. A name that is not
    // there gives a null Json, which is why tests check presence with is_object(). The listing
    // must have both keys.
    static Json entry(const Json& listing, const std::string& name)
    {
        for (const char* key : { "children", "fileMetaDataDTOs" })
            for (const auto& item : listing[key])
                if (item["name"] == name)
                    return item;
        return nullptr;
    }

    // Declared ahead of world and service so that it is destroyed last; all three are handed to
    // startRepositoryWorld together.
    std::ostringstream console;
    std::unique_ptr<DemoWorld> world;
    std::unique_ptr<DemoService> service;
};

TEST_F(DemoFilesTest, TheRootFoldersAndTheirRightsDependOnTheAccount)
{
    struct Case {
        const char* login;
        const char* password;
        std::vector<std::string> roots;
        // The expected rights of one folder, written as its access entries joined together: nine
        // entries of "1" read "111111111".
        const char* rulesAccess;
    };
    const Case cases[] = {
        { "13800138000", "demo1234", { "公司制度", "王小明的文件夹", "项目资料" }, "111111111" },
        { "13800138001", "lina1234", { "公司制度", "项目资料" }, "000000000" },
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(signIn(c.login, c.password));
        const Reply root = call("onlinedisk/show/tenant?sortType=0", ApiRequestMethod::GET);
        ASSERT_FALSE(root.message) << *root.message;
        // Compares the complete list in order, so a folder the account should not see fails the
        // check just as a missing one does.
        EXPECT_EQ(namesOf(root.data["children"]), c.roots) << c.login;
        std::string access;
        const Json rules = entry(root.data, "公司制度");
        for (const auto& right : rules["access"])
            access += right.get<std::string>();
        EXPECT_EQ(access, c.rulesAccess) << c.login;
        // Ends this account's session before the next case signs in with another one.
        QZUser::logout();
    }
    // 李娜 cannot delete from the read-only folder: the server says so.
    const Reply refused = call("onlinedisk/delete", ApiRequestMethod::DELETE,
        { { "parentId", "ND1" }, { "folderIds", Json::array({ "ND11" }) } });
    ASSERT_TRUE(refused.message);
}

TEST_F(DemoFilesTest, SortsByNameOrTimeAndServesWholeFiles)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    // sortType 0 orders by name and 2 by time; the same folder is listed both ways.
    const auto byName = namesOf(call("onlinedisk/show/ND2?sortType=0", ApiRequestMethod::GET).data["fileMetaDataDTOs"]);
    const auto byTime = namesOf(call("onlinedisk/show/ND2?sortType=2", ApiRequestMethod::GET).data["fileMetaDataDTOs"]);
    ASSERT_GE(byName.size(), 8u);
    // std::string compares byte by byte, so the order demanded here is that of the UTF-8 bytes,
    // not a dictionary order for Chinese.
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end()));
    EXPECT_EQ(byTime.front(), "发布说明 3.2.txt") << "the newest first";
    // Shows that sortType has an effect: the same order twice would mean it was ignored.
    EXPECT_NE(byName, byTime);

    const Json big = entry(call("onlinedisk/show/ND2?sortType=0", ApiRequestMethod::GET).data, "演示视频素材.bin");
    // Lengths are sent as text. 3145728 is 3 × 1024 × 1024, and the size of the downloaded file is
    // checked against the same number.
    EXPECT_EQ(big["length"], "3145728");
    std::optional<bool> downloaded;
    const std::string path = platform::Sandbox::caches() + "/big.bin";
    QZClient::instance().downloadFileWithOption(nullptr, resourceUrl(big["id"]), path,
        [&](bool ok) { downloaded = ok; }, nullptr);
    // Allows a longer wait than the default, as a whole file of three mebibytes is transferred.
    ASSERT_TRUE(runUntil([&] { return downloaded.has_value(); }, testsupport::scaled(30)));
    EXPECT_TRUE(*downloaded);
    EXPECT_EQ(localFileSize(path), 3145728);
}

TEST_F(DemoFilesTest, ACopyOntoAnExistingNameAsksAndTheAnswerDecides)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    const Json notes = entry(call("onlinedisk/show/ND3?sortType=0", ApiRequestMethod::GET).data, "待办清单.txt");
    // The same body is sent three times. The first copy goes through, the second meets the name it
    // created, and the third carries the answer to that question.
    const Json first = { { "folderIds", Json::array() }, { "files", Json::array({ notes["id"] }) }, { "from", "ND3" }, { "to", "ND2" } };
    ASSERT_FALSE(call("onlinedisk/copy", ApiRequestMethod::POST, first).message);
    const Reply again = call("onlinedisk/copy", ApiRequestMethod::POST, first);
    // A name clash is not an error: the request succeeds without a message, copies nothing yet,
    // and describes the existing file in data.
    ASSERT_FALSE(again.message);
    EXPECT_EQ(again.data["hasDuplicate"], "1");
    EXPECT_EQ(again.data["files"][0]["exist"]["name"], "待办清单.txt");

    // option=1 answers the question by keeping both files, the new one getting "(1)" before its
    // extension.
    ASSERT_FALSE(call("onlinedisk/copy/optional?option=1", ApiRequestMethod::POST, first).message);
    const Json listing = call("onlinedisk/show/ND2?sortType=0", ApiRequestMethod::GET).data;
    EXPECT_TRUE(entry(listing, "待办清单.txt").is_object());
    EXPECT_TRUE(entry(listing, "待办清单(1).txt").is_object()) << "both kept";

    // ND21 lies below ND2, so this move would hang a folder under its own descendant and cut both
    // off from the root.
    const Reply intoItself = call("onlinedisk/move", ApiRequestMethod::POST,
        { { "folderIds", Json::array({ "ND2" }) }, { "files", Json::array() }, { "from", "ND0" }, { "to", "ND21" } });
    EXPECT_TRUE(intoItself.message) << "a folder never goes below itself";
}

TEST_F(DemoFilesTest, SearchFindsNamesInAFolderOrOnTheWholeDiskAsTheAccountSeesIt)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    // Without a folderId the search covers the whole disk.
    const Reply all = call("onlinedisk/queryKeyword", ApiRequestMethod::GET, { { "keyword", "周报" } });
    ASSERT_FALSE(all.message) << *all.message;
    const auto files = namesOf(all.data["fileMetaDataDTOs"]);
    EXPECT_GT(files.size(), 100u) << "the weekly reports of every department";
    // Folders are matched too and returned in a list of their own; exactly one has the keyword in
    // its name.
    EXPECT_EQ(namesOf(all.data["folders"]), (std::vector<std::string> { "周报汇总" }));
    for (const auto& name : files)
        EXPECT_NE(name.find("周报"), std::string::npos) << name;

    // Within one quarter's folder, its sub-folders included.
    const Reply quarter = call("onlinedisk/queryKeyword", ApiRequestMethod::GET,
        { { "keyword", "第20周" }, { "folderId", "ND242" } });
    ASSERT_FALSE(quarter.message) << *quarter.message;
    EXPECT_EQ(quarter.data["fileMetaDataDTOs"].size(), 5u);

    // Finding nothing is a success with an empty list, whereas an empty keyword, tried below, is
    // refused with a message.
    const Reply none = call("onlinedisk/queryKeyword", ApiRequestMethod::GET, { { "keyword", "不存在的名字" } });
    ASSERT_FALSE(none.message);
    EXPECT_TRUE(none.data["fileMetaDataDTOs"].empty());
    EXPECT_TRUE(call("onlinedisk/queryKeyword", ApiRequestMethod::GET, { { "keyword", "" } }).message);
}

TEST_F(DemoFilesTest, AChunkedUploadIsRegisteredWithIdenticalBytes)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    // 51201 is 50 × 1024 + 1, so any chunk size that divides 51200 leaves a last chunk of a single
    // byte.
    std::string bytes(51201, '\0');
    // Since 31 is odd, i * 31 runs through all 256 byte values before repeating: 0, 31, 62, and at
    // i = 9 the value 279, which wraps to 23. Zero bytes are among them, so handling the data as
    // terminated text would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    const std::string path = platform::Sandbox::documents() + "/upload.jpg";
    platform::AtomicFile::write(path, bytes);
    Reply uploaded;
    bool done = false;
    uploadLocalFile(path, "image/jpeg", [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
        uploaded = { data, message };
        done = true;
    }, nullptr);
    // uploaded is only filled in by the callback, so nothing may be read from it before this wait
    // has succeeded.
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_FALSE(uploaded.message) << *uploaded.message;
    EXPECT_EQ(uploaded.data["length"], "51201");
    // Uploading only gives the file an id. This second request puts that id into a folder, and the
    // listing below depends on it.
    ASSERT_FALSE(call("onlinedisk/upload", ApiRequestMethod::POST,
        { { "fileList", Json::array({ uploaded.data["id"] }) }, { "folderId", "ND3" } }).message);
    // fileBytes returns an optional; if the id were unknown it would be empty and compare unequal
    // to the bytes.
    EXPECT_EQ(world->fileBytes(uploaded.data["id"]), bytes);
    bool listed = false;
    const Json mine = call("onlinedisk/show/ND3?sortType=0", ApiRequestMethod::GET).data;
    for (const auto& file : mine["fileMetaDataDTOs"])
        listed = listed || file["id"] == uploaded.data["id"];
    EXPECT_TRUE(listed);
}

TEST_F(DemoFilesTest, TheConsoleCanSlowUploadChunksWithinLimits)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    // Covers text that is no number, trailing characters, and values outside the range on both
    // sides. "nan" is the subtle one: common parsers accept it, and a NaN makes every less-than or
    // greater-than comparison false, so it can slip past a range check.
    for (const char* bad : { "", "abc", "-1", "31", "nan", "2s" }) {
        const Reply r = call("demo/files", ApiRequestMethod::POST, { { "uploadDelay", bad } });
        EXPECT_TRUE(r.message) << "\"" << bad << "\"";
    }
    EXPECT_EQ(world->netDisk()->uploadDelay(), 0) << "a refused value changes nothing";

    ASSERT_FALSE(call("demo/files", ApiRequestMethod::POST, { { "uploadDelay", "0.2" } }).message);
    // Exact comparison works because the text "0.2" and the literal 0.2 round to the same double
    // when parsed correctly.
    EXPECT_EQ(world->netDisk()->uploadDelay(), 0.2);
    // Late, the chunks still arrive whole.
    const std::string bytes(51201, 'x');
    const std::string path = platform::Sandbox::documents() + "/slow.jpg";
    platform::AtomicFile::write(path, bytes);
    Reply uploaded;
    bool done = false;
    uploadLocalFile(path, "image/jpeg", [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
        uploaded = { data, message };
        done = true;
    }, nullptr);
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_FALSE(uploaded.message) << *uploaded.message;
    EXPECT_EQ(world->fileBytes(uploaded.data["id"]), bytes);
    // Zero is a valid value and turns the delay off again.
    ASSERT_FALSE(call("demo/files", ApiRequestMethod::POST, { { "uploadDelay", "0" } }).message);
    EXPECT_EQ(world->netDisk()->uploadDelay(), 0);
}

TEST_F(DemoFilesTest, DocumentsComeInPagesBelowTheIdCursor)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    // id=-1 starts at the newest document. ASSERT_EQ on the size comes next because the two
    // entries are indexed directly afterwards.
    const Json first = call("documents/list?id=-1&count=2", ApiRequestMethod::GET).data["items"];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_GT(first[0]["id"].get<std::int64_t>(), first[1]["id"].get<std::int64_t>());
    // The last id received is the cursor for the next page, and that id itself is excluded. If the
    // first page ended with id 7, this asks with id=7 and accepts 6 and below.
    const Json next = call("documents/list?id=" + std::to_string(first[1]["id"].get<std::int64_t>()) + "&count=20",
        ApiRequestMethod::GET).data["items"];
    for (const auto& item : next)
        EXPECT_LT(item["id"].get<std::int64_t>(), first[1]["id"].get<std::int64_t>());
    // The file may fall on either page, so both are searched before the check.
    bool preview = false;
    for (const auto& item : first)
        preview = preview || item["fileMetaDataDTO"]["name"] == "首页改版说明.pdf";
    for (const auto& item : next)
        preview = preview || item["fileMetaDataDTO"]["name"] == "首页改版说明.pdf";
    EXPECT_TRUE(preview) << "the chat's files are documents";
}

} // namespace demofilestest

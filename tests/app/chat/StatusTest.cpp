/*
 * Checks how a chat message is built from server JSON, read through its getters, copied, archived,
 * published and sorted. Many tests feed a dictionary through the fixture's helpers into
 * Status::statusWithJsonDictionary and compare getters against a table of cases; others fill a
 * Status through its setters, the way a message made on this device starts out. The settings, the
 * signed-in user and the network override are shared process state, and SetUp puts them in place
 * before each test, so a test that needs other values must change them in its own body.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/MsgContent.h"
#include "chat/Status.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "files/WorkFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Ends in a slash because a file id is appended directly, as the expected picture and attachment
// addresses show. The same constant goes into the settings, so both sides of those comparisons
// move together.
constexpr const char* kFileBase = "https://files.example.com/f/";
// 36 characters long, which puts it above the 20-character limit that separates client-made ids
// from server ids.
constexpr const char* kClientId = "0F8A1D2C-3B4E-4F60-8A7B-9C0D1E2F3A4B";

class StatusTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Offline unless a test serves the feedback report itself.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        // Picture and attachment addresses are built from the file baseUri, so the address checks
        // further down depend on this setting.
        QZUser::saveMySetting({ { "api", { { "baseUri", "http://127.0.0.1:9/api/" } } },
                                { "file", { { "baseUri", kFileBase } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        // Tests about message ownership rely on this id: a message from "me" counts as the user's
        // own.
        signIn("me");
    }

    // Passing std::nullopt signs in a user without an organization, which the publishing test
    // needs for its empty tenantId.
    static void signIn(const std::string& id, std::optional<std::string> organization = "org1")
    {
        QZUser::currentUser().setUserId(id);
        QZUser::currentUser().setOrganizationId(std::move(organization));
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // A failed build is recorded and the null pointer still goes back to the caller, so a test
    // that must stop there has to assert it itself.
    static StatusPtr message(const Json& dict)
    {
        auto msg = Status::statusWithJsonDictionary(dict);
        EXPECT_TRUE(msg) << dict.dump();
        return msg;
    }

    // String content is passed on untouched, so broken text such as "not json" reaches the
    // message's own parser; any other JSON value is dumped to text first. The fixed non-empty
    // createdAt keeps these messages off the path that fills in the current time and sends a
    // report.
    static StatusPtr withContent(const std::string& contentType, const Json& content)
    {
        return message({ { "id", "m1" }, { "createdAt", "1000" }, { "contentType", contentType },
                         { "content", content.is_string() ? content.get<std::string>() : content.dump() } });
    }

    // Supplies the time that a message without createdAt receives, so the test for that case can
    // compute the expected text exactly.
    testsupport::VirtualClock clock;
};

TEST_F(StatusTest, ReadsServerMessageMembersAsTextsWithDefaults)
{
    // Missing or null members fall back to defaults: "0" for the ids and content type, "2" for
    // both source and target type. The username depends on sourceType: with "2" the server's name
    // is not used, while "7" and "3" take it, or kDefaultSenderName when there is none.
    struct Case {
        const char* name;
        Json dict;
        std::string id, contentType, uuid, title, sourceId, targetId, sourceType, targetType, username;
    } cases[] = {
        { "only id and time", { { "id", "m1" }, { "createdAt", "1000" } },
          "m1", "0", "", "[TITLE]", "0", "0", "2", "2", "" },
        { "null id keeps the default", { { "id", nullptr }, { "createdAt", "1000" } },
          "0", "0", "", "[TITLE]", "0", "0", "2", "2", "" },
        { "numbers read as their decimal text",
          { { "id", 42 }, { "createdAt", 1000 }, { "targetId", 123 }, { "contentType", 1 } },
          "42", "1", "", "[TITLE]", "0", "123", "2", "2", "" },
        { "name counts only for senders that are no company user",
          { { "id", "m2" }, { "createdAt", "1" }, { "sourceType", "7" }, { "name", "小秘书" }, { "title", "T" },
            { "uuid", "u" }, { "sourceId", "s" }, { "targetId", "t" }, { "targetType", "1" } },
          "m2", "0", "u", "T", "s", "t", "7", "1", "小秘书" },
        { "no name at all", { { "id", "m3" }, { "createdAt", "1" }, { "sourceType", "3" } },
          "m3", "0", "", "[TITLE]", "0", "0", "3", "2", kDefaultSenderName },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = message(c.dict);
        // message() only records a failure, so this stops the test before a null message is
        // dereferenced.
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->statusId(), c.id);
        EXPECT_EQ(msg->contentType(), c.contentType);
        EXPECT_EQ(msg->uuid(), c.uuid);
        EXPECT_EQ(msg->title(), c.title);
        EXPECT_EQ(msg->sourceId(), c.sourceId);
        EXPECT_EQ(msg->targetId(), c.targetId);
        EXPECT_EQ(msg->sourceType(), c.sourceType);
        EXPECT_EQ(msg->targetType(), c.targetType);
        EXPECT_EQ(msg->username(), c.username);
        EXPECT_EQ(msg->content(), "");
        // None of the dictionaries mentions a sync state; a message that comes from server JSON
        // starts as already sent.
        EXPECT_EQ(msg->syncStatus(), Status::kSyncSent);
    }
    // A root that is not an object gives no message at all, rather than one filled with defaults.
    EXPECT_EQ(Status::statusWithJsonDictionary(Json::array()), nullptr);
    EXPECT_EQ(Status::statusWithJsonDictionary(nullptr), nullptr);
}

TEST_F(StatusTest, CompanyUserSendersAreNamedByTheDirectory)
{
    ContactLookup::Lookups lookups;
    lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
        // With "u1" as the sole known user, sender "u2" of type "2" ends up with an empty username
        // even though the dictionary carries a name. Type "7" skips the directory, so "u1" then
        // shows the server's name.
        if (id != "u1")
            return nullptr;
        return std::make_shared<QPAddressBookUser>(Json { { "id", "u1" }, { "fullname", "王五" } });
    };
    ContactLookup::install(std::move(lookups));
    struct Case {
        const char* sourceId;
        const char* sourceType;
        std::string username;
    } cases[] = { { "u1", "2", "王五" }, { "u2", "2", "" }, { "u1", "7", "服务器名" } };
    for (const auto& c : cases) {
        auto msg = message({ { "id", "m" }, { "createdAt", "1" }, { "sourceId", c.sourceId },
                             { "sourceType", c.sourceType }, { "name", "服务器名" } });
        EXPECT_EQ(msg->username(), c.username) << c.sourceId << "/" << c.sourceType;
    }
    // The lookups are installed globally and would otherwise outlive this test. The checks in the
    // loop are EXPECTs, so a wrong username does not skip this call.
    ContactLookup::uninstall();
}

TEST_F(StatusTest, ContentTextIsParsedIntoTheContentDictionary)
{
    auto msg = withContent("0", R"({"text":"你好","type":"0","version":"1"})");
    EXPECT_EQ(msg->contentDict(), Json({ { "text", "你好" }, { "type", "0" }, { "version", "1" } }));
    // Replacing the content text also replaces the parsed dictionary. Unparsable text leaves it
    // absent, not stale, and the getters fall back to their defaults: empty text and length "0".
    msg->setContent("{broken");
    EXPECT_TRUE(isAbsent(msg->contentDict()));
    EXPECT_EQ(msg->getText(), "");
    EXPECT_EQ(msg->getImgLength(), "0");
    // Differs from the broken case above: a fresh message holds an empty object, not an absent
    // value.
    EXPECT_EQ(Status().contentDict(), Json::object()) << "a new message starts with an empty dictionary";
}

TEST_F(StatusTest, FromItemsKeepsOrderAndLeavesOutEmptyIdsAndNonObjects)
{
    const Json items = Json::parse(R"([
        {"id":"a","createdAt":"1"}, {"id":"","createdAt":"2"}, 7, {"id":null,"createdAt":"3"}, {"id":"b","createdAt":"4"}
    ])");
    std::vector<std::string> ids;
    for (const auto& msg : Status::fromItems(items))
        ids.push_back(msg->statusId());
    // The null id survives as "0" because null means "use the default", whereas an explicitly
    // empty id drops the item. The bare 7 is dropped because it is not an object.
    EXPECT_EQ(ids, (std::vector<std::string> { "a", "0", "b" }));
    EXPECT_TRUE(Status::fromItems(Json::object()).empty());
}

TEST_F(StatusTest, MissingCreationTimeTakesNowAndReportsOnlyTheMessageId)
{
    testsupport::FakeRestService service;
    service.on("POST", "/api/feedback", FakeRestReply::json({ { "status", "0" } }));
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                            { "file", { { "baseUri", kFileBase } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
    // Must come before the message is built, since building it triggers the report and SetUp left
    // the network unreachable.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);

    auto msg = message({ { "id", "m9" }, { "createdAt", "" }, { "content", R"({"text":"工资单密码 1234"})" } });
    char expected[64];
    // Creation times are milliseconds in text form, and "%f" adds six decimals, giving the same
    // shape as "1000.000000".
    std::snprintf(expected, sizeof expected, "%f", clock.now() * 1000);
    EXPECT_EQ(msg->created_at(), expected);

    // The report arrives asynchronously, so the test waits for it. The ASSERT guards lastRequest()
    // below, which needs a request to exist.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; }));
    const Json body = service.lastRequest()->json().value();
    // The incoming dictionary also had content, but the report quotes the id alone. Message text
    // is private and must stay out of feedback, which the next check states separately.
    EXPECT_EQ(body["content"], R"(Wrong: message created_at from server is nil: {"id":"m9"})");
    EXPECT_EQ(body["content"].get<std::string>().find("工资单"), std::string::npos);
}

TEST_F(StatusTest, PreviewTextPerContentType)
{
    // Types "1" and "2" give a fixed label whatever the content says, and "4" appends the file
    // name if there is one. Type "0" shows its text or nothing. The unknown type "9" still shows a
    // text member when it has one; null, missing or non-object content gives the notice asking to
    // update the client.
    struct Case {
        const char* contentType;
        const char* content;
        std::string text;
    } cases[] = {
        { "1", R"({"text":"ignored"})", "[图片]" },
        { "4", R"({"name":"周报.docx"})", "[文件]周报.docx" },
        { "4", "{}", "[文件]" },
        { "2", "{}", "[语音]" },
        { "0", R"({"text":"下午开会"})", "下午开会" },
        { "0", "{}", "" },
        { "0", "not json", "" },
        { "9", R"({"text":"新消息"})", "新消息" },
        { "9", R"({"text":null})", "[不支持此类型的消息，请更新客户端]" },
        { "9", "{}", "[不支持此类型的消息，请更新客户端]" },
        { "9", "[1]", "[不支持此类型的消息，请更新客户端]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.contentType) + " " + c.content);
        EXPECT_EQ(withContent(c.contentType, c.content)->getText(), c.text);
    }
}

TEST_F(StatusTest, PictureAddressInSizeVariants)
{
    const std::string base = std::string(kFileBase) + "p1";
    // Sizes 0, 1 and 2 append "/small", "/mid" and "/big"; the other values tried, 3 and -1, leave
    // the address bare. A plain id goes behind the file base, while an id that is already a full
    // address is kept as it is. Without an id, url or imageUrl supplies the address. When nothing
    // usable is found the result is empty, with no size suffix added.
    struct Case {
        const char* content;
        int size;
        std::string url;
    } cases[] = {
        { R"({"id":"p1"})", 0, base + "/small" },
        { R"({"id":"p1"})", 1, base + "/mid" },
        { R"({"id":"p1"})", 2, base + "/big" },
        { R"({"id":"p1"})", 3, base },
        { R"({"id":"p1"})", -1, base },
        { R"({"id":"https://cdn.example.com/x"})", 1, "https://cdn.example.com/x/mid" },
        { R"({"url":"https://u.example.com/y"})", 0, "https://u.example.com/y/small" },
        { R"({"imageUrl":"https://i.example.com/z"})", 2, "https://i.example.com/z/big" },
        { R"({"id":"","url":"","imageUrl":""})", 0, "" },
        { "{}", 3, "" },
        { "garbage", 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.content) + " size " + std::to_string(c.size));
        EXPECT_EQ(withContent("1", c.content)->getImgUrl(c.size), c.url);
    }
}

TEST_F(StatusTest, ConversationOfAMessage)
{
    struct Case {
        const char* sourceId;
        const char* targetId;
        const char* targetType;
        std::string chatId;
        bool fromMe;
    } cases[] = {
        { "A", "me", "2", "A", false },   // one-to-one to me: the sender's conversation
        { "A", "G", "1", "G", false },    // group message
        { "me", "B", "2", "B", true },    // my own message to B
        { "", "G", "11", "G", true },     // no sender counts as me
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sourceId) + "->" + c.targetId);
        auto msg = message({ { "id", "m" }, { "createdAt", "1" }, { "sourceId", c.sourceId },
                             { "targetId", c.targetId }, { "targetType", c.targetType } });
        // In the first case the target is the signed-in user, so the target id would name the
        // reader instead of the other party; the source id is taken there. The remaining cases use
        // the target id.
        EXPECT_EQ(msg->getChatId(), c.chatId);
        EXPECT_EQ(msg->isFromMe(), c.fromMe);
    }
}

TEST_F(StatusTest, CopyCarriesTheMessageButNotTheLocalExtras)
{
    auto msg = withContent("1", R"({"id":"p1"})");
    msg->setUnread("1");
    msg->setSyncStatus(Status::kSyncSending);
    // From here on the values differ from those of a fresh message, so a field copied by mistake
    // would show up in the checks below.
    msg->setPlayed(1);
    msg->setMsgContent(MsgContent::textMsgContent("x"));
    msg->setTmSend(12.5);
    msg->setFPercent(0.5f);
    msg->setIsShowDateLabel(true);
    msg->setNPlayStatus(2);
    msg->setJsonToSend("{}");
    msg->setBExistOnLocal(true);

    auto copy = msg->copy();
    EXPECT_NE(copy, msg);
    // Covers the members of the JSON form in one comparison. The sync status is not part of that
    // form and is checked separately.
    EXPECT_EQ(copy->proxyForJson(), msg->proxyForJson());
    EXPECT_EQ(copy->contentDict(), msg->contentDict());
    EXPECT_EQ(copy->syncStatus(), Status::kSyncSending);
    EXPECT_EQ(copy->played(), 0);
    EXPECT_EQ(copy->msgContent(), nullptr);
    EXPECT_FALSE(copy->tmSend());
    EXPECT_EQ(copy->fPercent(), 0.f);
    EXPECT_FALSE(copy->isShowDateLabel());
    EXPECT_EQ(copy->nPlayStatus(), 0);
    EXPECT_EQ(copy->jsonToSend(), "");
    EXPECT_FALSE(copy->bExistOnLocal());
    // Still equal although the local extras now differ, so equality must not take those fields
    // into account.
    EXPECT_TRUE(*copy == *msg);
}

TEST_F(StatusTest, JsonAndArchivedFormsReadBack)
{
    auto msg = message({ { "id", "m1" }, { "createdAt", "1000" }, { "contentType", "0" }, { "uuid", "u1" },
                         { "sourceType", "7" }, { "name", "小秘书" }, { "unread", "1" }, { "sourceId", "s" },
                         { "targetId", "t" }, { "title", "T" }, { "targetType", "1" },
                         { "content", R"({"text":"hi"})" } });
    const Json form = msg->proxyForJson();
    // The dictionary above supplies exactly these twelve members. A member added to the JSON form
    // has to be added to this count and to the input.
    EXPECT_EQ(form.size(), 12u);
    for (const auto& [key, value] : form.items())
        EXPECT_TRUE(value.is_string()) << key;
    EXPECT_EQ(form["name"], "小秘书");

    // Set after the JSON form was taken. The restored message matches that earlier form and yet
    // reports the failed state, so the archive carries the sync status while the JSON form does
    // not.
    msg->setSyncStatus(Status::kSyncFailed);
    auto back = Status::initWithCoder(msg->encodeWithCoder());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->proxyForJson(), form);
    EXPECT_EQ(back->syncStatus(), Status::kSyncFailed);
    EXPECT_EQ(back->getText(), "hi");
    // Archived data of the wrong shape gives null instead of a default message.
    EXPECT_EQ(Status::initWithCoder("text"), nullptr);
}

TEST_F(StatusTest, PublishedJsonCarriesEveryMemberAsText)
{
    // Without an organization the tenantId is still sent, as an empty string rather than null or a
    // missing member.
    struct Case {
        std::optional<std::string> organization;
        std::string tenant;
    } cases[] = { { "org1", "org1" }, { std::nullopt, "" } };
    for (const auto& c : cases) {
        signIn("me", c.organization);
        Status msg;
        msg.setStatusId(kClientId);
        msg.setCreated_at("1000.000000");
        msg.setSourceId("me");
        msg.setSourceType("2");
        msg.setTargetId("G");
        msg.setTargetType("1");
        msg.setContentType("0");
        msg.setMsgContent(MsgContent::textMsgContent("你好\"世界\""));
        // The typed content is first turned into the message's content text, and then that text is
        // wrapped into the envelope to publish. In the reverse order the envelope would be built
        // before the content text was filled from the typed content.
        msg.updateContentFromSend();
        msg.updateJsonToSend();
        // No uuid was set above; preparing the message for sending takes it over from the status
        // id.
        EXPECT_EQ(msg.uuid(), kClientId);
        const Json sent = dictionaryWithJsonString(msg.jsonToSend());
        const Json expected = {
            { "action", "messages/add" },
            { "content", { { "userid", "me" }, { "targetId", "G" }, { "targetType", "1" },
                           { "content", msg.content() }, { "contentType", "0" }, { "uuid", kClientId },
                           { "sourceId", "me" }, { "sourceType", "2" }, { "tenantId", c.tenant } } },
        };
        EXPECT_EQ(sent, expected);
        // The content travels as JSON text inside a JSON string, hence the second parse. The
        // quotation marks in the text check that escaping survives both layers.
        EXPECT_EQ(dictionaryWithJsonString(sent["content"]["content"].get<std::string>())["text"], "你好\"世界\"");
    }
}

TEST_F(StatusTest, UploadResultCompletesTheContent)
{
    // A stored picture message without typed content, completed by its upload.
    auto msg = withContent("1", R"({"width":"640","height":"480","length":"0","id":"","url":"","type":"1","version":"1"})");
    // The two-argument form fills in id and length, turning the number 5000 into the text "5000"
    // and leaving members such as width alone.
    msg->UpdateResInfo("p77", 5000);
    EXPECT_EQ(jsonStringAtPath(msg->contentDict(), "id"), "p77");
    EXPECT_EQ(jsonStringAtPath(msg->contentDict(), "length"), "5000");
    EXPECT_EQ(jsonStringAtPath(msg->contentDict(), "width"), "640");
    EXPECT_EQ(msg->getImgLength(), "5000");
    EXPECT_EQ(msg->getImgUrl(3), std::string(kFileBase) + "p77");

    auto file = withContent("4", R"({"name":"a.pdf","length":"0","id":"","url":"","type":"4","version":"1"})");
    // With the address and type given as well, both overwrite what was stored: the type goes from
    // "4" to "pdf".
    file->UpdateResInfo("f1", 12, "https://files.example.com/f/f1", "pdf");
    const Json content = file->contentDict();
    EXPECT_EQ(content["name"], "a.pdf");
    EXPECT_EQ(content["id"], "f1");
    EXPECT_EQ(content["length"], "12");
    EXPECT_EQ(content["url"], "https://files.example.com/f/f1");
    EXPECT_EQ(content["type"], "pdf");

    // Uploaded again after a restart (no typed content): the file keeps its
    // name and address.
    auto reloaded = withContent("4", file->content());
    reloaded->UpdateResInfo("f2", 13);
    // Compares the whole dictionary, so it also catches members that were lost or added. Just id
    // and length change, from "f1" and "12" to "f2" and "13".
    EXPECT_EQ(reloaded->contentDict(),
              Json({ { "name", "a.pdf" }, { "id", "f2" }, { "length", "13" }, { "url", "https://files.example.com/f/f1" },
                     { "type", "pdf" }, { "version", "1" } }));
}

TEST_F(StatusTest, SavedPictureIsFoundOnlyUnderAClientMadeId)
{
    auto picture = platform::Image::solid({ 40, 30 }, platform::Color { 1, 0, 0, 1 });
    saveChatImage(kClientId, *picture);
    // The same picture is stored under the server-style id too, so the null result for "m1" below
    // cannot be explained by a missing file.
    saveChatImage("m1", *picture);

    Status local;
    local.setStatusId(kClientId);
    local.setContent(R"({"width":"9","height":"8"})");
    ASSERT_TRUE(local.getImage());
    // The saved picture's real size, 40 by 30, wins over the 9 by 8 claimed in the content.
    EXPECT_EQ(local.getWidth(), 40);
    EXPECT_EQ(local.getHeight(), 30);
    // Nothing here set a typed content; looking up the picture creates it as a side effect.
    ASSERT_TRUE(local.msgContent());
    EXPECT_EQ(local.msgContent()->contentType(), MsgContent::Picture);

    Status server;
    server.setStatusId("m1");
    server.setContent(R"({"width":"9","height":"8"})");
    // "m1" is too short to be a client-made id, so the stored file is not used and the size falls
    // back to the content's members.
    EXPECT_EQ(server.getImage(), nullptr);
    EXPECT_EQ(server.getWidth(), 9);
    EXPECT_EQ(server.getHeight(), 8);
}

TEST_F(StatusTest, PictureLookupNeverLeavesThePictureFolder)
{
    namespace fs = std::filesystem;
    // A picture placed where a climbing id would lead.
    const std::string outside = chatImageCacheDirectory() + "/../../outside";
    auto picture = platform::Image::solid({ 4, 4 }, platform::Color { 0, 0, 1, 1 });
    // Without a real picture at this spot, a null result would prove nothing about the first id.
    ASSERT_TRUE(picture->writePng(fs::path(outside + ".png").lexically_normal().string()));
    for (std::string id : { "../../outside", "../../../../../../../../../../../../tmp/outside",
                            "/abs/olute/path/of/more/than/thirty/chars" }) {
        // Short ids would be turned away for their length before the path mattered. Prefixing "./"
        // lengthens an id without changing where it leads: "../../outside" has 13 characters and
        // grows by 2 per round, reaching 31 after nine rounds.
        while (id.size() <= 30)
            id = "./" + id;
        SCOPED_TRACE(id);
        Status msg;
        msg.setStatusId(id);
        EXPECT_EQ(msg.getImage(), nullptr);
    }
}

TEST_F(StatusTest, ClientMadeIdsAreTellTaleLong)
{
    // The boundary lies between 20 and 21 characters: an id counts as made on the client when it
    // is longer than 20.
    struct Case {
        std::string id;
        bool fromLocal;
    } cases[] = { { kClientId, true }, { "5f0c2a7e9b1d", false }, { std::string(20, 'x'), false },
                  { std::string(21, 'x'), true } };
    for (const auto& c : cases) {
        Status msg;
        msg.setStatusId(c.id);
        EXPECT_EQ(msg.isFromLocal(), c.fromLocal) << c.id;
    }
}

TEST_F(StatusTest, SortsByCreationTimeKeepingTiesAndPuttingNullsLast)
{
    // Uses the setters instead of server JSON because the JSON path would replace an empty
    // creation time with the current time, and "z" would lose its purpose.
    auto make = [](const char* id, const char* createdAt) {
        auto msg = std::make_shared<Status>();
        msg->setStatusId(id);
        msg->setCreated_at(createdAt);
        return msg;
    };
    // The "b" messages have the same time written in two ways and must keep their input order. The
    // empty time sorts ahead of the real ones, and the null entry is kept and moved to the end.
    std::vector<StatusPtr> messages { make("c", "3000"), nullptr, make("a", "1000.9"), make("b1", "2000"),
                                      make("b2", "2000.000000"), make("z", "") };
    std::vector<std::string> order;
    for (const auto& msg : Status::sortByCreatedAt(messages))
        order.push_back(msg ? msg->statusId() : "null");
    EXPECT_EQ(order, (std::vector<std::string> { "z", "a", "b1", "b2", "c", "null" }));
}

TEST_F(StatusTest, ContentGettersReadTheContentMembers)
{
    auto voice = withContent("2", R"({"duration":"3.500000","length":"2048","audioType":"mp3","id":"v1"})");
    EXPECT_DOUBLE_EQ(voice->getDuration(), 3.5);
    EXPECT_EQ(voice->getLength(), "2048");
    EXPECT_EQ(voice->getAudioType(), "mp3");
    EXPECT_EQ(voice->getResId(), "v1");
    EXPECT_DOUBLE_EQ(withContent("2", "{}")->getDuration(), 0);

    // The length is a JSON number here and text in the uploaded file below; both forms must be
    // readable. getDocSize() returns it as text, while the attachment holds an integer.
    auto file = withContent("4", R"({"name":"预算.xlsx","length":1024})");
    EXPECT_EQ(file->getDocName(), "预算.xlsx");
    EXPECT_EQ(file->getDocSize(), "1024");
    auto attachment = file->getWorkFile();
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->name(), "预算.xlsx");
    EXPECT_EQ(attachment->length(), 1024);
    auto uploaded = withContent("4", R"({"name":"a.pdf","length":"7","id":"f1"})")->getWorkFile();
    EXPECT_EQ(uploaded->fileId(), "f1");
    // The content has an id but no url, so the address is put together from the configured file
    // base and the id.
    EXPECT_EQ(uploaded->urlStr(), std::string(kFileBase) + "f1");
    EXPECT_EQ(uploaded->length(), 7);
    EXPECT_EQ(file->getDefaultLogo(), "man100");
    // The logo follows the target type. The check before this one ran with the default "2", since
    // withContent() sets no targetType.
    file->setTargetType("7");
    EXPECT_EQ(file->getDefaultLogo(), "plus_icon_assistant");
}

} // namespace

/*
 * Checks how a chat message's content turns into JSON text and back. One test builds a content of
 * several kinds and compares the parsed output with the expected object, another fills a content
 * from an OAFileCenterFile, and a third feeds texts, broken ones included, to the reader. The last
 * one closes the loop: a content is built, read and built again, and both texts must be equal. The
 * tests share no state of their own; each makes its contents through the factory functions or the
 * setters.
 */
#include "SDK/NetClient/JsonAccess.h"

#include <nlohmann/json.hpp>
#include "chat/MsgContent.h"
#include "files/OAFileCenterFile.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace {

using ContentPtr = std::shared_ptr<MsgContent>;

class MsgContentTest : public apptest::AppTest { };

TEST_F(MsgContentTest, BuildsTheContentJsonOfEachKind)
{
    auto picture = MsgContent::imageMsgContent(platform::Image::create(640, 480));
    auto uploadedFile = std::make_shared<MsgContent>();
    uploadedFile->setContentType(MsgContent::File);
    uploadedFile->setFileName("合同.pdf");
    uploadedFile->setLength(2048);
    uploadedFile->setMediaId("f1");
    uploadedFile->setUrl("https://files.example.com/f1");
    // Copied from the untyped file, so the variants differ in the reported type alone. A set,
    // non-empty type replaces the kind number in "type" ("pdf"), while an unset or empty one
    // leaves "4".
    auto typedFile = std::make_shared<MsgContent>(*uploadedFile);
    typedFile->setFileType("pdf");
    auto emptyTypedFile = std::make_shared<MsgContent>(*uploadedFile);
    emptyTypedFile->setFileType("");
    auto unnamedFile = std::make_shared<MsgContent>();
    unnamedFile->setContentType(MsgContent::File);
    auto unknown = std::make_shared<MsgContent>();
    // A number outside the kinds tested here: building must still give valid JSON, holding nothing
    // but the version.
    unknown->setContentType(7);

    struct Case {
        const char* name;
        ContentPtr content;
        Json expected;
    } cases[] = {
        { "text", MsgContent::textMsgContent("周五前提交"),
          { { "text", "周五前提交" }, { "type", "0" }, { "version", "1" } } },
        { "picture not yet uploaded", picture,
          { { "width", "640" }, { "height", "480" }, { "length", "0" }, { "id", "" }, { "type", "1" },
            { "url", "" }, { "version", "1" } } },
        { "voice", MsgContent::audioMsgContent(2.5),
          { { "duration", "2.500000" }, { "length", "0" }, { "audioType", "mp3" }, { "type", "2" }, { "id", "" },
            { "version", "1" } } },
        { "file without reported type", uploadedFile,
          { { "name", "合同.pdf" }, { "length", "2048" }, { "id", "f1" }, { "type", "4" },
            { "url", "https://files.example.com/f1" }, { "version", "1" } } },
        { "file with reported type", typedFile,
          { { "name", "合同.pdf" }, { "length", "2048" }, { "id", "f1" }, { "type", "pdf" },
            { "url", "https://files.example.com/f1" }, { "version", "1" } } },
        { "file with an empty reported type", emptyTypedFile,
          { { "name", "合同.pdf" }, { "length", "2048" }, { "id", "f1" }, { "type", "4" },
            { "url", "https://files.example.com/f1" }, { "version", "1" } } },
        { "file whose name is not known", unnamedFile,
          { { "name", "" }, { "length", "0" }, { "id", "" }, { "type", "4" }, { "url", "" }, { "version", "1" } } },
        { "unknown kind", unknown, { { "version", "1" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed values are compared, not raw text, so spacing cannot fail the test. Numbers are
        // expected as strings, the duration with six decimals: 2.5 becomes "2.500000".
        EXPECT_EQ(dictionaryWithJsonString(c.content->buildContent()), c.expected);
    }
    EXPECT_EQ(picture->width(), 640);
    EXPECT_TRUE(picture->image());
}

TEST_F(MsgContentTest, FileContentTakesTheFilesIdNameSizeAndAddress)
{
    OAFileCenterFile file;
    // An empty ID is taken over as it is. The content must still carry the name, size and address
    // and build as type "4".
    file.setFileID("");
    file.setFileName("方案.pptx");
    file.setFileSize(4096);
    file.setFileUrl("https://files.example.com/direct/x");
    auto content = MsgContent::fileMsgContent(file);
    EXPECT_EQ(content->contentType(), MsgContent::File);
    EXPECT_EQ(content->length(), 4096);
    EXPECT_EQ(content->fileName(), "方案.pptx");
    EXPECT_EQ(content->mediaId(), "");
    EXPECT_EQ(content->url(), "https://files.example.com/direct/x");
    EXPECT_EQ(dictionaryWithJsonString(content->buildContent())["type"], "4");
}

TEST_F(MsgContentTest, ReadsContentJsonBack)
{
    // Fields the text does not give are expected at their defaults: audio type "mp3" even for
    // kinds without sound, and no file name at all, which is different from an empty one. Numbers
    // may come as strings or as plain JSON numbers, and a null height reads as 0.
    struct Case {
        const char* text;
        std::int32_t type;
        std::string body, mediaId, audioType, url;
        std::optional<std::string> fileName;
        std::int64_t length, width, height;
        double duration;
    } cases[] = {
        { R"({"text":"好的","type":"0","version":"1"})", MsgContent::Text, "好的", "", "mp3", "", {}, 0, 0, 0, 0 },
        // The picture's address is not read back.
        { R"({"width":"640","height":"480","length":"9000","id":"p1","type":"1","url":"https://x/p1"})",
          MsgContent::Picture, "", "p1", "mp3", "", {}, 9000, 640, 480, 0 },
        { R"({"duration":"3.000000","length":"4096","audioType":"amr","type":"2","id":"v1"})",
          MsgContent::Voice, "", "v1", "amr", "", {}, 4096, 0, 0, 3 },
        { R"({"name":"a.pdf","length":"12","id":"f1","type":"4","url":"https://x/f1"})",
          MsgContent::File, "", "f1", "mp3", "https://x/f1", "a.pdf", 12, 0, 0, 0 },
        // A reported file type in "type" is no kind this reader knows.
        { R"({"name":"a.pdf","length":"12","id":"f1","type":"pdf"})", MsgContent::Text, "", "", "mp3", "", {}, 0, 0, 0, 0 },
        { R"({"width":640,"height":null,"type":1})", MsgContent::Picture, "", "", "mp3", "", {}, 0, 640, 0, 0 },
        { R"(["type","0"])", MsgContent::Text, "", "", "mp3", "", {}, 0, 0, 0, 0 },
        { "not json", MsgContent::Text, "", "", "mp3", "", {}, 0, 0, 0, 0 },
        { "", MsgContent::Text, "", "", "mp3", "", {}, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto content = MsgContent::msgContentFromJson(c.text);
        // Even an array, broken JSON or an empty text must give a content object, an empty one of
        // kind Text, so callers get a pointer in each of these cases.
        ASSERT_TRUE(content);
        EXPECT_EQ(content->contentType(), c.type);
        EXPECT_EQ(content->text(), c.body);
        EXPECT_EQ(content->mediaId(), c.mediaId);
        EXPECT_EQ(content->audioType(), c.audioType);
        EXPECT_EQ(content->url(), c.url);
        EXPECT_EQ(content->fileName(), c.fileName);
        EXPECT_EQ(content->length(), c.length);
        EXPECT_EQ(content->width(), c.width);
        EXPECT_EQ(content->height(), c.height);
        EXPECT_DOUBLE_EQ(content->duration(), c.duration);
    }
}

TEST_F(MsgContentTest, BuiltContentReadsBackToTheSameContent)
{
    // The line break and the quotes need escaping in JSON, so they show whether the text survives
    // both directions. 12.25 is exact in binary and fits six decimals, so its text comes back
    // unchanged.
    std::vector<ContentPtr> contents { MsgContent::textMsgContent("第一行\n第二行 \"引号\""),
                                       MsgContent::audioMsgContent(12.25) };
    auto file = std::make_shared<MsgContent>();
    file->setContentType(MsgContent::File);
    file->setFileName("报表.xlsx");
    file->setLength(77);
    file->setMediaId("f9");
    file->setUrl("https://x/f9");
    contents.push_back(file);
    for (const auto& content : contents) {
        const std::string text = content->buildContent();
        SCOPED_TRACE(text);
        // Comparing text with text covers the fields that are written out; whatever the reader
        // dropped would be missing or changed in the second build.
        EXPECT_EQ(MsgContent::msgContentFromJson(text)->buildContent(), text);
    }
}

} // namespace

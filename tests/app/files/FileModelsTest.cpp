/*
 * Checks how the file models read JSON, write it back, and name, sort and describe files. WorkFile
 * is the form used for display and caching, OAFileCenterFile holds the metadata, and
 * OAFileCenterRecord joins such a file with its scopes and its source. A FileItem holds either of
 * the last two. Most tests build a model straight from a Json value and compare its getters or its
 * dict, with odd types mixed in to pin down the fallbacks. The directory lookup is shared by the
 * process, so the test that installs it also removes it.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "files/FileItems.h"
#include "files/NetDiskModel.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/OAFileCenterRecordScope.h"
#include "files/ThreadFileCenterRecord.h"
#include "files/WorkFile.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

using FileModelsTest = apptest::AppTest;

// The extension is what follows the last dot, trimmed and in lower case, so "Plan.DOCX " gives
// "docx". A name without a dot counts as its own extension: "README" gives "readme". A name that
// is not text gives an empty extension and the unknown type.
TEST_F(FileModelsTest, WorkFileTakesItsExtensionAndTypeFromTheName)
{
    struct Case {
        Json name;
        std::string postFix;
        std::int32_t type;
        std::string icon;
    } cases[] = {
        { "Plan.DOCX ", "docx", WorkFile::kDoc, "doc.png" },
        { "report.final.PDF", "pdf", WorkFile::kPdf, "pdf.png" },
        { "README", "readme", WorkFile::kUnknown, "unknown.png" },
        { "photo.jpeg", "jpeg", WorkFile::kUnknown, "unknown.png" },
        { "a.png", "png", WorkFile::kPhoto, "photo.png" },
        { "deck.key", "key", WorkFile::kKeynote, "keynote.png" },
        { 42, "", WorkFile::kUnknown, "unknown.png" },
        { nullptr, "", WorkFile::kUnknown, "unknown.png" },
    };
    for (const auto& c : cases) {
        WorkFile file(Json { { "name", c.name } });
        EXPECT_EQ(file.postFix(), c.postFix) << c.name;
        EXPECT_EQ(file.type(), c.type) << c.name;
        EXPECT_EQ(WorkFile::getIconFilePath(file), c.icon) << c.name;
    }
    WorkFile folder;
    // 13 is the folder code. Codes 14 and -1 have no icon and give an empty text, not unknown.png.
    for (auto [code, icon] : { std::pair { 13, "oafolder.png" }, { 14, "" }, { -1, "" } }) {
        folder.setType(code);
        EXPECT_EQ(WorkFile::getIconFilePath(folder), icon) << code;
    }
}

TEST_F(FileModelsTest, WorkFileReadsOnlyTexts)
{
    // The length is read when it is the text "2048" and ignored as the number 2048. The numeric
    // imageUrl reads as empty, yet rawDict still holds the source value as it came.
    const Json dict = { { "id", "F1" }, { "url", "http://x/F1" }, { "imageUrl", 5 }, { "length", "2048" },
        { "description", "说明" } };
    WorkFile file(dict);
    EXPECT_EQ(file.fileId(), "F1");
    EXPECT_EQ(file.urlStr(), "http://x/F1");
    EXPECT_EQ(file.imageUrlStr(), "");
    EXPECT_EQ(file.length(), 2048);
    EXPECT_EQ(file.descriptionStr(), "说明");
    EXPECT_EQ(file.rawDict(), dict);
    EXPECT_EQ(WorkFile(Json { { "length", 2048 } }).length(), 0) << "a number is not read";
}

// The id becomes part of a file name, so slashes and dots in it must not lead out of the cache
// folder. The escaping has to cover its own sign too: if "a/b" became "a%2Fb" and a percent sign
// stayed as it is, the two ids at the end would share one file.
TEST_F(FileModelsTest, CachePathStaysInsideTheFileCache)
{
    const fs::path folder = fileCacheDirectory();
    fs::create_directories(folder);
    struct Case {
        std::string id, name;
    } cases[] = { { "F1", "a.pdf" }, { "../../Documents/secret", "x.db" }, { "..", "" }, { "a/b", "c" }, { "", "" } };
    for (const auto& c : cases) {
        WorkFile file(Json { { "id", c.id }, { "name", c.name } });
        const fs::path path = file.cachePath();
        EXPECT_EQ(path.parent_path(), folder) << c.id;
        EXPECT_NE(path.filename(), "..") << c.id;
        EXPECT_NE(path.filename(), ".") << c.id;
    }
    // Two ids, two files.
    EXPECT_NE(WorkFile(Json { { "id", "a/b" }, { "name", "c.txt" } }).cachePath(),
        WorkFile(Json { { "id", "a%2Fb" }, { "name", "c.txt" } }).cachePath());
    WorkFile file(Json { { "id", "F1" }, { "name", "a.PDF" } });
    EXPECT_EQ(file.cachePath(), folder.string() + "/F1.pdf");
    // hasCached() looks at the disk on each call, so the same object changes its answer once the
    // file is written.
    EXPECT_FALSE(file.hasCached());
    std::ofstream(file.cachePath()) << "x";
    EXPECT_TRUE(file.hasCached());
    OAFileCenterFile centerFile(file);
    // The work file made from the metadata has to keep the id and the extension, or it would look
    // under another path.
    EXPECT_TRUE(centerFile.getWorkFile()->isCache());
}

TEST_F(FileModelsTest, FileMetadataRoundTrips)
{
    const Json dict = { { "id", "F1" }, { "name", "报告.pdf" }, { "type", "pdf" }, { "version", "3" },
        { "length", 2048 }, { "createdAt", 1400000000500 }, { "creatorId", "U7" } };
    auto file = OAFileCenterFile::instanceFromDict(dict);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName(), "报告.pdf");
    EXPECT_EQ(file->fileSize(), 2048);
    // The JSON counts in milliseconds and the model in seconds, so 1400000000500 becomes
    // 1400000000.5 and keeps its fraction.
    EXPECT_DOUBLE_EQ(*file->fileCreatedTime(), 1400000000.5);
    EXPECT_FALSE(file->isFolder());
    Json expected = dict;
    // Written out, the dict gains a url derived from the id. Reading that result and writing it
    // again adds nothing more.
    expected["url"] = resourceUrl("F1");
    EXPECT_EQ(file->dict(), expected);
    EXPECT_EQ(OAFileCenterFile::instanceFromDict(file->dict())->dict(), expected);

    // Metadata without a usable id gives null, so a caller has to check the pointer.
    EXPECT_EQ(OAFileCenterFile::instanceFromDict(Json { { "name", "x" } }), nullptr);
    EXPECT_EQ(OAFileCenterFile::instanceFromDict(Json { { "id", "" } }), nullptr);
    EXPECT_EQ(OAFileCenterFile::instanceFromDict(Json::array()), nullptr);
}

TEST_F(FileModelsTest, UrlIsTheResourceOfTheIdUnlessThereIsNone)
{
    OAFileCenterFile file;
    // The stored url counts while there is no id. Once an id is set, the url built from it wins.
    file.setFileUrl("http://stored/url");
    EXPECT_EQ(file.fileUrl(), "http://stored/url");
    file.setFileID("F1");
    EXPECT_EQ(file.fileUrl(), resourceUrl("F1"));
}

TEST_F(FileModelsTest, NetDiskItemsBecomeFilesAndFolders)
{
    // Net disk items are read more loosely than a WorkFile: the number 12 becomes the id "12", and
    // the texts for length and time are turned into numbers.
    auto file = OAFileCenterFile::initFromNetDiskFiles(
        { { "id", 12 }, { "name", "report.final.PDF" }, { "length", "300" }, { "createdAt", "1400000000000" } });
    EXPECT_EQ(file->fileID(), "12");
    // The type keeps the case of the name here, unlike postFix below, so the two cannot be
    // compared directly.
    EXPECT_EQ(file->fileType(), "PDF");
    EXPECT_EQ(file->fileSize(), 300);
    EXPECT_DOUBLE_EQ(*file->fileCreatedTime(), 1400000000);
    EXPECT_EQ(WorkFile(Json { { "name", "report.final.PDF" } }).postFix(), "pdf");

    auto folder = OAFileCenterFile::initFromNetDiskFolders({ { "id", "D1" }, { "name", "我的" }, { "type", "2" } });
    EXPECT_TRUE(folder->isFolder());
    EXPECT_TRUE(folder->isPersonalFolder());
    EXPECT_EQ(folder->fileType(), "folder");
    EXPECT_EQ(folder->getIconImageName(), "oa_personal_folder.png");

    EXPECT_TRUE(OAFileCenterFile::instancesFromNetDiskFiles(Json::array()).empty());
    // The 1 is skipped as it is no object, while the empty object still becomes a folder without
    // an id. instancesFromArray is stricter and also drops the entry whose id is empty, and an
    // empty array gives it no list at all.
    EXPECT_EQ(OAFileCenterFile::instancesFromNetDiskFolders(Json::array({ 1, Json::object() })).size(), 1u);
    EXPECT_FALSE(OAFileCenterFile::instancesFromArray(Json::array()).has_value()) << "no list at all";
    EXPECT_EQ(OAFileCenterFile::instancesFromArray(Json::array({ { { "id", "a" } }, 3, { { "id", "" } } }))->size(), 1u);
}

TEST_F(FileModelsTest, SortingPutsFoldersFirstThenNamesWithoutCase)
{
    auto make = [](const std::string& name, bool folder) {
        auto file = std::make_shared<OAFileCenterFile>();
        file->setFileName(name);
        file->setIsFolder(folder);
        return file;
    };
    // Comparing bytes would put "B.doc" before "a.doc", since capitals come first in ASCII. The
    // folder "z" still goes ahead of both files.
    std::vector<std::shared_ptr<OAFileCenterFile>> files = { make("B.doc", false), make("z", true),
        make("a.doc", false), make("A", true) };
    OAFileCenterFile::sortFilesByName(files);
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f->fileName());
    EXPECT_EQ(names, (std::vector<std::string> { "A", "z", "a.doc", "B.doc" }));
}

TEST_F(FileModelsTest, RecordObjectReadsItsInvertedFlagAndIdDefaults)
{
    // The flag is inverted in the JSON: 1 means not created by me, and 0 or a missing member means
    // created by me. A missing id reads as 0, a null one as -1 and the text "77" as 77.
    struct Case {
        Json dict;
        std::int64_t id;
        bool own;
    } cases[] = {
        { Json::object({ { "carrierType", 101 } }), 0, true },
        { { { "id", nullptr }, { "createdByMe", 1 } }, -1, false },
        { { { "id", "77" }, { "createdByMe", 0 } }, 77, true },
    };
    for (const auto& c : cases) {
        OAFileCenterRecord record(c.dict);
        EXPECT_EQ(record.Id(), c.id) << c.dict;
        EXPECT_EQ(record.createdByMe(), c.own) << c.dict;
        // Writing out has to invert the flag back, or a saved record would change sides each time
        // it is read.
        EXPECT_EQ(record.dict()["createdByMe"], c.own ? 0 : 1) << c.dict;
    }
}

TEST_F(FileModelsTest, RecordRoundTripsThroughItsJsonText)
{
    const Json dict = { { "id", 9 }, { "carrierId", "P1" }, { "carrierType", 107 }, { "createdByMe", 1 },
        { "createdAt", 1400000000000 }, { "commentUsername", "王五" },
        { "fileMetaDataDTO", { { "id", "F1" }, { "name", "a.doc" }, { "length", 1 }, { "createdAt", 0 } } },
        { "scopeList", { { { "scopeId", "U1" }, { "scopeName", "张三" }, { "scopeType", 0 } } } } };
    OAFileCenterRecord record(dict);
    ASSERT_EQ(record.scopes().size(), 1u);
    EXPECT_EQ(record.scopes()[0]->name(), "张三");
    auto back = OAFileCenterRecord(Json::parse(record.jsonText()));
    EXPECT_EQ(back.jsonText(), record.jsonText());
    EXPECT_EQ(back.Id(), 9);
    EXPECT_EQ(back.carrierTypeDescription(), "日程");
    // nlohmann::json keeps object keys sorted, so the exact text can be compared whatever order
    // the members were set in.
    EXPECT_EQ(record.scropesJSON(), R"([{"scopeId":"U1","scopeName":"张三","scopeType":0}])");

    auto copied = record.copy();
    EXPECT_EQ(copied->commentUsername(), "") << "the comment user is not carried";
    // The copy gets a file object of its own but shares the scope objects, so a change to a scope
    // shows in both records.
    EXPECT_NE(copied->file(), record.file());
    EXPECT_EQ(copied->file()->fileID(), "F1");
    EXPECT_EQ(copied->scopes()[0], record.scopes()[0]);

    EXPECT_FALSE(OAFileCenterRecord::instancesFromArray(Json::array()).has_value());
    EXPECT_EQ(OAFileCenterRecord(Json { { "fileMetaDataDTO", "F1" } }).file(), nullptr);
}

TEST_F(FileModelsTest, SourceDescriptionNamesWhereTheFileCameFrom)
{
    auto scopes = [](std::initializer_list<const char*> names) {
        Json list = Json::array();
        for (const auto* name : names)
            list.push_back({ { "scopeName", name } });
        return list;
    };
    struct Case {
        int createdByMe;
        int carrierType;
        const char* commentUser;
        Json scopeList;
        std::string text;
    } cases[] = {
        { 1, 101, "", scopes({}), "" },
        { 1, 101, "", scopes({ "研发部" }), "来自研发部的汇报" },
        { 1, 103, "李四", scopes({ "研发部" }), "来自李四回复研发部的任务" },
        { 0, 107, "", scopes({}), "来自我的日程" },
        { 0, 107, "李四", scopes({}), "" },
        { 0, 107, "李四", scopes({ "张三" }), "来自李四回复张三的日程" },
        { 0, 104, "", scopes({ "甲" }), "发给甲的公告" },
        { 0, 104, "", scopes({ "甲", "乙" }), "发给甲、乙的公告" },
        { 0, 999, "李四", scopes({ "甲", "乙", "丙" }), "李四回复发给甲、乙等的??" },
    };
    for (const auto& c : cases) {
        OAFileCenterRecord record({ { "createdByMe", c.createdByMe }, { "carrierType", c.carrierType },
            { "commentUsername", c.commentUser }, { "scopeList", c.scopeList } });
        EXPECT_EQ(record.formatSourceDescription(), c.text) << c.text;
    }
    // A thread's record names where it came from and leaves out the carrier.
    auto thread = ThreadFileCenterRecord::instancesFromArray(
        Json::array({ { { "createdByMe", 1 }, { "scopeList", scopes({ "群聊" }) } } }));
    ASSERT_TRUE(thread && thread->size() == 1);
    EXPECT_EQ((*thread)[0]->formatSourceDescription(), "来自群聊");
}

TEST_F(FileModelsTest, ScopeNameFollowsTheDirectory)
{
    ContactLookup::Lookups lookups;
    // Knows one user, U1, and returns null for other ids, so both the found and the fallback name
    // can be tested.
    lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
        if (id != "U1")
            return nullptr;
        auto user = std::make_shared<QPAddressBookUser>();
        user->setUserID("U1");
        user->setFullName("张三丰");
        return user;
    };
    ContactLookup::install(lookups);
    auto known = OAFileCenterRecordScope::instanceFromDict({ { "scopeId", "U1" }, { "scopeName", "张三" } });
    // The directory's name replaces the one stored in the record, also when the scope is written
    // out. For an unknown id the stored name stays.
    EXPECT_EQ(known->name(), "张三丰");
    EXPECT_EQ(known->dict()["scopeName"], "张三丰");
    auto unknown = OAFileCenterRecordScope::instanceFromDict({ { "scopeId", "U9" }, { "scopeName", "旧名" } });
    EXPECT_EQ(unknown->name(), "旧名");
    EXPECT_EQ(OAFileCenterRecordScope::instanceFromDict({ { "scopeType", nullptr } })->type(), -1);
    // The lookup is shared by the process, so it has to go before other tests read scope names.
    ContactLookup::uninstall();
}

TEST_F(FileModelsTest, MixedFileItemsGiveIdsAndSortByName)
{
    auto file = OAFileCenterFile::instanceFromDict({ { "id", "F2" }, { "name", "b.doc" } });
    auto record = std::make_shared<OAFileCenterRecord>(
        Json { { "id", 31 }, { "fileMetaDataDTO", { { "id", "F1" }, { "name", "A.doc" } } } });
    // The last item is a null record: its file id is empty and toDicts leaves it out, which gives
    // two dicts for three items.
    std::vector<FileItem> items = { file, record, std::shared_ptr<OAFileCenterRecord>() };
    EXPECT_EQ(recordIdOfFileItem(items[0]), "F2");
    // A record answers with its own number as text, a plain file with its file id.
    // fileIdOfFileItem looks through the record to the file inside.
    EXPECT_EQ(recordIdOfFileItem(items[1]), "31");
    EXPECT_EQ(fileIdOfFileItem(items[1]), "F1");
    EXPECT_EQ(fileIdOfFileItem(items[2]), "");
    auto sorted = sortFileItemsByName({ items[0], items[1] });
    EXPECT_EQ(fileIdOfFileItem(sorted[0]), "F1");
    EXPECT_EQ(OAFileCenterFile::toDicts(items).size(), 2u);
}

TEST_F(FileModelsTest, NetDiskModelStartsEmptyWithItsOwnRecordId)
{
    NetDiskModel a, b;
    // 36 characters is the length of a UUID written with its hyphens. A fresh one per model keeps
    // two empty rows apart.
    EXPECT_EQ(a.recodeId().size(), 36u);
    EXPECT_NE(a.recodeId(), b.recodeId());
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.fileId(), "");
    EXPECT_EQ(a.percent(), 0);
    EXPECT_FALSE(a.isUpload() || a.isRefresh() || a.isPasue() || a.is4GNetWork() || a.isUploading());

    NetDiskModel row(Json { { "recodeId", "R1" }, { "percent", 0.5 }, { "uploadSpeed", 100 }, { "isUpload", 1 },
        { "fileSize", nullptr } });
    EXPECT_EQ(row.recodeId(), "R1");
    EXPECT_FLOAT_EQ(row.percent(), 0.5f);
    EXPECT_FLOAT_EQ(row.uploadSpeed(), 100);
    EXPECT_TRUE(row.isUpload());
    EXPECT_EQ(row.fileSize(), "");
    // The id is made up by the default constructor. Built from JSON that is no object, the model
    // has an empty one, so such rows cannot be told apart by it.
    EXPECT_EQ(NetDiskModel(Json("junk")).recodeId(), "");
}

} // namespace

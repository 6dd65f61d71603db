// Files as the net disk, the document centre, attachments and the upload
// state read them.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "files/FileCenterRecordList.h"
#include "files/FileItems.h"
#include "files/FilePreviewRules.h"
#include "files/NetDiskAccess.h"
#include "files/NetDiskModel.h"
#include "files/NetDiskSearch.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/OAFileCenterRecordScope.h"
#include "files/ThreadFileCenterRecord.h"
#include "files/UploadTask.h"
#include "files/WorkFile.h"

namespace {

// Runs for attachments built straight from an item and for those a listed file gives, so both ways
// of making a WorkFile face the same path check.
void readWorkFile(const WorkFile& file)
{
    WorkFile::getIconFilePath(file);
    // The server's id names the cached file: it must stay in the cache folder.
    const std::filesystem::path path(file.cachePath());
    // A slash in the name shifts the parent: for folder "c", "c/a/b" has parent "c/a" and fails.
    // "c/.." still has parent "c", which is why the two dot names are refused separately.
    fuzzCheck(path.parent_path() == std::filesystem::path(fileCacheDirectory()) && path.filename() != "."
            && path.filename() != "..",
        "an attachment's cache file stays in the cache folder");
    file.hasCached();
}

// Every reader gets the same items whatever kind they were meant for, so each also meets members
// and types it does not expect. Many results are dropped on purpose: those calls only have to
// return.
void fuzzFiles(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    // Whatever is not an array becomes a list of one, so a single object reaches the loops below
    // too; an empty array leaves them nothing to do.
    const Json items = value.is_array() ? value : Json::array({ value });

    std::vector<FileItem> entries;
    // value_or returns a vector by value, which the loop keeps alive after the optional is gone;
    // an empty optional simply gives no turns.
    for (const auto& file : OAFileCenterFile::instancesFromArray(items).value_or(
             std::vector<std::shared_ptr<OAFileCenterFile>> {}))
        entries.emplace_back(file);
    for (const auto& record : OAFileCenterRecord::instancesFromArray(items).value_or(
             std::vector<std::shared_ptr<OAFileCenterRecord>> {}))
        entries.emplace_back(record);
    // These come back as OAFileCenterRecord pointers, so further down they take the same variant
    // branch as the records above.
    for (const auto& record : ThreadFileCenterRecord::instancesFromArray(items).value_or(
             std::vector<std::shared_ptr<OAFileCenterRecord>> {}))
        entries.emplace_back(record);
    for (const auto& file : OAFileCenterFile::instancesFromNetDiskFiles(items))
        entries.emplace_back(file);
    for (const auto& file : OAFileCenterFile::instancesFromNetDiskFolders(items))
        entries.emplace_back(file);
    OAFileCenterRecordScope::instancesFromArray(items);
    // A search reply, picking or not: every hit is a whole file or folder.
    for (const bool filesOnly : { false, true })
        for (const auto& hit : NetDiskSearch::resultsFromReply(value, filesOnly))
            fuzzCheck(hit != nullptr && (!filesOnly || !hit->isFolder()), "a search hit came back empty or a folder");

    for (const auto& item : items) {
        const NetDiskModel model(item);
        const WorkFile attachment(item);
        readWorkFile(attachment);
        const UploadTask task = UploadTask::UploadTaskWithDic(item);
        // The second task is compared with the first, not with the item, because the first reading
        // may already have replaced values it could not use.
        const UploadTask again = UploadTask::UploadTaskWithDic(UploadTask::DicFromUploadTask(task));
        fuzzCheck(again.fileId() == task.fileId() && again.sentCount() == task.sentCount()
                && again.fileSize() == task.fileSize(),
            "a stored upload state reads back the same");
    }

    for (const auto& entry : sortFileItemsByName(entries)) {
        recordIdOfFileItem(entry);
        fileIdOfFileItem(entry);
        if (const auto file = fileOfFileItem(entry)) {
            file->jsonText();
            file->getIconImageName();
            file->fileUrl();
            // A file may give no attachment, so the pointer is tested before it is followed.
            if (const auto attachment = file->getWorkFile())
                readWorkFile(*attachment);
        }
        // get_if gives null when the entry holds the other alternative, so plain files pass over
        // this block.
        if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&entry)) {
            (*record)->jsonText();
            (*record)->scropesJSON();
            (*record)->formatSourceDescription();
            (*record)->copy();
        }
    }
    // Files and records go in together, so the writer has to handle both kinds in one list.
    OAFileCenterFile::toDicts(entries);

    // The document centre's list: each record once, newest first.
    FileCenterRecordList list;
    // The items are parsed anew for each page, so the second page brings different objects with
    // the same ids. Only a list that compares ids, not pointers, passes the check below.
    for (int page = 0; page < 2; ++page)
        list.addRecords(OAFileCenterRecord::instancesFromArray(items).value_or(
                            std::vector<std::shared_ptr<OAFileCenterRecord>> {}),
            1772442000);
    std::set<std::int64_t> ids;
    std::size_t grouped = 0;
    for (const auto& record : list.records())
        fuzzCheck(ids.insert(record->Id()).second, "a document is listed once");
    // The group sizes must add up to the list: with 5 records, groups of 2 and 3 pass, while a
    // record left out gives 4.
    for (std::size_t g = 0; g < list.groupCount(); ++g)
        grouped += list.group(g).size();
    fuzzCheck(grouped == list.records().size(), "every document is under one heading");

    // A listing's rights and ids: an id stays one segment of its path, and a
    // local address names only files the app wrote.
    const Json listing = value.is_object() ? value : Json::object();
    for (const auto& item : items) {
        const std::string id = jsonStringAtPath(item, "id");
        const Json access = netdiskaccess::AccessForItem(listing, id);
        for (int right = 0; right < 10; ++right)
            netdiskaccess::accessAryHasRight(access, right);
        netdiskaccess::GetMetaData(listing, id, true);
        netdiskaccess::isUsableName(jsonStringAtPath(item, "name"));
        const std::string path = netdiskaccess::listingPath(id, jsonStringAtPath(item, "sortType"));
        const auto query = path.find('?');
        // The search for "/" starts behind the fixed prefix. An unescaped id "a/b" puts a slash
        // before the "?" and fails; with no slash at all find gives npos, the largest value, which
        // passes. A raw "?" in the id would show up as a second one.
        fuzzCheck(query != std::string::npos && path.find('/', std::string("onlinedisk/show/").size()) > query
                && path.find('?', query + 1) == std::string::npos,
            "a folder id stays one segment of its listing path");
        if (const auto local = filepreview::acceptedLocalFile(jsonStringAtPath(item, "url")))
            fuzzCheck(local->rfind(std::filesystem::weakly_canonical(fileCacheDirectory()).string(), 0) == 0
                    || local->rfind(std::filesystem::weakly_canonical(chatImageCacheDirectory()).string(), 0) == 0,
                "only the app's own files are shown from the device");
    }
}

// The target is registered while this constant is initialised; nothing reads its value, hence
// maybe_unused.
[[maybe_unused]] const bool registeredFiles = registerFuzzTarget("files", fuzzFiles);

} // namespace

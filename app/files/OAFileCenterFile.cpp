/*
 * Turns server JSON into file and folder objects, writes them back as metadata JSON, and derives a
 * URL, an icon name and a WorkFile from their fields. There are two ways in: metadata objects go
 * through the keyed getters and need an id, while net-disk listing items go through the local
 * listing helpers and are accepted without one. The list builders only filter elements and hand
 * the rest to the matching single-item builder. On the way out, toDicts and jsonText both rest on
 * dict(), which takes its URL from fileUrl(), as getWorkFile does.
 */
#include "files/OAFileCenterFile.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "SDK/categories/StringToNumber.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <strings.h>

namespace {

// The result always holds a value, so a listing item without a moment does not end up with an
// unset time. "1500" gives 1.5.
std::optional<double> secondsFromMillisecondsText(std::string_view text)
{
    return doubleValue(text) / 1000;
}

// A listing item's member, found straight in the object: a folder's listing
// reads thousands of them.
const Json* listingMemberOf(const Json& item, const char* key)
{
    // The returned pointer leads into the item itself, so it is good only while that item lives
    // and is not changed.
    if (!item.is_object())
        return nullptr;
    const auto it = item.find(key);
    return it == item.end() ? nullptr : &*it;
}

std::string listingTextOf(const Json& item, const char* key)
{
    const Json* member = listingMemberOf(item, key);
    return member ? jsonDescription(*member) : std::string();
}

// Read as text where the member is not text already.
template <typename Read>
auto readListingTextOf(const Json& item, const char* key, Read read)
{
    const Json* member = listingMemberOf(item, key);
    if (member && member->is_string())
        return read(std::string_view(member->get_ref<const std::string&>()));
    const std::string text = member ? jsonDescription(*member) : std::string();
    return read(std::string_view(text));
}

} // namespace

// The type, version, creator and creation moment stay unset; time_ takes display text, which is
// separate from fileCreatedTime_.
OAFileCenterFile::OAFileCenterFile(const WorkFile& workFile)
    : fileID_(workFile.fileId())
    , fileName_(workFile.name())
    , fileSize_(workFile.length())
    , time_(workFile.time())
{
}

std::shared_ptr<OAFileCenterFile> OAFileCenterFile::instanceFromDict(const Json& dict)
{
    auto id = getStringValueForKey(dict, "id", "");
    // The id is the one required field; without it the caller gets null, which instancesFromArray
    // relies on to drop the element.
    if (!dict.is_object() || id.empty())
        return nullptr;
    auto file = std::make_shared<OAFileCenterFile>();
    file->fileID_ = std::move(id);
    file->fileName_ = getStringValueForKey(dict, "name", "");
    file->fileType_ = getStringValueForKey(dict, "type", "");
    file->fileVersion_ = getStringValueForKey(dict, "version", "");
    file->fileSize_ = getIntValueForKey(dict, "length", 0);
    // Milliseconds become seconds with the fraction kept: 1700000000123 gives 1700000000.123. A
    // missing key gives a set time of 0, not an unset one.
    file->fileCreatedTime_ = static_cast<double>(getLongLongValueValueForKey(dict, "createdAt", 0)) / 1000;
    file->creatorId_ = getStringValueForKey(dict, "creatorId", "");
    return file;
}

std::optional<std::vector<std::shared_ptr<OAFileCenterFile>>> OAFileCenterFile::instancesFromArray(const Json& array)
{
    // Callers must tell two results apart: no value for an empty or non-array input, and an empty
    // list when the array had elements but none gave a file.
    if (!array.is_array() || array.empty())
        return std::nullopt;
    std::vector<std::shared_ptr<OAFileCenterFile>> files;
    for (const auto& element : array)
        if (auto file = instanceFromDict(element))
            files.push_back(std::move(file));
    return files;
}

std::shared_ptr<OAFileCenterFile> OAFileCenterFile::initFromNetDiskFiles(const Json& item)
{
    auto file = std::make_shared<OAFileCenterFile>();
    file->fileID_ = listingTextOf(item, "id");
    file->fileName_ = listingTextOf(item, "name");
    // The type comes from the name's extension, so the name has to be read first; a "type" member
    // in the item is not consulted here.
    file->fileType_ = fileExtensionOf(file->fileName_);
    file->fileSize_ = readListingTextOf(item, "length", [](std::string_view text) { return intValue(text); });
    file->fileCreatedTime_ = readListingTextOf(item, "createdAt", secondsFromMillisecondsText);
    file->fileVersion_ = listingTextOf(item, "version");
    file->downloadTimes_ = listingTextOf(item, "downloadTimes");
    file->creatorId_ = listingTextOf(item, "creatorId");
    return file;
}

std::shared_ptr<OAFileCenterFile> OAFileCenterFile::initFromNetDiskFolders(const Json& item)
{
    auto folder = std::make_shared<OAFileCenterFile>();
    folder->fileID_ = listingTextOf(item, "id");
    folder->fileName_ = listingTextOf(item, "name");
    folder->fileCreatedTime_ = readListingTextOf(item, "createdOrUpdatedAt", secondsFromMillisecondsText);
    folder->creatorId_ = listingTextOf(item, "creatorId");
    // The comparison is made on the member's text, so an item without a type is an ordinary
    // folder.
    folder->isPersonalFolder_ = listingTextOf(item, "type") == "2";
    folder->fileType_ = "folder";
    folder->isFolder_ = true;
    return folder;
}

std::vector<std::shared_ptr<OAFileCenterFile>> OAFileCenterFile::instancesFromNetDiskFiles(const Json& array)
{
    std::vector<std::shared_ptr<OAFileCenterFile>> files;
    // Looping over a JSON object would visit its member values, so without this test an object
    // could be taken for a list of items.
    if (array.is_array())
        for (const auto& element : array)
            if (element.is_object())
                files.push_back(initFromNetDiskFiles(element));
    return files;
}

std::vector<std::shared_ptr<OAFileCenterFile>> OAFileCenterFile::instancesFromNetDiskFolders(const Json& array)
{
    std::vector<std::shared_ptr<OAFileCenterFile>> folders;
    if (array.is_array())
        for (const auto& element : array)
            if (element.is_object())
                folders.push_back(initFromNetDiskFolders(element));
    return folders;
}

Json OAFileCenterFile::toDicts(const std::vector<FileItem>& items)
{
    Json dicts = Json::array();
    // Items that yield no file are left out, so the result can be shorter than the input and
    // positions need not match.
    for (const auto& item : items)
        if (auto file = fileOfFileItem(item))
            dicts.push_back(file->dict());
    return dicts;
}

void OAFileCenterFile::sortFilesByName(std::vector<std::shared_ptr<OAFileCenterFile>>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        if (!a || !b)
            return false;
        // The folder flag decides before the name does, so a folder "z" comes ahead of a file "a".
        if (a->isFolder_ != b->isFolder_)
            return a->isFolder_;
        // Digits compare as characters, not as numbers: "a10.txt" sorts before "a2.txt".
        return strcasecmp(a->fileName_.c_str(), b->fileName_.c_str()) < 0;
    });
}

// Empty texts are left out, while length and createdAt are written even when 0. The folder flags,
// display time and download count are not written, so reading the object back with
// instanceFromDict gives a non-folder, and its URL is derived again from the id.
Json OAFileCenterFile::dict() const
{
    Json dict = Json::object();
    if (!fileID_.empty())
        dict["id"] = fileID_;
    if (auto url = fileUrl(); !url.empty())
        dict["url"] = std::move(url);
    if (!fileName_.empty())
        dict["name"] = fileName_;
    if (!fileType_.empty())
        dict["type"] = fileType_;
    if (!fileVersion_.empty())
        dict["version"] = fileVersion_;
    dict["length"] = fileSize_;
    // 0 for no moment, and for one whose milliseconds no integer holds.
    dict["createdAt"] = int64IfRepresentable(fileCreatedTime_ ? *fileCreatedTime_ * 1000 : 0).value_or(0);
    if (!creatorId_.empty())
        dict["creatorId"] = creatorId_;
    return dict;
}

std::string OAFileCenterFile::jsonText() const
{
    return jsonStringFromObject(dict());
}

std::shared_ptr<WorkFile> OAFileCenterFile::getWorkFile() const
{
    // The size is handed over as text, not as a number. The cache flag is set afterwards because
    // hasCached() is asked of the finished WorkFile.
    auto workFile = std::make_shared<WorkFile>(Json {
        { "name", fileName_ }, { "url", fileUrl() }, { "id", fileID_ }, { "length", std::to_string(fileSize_) } });
    workFile->setIsCache(workFile->hasCached());
    return workFile;
}

std::string OAFileCenterFile::getIconImageName() const
{
    // Folders are answered first, which spares them the WorkFile and its cache check.
    if (isFolder_)
        return isPersonalFolder_ ? "oa_personal_folder.png" : "oafolder.png";
    return WorkFile::getIconFilePath(*getWorkFile());
}

std::shared_ptr<OAFileCenterFile> OAFileCenterFile::copy() const
{
    // Fields are assigned one by one, so a field added to the class is missing from copies until
    // it is added here too.
    auto file = std::make_shared<OAFileCenterFile>();
    file->fileID_ = fileID_;
    file->fileName_ = fileName_;
    file->fileType_ = fileType_;
    file->fileSize_ = fileSize_;
    file->fileVersion_ = fileVersion_;
    file->fileCreatedTime_ = fileCreatedTime_;
    file->downloadTimes_ = downloadTimes_;
    file->creatorId_ = creatorId_;
    file->isFolder_ = isFolder_;
    return file;
}

std::string OAFileCenterFile::fileUrl() const
{
    // A URL given to setFileUrl has no effect on this result while an id is set.
    return fileID_.empty() ? fileUrl_ : resourceUrl(fileID_);
}

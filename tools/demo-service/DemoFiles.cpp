/*
 * Implements the demo net disk: a flat list of folders and files linked by parent id, with
 * visibility and rights worked out by climbing to the root, and a list of shared documents beside
 * it. readFilesSeed builds both lists, and needs the chats, posts and file contents in the state
 * before it runs. Requests pass through withDisk to a public method, which takes lock_, checks
 * existence, visibility and rights, and only then changes items_. The private helpers take no lock
 * and count on the caller holding it. File contents live in the world, not here, and are reached
 * through the Blobs callbacks under the file's id.
 */
#include "DemoFiles.h"

#include "DemoRoutes.h"
#include "DemoWorldState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/FakeRestService.h"

namespace {

using Answer = DemoNetDisk::Answer;

// The status ends up as the refusal code of the response. 403 is the default because missing
// rights are the usual case; callers pass 404, 400 or 409 for the others.
Answer refusedBecause(const std::string& message, const std::string& status = "403")
{
    Answer a;
    a.status = status;
    a.message = message;
    return a;
}

Answer done(Json data = Json::object())
{
    Answer a;
    a.data = std::move(data);
    return a;
}

// Missing fields, non-arrays and entries that are neither text nor integer are passed over, so a
// request without "files" or "folderIds" simply names none of that sort.
std::vector<std::string> idsIn(const Json& body, const char* key)
{
    std::vector<std::string> ids;
    if (!body.is_object() || !body.contains(key) || !body[key].is_array())
        return ids;
    for (const auto& v : body[key]) {
        if (v.is_string())
            ids.push_back(v.get<std::string>());
        else if (v.is_number_integer())
            ids.push_back(v.dump());
    }
    return ids;
}

// True for an empty name as well, since the search then finds no character at all.
bool blankName(const std::string& name)
{
    return name.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Rights: 0 upload, 1 new folder, 3 move, 5 rename, 6 delete, 7 settings,
// 8 write into.
constexpr int kUploadRight = 0;
constexpr int kCreateRight = 1;
constexpr int kMoveRight = 3;
constexpr int kRenameRight = 5;
constexpr int kDeleteRight = 6;
constexpr int kSettingsRight = 7;
// The target of a copy or move needs this right. An upload accepts either this one or the upload
// right.
constexpr int kWriteRight = 8;

} // namespace

// Takes over both lists as they are. readFilesSeed has already put in the root, checked the
// parents and numbered the documents.
DemoNetDisk::DemoNetDisk(std::vector<Item> items, std::vector<Document> documents)
    : items_(std::move(items))
    , documents_(std::move(documents))
{
}

const DemoNetDisk::Item* DemoNetDisk::find(const std::string& id) const
{
    for (const auto& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

// The pointer goes into items_ and is good only until the next push_back or erase. Code that adds
// or removes items has to copy what it needs or look the item up again.
DemoNetDisk::Item* DemoNetDisk::find(const std::string& id)
{
    for (auto& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Returns a copy, because a pointer into items_ could be invalid as soon as the lock is released.
std::optional<DemoNetDisk::Item> DemoNetDisk::item(const std::string& id) const
{
    std::lock_guard guard(lock_);
    const Item* found = find(id);
    return found ? std::optional<Item>(*found) : std::nullopt;
}

// A folder of type "2" belongs to its owner alone, wherever it lies. Otherwise the item directly
// under the root decides: its scope lists who may see it, and an empty scope means everyone.
// Deeper items ask their parent and their own scope is not read, so a file three levels down is as
// visible as its top folder. An item whose parent cannot be found is hidden.
bool DemoNetDisk::visible(const Item& item, const std::string& userId) const
{
    if (item.type == "2" && item.folder)
        return item.owner == userId;
    if (item.parent == kRootId || item.parent.empty())
        return item.scope.empty() || std::find(item.scope.begin(), item.scope.end(), userId) != item.scope.end();
    const Item* parent = find(item.parent);
    return parent && visible(*parent, userId);
}

// The user's own entry replaces the "*" entry and is not combined with it: with "*" at "000000001"
// and the user at "100000000", the user may upload but not write into. If neither entry exists,
// the parent is asked, and so on up to the root, which is seeded with a "*" entry that ends the
// climb.
bool DemoNetDisk::has(const Item& item, const std::string& userId, int right) const
{
    auto it = item.access.find(userId);
    if (it == item.access.end())
        it = item.access.find("*");
    if (it == item.access.end()) {
        // What has no rights of its own has those of its folder.
        const Item* parent = find(item.parent);
        return parent ? has(*parent, userId, right) : false;
    }
    // A right beyond the end of the text counts as not given.
    return static_cast<std::size_t>(right) < it->second.size() && it->second[static_cast<std::size_t>(right)] == '1';
}

// Sends the rights after inheritance, in the order of their numbers, so the client need not know
// where a right came from.
Json DemoNetDisk::accessJson(const Item& item, const std::string& userId) const
{
    Json access = Json::array();
    for (int right = 0; right < 9; ++right)
        access.push_back(has(item, userId, right) ? "1" : "0");
    return access;
}

// Numbers go out as texts. Folders and files carry different fields, and the time is called
// "createdOrUpdatedAt" for a folder but "createdAt" for a file.
Json DemoNetDisk::itemJson(const Item& item, const std::string& userId) const
{
    Json json = { { "id", item.id }, { "name", item.name }, { "access", accessJson(item, userId) },
        { "creatorId", item.creator } };
    if (item.folder) {
        json["type"] = item.type;
        json["createdOrUpdatedAt"] = std::to_string(item.createdMs);
        json["viewableScopeInfo"] = Json::array();
        for (const auto& id : item.scope)
            json["viewableScopeInfo"].push_back({ { "id", id }, { "contactType", "0" } });
    } else {
        json["length"] = std::to_string(item.length);
        json["createdAt"] = std::to_string(item.createdMs);
        // The field is left out until the first download.
        if (item.downloads > 0)
            json["downloadTimes"] = std::to_string(item.downloads);
        json["version"] = "1";
    }
    return json;
}

// A folder the user may not see is answered just like one that does not exist. The root skips the
// visibility test, so everyone can open it.
Answer DemoNetDisk::listing(const std::string& userId, const std::string& folderId, const std::string& sortType) const
{
    std::lock_guard guard(lock_);
    const Item* folder = find(folderId);
    if (!folder || !folder->folder || (folderId != kRootId && !visible(*folder, userId)))
        return refusedBecause("文件夹不存在", "404");
    std::vector<const Item*> folders;
    std::vector<const Item*> files;
    // The test against kRootId keeps the root from being listed as its own child. The pointers
    // collected here stay valid because the lock is held and items_ does not change until the
    // answer is built.
    for (const auto& item : items_)
        if (item.parent == folderId && item.id != kRootId && visible(item, userId))
            (item.folder ? folders : files).push_back(&item);
    // Sort type "2" puts the newest first and falls back to the name for equal times; other values
    // sort by name, byte by byte.
    auto order = [&](const Item* a, const Item* b) {
        if (sortType == "2" && a->createdMs != b->createdMs)
            return a->createdMs > b->createdMs;
        return a->name < b->name;
    };
    std::sort(folders.begin(), folders.end(), order);
    std::sort(files.begin(), files.end(), order);
    Json data = { { "id", folder->id }, { "name", folder->name }, { "access", accessJson(*folder, userId) },
        { "children", Json::array() }, { "fileMetaDataDTOs", Json::array() } };
    for (const Item* item : folders)
        data["children"].push_back(itemJson(*item, userId));
    for (const Item* item : files)
        data["fileMetaDataDTOs"].push_back(itemJson(*item, userId));
    return done(data);
}

Answer DemoNetDisk::search(const std::string& userId, const std::string& keyword, const std::string& folderId) const
{
    std::lock_guard guard(lock_);
    if (keyword.empty())
        return refusedBecause("请输入搜索内容", "400");
    // No folder given means the whole disk.
    const std::string within = folderId.empty() ? std::string(kRootId) : folderId;
    const Item* folder = find(within);
    if (!folder || !folder->folder || (within != kRootId && !visible(*folder, userId)))
        return refusedBecause("文件夹不存在", "404");
    Json data = { { "folders", Json::array() }, { "fileMetaDataDTOs", Json::array() } };
    // The name has to contain the keyword exactly, upper and lower case included. The folder being
    // searched is not a result of its own search, although isInside would count it as inside
    // itself.
    for (const auto& item : items_) {
        if (item.id == kRootId || item.id == within || item.name.find(keyword) == std::string::npos)
            continue;
        if (!isInside(item.id, within) || !reachable(item, userId))
            continue;
        data[item.folder ? "folders" : "fileMetaDataDTOs"].push_back(itemJson(item, userId));
    }
    return done(data);
}

// An empty keyword is found in any name and so returns each file the user can reach. The items are
// copies that may be used after the lock is released.
std::vector<DemoNetDisk::Item> DemoNetDisk::filesSeenBy(const std::string& userId, const std::string& keyword) const
{
    std::lock_guard guard(lock_);
    std::vector<Item> seen;
    for (const auto& item : items_)
        if (!item.folder && item.name.find(keyword) != std::string::npos && reachable(item, userId))
            seen.push_back(item);
    return seen;
}

// Stricter than visible, which stops at the first folder that decides. A type "2" folder is
// visible to its owner even inside a folder hidden from him; walking up and testing each level
// leaves such an item out of search results.
bool DemoNetDisk::reachable(const Item& item, const std::string& userId) const
{
    for (const Item* at = &item; at && at->id != kRootId; at = find(at->parent))
        if (!visible(*at, userId) || at->parent == at->id)
            return false;
    return true;
}

// Raises the counter, so it must be called with the lock held. Ids run ND1, ND2 and so on if the
// counter starts at 0.
std::string DemoNetDisk::newId()
{
    return "ND" + std::to_string(++nextId_);
}

Answer DemoNetDisk::create(const std::string& userId, const Json& body)
{
    std::lock_guard guard(lock_);
    const std::string name = demoTextAt(body, "name");
    std::string parentId = demoTextAt(body, "parentId");
    // A request without a parent creates the folder at the top of the disk.
    if (parentId.empty())
        parentId = kRootId;
    const Item* parent = find(parentId);
    if (!parent || !parent->folder)
        return refusedBecause("文件夹不存在", "404");
    if (blankName(name))
        return refusedBecause("文件夹名称不能为空", "400");
    if (!has(*parent, userId, kCreateRight))
        return refusedBecause("你没有在此新建文件夹的权限");
    // Only folders in the same parent are compared, so a file of that name is no obstacle.
    for (const auto& item : items_)
        if (item.parent == parentId && item.folder && item.name == name)
            return refusedBecause("已存在同名文件夹", "409");
    Item folder;
    folder.id = newId();
    folder.name = name;
    folder.parent = parentId;
    folder.folder = true;
    // Only a folder directly under the root can be type "0"; deeper ones get "1" whatever was
    // asked for.
    folder.type = parentId == kRootId ? (demoTextAt(body, "type") == "0" ? "0" : "1") : "1";
    folder.scope = idsIn(body, "viewableScope");
    // A top folder gets rights of its own. "100000001" lets everyone upload and write into a type
    // "1" folder, "000000000" gives others nothing in a type "0" one, and the creator gets all
    // nine rights. A deeper folder is left without entries, so has takes its rights from the
    // parent.
    if (parentId == kRootId)
        folder.access = { { "*", folder.type == "0" ? "000000000" : "100000001" }, { userId, "111111111" } };
    folder.createdMs = demoworld::nowMs();
    folder.creator = userId;
    // May move the whole list in memory, which makes the parent pointer unusable from here on.
    items_.push_back(folder);
    return done({ { "id", folder.id }, { "name", folder.name } });
}

// Name, scope and type are replaced together, so the client has to send all three. A request
// without viewableScope empties the scope, which opens a top folder to everyone.
Answer DemoNetDisk::updateFolder(const std::string& userId, const std::string& folderId, const Json& body)
{
    std::lock_guard guard(lock_);
    Item* folder = find(folderId);
    if (!folder || !folder->folder || !visible(*folder, userId))
        return refusedBecause("文件夹不存在", "404");
    if (!has(*folder, userId, kSettingsRight))
        return refusedBecause("你没有设置该文件夹的权限");
    const std::string name = demoTextAt(body, "name");
    if (blankName(name))
        return refusedBecause("文件夹名称不能为空", "400");
    folder->name = name;
    folder->scope = idsIn(body, "viewableScope");
    folder->type = demoTextAt(body, "type") == "0" ? "0" : "1";
    return done();
}

// Needs only the rename right, while updateFolder needs the settings right and also touches scope
// and type.
Answer DemoNetDisk::renameFolder(const std::string& userId, const std::string& folderId, const Json& body)
{
    std::lock_guard guard(lock_);
    Item* folder = find(folderId);
    if (!folder || !folder->folder || !visible(*folder, userId))
        return refusedBecause("文件夹不存在", "404");
    if (!has(*folder, userId, kRenameRight))
        return refusedBecause("你没有重命名的权限");
    const std::string name = demoTextAt(body, "name");
    if (blankName(name))
        return refusedBecause("名称不能为空", "400");
    folder->name = name;
    return done();
}

// The file is named in the body by "fileId", not in the path as folders are. A folder's id is
// answered with 404 here.
Answer DemoNetDisk::renameFile(const std::string& userId, const Json& body)
{
    std::lock_guard guard(lock_);
    Item* file = find(demoTextAt(body, "fileId"));
    if (!file || file->folder || !visible(*file, userId))
        return refusedBecause("文件不存在", "404");
    if (!has(*file, userId, kRenameRight))
        return refusedBecause("你没有重命名的权限");
    const std::string name = demoTextAt(body, "newFileName");
    if (blankName(name))
        return refusedBecause("名称不能为空", "400");
    file->name = name;
    return done();
}

// An item counts as inside itself. copyOrMove relies on this to refuse putting a folder into
// itself as well as into one of its subfolders. An unknown id is inside nothing.
bool DemoNetDisk::isInside(const std::string& id, const std::string& folderId) const
{
    for (const Item* at = find(id); at; at = find(at->parent)) {
        if (at->id == folderId)
            return true;
        if (at->parent == at->id)
            break;
    }
    return false;
}

// Files and folders both make a name taken. The number goes before the last extension: "a.pdf"
// becomes "a(1).pdf", then "a(2).pdf", and "a.tar.gz" becomes "a.tar(1).gz".
std::string DemoNetDisk::freeName(const std::string& folderId, const std::string& name) const
{
    auto taken = [&](const std::string& candidate) {
        for (const auto& item : items_)
            if (item.parent == folderId && item.name == candidate)
                return true;
        return false;
    };
    const auto dot = name.rfind('.');
    // A name that starts with its only dot has no extension, so ".env" becomes ".env(1)" and not
    // "(1).env".
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string candidate = name;
    for (int n = 1; taken(candidate); ++n)
        candidate = base + "(" + std::to_string(n) + ")" + ext;
    return candidate;
}

// Copies a file, or a folder with all it holds, as the user's own new items. The caller has to
// rule out a target inside the source beforehand, since the copy would otherwise become one of the
// children to be copied.
void DemoNetDisk::copyInto(const Item& item, const std::string& to, const std::string& name, const std::string& userId,
    const Blobs& blobs)
{
    Item copy = item;
    copy.parent = to;
    copy.name = name;
    copy.createdMs = demoworld::nowMs();
    copy.creator = userId;
    copy.downloads = 0;
    // The copy takes its rights from the folder it lands in, not from where it came from.
    copy.access.clear();
    if (copy.folder) {
        copy.id = newId();
        // Saved before the push_back, which may move the list and with it an item that was passed
        // by reference.
        const std::string source = item.id;
        items_.push_back(copy);
        // The children are copied out first because each recursive call adds to items_, which
        // would break a loop running over it.
        std::vector<Item> children;
        for (const auto& child : items_)
            if (child.parent == source)
                children.push_back(child);
        for (const auto& child : children)
            copyInto(child, copy.id, child.name, userId, blobs);
        return;
    }
    auto bytes = blobs.bytesOf ? blobs.bytesOf(item.id) : std::nullopt;
    // A file's id is also the key of its content, so the copy needs content stored under an id of
    // its own. Missing bytes are stored as empty content. Without a store callback the copy only
    // gets a fresh disk id.
    copy.id = blobs.store ? blobs.store(bytes.value_or(std::string())) : newId();
    items_.push_back(copy);
}

// Removes the children before the item itself. Their ids are collected first, as the recursion
// erases from the list being searched. An id that is already gone does nothing.
void DemoNetDisk::removeTree(const std::string& id)
{
    std::vector<std::string> children;
    for (const auto& item : items_)
        if (item.parent == id && item.id != id)
            children.push_back(item.id);
    for (const auto& child : children)
        removeTree(child);
    std::erase_if(items_, [&](const Item& item) { return item.id == id; });
}

// Checks the target and every named item before the first change, so a refusal leaves the disk as
// it was. Without an option, items whose name is taken are reported back and the rest are carried
// out; the client can then repeat the request with option 1 to keep both or 2 to replace.
Answer DemoNetDisk::copyOrMove(const std::string& userId, const Json& body, bool move, std::optional<int> option,
    const Blobs& blobs)
{
    std::lock_guard guard(lock_);
    const std::string to = demoTextAt(body, "to");
    const Item* target = find(to);
    if (!target || !target->folder || (to != kRootId && !visible(*target, userId)))
        return refusedBecause("目标文件夹不存在", "404");
    if (!has(*target, userId, kWriteRight))
        return refusedBecause("你没有写入该文件夹的权限");
    std::vector<std::string> ids = idsIn(body, "folderIds");
    for (const auto& id : idsIn(body, "files"))
        ids.push_back(id);
    std::vector<const Item*> moving;
    for (const auto& id : ids) {
        const Item* item = find(id);
        if (!item || !visible(*item, userId))
            return refusedBecause("文件不存在", "404");
        if (move && !has(*item, userId, kMoveRight))
            return refusedBecause("你没有移动“" + item->name + "”的权限");
        // Applies to copying too, where copyInto would otherwise meet its own copy among the
        // children.
        if (item->folder && isInside(to, item->id))
            return refusedBecause("不能将文件夹移动或复制到它自己里面", "400");
        moving.push_back(item);
    }
    Json conflicts = { { "hasDuplicate", "1" }, { "from", demoTextAt(body, "from") }, { "to", to },
        { "files", Json::array() }, { "folders", Json::array() } };
    // Works on copies from here on, because removeTree and copyInto shift items_ and would leave
    // the pointers in moving dangling.
    std::vector<Item> work;
    for (const Item* item : moving)
        work.push_back(*item);
    for (const Item& item : work) {
        const Item* existing = nullptr;
        // A conflict is an item of the same name and the same kind in the target, so a file "a"
        // and a folder "a" do not clash. Moving an item to the folder it is already in does not
        // clash with itself, but copying it there does; with option 1 such a copy of "a.txt"
        // becomes "a(1).txt".
        for (const auto& other : items_)
            if (other.parent == to && other.name == item.name && other.folder == item.folder && (!move || other.id != item.id))
                existing = &other;
        if (existing && !option) {
            const char* time = item.folder ? "createdOrUpdatedAt" : "createdAt";
            // Both sides go out with time and size so that the user can compare them. The size is
            // an empty text for folders.
            conflicts[item.folder ? "folders" : "files"].push_back(
                { { "exist", { { "name", existing->name }, { time, std::to_string(existing->createdMs) },
                                 { "length", item.folder ? "" : std::to_string(existing->length) } } },
                    { "toMoveOrCopy", { { "id", item.id }, { time, std::to_string(item.createdMs) },
                                          { "length", item.folder ? "" : std::to_string(item.length) } } } });
            continue;
        }
        std::string name = item.name;
        if (existing && option == 2) {
            // A copy of the id, because existing->id is destroyed while removeTree, which takes a
            // reference, is still using it.
            const std::string gone = existing->id;
            removeTree(gone);
        } else if (existing) {
            name = freeName(to, item.name);
        }
        if (move) {
            // Looked up again, since a removal just before may have shifted the list. Only the
            // parent and name change; children follow because they refer to the folder by id.
            if (Item* moved = find(item.id)) {
                moved->parent = to;
                moved->name = name;
            }
        } else {
            copyInto(item, to, name, userId, blobs);
        }
    }
    // Both answers are successes to the client, which has to read "hasDuplicate" to learn whether
    // anything was left undone.
    if (!conflicts["files"].empty() || !conflicts["folders"].empty())
        return done(conflicts);
    return done({ { "hasDuplicate", "0" } });
}

Answer DemoNetDisk::remove(const std::string& userId, const Json& body)
{
    std::lock_guard guard(lock_);
    std::vector<std::string> ids = idsIn(body, "folderIds");
    for (const auto& id : idsIn(body, "files"))
        ids.push_back(id);
    // Checks all items first, so one without the delete right keeps the whole request from
    // removing anything.
    for (const auto& id : ids) {
        const Item* item = find(id);
        if (!item || !visible(*item, userId))
            return refusedBecause("文件不存在", "404");
        if (!has(*item, userId, kDeleteRight))
            return refusedBecause("你没有删除“" + item->name + "”的权限");
    }
    // A folder and a file inside it may be named together: the folder takes the file along, and
    // the later call for the file finds nothing to do.
    for (const auto& id : ids)
        removeTree(id);
    return done();
}

// Puts content that was uploaded earlier into a folder; the request carries only the content ids
// in "fileList".
Answer DemoNetDisk::registerFiles(const std::string& userId, const Json& body, const Blobs& blobs)
{
    std::lock_guard guard(lock_);
    const std::string folderId = demoTextAt(body, "folderId");
    const Item* folder = find(folderId);
    if (!folder || !folder->folder || (folderId != kRootId && !visible(*folder, userId)))
        return refusedBecause("文件夹不存在", "404");
    if (!has(*folder, userId, kUploadRight) && !has(*folder, userId, kWriteRight))
        return refusedBecause("你没有写入该文件夹的权限");
    for (const auto& id : idsIn(body, "fileList")) {
        auto bytes = blobs.bytesOf ? blobs.bytesOf(id) : std::nullopt;
        if (!bytes)
            return refusedBecause("文件不存在", "404");
        // The name comes from a shared document with this id, then, with preference, from a disk
        // item with it. If neither knows the id, one is made up from it.
        std::string name;
        for (const auto& document : documents_)
            if (demoTextAt(document.file, "id") == id)
                name = demoTextAt(document.file, "name");
        if (const Item* known = find(id))
            name = known->name;
        if (name.empty())
            name = "上传的文件-" + id + ".jpg";
        Item file;
        // An id already on the disk gets its bytes stored again under a new one, so that two items
        // do not share an id and find stays unambiguous. A first-time id is used as it is.
        file.id = find(id) ? blobs.store(*bytes) : id;
        file.name = freeName(folderId, name);
        file.parent = folderId;
        file.length = static_cast<std::int64_t>(bytes->size());
        file.createdMs = demoworld::nowMs();
        file.creator = userId;
        items_.push_back(file);
    }
    return done();
}

// An unknown id is passed over and still answered as a success.
Answer DemoNetDisk::countDownload(const std::string& fileId)
{
    std::lock_guard guard(lock_);
    if (Item* file = find(fileId))
        ++file->downloads;
    return done();
}

// Pages backwards by id: a negative below starts at the newest, otherwise only smaller ids are
// returned. With ids 101 to 150 and a count of 20, the first page is 150 to 131, and below = 131
// gives 130 to 111. An empty groupChat means documents from anywhere, and an empty member list
// means everyone sees the document.
Answer DemoNetDisk::documents(const std::string& userId, std::int64_t below, int count, const std::string& groupChat) const
{
    std::lock_guard guard(lock_);
    std::vector<const Document*> shown;
    for (const auto& document : documents_) {
        if (below >= 0 && document.id >= below)
            continue;
        if (!groupChat.empty() && document.groupChat != groupChat)
            continue;
        if (!document.members.empty()
            && std::find(document.members.begin(), document.members.end(), userId) == document.members.end())
            continue;
        shown.push_back(&document);
    }
    // Sorted before it is cut, so the newest ones stay. A count of 0 or less sets no limit.
    std::sort(shown.begin(), shown.end(), [](const Document* a, const Document* b) { return a->id > b->id; });
    if (count > 0 && shown.size() > static_cast<std::size_t>(count))
        shown.resize(static_cast<std::size_t>(count));
    Json items = Json::array();
    for (const Document* d : shown)
        items.push_back({ { "id", d->id }, { "carrierId", d->carrierId }, { "carrierType", d->carrierType },
            { "createdByMe", d->from == userId ? 0 : 1 }, { "createdAt", d->createdMs }, { "fileMetaDataDTO", d->file },
            { "scopeList", Json::array() } });
    return done({ { "items", items } });
}

// --- The subsystem ---

namespace {

// Insists on exactly nine characters, one for each right number 0 to 8, so that a slip in the seed
// is reported with its place and does not silently take a right away.
std::string accessText(const Json& value, const std::string& where)
{
    if (!value.is_string() || value.get<std::string>().size() != 9
        || value.get<std::string>().find_first_not_of("01") != std::string::npos)
        demoworld::fail(where, "a right list is nine \"0\" or \"1\"");
    return value.get<std::string>();
}

// "text" (the file's text), "picture" ({"width","height","colour"}) or
// "bytes" (that many bytes of a pattern) give a file its content.
std::string seedFileBytes(const Json& entry, const std::string& at, DemoWorld::State& state, std::string& id)
{
    // readSeedAttachment supplies the id of the picture, and its bytes are then read from the
    // state's files under that id.
    if (entry.contains("picture")) {
        demoworld::SeedAttachment attachment;
        demoworld::readSeedAttachment(entry, at, state, attachment);
        id = attachment.content["id"].get<std::string>();
        return state.files[id];
    }
    std::string bytes;
    if (entry.contains("bytes")) {
        // A value that is not an integer becomes -1 and so fails the same range test.
        const auto size = entry["bytes"].is_number_integer() ? entry["bytes"].get<std::int64_t>() : -1;
        if (size < 0 || size > (64 << 20))
            demoworld::fail(at, "\"bytes\" must be 0 to 64 MiB");
        bytes.resize(static_cast<std::size_t>(size));
        // Runs through a to z and starts again, so byte 26 is "a" once more. The content is the
        // same on each start.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
    } else {
        bytes = entry.value("text", std::string());
    }
    // Numbered by how many contents the state holds: with 12 present, the next is "nd-file-13".
    id = "nd-file-" + std::to_string(state.files.size() + 1);
    state.files[id] = bytes;
    return bytes;
}

// A one-page PDF of a title and a line of text, so that a seeded ".pdf"
// is one the preview can show: Chinese through the PDF's standard Song
// font, which viewers bring themselves.
std::string ucs2Hex(const std::string& utf8)
{
    static const char* digits = "0123456789ABCDEF";
    // Decodes UTF-8 by hand into four hex digits per character, the two-byte codes that the
    // UniGB-UCS2-H encoding expects. "A" gives 0041. "中" is E4 B8 AD: the lead byte leaves 4,
    // adding 38 gives 138, adding 2D gives 4E2D.
    std::string hex;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        // The lead byte tells how many bytes follow: from F0 three, from E0 two, from C0 one,
        // below that none.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
        // The bound stops at the end of the text, so a sequence cut short does not read past it.
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        // Four digits cannot hold a code above FFFF, such as an emoji, so a question mark takes
        // its place.
        if (code > 0xFFFF)
            code = 0x3F;
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += digits[(code >> shift) & 0xF];
    }
    return hex;
}

std::string demoPdf(const std::string& title, const std::string& text)
{
    // The page is 842 high, so the blue band from 770, 72 high, reaches the top edge. The title
    // stands in it in white and the text below in dark grey. Each Tj draws a single line: a line
    // break in the text does not start a new one, and long text is not wrapped.
    const std::string content = "0.157 0.533 0.898 rg 0 770 595 72 re f\n"
        "BT 1 1 1 rg /F1 26 Tf 48 795 Td <" + ucs2Hex(title) + "> Tj ET\n"
        "BT 0.2 0.2 0.2 rg /F1 16 Tf 48 720 Td <" + ucs2Hex(text) + "> Tj ET\n";
    // The position in this list fixes the object number, counted from 1, and the "n 0 R"
    // references rely on it: 3 is the page, 4 its contents, 5 the font. Inserting or moving an
    // entry means renumbering them.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1)"
        " /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>",
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] /ItalicAngle 0"
        " /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, because the cross-reference table needs the byte at
        // which "n 0 obj" begins.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes the free entry 0, so seven objects give "0 8".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        // The format demands exactly 20 bytes per entry, which is why a space stands before the
        // line break: 10 digits, a space, 5 digits, a space, "n", a space and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Builds the disk and the document list and hands them to the state. Chats, posts and their files
// have to be read before this, as the documents are gathered from them.
void readFilesSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    // The state then has no disk, and withDisk answers its routes with 404.
    if (!seed.json.contains("netDisk"))
        return;
    const Json& disk = seed.json["netDisk"];
    std::vector<DemoNetDisk::Item> items;
    DemoNetDisk::Item root;
    root.id = DemoNetDisk::kRootId;
    root.name = "网盘";
    root.folder = true;
    // Without "rootAccess" nobody has rights at the root. If it is given, it has to include "*",
    // the entry on which the climb in has ends for users not named there.
    root.access = { { "*", disk.contains("rootAccess") ? accessText(disk["rootAccess"]["*"], "netDisk.rootAccess") : "000000000" } };
    if (disk.contains("rootAccess"))
        for (auto& [user, rights] : disk["rootAccess"].items())
            root.access[user] = accessText(rights, "netDisk.rootAccess." + user);
    items.push_back(root);
    const Json& folders = demoworld::requiredArray(disk, "folders", "netDisk");
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const Json& f = folders[i];
        const std::string at = "netDisk.folders[" + std::to_string(i) + "]";
        DemoNetDisk::Item folder;
        folder.id = demoworld::requiredText(f, "id", at);
        folder.name = demoworld::requiredText(f, "name", at);
        // A folder without a parent lies directly under the root.
        folder.parent = f.contains("parent") ? demoworld::requiredText(f, "parent", at) : DemoNetDisk::kRootId;
        folder.folder = true;
        folder.type = f.value("type", std::string("1"));
        // Matters only for type "2", where visible compares the user with it.
        folder.owner = f.value("owner", std::string());
        folder.scope = f.contains("scope") ? demoworld::idList(f, "scope", at) : std::vector<std::string> {};
        if (f.contains("access"))
            for (auto& [user, rights] : f["access"].items())
                folder.access[user] = accessText(rights, at + ".access." + user);
        folder.createdMs = seed.startMs - demoworld::minutesAgoMs(f, at);
        folder.creator = f.value("creator", std::string("1001"));
        items.push_back(folder);
    }
    const Json& files = demoworld::requiredArray(disk, "files", "netDisk");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Json& f = files[i];
        const std::string at = "netDisk.files[" + std::to_string(i) + "]";
        DemoNetDisk::Item file;
        // Also fills in file.id, the key under which the content was put into the state.
        const std::string bytes = seedFileBytes(f, at, state, file.id);
        file.name = demoworld::requiredText(f, "name", at);
        file.parent = demoworld::requiredText(f, "folder", at);
        file.length = static_cast<std::int64_t>(bytes.size());
        file.createdMs = seed.startMs - demoworld::minutesAgoMs(f, at);
        file.creator = f.value("creator", std::string("1001"));
        file.downloads = f.value("downloads", 0);
        items.push_back(file);
    }
    // Checked only after everything is read, so a folder may name a parent that comes later in the
    // seed.
    for (const auto& item : items)
        if (item.id != DemoNetDisk::kRootId
            && std::none_of(items.begin(), items.end(), [&](const auto& f) { return f.folder && f.id == item.parent; }))
            demoworld::fail("netDisk", "\"" + item.name + "\" lies in the unknown folder \"" + item.parent + "\"");

    // The documents: every file shared in a chat or a post, oldest first.
    // A seeded ".pdf" becomes a PDF of its text.
    std::vector<DemoNetDisk::Document> documents;
    for (auto& chat : state.chats)
        for (auto& message : chat.messages) {
            if (message.contentType != "4")
                continue;
            // Parsing without exceptions: broken content gives a value that is not an object, and
            // name and id stay empty.
            Json content = Json::parse(message.content, nullptr, false);
            const std::string name = content.is_object() ? demoTextAt(content, "name") : std::string();
            const std::string fileId = content.is_object() ? demoTextAt(content, "id") : std::string();
            // Looks the id up first, because indexing state.files with an unknown one would create
            // an empty entry.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0 && state.files.count(fileId)) {
                std::string& bytes = state.files[fileId];
                // Content that already starts with "%PDF" is kept, so a file shared in two chats
                // is converted once and not wrapped a second time.
                if (bytes.rfind("%PDF", 0) != 0)
                    bytes = demoPdf(name.substr(0, name.size() - 4), bytes);
                // The PDF is longer than the text it came from, so the length in the message is
                // corrected along with it. This is also done for the second message that shares
                // the file.
                content["length"] = std::to_string(bytes.size());
                message.content = content.dump();
            }
            DemoNetDisk::Document d;
            // A group's document points to the chat, one from a direct chat to the message. The
            // empty groupChat keeps the latter out of the lists of single groups.
            d.carrierId = chat.group ? chat.id : message.id;
            d.carrierType = 0;
            d.groupChat = chat.group ? chat.id : std::string();
            d.members = chat.members;
            d.from = message.sourceId;
            d.createdMs = message.createdMs;
            // Parsed again so that the document carries the corrected length.
            d.file = Json::parse(message.content, nullptr, false);
            documents.push_back(std::move(d));
        }
    for (const auto& post : state.posts)
        for (const auto& file : post.files) {
            // No members are set, so documents() shows a post's files to everyone.
            DemoNetDisk::Document d;
            d.carrierId = post.id;
            d.carrierType = std::atoll(post.objectType.c_str());
            d.from = post.from;
            d.createdMs = post.createdMs;
            d.file = file;
            documents.push_back(std::move(d));
        }
    // Ids are given out after sorting by time, from 101 up, so a higher id is never older. The
    // paging in documents() depends on that.
    std::stable_sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) { return a.createdMs < b.createdMs; });
    std::int64_t id = 100;
    for (auto& d : documents)
        d.id = ++id;
    state.netDisk = std::make_shared<DemoNetDisk>(std::move(items), std::move(documents));
}

// Clamps on its own, whatever the route has checked before.
void DemoNetDisk::setUploadDelay(double seconds)
{
    std::lock_guard guard(lock_);
    uploadDelay_ = std::clamp(seconds, 0.0, 30.0);
}

double DemoNetDisk::uploadDelay() const
{
    std::lock_guard guard(lock_);
    return uploadDelay_;
}

void addFilesRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Status "0" means success; any other becomes the refusal's code along with its message.
    auto answer = [](const DemoNetDisk::Answer& a) {
        return a.status == "0" ? demoOk(a.data) : demoRefused(a.status, a.message);
    };
    // Makes the callbacks through which the disk reads and stores contents in the world. They are
    // called while the disk's lock is held.
    auto blobs = [service] {
        return DemoNetDisk::Blobs { [service](const std::string& id) { return service.world.fileBytes(id); },
            [service](std::string bytes) { return service.world.storeFile(std::move(bytes)); } };
    };
    // Wraps each handler with what they share: fetching the disk, answering when there is none and
    // turning the result into a reply. The local shared pointer keeps the disk alive until the
    // handler is done.
    auto withDisk = [service, answer](std::function<DemoNetDisk::Answer(DemoNetDisk&, const DemoCall&)> run) {
        return [service, answer, run](const DemoCall& c) {
            const auto disk = service.world.netDisk();
            if (!disk)
                return demoRefused("404", "演示服务没有网盘");
            return answer(run(*disk, c));
        };
    };
    // "demo/files uploadDelay=SECONDS" (0 to 30; the console's request
    // command sends texts).
    routes.add("POST", "demo/files", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        DemoNetDisk::Answer a;
        const std::string text = demoTextAt(c.body, "uploadDelay");
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        // Empty text needs its own test, since strtod then stops at once on the terminating zero.
        // Text after the number, as in "5s", is caught by *end, and "nan" by isfinite, because it
        // would pass both range comparisons.
        if (text.empty() || !end || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 30) {
            a.status = "1";
            a.message = "uploadDelay 是 0 到 30 秒";
            return a;
        }
        d.setUploadDelay(seconds);
        return a;
    }));
    // Stands before the wildcard route, for which "tenant" would be a folder id.
    routes.add("GET", "onlinedisk/show/tenant", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.listing(c.userId, DemoNetDisk::kRootId, c.request.queryValue("sortType"));
    }));
    routes.add("GET", "onlinedisk/show/*", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.listing(c.userId, c.segments[0], c.request.queryValue("sortType"));
    }));
    routes.add("GET", "onlinedisk/queryKeyword", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.search(c.userId, c.request.queryValue("keyword"), c.request.queryValue("folderId"));
    }));
    routes.add("POST", "onlinedisk/create", withDisk([](DemoNetDisk& d, const DemoCall& c) { return d.create(c.userId, c.body); }));
    routes.add("PUT", "onlinedisk/file/rename", withDisk([](DemoNetDisk& d, const DemoCall& c) { return d.renameFile(c.userId, c.body); }));
    routes.add("PUT", "onlinedisk/*/update", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.updateFolder(c.userId, c.segments[0], c.body);
    }));
    routes.add("PUT", "onlinedisk/*/folder/rename", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.renameFolder(c.userId, c.segments[0], c.body);
    }));
    // Registers four routes. The plain ones pass no option and so report name conflicts; the
    // "optional" ones settle them.
    for (const bool move : { false, true }) {
        routes.add("POST", move ? "onlinedisk/move" : "onlinedisk/copy", withDisk([move, blobs](DemoNetDisk& d, const DemoCall& c) {
            return d.copyOrMove(c.userId, c.body, move, std::nullopt, blobs());
        }));
        routes.add("POST", move ? "onlinedisk/move/optional" : "onlinedisk/copy/optional",
            withDisk([move, blobs](DemoNetDisk& d, const DemoCall& c) {
                // A missing option reads as 0 and is refused, so this route does not fall back to
                // reporting conflicts.
                const int option = c.queryNumber("option", 0);
                if (option != 1 && option != 2)
                    return DemoNetDisk::Answer { "400", "option 只能是 1 或 2", Json::object() };
                return d.copyOrMove(c.userId, c.body, move, option, blobs());
            }));
    }
    routes.add("DELETE", "onlinedisk/delete", withDisk([](DemoNetDisk& d, const DemoCall& c) { return d.remove(c.userId, c.body); }));
    routes.add("POST", "onlinedisk/upload", withDisk([blobs](DemoNetDisk& d, const DemoCall& c) {
        return d.registerFiles(c.userId, c.body, blobs());
    }));
    routes.add("PUT", "onlinedisk/putDownloadUser", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.countDownload(c.request.queryValue("fileId"));
    }));
    // Without an id the list starts at the newest document, and a page holds 20 unless the client
    // asks otherwise.
    routes.add("GET", "documents/list", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        return d.documents(c.userId, c.queryNumber("id", -1), c.queryNumber("count", 20), {});
    }));
    routes.add("GET", "documents/list/chat", withDisk([](DemoNetDisk& d, const DemoCall& c) {
        const std::string group = c.request.queryValue("groupChat");
        // Refused here because documents() takes an empty group for no filter and would return
        // documents from everywhere.
        if (group.empty())
            return DemoNetDisk::Answer { "400", "缺少群组", Json::object() };
        return d.documents(c.userId, c.queryNumber("id", -1), c.queryNumber("count", 20), group);
    }));
}

// Only the pointer is copied under the state's lock; work on the disk then runs under the disk's
// own lock.
std::shared_ptr<DemoNetDisk> DemoWorld::netDisk() const
{
    return state_->withLock([](const State& s) { return s.netDisk; });
}

// Adds to existing content only: an unknown id returns false and creates nothing.
bool DemoWorld::appendFile(const std::string& fileId, const std::string& bytes)
{
    return state_->withLock([&](State& s) {
        const auto it = s.files.find(fileId);
        if (it == s.files.end())
            return false;
        it->second += bytes;
        return true;
    });
}

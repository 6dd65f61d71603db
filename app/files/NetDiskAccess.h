#pragma once
#include <string>

#include "platform/foundation/Json.h"

// The rights the server grants on a net-disk folder or file, as its "access"
// list of texts: a right is granted when its position holds "1". The server
// decides; the app only hides what would be refused anyway.
namespace netdiskaccess {

enum Right : int {
    kUpload = 0,
    kCreateFolder = 1,
    kMove = 3,
    kRename = 5,
    kDelete = 6,
    kFolderSettings = 7,
    kWriteInto = 8,
};

// A missing list, a shorter one or any other element refuses.
bool accessAryHasRight(const Json& access, int right);
// The "access" list of the item with that id in a listing's "children" or
// "fileMetaDataDTOs"; an empty list when none matches.
Json AccessForItem(const Json& listing, const std::string& itemId);
// The dictionary with that id in "fileMetaDataDTOs" (isFile) or "children";
// an empty dictionary when none matches.
Json GetMetaData(const Json& listing, const std::string& itemId, bool isFile);

// A name of a new or renamed folder or file is refused when empty or made of
// blanks only.
bool isUsableName(const std::string& name);

// The listing path of a folder ("" for the root) sorted by the code ("0" by
// name, "2" by time); the id is percent-encoded, so no id leaves its place in
// the path.
std::string listingPath(const std::string& folderId, const std::string& sortType);
// A path segment or query value made of data, percent-encoded.
std::string escaped(const std::string& text);

constexpr const char* kNoWriteRight = "你没有写入该文件夹的权限";
constexpr const char* kRootTitle = "网盘";

} // namespace netdiskaccess

/*
 * Looks up items and their rights in net-disk listings, checks names and builds listing paths.
 * AccessForItem finds an item through GetMetaData and returns its list, which accessAryHasRight
 * reads by position. A failed lookup gives an empty value, so an unknown item ends up with no
 * rights.
 */
#include "files/NetDiskAccess.h"

#include "SDK/NetClient/JsonAccess.h"
#include "platform/net/QueryEncoding.h"

#include <nlohmann/json.hpp>

namespace netdiskaccess {

bool accessAryHasRight(const Json& access, int right)
{
    // With ["1", "0"], position 0 is granted, position 1 refused, and position 3 refused for lying
    // past the end.
    if (!access.is_array() || right < 0 || static_cast<std::size_t>(right) >= access.size())
        return false;
    const Json& value = access[static_cast<std::size_t>(right)];
    return value.is_string() && value.get_ref<const std::string&>() == "1";
}

Json GetMetaData(const Json& listing, const std::string& itemId, bool isFile)
{
    const Json items = jsonArrayAtPath(listing, isFile ? "fileMetaDataDTOs" : "children");
    // An empty id matches nothing, not even an entry whose own id reads as empty.
    for (const Json& item : items)
        if (item.is_object() && !itemId.empty() && jsonStringAtPath(item, "id") == itemId)
            return item;
    return Json::object();
}

Json AccessForItem(const Json& listing, const std::string& itemId)
{
    // Folders are searched before files, so a folder wins if both hold the id.
    for (bool isFile : { false, true }) {
        const Json item = GetMetaData(listing, itemId, isFile);
        if (!item.empty()) {
            const Json access = jsonArrayAtPath(item, "access");
            return access;
        }
    }
    return Json::array();
}

bool isUsableName(const std::string& name)
{
    // Blanks as the keyboards type them: spaces, tabs, line breaks and the
    // ideographic space of Chinese input.
    std::string_view rest = name;
    // Strips blanks from the front until none are left or another character proves the name
    // usable. The ideographic space is compared as its three UTF-8 bytes, since its first byte
    // also begins other characters.
    while (!rest.empty()) {
        if (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r') {
            rest.remove_prefix(1);
        } else if (rest.substr(0, 3) == "\xE3\x80\x80") {
            rest.remove_prefix(3);
        } else {
            return true;
        }
    }
    return false;
}

std::string escaped(const std::string& text)
{
    // "." and ".." stay as they are in the encoding but mean steps of the
    // path; their dots are encoded too.
    if (text == "." || text == "..")
        return text == "." ? "%2E" : "%2E%2E";
    return platform::percentEncode(text);
}

std::string listingPath(const std::string& folderId, const std::string& sortType)
{
    const std::string sort = "?sortType=" + platform::percentEncode(sortType);
    // The folder ".." sorted by "2" gives "onlinedisk/show/%2E%2E?sortType=2".
    if (folderId.empty())
        return "onlinedisk/show/tenant" + sort;
    return "onlinedisk/show/" + escaped(folderId) + sort;
}

} // namespace netdiskaccess

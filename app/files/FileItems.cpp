/*
 * Lets callers treat both kinds of list entry alike, by reducing a record to its file where a name
 * or file id is wanted. A null entry, or a record without a file, gives nullptr or empty text.
 */
#include "files/FileItems.h"

#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"

#include <algorithm>
#include <strings.h>

std::shared_ptr<OAFileCenterFile> fileOfFileItem(const FileItem& item)
{
    if (const auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item))
        return *file;
    const auto& record = std::get<std::shared_ptr<OAFileCenterRecord>>(item);
    return record ? record->file() : nullptr;
}

std::vector<FileItem> sortFileItemsByName(const std::vector<FileItem>& items)
{
    // An entry without a file counts as having an empty name and so sorts ahead of the named ones.
    auto nameOf = [](const FileItem& item) {
        auto file = fileOfFileItem(item);
        return file ? file->fileName() : std::string();
    };
    std::vector<FileItem> sorted = items;
    // For example "b.txt", "A.txt", "a.txt" becomes "A.txt", "a.txt", "b.txt": names that differ
    // only in case keep their incoming order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](const FileItem& a, const FileItem& b) { return strcasecmp(nameOf(a).c_str(), nameOf(b).c_str()) < 0; });
    return sorted;
}

std::string recordIdOfFileItem(const FileItem& item)
{
    if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item))
        return *record ? std::to_string((*record)->Id()) : std::string();
    const auto& file = std::get<std::shared_ptr<OAFileCenterFile>>(item);
    return file ? file->fileID() : std::string();
}

std::string fileIdOfFileItem(const FileItem& item)
{
    auto file = fileOfFileItem(item);
    return file ? file->fileID() : std::string();
}

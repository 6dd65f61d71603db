#pragma once
#include <memory>
#include <string>
#include <variant>
#include <vector>

class OAFileCenterFile;
class OAFileCenterRecord;

// An entry of the mixed file lists that screens, events and selections keep:
// a net-disk file or a document-centre record.
using FileItem = std::variant<std::shared_ptr<OAFileCenterFile>, std::shared_ptr<OAFileCenterRecord>>;

// A new list ordered by file name (a record by its file's) without regard to
// case; stable.
std::vector<FileItem> sortFileItemsByName(const std::vector<FileItem>& items);
// A record's id as decimal text, else the file's id ("" for an empty entry).
std::string recordIdOfFileItem(const FileItem& item);
// The id of the record's file or of the file ("" when there is none).
std::string fileIdOfFileItem(const FileItem& item);
// The entry's file: the file itself, or the record's (nullptr when none).
std::shared_ptr<OAFileCenterFile> fileOfFileItem(const FileItem& item);

/*
 * Builds the records of the upload queue, either new with a unique id or from a stored row.
 * Equality goes by that id alone, so a record read back from its row stands for the same transfer.
 */
#include "files/NetDiskModel.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DeviceIdentifier.h"
#include "SDK/categories/DictionaryAdditions.h"

NetDiskModel::NetDiskModel()
    : recodeId_(getUniqueStrByUUID())
{
}

// The running state is not read from the row and starts as false, since no upload of this process
// belongs to the record yet.
NetDiskModel::NetDiskModel(const Json& dict)
    : QZModel(dict)
    , recodeId_(getStringValueForKey(dict, "recodeId", ""))
    , fileId_(getStringValueForKey(dict, "fileId", ""))
    , fileName_(getStringValueForKey(dict, "fileName", ""))
    , fileSize_(getStringValueForKey(dict, "fileSize", ""))
    , fileUrl_(getStringValueForKey(dict, "fileUrl", ""))
    , createdAt_(getStringValueForKey(dict, "createdAt", ""))
    , fileType_(getStringValueForKey(dict, "fileType", ""))
    , folderId_(getStringValueForKey(dict, "folderId", ""))
    , uploadSpeed_(static_cast<float>(jsonDoubleAtPath(dict, "uploadSpeed", 0)))
    , percent_(static_cast<float>(jsonDoubleAtPath(dict, "percent", 0)))
    , isUpload_(getBoolValueForKey(dict, "isUpload", false))
    , isRefresh_(getBoolValueForKey(dict, "isRefresh", false))
    , isPasue_(getBoolValueForKey(dict, "isPasue", false))
    , is4GNetWork_(getBoolValueForKey(dict, "is4GNetWork", false))
{
}

#pragma once
#include <memory>
#include <string>
#include <vector>

class NetDiskModel;
class SqlDatabase;

// The net-disk transfers of the Common database (table netDisk), one row per
// record id, so the upload manager's lists survive a restart. Lists come in
// the order the database gives them.
class LocalCacheNetDisk {
public:
    // Replaces the row of the model's record id (delete and insert commit
    // together).
    void saveNetDiskModel(const NetDiskModel& model);
    // Rewrites the transfer's progress fields; name, folder and type stay as
    // saved. An unknown record id changes nothing.
    void updateNetDiskModel(const NetDiskModel& model);
    void deleteNetDiskModel(const std::string& recodeId);
    std::vector<std::shared_ptr<NetDiskModel>> queryNetDiskModelStatus(bool isUpload, bool isRefresh);
    // The rows with that refresh flag whose file id is set (neither NULL nor "").
    std::vector<std::shared_ptr<NetDiskModel>> queryUnRefreshNetDisk(bool isRefresh);

    // Inside a turn of the Common database the caller already holds; both
    // work on the record id.
    static std::shared_ptr<NetDiskModel> _netDiskModelForfileId(const std::string& recodeId, SqlDatabase& db);
    static void removeDBWithfileId(SqlDatabase& db, const std::string& recodeId);

protected:
    LocalCacheNetDisk() = default;
    ~LocalCacheNetDisk() = default;
};

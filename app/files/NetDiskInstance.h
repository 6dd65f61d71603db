#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class NetDiskModel;

namespace platform {
class PhotoAsset;
}

// What a transfer list hears of the upload manager.
class NetDiskModelUploadedDelegate {
public:
    virtual ~NetDiskModelUploadedDelegate() = default;
    // The progress of the record changed.
    virtual void onNetDiskModelReady(const std::shared_ptr<NetDiskModel>&) { }
    // A transfer moved from the queue to the finished list, or the lists
    // were reloaded or emptied.
    virtual void onNetDiskmodelChange() { }
};

// The photos and videos the user uploads into net-disk folders: a queue kept
// in the local store, each picked asset staged as a file in "imCache", sent
// one at a time through the chunked upload and then registered in its folder
// with "onlinedisk/upload". Main thread only.
class NetDiskInstance {
public:
    using Model = std::shared_ptr<NetDiskModel>;

    static NetDiskInstance& instance();
    // Fills the store's open and close hooks and the shell's start hook.
    static void installHooks();

    NetDiskInstance() = default;
    NetDiskInstance(const NetDiskInstance&) = delete;
    NetDiskInstance& operator=(const NetDiskInstance&) = delete;

    // --- Lifecycle (the store and the shell) ---
    // Loads the lists from the store and starts the queue. A transfer that
    // was under way when the app stopped is queued again; one that was
    // uploaded but not yet registered in its folder is registered now.
    void initUploadingAndloadedList();
    // Cancels the running upload and deletes every transfer with its staged
    // file and stored row.
    void clearUploadList();

    // --- Queueing ---
    // Stages the assets' pictures for folderId() (as it is now) and queues
    // them; the bytes are read off the main thread, so they are queued later,
    // and `staged` runs on the main thread once they are (not after a clear).
    void fileDidSelectAssets(const std::vector<std::shared_ptr<platform::PhotoAsset>>& assets,
        std::function<void()> staged = nullptr);
    // Stages the bytes under a name of the base and extension that no staged
    // transfer uses, and queues them for folderId(); nullptr when the file
    // cannot be written.
    Model stageFile(const std::string& baseName, const std::string& extension, const std::string& bytes,
        const std::string& fileType);
    // Starts the record at the index of the queue (every caller passes 0).
    void uploadFileStart(int index);
    // A chunk's progress of the running upload: stored, then told to the
    // observers.
    void uploadProgressed(const Model& model, float percent, float speed);

    // --- The transfer list's commands ---
    // Stops the transfer's upload and keeps it in the queue, paused.
    void pauseNetDiskModel(const Model& model);
    // Lets a paused (or refused) transfer go again; false offline.
    bool resumeNetDiskModel(const Model& model);
    // Stops the transfer's upload and deletes it; false when it is no longer
    // queued (it finished meanwhile).
    bool cancelNetDiskModel(const Model& model);
    // Deletes one queued transfer; the caller cancels a running upload first.
    void removeNetDiskModel(const Model& model);

    // --- Observers (held weakly) ---
    void RegisterContactView(const std::shared_ptr<NetDiskModelUploadedDelegate>& observer);
    void UnRegisterContactView(const std::shared_ptr<NetDiskModelUploadedDelegate>& observer);

    bool isUploadingFiles() const { return !uploadingList_.empty(); }
    const std::vector<Model>& uploadingList() const { return uploadingList_; }
    const std::vector<Model>& uploadedList() const { return uploadedList_; }
    const std::vector<std::string>& fileNameList() const { return fileNameList_; }
    const std::string& folderId() const { return folderId_; }
    void setFolderId(std::string v) { folderId_ = std::move(v); }

    // The staging folder, Documents/imCache.
    static std::string stagingDirectory();

    static constexpr const char* kUploadFileListChange = "netdisk_noti_uploadfilelist_change";
    static constexpr const char* kFolderChange = "netdisk_noti_folder_change";
    static constexpr const char* kMobileQuestion = "2G/3G/4G网络上传会消耗你的数据流量，是否要继续上传";
    static constexpr const char* kYes = "是";
    static constexpr const char* kNo = "否";
    static constexpr double kRetrySeconds = 3;
    static constexpr std::size_t kKeptFinished = 20;

private:
    void uploadFile(const Model& model);
    void askOrSend(const Model& model);
    void send(const Model& model);
    void uploadFailed(const Model& model, const std::string& message);
    void addNetDiskModelUploadinglist(const Model& model, const Json& reply);
    void createUpdateFile(const Model& model);
    void forgetStagedFile(const NetDiskModel& model);
    void postListChange();
    // The lists were replaced under the observers (a reload or a clear).
    void notifyObserversOfReload();
    bool isQueued(const Model& model) const;
    void removeFromQueue(const Model& model);
    std::string unusedBaseName(const std::string& base, const std::string& extension) const;

    std::vector<std::weak_ptr<NetDiskModelUploadedDelegate>> observers_;
    bool is4GStop_ = false;
    bool asking_ = false;
    std::vector<Model> uploadingList_;
    std::vector<Model> uploadedList_;
    std::vector<std::string> fileNameList_;
    std::string folderId_;
    // The upload each transfer waits on: the answer of one that was paused,
    // cancelled or replaced meanwhile changes nothing.
    std::map<std::string, int> sending_;
    int lastSend_ = 0;
    // Bumped by every clear: answers of uploads from before it are dropped.
    int generation_ = 0;
    // Answers that arrive after the manager went away find this gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

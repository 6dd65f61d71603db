/*
 * Takes picked media from asset to net-disk folder: the bytes are read on a worker, staged as
 * files and recorded in the store, then sent one at a time and registered with a second request. A
 * record's flags steer it: isPasue keeps it waiting, isUpload marks it as started, and isRefresh
 * marks it as registered. Starts go through uploadFileStart to uploadFile, askOrSend and send; the
 * answer ends in addNetDiskModelUploadinglist or uploadFailed, and both can start the next
 * transfer. Callbacks outlive what they were issued for, so they check alive_, generation_ and,
 * for uploads, the serial in sending_ before they touch anything.
 */
#include "files/NetDiskInstance.h"

#include "AppLifecycleHooks.h"
#include "SDK/NetClient/ApiTypes.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "files/NetDiskModel.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/devices/VideoFiles.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

// One key for the retry timer, so that clearUploadList can cancel it without holding a handle.
constexpr const char* kRetryKey = "NetDiskInstance.retry";
constexpr const char* kRegisterApi = "onlinedisk/upload";

// Built from the file name and not from fileUrl, which holds the server's address once the upload
// is done. Sending, cancelling and deleting must agree on this path, and stageFile writes to the
// same one.
std::string stagedPath(const NetDiskModel& model)
{
    return NetDiskInstance::stagingDirectory() + "/" + model.fileName();
}

// The base name a staged file keeps in the numbering list: up to the first ".".
std::string numberingBase(const std::string& fileName)
{
    const auto dot = fileName.find('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// Failures of the connection are worth another try; a message of the
// server's own (no space left, no right to the folder) will not change.
bool isPassingFailure(const std::string& message)
{
    // Compares whole texts, so any other wording counts as a refusal and pauses the transfer in
    // uploadFailed.
    return message == kNetworkUnavailableMessage || message == kNoNetworkMessage;
}

// A staged name comes from the library; only plain name characters are kept.
std::string baseNameOfAsset(const platform::PhotoAsset& asset)
{
    // Only the part before the first "/" is used: "AB-12/L0/001" gives "AB-12".
    std::string id = asset.localIdentifier();
    if (auto slash = id.find('/'); slash != std::string::npos)
        id.resize(slash);
    // The cast to unsigned char matters: std::isalnum is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::string base;
    for (char c : id)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            base += c;
    return base.empty() ? std::string("IMG") : base;
}

// Follows the chain of presented controllers to its end, so that an alert goes on top of whatever
// is already presented. Null without a key window or a root controller.
std::shared_ptr<platform::ViewController> topScreen()
{
    auto window = platform::Window::keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

} // namespace

// Allocated once and never deleted, so no destructor runs at exit while callbacks may still hold
// the pointer.
NetDiskInstance& NetDiskInstance::instance()
{
    static NetDiskInstance* manager = new NetDiskInstance();
    return *manager;
}

void NetDiskInstance::installHooks()
{
    // The lambdas look the manager up when they run, so installing the hooks does not create it
    // yet.
    auto& hooks = LocalCache::instance().hooks();
    hooks.didOpenCommonDB = [] { instance().initUploadingAndloadedList(); };
    hooks.clearUploadList = [] { instance().clearUploadList(); };
    AppLifecycleHooks::shared().netDiskUploadFileStart = [](int index) { instance().uploadFileStart(index); };
}

std::string NetDiskInstance::stagingDirectory()
{
    return documentsSubdirectory(kChatImageFolder);
}

// --- Lifecycle ---

void NetDiskInstance::initUploadingAndloadedList()
{
    auto& store = LocalCache::instance();
    // Observers stay: a transfer list left open over an organisation switch
    // goes on hearing the new organisation's transfers.
    uploadingList_ = store.queryNetDiskModelStatus(false, false);
    uploadedList_ = store.queryNetDiskModelStatus(true, true);
    // What was under way when the app stopped is not lost: a transfer without
    // a server file goes back to the head of the queue (its chunks resume), an
    // uploaded one is registered in its folder now.
    std::vector<Model> restarted;
    // Collected apart and inserted in one go, which keeps their order: restarted A, B before a
    // queue of C gives A, B, C. Inserting each at the front would turn A and B round.
    for (auto& model : store.queryNetDiskModelStatus(true, false)) {
        if (model->fileId().empty()) {
            model->setIsUpload(false);
            store.updateNetDiskModel(*model);
            restarted.push_back(model);
        } else {
            // Listed as finished before the registration is answered; the answer only sets
            // isRefresh on the same record.
            uploadedList_.push_back(model);
            createUpdateFile(model);
        }
    }
    uploadingList_.insert(uploadingList_.begin(), restarted.begin(), restarted.end());

    // Rebuilt from both lists, so the name of a finished transfer is not handed out again either.
    fileNameList_.clear();
    for (const auto* list : { &uploadingList_, &uploadedList_ })
        for (const auto& model : *list)
            fileNameList_.push_back(numberingBase(model->fileName()));
    // A reload forgets the answer about mobile data, so the question can come up again.
    is4GStop_ = false;
    notifyObserversOfReload();
    postListChange();
    uploadFileStart(0);
}

void NetDiskInstance::clearUploadList()
{
    // Raised before anything is cancelled, so that an answer arriving during the cancel already
    // counts as outdated.
    ++generation_;
    platform::RunLoop::main().cancel(kRetryKey);
    if (!uploadingList_.empty() && uploadingList_.front()->isUploading())
        cancelFileUpload(stagedPath(*uploadingList_.front()));
    for (const auto* list : { &uploadingList_, &uploadedList_ })
        for (const auto& model : *list) {
            // The staged file goes first, while the record still supplies its name.
            forgetStagedFile(*model);
            LocalCache::instance().deleteNetDiskModel(model->recodeId());
        }
    uploadingList_.clear();
    uploadedList_.clear();
    fileNameList_.clear();
    sending_.clear();
    is4GStop_ = false;
    // Has to be reset here: the buttons of an alert still open belong to the old generation and
    // return before they clear the flag, which would block every later question.
    asking_ = false;
    notifyObserversOfReload();
    postListChange();
}

// --- Queueing ---

void NetDiskInstance::fileDidSelectAssets(const std::vector<std::shared_ptr<platform::PhotoAsset>>& assets,
    std::function<void()> staged)
{
    // Finished transfers are appended at the back, so the front ones go first: with 23 in the
    // list, three are dropped. The list is trimmed only here and can grow past the limit between
    // two picks.
    while (uploadedList_.size() > kKeptFinished) {
        LocalCache::instance().deleteNetDiskModel(uploadedList_.front()->recodeId());
        uploadedList_.erase(uploadedList_.begin());
    }
    // Reading a library's pictures takes long enough to freeze the screen:
    // the bytes are fetched on a worker and staged back on the main thread,
    // unless the queue was emptied meanwhile (logout, organisation switch).
    std::weak_ptr<bool> alive = alive_;
    // Generation and folder are copied now, on the main thread, because the worker must not read
    // members that the main thread may change.
    const int generation = generation_;
    const std::string folderId = folderId_;
    // The worker only passes the pointer to the manager along; it is first used back on the main
    // thread, after the alive check.
    platform::DispatchQueue::global().async([this, alive, generation, folderId, assets, staged = std::move(staged)] {
        struct Picked {
            std::string base;
            std::string bytes;
            bool video = false;
        };
        // Shared, so that handing the result to the main queue copies a pointer and not the
        // pictures' bytes.
        auto picked = std::make_shared<std::vector<Picked>>();
        platform::ImageRequestOptions options;
        // The handler below writes to a local variable through a reference, and the next step
        // reads it at once. Both need the request to finish before it returns.
        options.synchronous = true;
        for (const auto& asset : assets) {
            if (!asset)
                continue;
            const bool video = asset->mediaType() == platform::AssetMediaType::Video;
            std::optional<std::string> bytes;
            if (video) {
                // A video comes as its movie file, not as its poster frame.
                if (auto path = platform::videoFileForAsset(*asset))
                    bytes = platform::AtomicFile::read(*path);
            } else {
                platform::ImageManager::defaultManager().requestImageDataForAsset(asset, &options,
                    [&bytes](std::optional<std::string> data, std::string) { bytes = std::move(data); });
            }
            // An asset without readable bytes is left out and the others go on, so fewer files may
            // be queued than were picked.
            if (!bytes || bytes->empty())
                continue;
            picked->push_back({ baseNameOfAsset(*asset), std::move(*bytes), video });
        }
        platform::DispatchQueue::main().async([this, alive, generation, folderId, picked, staged] {
            if (alive.expired() || generation != generation_)
                return;
            // stageFile takes its folder from folderId_, so the folder of the pick is put in for
            // the loop and the present one is restored afterwards. If the user picks in A and
            // moves on to B, the files go to A and folderId_ is B again.
            const std::string current = folderId_;
            folderId_ = folderId;
            for (const auto& item : *picked)
                stageFile(item.base, item.video ? "mov" : "jpg", item.bytes, item.video ? "video" : "photo");
            folderId_ = current;
            notifyObserversOfReload();
            // Also runs when no asset could be read. Staging only fills the queue; sending begins
            // with a call of uploadFileStart.
            if (staged)
                staged();
        });
    });
}

// Writes the file before it creates the record, so a failed write leaves no name, row or queue
// entry behind. The new record joins the end of the queue.
NetDiskInstance::Model NetDiskInstance::stageFile(const std::string& baseName, const std::string& extension,
    const std::string& bytes, const std::string& fileType)
{
    const std::string base = unusedBaseName(baseName, extension);
    const std::string fileName = extension.empty() ? base : base + "." + extension;
    const std::string path = stagingDirectory() + "/" + fileName;
    // With an empty directory the path would begin at the root of the file system, so that case is
    // refused before the write.
    if (stagingDirectory().empty() || !platform::AtomicFile::write(path, bytes)) {
        platform::Log::warning("netdisk", "a picked file could not be staged");
        return nullptr;
    }
    fileNameList_.push_back(base);
    auto model = std::make_shared<NetDiskModel>();
    model->setFolderId(folderId_);
    model->setFileName(fileName);
    model->setFileUrl(path);
    model->setIs4GNetWork(platform::Reachability::shared().isReachableViaWWAN());
    // The local byte count as decimal text, replaced by the server's "length" after the upload.
    model->setFileSize(std::to_string(bytes.size()));
    model->setFileType(fileType);
    LocalCache::instance().saveNetDiskModel(*model);
    uploadingList_.push_back(model);
    postListChange();
    return model;
}

// Numbered as the product numbers copies ("IMG(1)", "IMG(2)"), but never onto
// a name a staged transfer or a file in the folder already has: two transfers
// sharing one file would share their chunk state and their staged bytes.
std::string NetDiskInstance::unusedBaseName(const std::string& base, const std::string& extension) const
{
    // Bases are compared without their extension, so a listed "IMG" from a video also blocks
    // "IMG.jpg". The check on disk covers files that no listed transfer stands for.
    auto taken = [&](const std::string& candidate) {
        if (std::find(fileNameList_.begin(), fileNameList_.end(), candidate) != fileNameList_.end())
            return true;
        const std::string name = extension.empty() ? candidate : candidate + "." + extension;
        return localFileExists(stagingDirectory() + "/" + name);
    };
    // Each number is added to the original base, not to the last candidate: with "IMG" and
    // "IMG(1)" taken, the result is "IMG(2)" and not "IMG(1)(1)".
    std::string candidate = base;
    for (int n = 1; taken(candidate); ++n)
        candidate = base + "(" + std::to_string(n) + ")";
    return candidate;
}

void NetDiskInstance::uploadFileStart(int index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= uploadingList_.size())
        return;
    // One transfer at a time, but a paused one holds nobody up: the first
    // from the index on that is neither paused nor already started goes,
    // unless another one is under way (a resumed transfer waits its turn).
    Model model;
    // Walks the whole queue even after a candidate is found, because a started transfer further
    // back must still stop the call. With A paused, B waiting and C started, nothing begins; were
    // C waiting too, B would go.
    for (auto it = uploadingList_.begin(); it != uploadingList_.end(); ++it) {
        const auto& candidate = *it;
        if (candidate->isPasue())
            continue;
        if (candidate->isUpload())
            return;
        if (!model && it - uploadingList_.begin() >= index)
            model = candidate;
    }
    if (!model)
        return;
    uploadFile(model);
    // An answer that comes before uploadFile returns may have paused the record, and a paused
    // record must not be marked as started.
    if (!model->isPasue())
        model->setIsUpload(true);
}

void NetDiskInstance::uploadFile(const Model& model)
{
    // Without its staged bytes a transfer cannot be sent, so queue entry and row are dropped and
    // the next one is tried. Each such round shortens the queue, which ends the recursion.
    if (!localFileExists(stagedPath(*model))) {
        removeFromQueue(model);
        LocalCache::instance().deleteNetDiskModel(model->recodeId());
        if (!uploadingList_.empty())
            uploadFileStart(0);
        return;
    }
    auto& reachability = platform::Reachability::shared();
    if (reachability.isReachableViaWWAN()) {
        askOrSend(model);
    } else if (reachability.isReachableViaWiFi()) {
        // A start over Wi-Fi clears the earlier answer, so the next start on mobile data asks
        // again.
        is4GStop_ = false;
        send(model);
    }
}

void NetDiskInstance::askOrSend(const Model& model)
{
    if (!platform::Reachability::shared().isReachableViaWWAN() || is4GStop_) {
        send(model);
        return;
    }
    auto top = topScreen();
    if (asking_ || !top) {
        // One question at a time; without a screen to ask on, the transfer
        // waits for the next start.
        model->setIsUpload(false);
        return;
    }
    // Set before the alert is shown, so that another start meanwhile does not open a second one.
    asking_ = true;
    const int generation = generation_;
    auto alert = platform::AlertController::create("", kMobileQuestion, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kNo, platform::AlertActionStyle::Cancel,
        [this, alive = std::weak_ptr(alive_), model, generation](platform::AlertAction&) {
            if (alive.expired() || generation != generation_)
                return;
            asking_ = false;
            is4GStop_ = true;
            model->setIsUpload(false);
            LocalCache::instance().updateNetDiskModel(*model);
        }));
    alert->addAction(platform::AlertAction::create(kYes, platform::AlertActionStyle::Default,
        [this, alive = std::weak_ptr(alive_), model, generation](platform::AlertAction&) {
            if (alive.expired() || generation != generation_)
                return;
            asking_ = false;
            model->setIs4GNetWork(true);
            // Later transfers now go over mobile data without a question, until a Wi-Fi start, a
            // reload or a clear resets the flag.
            is4GStop_ = true;
            LocalCache::instance().updateNetDiskModel(*model);
            // The transfer may have been cancelled while the question stood open.
            if (isQueued(model))
                send(model);
        }));
    top->presentViewController(alert, true);
}

void NetDiskInstance::send(const Model& model)
{
    std::string contentType;
    if (model->fileType() == "video")
        contentType = "video/quicktime";
    else if (model->fileType() == "photo")
        contentType = "image/jpeg";
    else
        return;
    model->setIsUploading(true);
    // Each send gets its own number. If a record goes out as 4, is paused and goes out again as 5,
    // a late answer to 4 finds 5 in the map and is dropped; while it is paused there is no entry
    // at all.
    const int serial = ++lastSend_;
    sending_[model->recodeId()] = serial;
    const int generation = generation_;
    auto current = [this, alive = std::weak_ptr(alive_), model, serial, generation] {
        // Tested first, because the lines after it read members of the manager.
        if (alive.expired())
            return false;
        auto it = sending_.find(model->recodeId());
        return generation == generation_ && it != sending_.end() && it->second == serial;
    };
    uploadLocalFile(stagedPath(*model), contentType,
        [this, model, current](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            if (!current())
                return;
            // Removed before the answer is handled, since handling it may start another send that
            // writes an entry of its own.
            sending_.erase(model->recodeId());
            model->setIsUploading(false);
            if (message) {
                uploadFailed(model, *message);
                return;
            }
            if (isQueued(model))
                addNetDiskModelUploadinglist(model, data);
        },
        [this, model, current](float percent, float speed) {
            if (current())
                uploadProgressed(model, percent, speed);
        });
}

void NetDiskInstance::uploadProgressed(const Model& model, float percent, float speed)
{
    if (!model)
        return;
    // Stored whether or not a list is open: a restart resumes from what was
    // written here, not from what someone happened to watch.
    model->setPercent(percent);
    model->setUploadSpeed(speed);
    LocalCache::instance().updateNetDiskModel(*model);
    // Loops over a copy, because an observer may register or unregister from within its callback
    // and so change the original list. The locked pointer keeps the observer alive during the
    // call.
    for (auto& weak : std::vector(observers_))
        if (auto observer = weak.lock())
            observer->onNetDiskModelReady(model);
}

void NetDiskInstance::uploadFailed(const Model& model, const std::string& message)
{
    // Cleared first, as a record still marked as started would make uploadFileStart return without
    // sending anything.
    model->setIsUpload(false);
    if (model->isPasue()) {
        model->setIsRefresh(false);
        LocalCache::instance().updateNetDiskModel(*model);
    } else if (!isPassingFailure(message) && isQueued(model)) {
        // Trying again every 3 s would only repeat the refusal: the transfer
        // waits, paused, for the user to resume or cancel it.
        model->setIsPasue(true);
        LocalCache::instance().updateNetDiskModel(*model);
        AlertBox::showMessage(message, 2);
        postListChange();
        uploadFileStart(0);
        return;
    }
    const int generation = generation_;
    platform::RunLoop::main().schedule(kRetryKey, kRetrySeconds, [this, alive = std::weak_ptr(alive_), model, generation] {
        if (alive.expired() || generation != generation_)
            return;
        // Queue and connection are looked at when the timer fires, not when it was set. The retry
        // starts the first waiting transfer, which need not be the one that failed.
        if (!uploadingList_.empty() && platform::Reachability::shared().isReachable() && !model->isPasue())
            uploadFileStart(0);
    });
}

// Turns the queue record into a finished one, with the server's data in place of the local data.
// It is saved before the registration is requested, so if the app stops in between, the next load
// finds it uploaded but unregistered and asks again.
void NetDiskInstance::addNetDiskModelUploadinglist(const Model& model, const Json& reply)
{
    forgetStagedFile(*model);
    // The file id is what initUploadingAndloadedList goes by to tell an uploaded transfer from an
    // interrupted one.
    model->setFileId(jsonStringAtPath(reply, "id"));
    model->setCreatedAt(formatedDateStringStyle0(jsonStringAtPath(reply, "createdAt")));
    std::string url = jsonStringAtPath(reply, "imageUrl");
    model->setFileUrl(url.empty() ? jsonStringAtPath(reply, "url") : url);
    model->setFileSize(jsonStringAtPath(reply, "length"));
    model->setIs4GNetWork(platform::Reachability::shared().isReachableViaWWAN());
    model->setIsRefresh(false);
    model->setIsUpload(true);

    // Must come before uploadFileStart below: the record is marked as started and would hold up
    // the queue if it were still in it.
    removeFromQueue(model);
    postListChange();
    uploadedList_.push_back(model);
    LocalCache::instance().saveNetDiskModel(*model);
    for (auto& weak : std::vector(observers_))
        if (auto observer = weak.lock())
            observer->onNetDiskmodelChange();
    createUpdateFile(model);
    if (!uploadingList_.empty() && platform::Reachability::shared().isReachable())
        uploadFileStart(0);
}

void NetDiskInstance::createUpdateFile(const Model& model)
{
    const int generation = generation_;
    // The request takes a list, here of one: file "f1" for folder "d2" is sent as fileList ["f1"]
    // and folderId "d2".
    Json params = { { "fileList", Json::array({ model->fileId() }) }, { "folderId", model->folderId() } };
    apiRequest(kRegisterApi, ApiRequestMethod::POST, params,
        [this, alive = std::weak_ptr(alive_), model, generation](const Json&,
            const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (alive.expired() || generation != generation_)
                return;
            // isRefresh stays false after a failure, so the next load of the lists registers the
            // file again.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            model->setIsRefresh(true);
            LocalCache::instance().updateNetDiskModel(*model);
            platform::NotificationCenter::defaultCenter().post(kFolderChange);
        });
}

// --- The transfer list's commands ---

void NetDiskInstance::pauseNetDiskModel(const Model& model)
{
    if (!model || model->isPasue())
        return;
    model->setIsPasue(true);
    LocalCache::instance().updateNetDiskModel(*model);
    // Erased before the cancel, so that an answer the cancel sets off is ignored. The count also
    // tells whether this was the transfer being sent; pausing one that only waits must not start
    // another.
    const bool wasRunning = sending_.erase(model->recodeId()) > 0;
    model->setIsUploading(false);
    model->setIsUpload(false);
    cancelFileUpload(stagedPath(*model));
    // The cancelled upload's answer no longer counts, so the transfer behind
    // the paused one starts from here.
    if (wasRunning && isNetworkReachable())
        uploadFileStart(0);
}

bool NetDiskInstance::resumeNetDiskModel(const Model& model)
{
    if (!model || !isNetworkReachable())
        return false;
    model->setIsPasue(false);
    // A record still marked as started would block the queue instead of being picked. True as the
    // result means that the transfer may go again, not that it is being sent already.
    model->setIsUpload(false);
    LocalCache::instance().updateNetDiskModel(*model);
    uploadFileStart(0);
    return true;
}

bool NetDiskInstance::cancelNetDiskModel(const Model& model)
{
    if (!model || !isQueued(model))
        return false;
    const bool wasRunning = sending_.erase(model->recodeId()) > 0;
    // Cancelled while the staged file still exists, because the removal that follows deletes it.
    cancelFileUpload(stagedPath(*model));
    removeNetDiskModel(model);
    // The cancelled upload's own answer no longer counts, so the next
    // transfer starts from here.
    if (wasRunning && !uploadingList_.empty() && isNetworkReachable())
        uploadFileStart(0);
    return true;
}

// The record must not be null; unlike the other commands, this one does not test it.
void NetDiskInstance::removeNetDiskModel(const Model& model)
{
    forgetStagedFile(*model);
    removeFromQueue(model);
    postListChange();
    LocalCache::instance().deleteNetDiskModel(model->recodeId());
}

// --- Observers ---

void NetDiskInstance::RegisterContactView(const std::shared_ptr<NetDiskModelUploadedDelegate>& observer)
{
    if (!observer)
        return;
    // An observer registered twice would be told everything twice.
    for (auto& weak : observers_)
        if (weak.lock() == observer)
            return;
    observers_.push_back(observer);
}

void NetDiskInstance::UnRegisterContactView(const std::shared_ptr<NetDiskModelUploadedDelegate>& observer)
{
    // Entries whose observer is gone are swept out as well, so a call with null does just that.
    std::erase_if(observers_, [&](const auto& weak) {
        auto held = weak.lock();
        return !held || held == observer;
    });
}

// --- Helpers ---

void NetDiskInstance::forgetStagedFile(const NetDiskModel& model)
{
    const std::string path = stagedPath(model);
    // With an empty name the path would be the staging folder itself, which must not be removed.
    if (model.fileName().empty() || !localFileExists(path))
        return;
    // The chunk state goes together with the file; otherwise a later file of the same name would
    // resume from chunks that are not its own.
    LocalCache::instance().removeUploadStatus(model.fileName());
    std::error_code error;
    // The error_code form does not throw. A file that could not be removed stays on disk, where
    // unusedBaseName still counts its name as taken.
    std::filesystem::remove(path, error);
}

void NetDiskInstance::removeFromQueue(const Model& model)
{
    // The argument must not be a reference to an element of uploadingList_ itself, since erasing
    // moves the elements while it is still being read.
    std::erase_if(uploadingList_, [&](const Model& queued) { return *queued == *model; });
}

bool NetDiskInstance::isQueued(const Model& model) const
{
    // Compares record ids, not pointers, so a record loaded again from the store still counts as
    // the same transfer.
    return std::any_of(uploadingList_.begin(), uploadingList_.end(),
        [&](const Model& queued) { return *queued == *model; });
}

void NetDiskInstance::notifyObserversOfReload()
{
    // Observers may read the lists from their callback, so callers finish changing them first.
    for (auto& weak : std::vector(observers_))
        if (auto observer = weak.lock())
            observer->onNetDiskmodelChange();
}

void NetDiskInstance::postListChange()
{
    platform::NotificationCenter::defaultCenter().post(kUploadFileListChange);
}

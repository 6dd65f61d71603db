#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/BackgroundTaskFile.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace platform {

class BackgroundUrlSession;
class DispatchQueue;

// A background session's settings: its identifier and the app group whose
// container holds its queue of tasks.
struct BackgroundSessionConfiguration {
    static BackgroundSessionConfiguration backgroundSessionConfigurationWithIdentifier(std::string identifier);

    std::string identifier;
    std::string sharedContainerIdentifier;
};

// One request of a background session. Its file name is made from its id,
// never from anything in the request.
class BackgroundSessionTask {
public:
    BackgroundSessionTask(std::weak_ptr<BackgroundUrlSession> session, std::uint64_t taskIdentifier, std::string fileId,
        HttpRequest request, BackgroundTaskState state);
    BackgroundSessionTask(const BackgroundSessionTask&) = delete;
    BackgroundSessionTask& operator=(const BackgroundSessionTask&) = delete;

    std::uint64_t taskIdentifier() const { return taskIdentifier_; }
    const std::string& fileId() const { return fileId_; }
    const HttpRequest& originalRequest() const { return request_; }
    // Queues the task on disk and sends it; a second call does nothing.
    void resume();

private:
    friend class BackgroundUrlSession;
    std::weak_ptr<BackgroundUrlSession> session_;
    std::uint64_t taskIdentifier_;
    std::string fileId_;
    HttpRequest request_;
    BackgroundTaskState state_;
    std::atomic<bool> resumed_ { false };
    int lockFd_ = -1;  // held while this process sends the task
};

// Hears of a session's tasks on the session's own serial queue.
class BackgroundUrlSessionDelegate {
public:
    virtual ~BackgroundUrlSessionDelegate() = default;
    virtual void didReceiveData(BackgroundUrlSession&, BackgroundSessionTask&, const std::string& /*data*/) { }
    // The reply (any status) or the transport error.
    virtual void didCompleteWithError(BackgroundUrlSession&, BackgroundSessionTask&, const HttpResponse&) { }
};

// Uploads that outlive the process that started them, as the phone's
// transfer service carries them. Each task is first written into the queue
// folder of the session (in the app group's container, the user's alone:
// 0700 folders, 0600 files), then sent through HttpClient with the request's
// time-out. A task stays queued until it is done: the reply is 2xx (and
// meets the task's condition, if it has one). Sending again must not post
// twice, so what a failed send leaves depends on whether the service may
// have seen it:
//   - certainly not (the connection was never made or was refused, or the
//     reply is 408, 429 or 503): sent again by the next process that opens
//     a session of the same identifier and container, as often as it takes;
//   - perhaps (time-out, reply cut, another 5xx, a transport failure): the
//     next process first runs the task's TakenCheck and sends again only
//     when the service certainly does not hold it (no check: sent again);
//   - refused (any other reply): sent again by the next process.
// Sends that reached the service count as tries; after kMaxTries the task is
// set aside in the folder (".failed", never sent nor deleted, one log line)
// rather than lost. A task being sent is locked, so two processes never send
// it together; a process that dies lets go of it.
//
// One session per identifier (and container) in a process: create() hands
// back the live one.
class BackgroundUrlSession : public std::enable_shared_from_this<BackgroundUrlSession> {
public:
    static constexpr int kMaxTries = 3;
    static constexpr const char* kQueueFolderName = "BackgroundTransfers";
    // A task set aside after kMaxTries has this extension in the folder.
    static constexpr const char* kSetAsideExtension = ".failed";

    // Opens the session and takes up the tasks earlier processes left in its
    // queue. Nothing when the identifier or container cannot name a folder.
    static std::shared_ptr<BackgroundUrlSession> create(const BackgroundSessionConfiguration& configuration,
        std::weak_ptr<BackgroundUrlSessionDelegate> delegate = {});
    // The queue folder of a session (made when missing).
    static std::string queueFolder(const BackgroundSessionConfiguration& configuration);
    // Sessions of every app group of the home that have tasks waiting.
    static std::vector<BackgroundSessionConfiguration> configurationsWithWaitingTasks();

    ~BackgroundUrlSession();
    BackgroundUrlSession(const BackgroundUrlSession&) = delete;
    BackgroundUrlSession& operator=(const BackgroundUrlSession&) = delete;

    const BackgroundSessionConfiguration& configuration() const { return configuration_; }
    void setDelegate(std::weak_ptr<BackgroundUrlSessionDelegate> delegate);
    const std::shared_ptr<DispatchQueue>& delegateQueue() const { return queue_; }

    // The body travels in the request. A task with `doneWhen` is done only
    // when a 2xx reply also meets it.
    std::shared_ptr<BackgroundSessionTask> uploadTaskWithStreamedRequest(HttpRequest request,
        std::optional<ReplyCondition> doneWhen = std::nullopt, std::optional<TakenCheck> takenCheck = std::nullopt);

    // Takes up waiting tasks no process is sending; how many were taken.
    std::size_t resumeWaitingTasks();
    // Tasks sent by this process whose delegate has not heard the end yet.
    int tasksInFlight() const { return inFlight_.load(); }
    // Main thread: runs `done` once when no task of this process is in
    // flight (at once when none is).
    void whenIdle(std::function<void()> done);

private:
    BackgroundUrlSession(BackgroundSessionConfiguration configuration, std::string folder);
    friend class BackgroundSessionTask;
    void resumeTask(BackgroundSessionTask* task);
    void start(const std::shared_ptr<BackgroundSessionTask>& task, bool written);
    void send(const std::shared_ptr<BackgroundSessionTask>& task);
    // Runs the task's TakenCheck, then sends it only when it is not taken.
    void check(const std::shared_ptr<BackgroundSessionTask>& task);
    void checkList(const std::shared_ptr<BackgroundSessionTask>& task, const std::string& sender);
    enum class Ending { sent, foundTaken, checkFailed, uncheckable };
    void finish(const std::shared_ptr<BackgroundSessionTask>& task, const HttpResponse& response,
        Ending ending = Ending::sent);
    std::string pathOf(const std::string& fileId, const char* extension) const;
    void idleCheck();

    BackgroundSessionConfiguration configuration_;
    std::string folder_;
    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::weak_ptr<BackgroundUrlSessionDelegate> delegate_;
    // Made and not yet resumed: the session keeps them until they are.
    std::vector<std::shared_ptr<BackgroundSessionTask>> pending_;
    std::vector<std::function<void()>> idleWaiters_;
    std::atomic<std::uint64_t> nextTaskIdentifier_ { 1 };
    std::atomic<int> inFlight_ { 0 };
};

} // namespace platform

/*
 * Sends uploads that outlive the process by keeping each as files in a queue folder until its fate
 * is known. A resumed task is written and locked by start, then goes to send, or first to check
 * and checkList when an earlier send may have arrived. Each route ends in finish, which updates
 * the files, frees the lock and tells the delegate. resumeWaitingTasks feeds files left in the
 * folder into the same path. The file lock decides who sends a task, mutex_ guards the session's
 * lists and delegate, and inFlight_ tells idleCheck when the work is over.
 */
#include "platform/net/BackgroundUrlSession.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlOrigin.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kCategory = "BackgroundSession";
constexpr const char* kTaskExtension = ".http";
constexpr const char* kStateExtension = ".state";
constexpr const char* kPartialExtension = ".partial";

std::mutex registryMutex;
std::map<std::string, std::weak_ptr<BackgroundUrlSession>>& registry()
{
    // Never deleted, so a session destroyed while the process exits still finds a live map.
    static auto* sessions = new std::map<std::string, std::weak_ptr<BackgroundUrlSession>>;
    return *sessions;
}

// Identifiers and group names become folder names as they are; anything
// else is refused rather than changed into another name.
bool isFolderName(const std::string& name)
{
    // The two dot names pass the character test below but would lead out of the folder, so they
    // are refused by name.
    if (name.empty() || name == "." || name == ".." || name.size() > 200)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_';
    });
}

std::string newFileId()
{
    // The random device is shared by all callers, so drawing from it is serialised.
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard lock(mutex);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    // Four words of eight hex digits make 32 characters, lowest digit first: a word of 0x1a gives
    // "a1000000". Such an id passes isFolderName, which resumeWaitingTasks demands of it later.
    for (int i = 0; i < 4; ++i) {
        auto word = device();
        for (int j = 0; j < 8; ++j, word >>= 4)
            id += kDigits[word & 15];
    }
    return id;
}

// Gives the log a host to name without writing out the whole URL.
std::string hostOf(const std::string& url)
{
    const auto origin = UrlOrigin::of(url);
    return origin ? origin->host : std::string("(no host)");
}

// The whole of a descriptor's file, at most the cap; nothing past it.
std::optional<std::string> readDescriptor(int fd, std::size_t cap)
{
    std::string data;
    char buffer[16384];
    off_t at = 0;
    for (;;) {
        // pread takes its own position, so the result does not depend on the descriptor's offset.
        const auto n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            return data;
        data.append(buffer, static_cast<std::size_t>(n));
        at += n;
        // Tested after each block, so memory use passes the cap by at most one buffer, and a file
        // of exactly the cap is still returned.
        if (data.size() > cap)
            return std::nullopt;
    }
}

// With member "code" and value "0", both {"code":0} and {"code":"0"} meet the condition. A
// fraction such as 0.0, a boolean or null does not, nor does a body that is no JSON object.
bool meets(const HttpResponse& response, const ReplyCondition& condition)
{
    const Json json = parseJson(response.body);
    if (json.is_discarded() || !json.is_object())
        return false;
    const auto member = json.find(condition.member);
    if (member == json.end())
        return false;
    if (member->is_string())
        return member->get<std::string>() == condition.value;
    if (member->is_number_integer())
        return member->dump() == condition.value;
    return false;
}

// The member a slash path names ("data/items"); null when there is none.
const Json* atPath(const Json& json, const std::string& path)
{
    // For "data/items" the first round takes characters 0 to 4, "data", and continues at 5; the
    // second finds no slash, takes "items" up to 10, and 11 ends the loop. An empty path names the
    // whole document. The result points into the caller's json, which must outlive it.
    const Json* at = &json;
    if (path.empty())
        return at;
    std::size_t from = 0;
    while (from <= path.size()) {
        const auto slash = std::min(path.find('/', from), path.size());
        if (!at->is_object())
            return nullptr;
        const auto member = at->find(path.substr(from, slash - from));
        if (member == at->end())
            return nullptr;
        at = &*member;
        from = slash + 1;
    }
    return at;
}

// A text, or a whole number as its digits, at a slash path.
std::optional<std::string> textAtPath(const Json& json, const std::string& path)
{
    const Json* at = atPath(json, path);
    if (!at)
        return std::nullopt;
    if (at->is_string())
        return at->get<std::string>();
    if (at->is_number_integer())
        return at->dump();
    return std::nullopt;
}

// What one send says about the task: done, certainly not acted on, unknown, or answered with a no.
// Only the last two use up a try.
enum class SendOutcome { taken, notReached, mayBeTaken, refused };

// The order of the tests matters, since the first that fits decides. A connection never made is
// told apart before the general error test, which would call it unknown.
SendOutcome outcomeOf(const HttpResponse& response, const BackgroundTaskState& state)
{
    // Refused or never made: the request did not leave this machine.
    if (response.error.kind == HttpError::Kind::cannotConnect)
        return SendOutcome::notReached;
    // A time-out, a cut reply or a failure we cannot place: the service
    // may have taken the post before the answer was lost.
    if (response.error || response.statusCode == 0)
        return SendOutcome::mayBeTaken;
    // These say the request was not acted on: try later.
    if (response.statusCode == 408 || response.statusCode == 429 || response.statusCode == 503)
        return SendOutcome::notReached;
    // 503 has been settled above, so this catches the others, such as 500 or 502, where the
    // service may have acted before failing.
    if (response.statusCode >= 500)
        return SendOutcome::mayBeTaken;
    // A 2xx reply whose body misses the condition falls through to refused, like a 404.
    if (response.isSuccess() && (!state.doneWhen || meets(response, *state.doneWhen)))
        return SendOutcome::taken;
    return SendOutcome::refused;
}

void unlockAndClose(int& fd)
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        // Cleared through the reference, so a second call does nothing and finish can read a
        // negative descriptor as "never queued".
        fd = -1;
    }
}

} // namespace

BackgroundSessionConfiguration BackgroundSessionConfiguration::backgroundSessionConfigurationWithIdentifier(
    std::string identifier)
{
    BackgroundSessionConfiguration configuration;
    configuration.identifier = std::move(identifier);
    return configuration;
}

BackgroundSessionTask::BackgroundSessionTask(std::weak_ptr<BackgroundUrlSession> session, std::uint64_t taskIdentifier,
    std::string fileId, HttpRequest request, BackgroundTaskState state)
    : session_(std::move(session))
    , taskIdentifier_(taskIdentifier)
    , fileId_(std::move(fileId))
    , request_(std::move(request))
    , state_(std::move(state))
{
}

void BackgroundSessionTask::resume()
{
    // The exchange lets one caller through even when two resume at once. Tasks taken up from disk
    // have the flag set already, so resuming them does nothing.
    if (resumed_.exchange(true))
        return;
    // The session's own list keeps the task alive while it runs.
    auto session = session_.lock();
    if (!session)
        return;
    session->resumeTask(this);
}

void BackgroundUrlSession::resumeTask(BackgroundSessionTask* task)
{
    // Turns the raw pointer into the shared one held in pending_; a task that is no longer there
    // is ignored. start is called after the lock is dropped because it takes mutex_ itself.
    std::shared_ptr<BackgroundSessionTask> found;
    {
        std::lock_guard lock(mutex_);
        for (auto& pending : pending_)
            if (pending.get() == task)
                found = pending;
    }
    if (found)
        start(found, false);
}

// An empty string stands for failure: a name that cannot be a folder, or directories that could
// not be made.
std::string BackgroundUrlSession::queueFolder(const BackgroundSessionConfiguration& configuration)
{
    if (!isFolderName(configuration.identifier) || !isFolderName(configuration.sharedContainerIdentifier))
        return {};
    const auto folder = (fs::path(Sandbox::appGroupContainer(configuration.sharedContainerIdentifier)) / kQueueFolderName
        / configuration.identifier).string();
    return Sandbox::createPrivateDirectories(folder) ? folder : std::string();
}

// Looks at names only and takes no locks, so a queue whose tasks are being sent right now is
// reported too. A missing AppGroups folder gives an empty list.
std::vector<BackgroundSessionConfiguration> BackgroundUrlSession::configurationsWithWaitingTasks()
{
    std::vector<BackgroundSessionConfiguration> found;
    std::error_code ec;
    const fs::path groups = fs::path(Sandbox::home()) / "AppGroups";
    for (fs::directory_iterator group(groups, ec), end; !ec && group != end; group.increment(ec)) {
        const auto queues = group->path() / kQueueFolderName;
        // Each level has its own error code, so a group that cannot be listed does not end the
        // scan of the others.
        std::error_code inner;
        for (fs::directory_iterator queue(queues, inner), qend; !inner && queue != qend; queue.increment(inner)) {
            // is_directory follows links, hence the separate test that keeps a linked folder out.
            if (!queue->is_directory(inner) || queue->is_symlink(inner))
                continue;
            bool waiting = false;
            std::error_code files;
            for (fs::directory_iterator file(queue->path(), files), fend; !files && file != fend; file.increment(files))
                if (file->path().extension() == kTaskExtension) {
                    waiting = true;
                    break;
                }
            BackgroundSessionConfiguration configuration;
            configuration.identifier = queue->path().filename().string();
            configuration.sharedContainerIdentifier = group->path().filename().string();
            if (waiting && isFolderName(configuration.identifier) && isFolderName(configuration.sharedContainerIdentifier))
                found.push_back(configuration);
        }
    }
    return found;
}

std::shared_ptr<BackgroundUrlSession> BackgroundUrlSession::create(const BackgroundSessionConfiguration& configuration,
    std::weak_ptr<BackgroundUrlSessionDelegate> delegate)
{
    auto folder = queueFolder(configuration);
    if (folder.empty()) {
        Log::error(kCategory, "no queue folder for session {}", configuration.identifier);
        return nullptr;
    }
    // Declared outside the locked block: if this were the last reference and it went away inside,
    // the destructor would wait for registryMutex, which this thread already holds.
    std::shared_ptr<BackgroundUrlSession> session;
    {
        std::lock_guard lock(registryMutex);
        // Keyed by the queue folder: the identifier within its container
        // (and sandbox).
        auto& live = registry()[folder];
        // One live session per folder: a second create with the same configuration gets the
        // existing object, and a new one is made only when the old is gone.
        session = live.lock();
        if (!session) {
            session.reset(new BackgroundUrlSession(configuration, std::move(folder)));
            live = session;
        }
    }
    // An expired delegate leaves the one already set on a shared session in place. It is set
    // before the waiting tasks start, so that their endings reach it.
    if (!delegate.expired())
        session->setDelegate(std::move(delegate));
    session->resumeWaitingTasks();
    return session;
}

BackgroundUrlSession::BackgroundUrlSession(BackgroundSessionConfiguration configuration, std::string folder)
    : configuration_(std::move(configuration))
    , folder_(std::move(folder))
    , queue_(DispatchQueue::createSerial("BackgroundUrlSession." + configuration_.identifier))
{
}

BackgroundUrlSession::~BackgroundUrlSession()
{
    std::lock_guard lock(registryMutex);
    const auto found = registry().find(folder_);
    // Between the last reference going and this lock, create may have put a new session under the
    // same folder. Its entry is not expired and must stay.
    if (found != registry().end() && found->second.expired())
        registry().erase(found);
}

void BackgroundUrlSession::setDelegate(std::weak_ptr<BackgroundUrlSessionDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::string BackgroundUrlSession::pathOf(const std::string& fileId, const char* extension) const
{
    return folder_ + "/" + fileId + extension;
}

// Builds the task in memory only; nothing reaches the disk or the network until it is resumed.
// Until then pending_ owns it, even if the caller drops its pointer.
std::shared_ptr<BackgroundSessionTask> BackgroundUrlSession::uploadTaskWithStreamedRequest(HttpRequest request,
    std::optional<ReplyCondition> doneWhen, std::optional<TakenCheck> takenCheck)
{
    BackgroundTaskState state;
    // Zero or less keeps the state's default of 60 seconds.
    if (request.timeoutSeconds > 0)
        state.timeoutSeconds = request.timeoutSeconds;
    state.doneWhen = std::move(doneWhen);
    state.takenCheck = std::move(takenCheck);
    auto task = std::make_shared<BackgroundSessionTask>(weak_from_this(), nextTaskIdentifier_++, newFileId(),
        std::move(request), std::move(state));
    std::lock_guard lock(mutex_);
    pending_.push_back(task);
    return task;
}

std::size_t BackgroundUrlSession::resumeWaitingTasks()
{
    // Names are gathered first because handling a task removes and renames files in the folder
    // being listed.
    std::vector<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator file(folder_, ec), end; !ec && file != end; file.increment(ec)) {
        const auto path = file->path();
        if (path.extension() == kTaskExtension)
            ids.push_back(path.stem().string());
        else if (path.extension() == kPartialExtension) {
            // A writer that died before its task was whole: nobody holds it.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            // The lock is tried without waiting: while a writer holds it the attempt fails and the
            // file stays.
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.c_str());
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Ids are random, so this gives a repeatable order, not the order in which tasks were made.
    std::sort(ids.begin(), ids.end());
    std::size_t taken = 0;
    for (const auto& id : ids) {
        if (!isFolderName(id))
            continue;
        const auto path = pathOf(id, kTaskExtension);
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // The lock comes first and the link count after. Another process may finish and unlink the
        // file between our open and our lock; the count is then 0, and sending from this
        // descriptor would repeat the upload.
        struct stat info {};
        // Being sent by someone (this process included), or already gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0
            || !S_ISREG(info.st_mode)) {
            ::close(fd);
            // flock belongs to the opened file, not the process, so a task this process is already
            // sending fails the lock here too, and closing this descriptor leaves that other lock
            // alone.
            continue;
        }
        const auto contents = readDescriptor(fd, kMaxBackgroundTaskFileBytes);
        auto request = contents ? decodeBackgroundTask(*contents) : std::nullopt;
        if (!request) {
            Log::warning(kCategory, "dropped waiting task {} of {}: it cannot be read", id, configuration_.identifier);
            ::unlink(path.c_str());
            ::unlink(pathOf(id, kStateExtension).c_str());
            // Released only after the unlink, so whoever gets the lock next on an open descriptor
            // sees a link count of 0.
            unlockAndClose(fd);
            continue;
        }
        // A missing or refused state file leaves the defaults: no tries yet, 60 seconds, no
        // condition and no check.
        BackgroundTaskState state;
        if (const auto stored = AtomicFile::read(pathOf(id, kStateExtension)))
            if (auto decoded = decodeBackgroundTaskState(*stored))
                state = *decoded;
        request->timeoutSeconds = state.timeoutSeconds;
        auto task = std::make_shared<BackgroundSessionTask>(weak_from_this(), nextTaskIdentifier_++, id,
            std::move(*request), std::move(state));
        task->resumed_ = true;
        // From here the task owns the descriptor and with it the lock, until finish closes it.
        task->lockFd_ = fd;
        start(task, true);
        ++taken;
    }
    if (taken)
        Log::info(kCategory, "took up {} waiting task(s) of {}", taken, configuration_.identifier);
    return taken;
}

void BackgroundUrlSession::start(const std::shared_ptr<BackgroundSessionTask>& task, bool written)
{
    // Counted before anything can fail, because the failure path also ends in finish, which takes
    // the count back.
    ++inFlight_;
    if (!written) {
        {
            std::lock_guard lock(mutex_);
            std::erase(pending_, task);
        }
        // The file is whole and locked before it takes its name, so no
        // other process ever reads half of it or sends it beside us.
        const auto partial = pathOf(task->fileId_, kPartialExtension);
        // O_EXCL insists on a new file, and mode 0600 keeps the headers and body readable by the
        // owner alone.
        const int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Each step runs only if the one before worked. The contents are flushed before the
        // rename, and the state is written before it too, so a process that sees the task file
        // finds its state beside it. The lock stays with the file through the rename.
        bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && writeAll(fd, encodeBackgroundTask(task->request_))
            && ::fsync(fd) == 0
            && AtomicFile::write(pathOf(task->fileId_, kStateExtension), encodeBackgroundTaskState(task->state_))
            && ::rename(partial.c_str(), pathOf(task->fileId_, kTaskExtension).c_str()) == 0;
        if (fd >= 0)
            task->lockFd_ = fd;
        if (!ok) {
            // Saved at once, since the clean-up calls below may overwrite errno.
            const int error = errno;
            ::unlink(partial.c_str());
            ::unlink(pathOf(task->fileId_, kStateExtension).c_str());
            // Leaves lockFd_ negative, by which finish knows there are no files to settle and only
            // reports the error.
            unlockAndClose(task->lockFd_);
            Log::error(kCategory, "cannot queue a task of {}: {}", configuration_.identifier, std::strerror(error));
            HttpResponse failed;
            failed.error = { HttpError::Kind::file, "the task could not be queued" };
            DispatchQueue::main().async([self = shared_from_this(), task, failed] { self->finish(task, failed); });
            return;
        }
    }
    // Without a check to run, a task in doubt is simply sent again.
    if (task->state_.mayBeTaken && task->state_.takenCheck)
        check(task);
    else
        send(task);
}

void BackgroundUrlSession::send(const std::shared_ptr<BackgroundSessionTask>& task)
{
    // A copy, so the task keeps its original request for checkRequest and for the delegate.
    HttpRequest request = task->request_;
    // The state's value is used because the request file does not hold a time-out.
    request.timeoutSeconds = task->state_.timeoutSeconds;
    // The body goes nowhere but where it was addressed, and goes once.
    request.redirects = HttpRedirects::sameOrigin;
    request.sendOnce = true;
    HttpClient::shared().send(std::move(request),
        [self = shared_from_this(), task](const HttpResponse& response) { self->finish(task, response); });
}

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The form with both end iterators also compares lengths, so a mere prefix is not equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// A GET of the check with the task's own headers (its login among them).
HttpRequest checkRequest(const BackgroundSessionTask& task, const BackgroundTaskState& state, const std::string& url)
{
    HttpRequest request;
    request.method = HttpMethod::get;
    request.url = url;
    // The two headers that describe the upload's body are left out, in any letter case, because
    // the GET has none.
    for (const auto& [name, value] : task.originalRequest().headers)
        if (!equalsIgnoringCase(name, "Content-Type") && !equalsIgnoringCase(name, "Content-Length"))
            request.headers.emplace_back(name, value);
    request.timeoutSeconds = state.timeoutSeconds;
    request.redirects = HttpRedirects::sameOrigin;
    return request;
}

// A reply of the check that can be read: 2xx, meeting the task's condition.
std::optional<Json> checkReply(const HttpResponse& response, const BackgroundTaskState& state)
{
    // The service's own sign of success is asked for here too, so an error wrapped in a 2xx reply
    // is not searched for a sender or a list.
    if (!response.isSuccess() || (state.doneWhen && !meets(response, *state.doneWhen)))
        return std::nullopt;
    auto json = response.json();
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

} // namespace

void BackgroundUrlSession::check(const std::shared_ptr<BackgroundSessionTask>& task)
{
    const auto& check = *task->state_.takenCheck;
    // The check carries the task's login: only to where the task goes.
    const auto origin = UrlOrigin::of(task->request_.url);
    // Both addresses must share the task's origin. Asking again would give the same result, so
    // this ending sets the task aside instead of leaving it to be checked again.
    if (!origin || UrlOrigin::of(check.senderUrl) != origin || UrlOrigin::of(check.listUrl) != origin) {
        HttpResponse refused;
        refused.error = { HttpError::Kind::transport, "the check does not go where the task goes" };
        DispatchQueue::main().async([self = shared_from_this(), task, refused] {
            self->finish(task, refused, Ending::uncheckable);
        });
        return;
    }
    HttpClient::shared().send(checkRequest(*task, task->state_, check.senderUrl),
        [self = shared_from_this(), task](const HttpResponse& response) {
            const auto json = checkReply(response, task->state_);
            const auto sender = json ? textAtPath(*json, task->state_.takenCheck->senderPath) : std::nullopt;
            // An empty sender could equal an entry whose author is empty as well, so it counts as
            // a failed check.
            if (!sender || sender->empty()) {
                self->finish(task, response, Ending::checkFailed);
                return;
            }
            self->checkList(task, *sender);
        });
}

void BackgroundUrlSession::checkList(const std::shared_ptr<BackgroundSessionTask>& task, const std::string& sender)
{
    HttpClient::shared().send(checkRequest(*task, task->state_, task->state_.takenCheck->listUrl),
        [self = shared_from_this(), task, sender](const HttpResponse& response) {
            const auto& check = *task->state_.takenCheck;
            const auto json = checkReply(response, task->state_);
            // Points into json, which has to stay alive for the whole loop.
            const Json* list = json ? atPath(*json, check.listPath) : nullptr;
            if (!list || !list->is_array()) {
                self->finish(task, response, Ending::checkFailed);
                return;
            }
            for (const auto& entry : *list) {
                // textAtPath writes numbers as digits, so an entry with author 7 matches the
                // sender "7". A missing member gives nothing and never equals a text. If the task
                // expects "text" to be "hi", an entry by the same sender with another text does
                // not match.
                bool same = textAtPath(entry, check.authorPath) == sender;
                for (const auto& [member, value] : check.expected)
                    same = same && textAtPath(entry, member) == value;
                if (same) {
                    self->finish(task, response, Ending::foundTaken);
                    return;
                }
            }
            // The service answered and does not hold it: now it is sent.
            self->send(task);
        });
}

// The work runs on the session's serial queue, whichever thread the reply came on. The captured
// pointers keep session and task alive until it is done, and the response is copied because the
// reference need not last that long.
void BackgroundUrlSession::finish(const std::shared_ptr<BackgroundSessionTask>& task, const HttpResponse& response,
    Ending ending)
{
    queue_->async([self = shared_from_this(), task, response, ending] {
        std::shared_ptr<BackgroundUrlSessionDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            // Held strongly for the whole ending, so both calls reach the same object; mutex_ is
            // free again before either is made.
            delegate = self->delegate_.lock();
        }
        // Replies that end a check belong to the check, so they are not passed on as the task's
        // data.
        if (delegate && ending == Ending::sent && !response.body.empty())
            delegate->didReceiveData(*self, *task, response.body);

        const auto& id = task->fileId_;
        const auto host = hostOf(task->request_.url);
        auto& state = task->state_;
        // keep leaves the task file under its name, so a later resumeWaitingTasks takes it up
        // again; setAside gives it an extension that the scan passes over.
        enum class Fate { keep, remove, setAside } fate = Fate::keep;
        bool stateChanged = false;
        if (task->lockFd_ < 0) {
            // Never queued (the file could not be written): nothing to do.
        } else if (ending == Ending::foundTaken) {
            Log::info(kCategory, "task {} to {} was taken by an earlier send", id, host);
            fate = Fate::remove;
        } else if (ending == Ending::checkFailed) {
            // Still unknown: the next process checks again.
        } else if (ending == Ending::uncheckable) {
            Log::warning(kCategory, "task {} cannot be checked: it is set aside", id);
            fate = Fate::setAside;
        } else {
            switch (outcomeOf(response, state)) {
            case SendOutcome::taken:
                fate = Fate::remove;
                break;
            case SendOutcome::notReached:
                // Being offline costs no try, however often it happens. The file is rewritten only
                // if there was a doubt to clear.
                stateChanged = state.mayBeTaken;
                state.mayBeTaken = false;
                break;
            case SendOutcome::mayBeTaken:
            case SendOutcome::refused: {
                const bool perhaps = outcomeOf(response, state) == SendOutcome::mayBeTaken;
                ++state.tries;
                // A clear refusal ends any earlier doubt, so the next attempt goes straight to
                // sending; an unclear answer makes the check run first.
                state.mayBeTaken = perhaps;
                stateChanged = true;
                if (!perhaps)
                    Log::warning(kCategory, "task {}: {} refused it (status {})", id, host, response.statusCode);
                if (state.tries >= kMaxTries) {
                    Log::warning(kCategory, "task {} to {} set aside after {} tries", id, host, state.tries);
                    fate = Fate::setAside;
                }
                break;
            }
            }
        }
        // The task file goes first: a stop between the two calls leaves a state without a task,
        // which the scan ignores, where the reverse would leave a finished task to be sent again.
        if (fate == Fate::remove) {
            ::unlink(self->pathOf(id, kTaskExtension).c_str());
            ::unlink(self->pathOf(id, kStateExtension).c_str());
        } else if (stateChanged
            && !AtomicFile::write(self->pathOf(id, kStateExtension), encodeBackgroundTaskState(state))) {
            Log::warning(kCategory, "cannot record how task {} went", id);
        }
        // Comes after the state is written, so the count of tries is recorded; the state file
        // keeps its own name.
        if (fate == Fate::setAside
            && ::rename(self->pathOf(id, kTaskExtension).c_str(), self->pathOf(id, kSetAsideExtension).c_str()) != 0)
            Log::warning(kCategory, "cannot set task {} aside: {}", id, std::strerror(errno));
        // Let go only when the files are settled: a process that takes the lock next must find the
        // new state, or no task at all.
        unlockAndClose(task->lockFd_);

        // Called for every ending. After a check it is the check's reply that arrives here, not
        // one to the upload.
        if (delegate)
            delegate->didCompleteWithError(*self, *task, response);
        // Lowered after the delegate has been called, so whoever waits for idle runs once the
        // endings have been delivered.
        --self->inFlight_;
        DispatchQueue::main().async([self] { self->idleCheck(); });
    });
}

// With nothing in flight, done runs before this returns, on the caller's thread; otherwise it runs
// later on the main queue. Tasks not yet resumed do not count as work.
void BackgroundUrlSession::whenIdle(std::function<void()> done)
{
    if (!done)
        return;
    {
        std::lock_guard lock(mutex_);
        idleWaiters_.push_back(std::move(done));
    }
    idleCheck();
}

void BackgroundUrlSession::idleCheck()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        if (inFlight_.load() != 0)
            return;
        // Moved out under the lock, so each waiter runs once, and runs without mutex_ held: it may
        // call whenIdle or make new tasks.
        ready.swap(idleWaiters_);
    }
    for (auto& done : ready)
        done();
}

} // namespace platform

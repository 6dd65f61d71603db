/*
 * Runs an MQTT connection through libmosquitto on a worker thread. Public calls queue tasks; the
 * worker runs them one by one, with a network pass after each, and is the only thread to touch the
 * connection object. Library callbacks arise on the worker and are handed to the delegate on the
 * main thread while the worker waits. Each connection object has a generation number, by which
 * disconnect() silences late events. setClientId must come before connect, subscribe or publish,
 * which do nothing without a connection object. A check of host names and addresses stands apart
 * from this.
 */
#include "SDK/mqtt/MosquittoClient.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "SDK/mqtt/MQTTMessage.h"
#include "SDK/mqtt/MosquittoClientDeligate.h"
#include "SDK/utils/NSRecursiveCondition.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr const char* kMqttLog = "mqtt";

// The library must be initialized before its other functions are used; call_once covers clients
// constructed on several threads at once.
void initializeLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// Seconds since the epoch, for the deadline that condition.waitUntil takes.
double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// For measuring silence: this clock does not jump when the system time is set.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The library takes C strings, which end at the first NUL: "a\0b" would silently be used as "a".
bool hasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

bool isHostLabel(std::string_view label)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (char c : label) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// The length and digit checks come first, so stoi gets at most three digits and can neither throw
// nor overflow; "256" then fails on its value.
bool isDecimalOctet(std::string_view part)
{
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return std::stoi(std::string(part)) <= 255;
}

bool isIPv4(std::string_view text)
{
    for (int i = 0; i < 4; ++i) {
        const auto dot = text.find('.');
        // The first three parts must be followed by a dot and the fourth must not: "1.2.3" fails
        // at the third part, "1.2.3.4.5" at the fourth.
        if ((i < 3) == (dot == std::string_view::npos) || !isDecimalOctet(text.substr(0, dot)))
            return false;
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return true;
}

// Groups of 1 to 4 hex digits separated by ":", the last one possibly an IPv4
// address (worth two); -1 when malformed.
int ipv6Groups(std::string_view text, bool last)
{
    // Empty text is one side of a "::" with nothing there, as on the left of "::1".
    if (text.empty())
        return 0;
    int groups = 0;
    for (;;) {
        const auto colon = text.find(':');
        const auto group = text.substr(0, colon);
        // An IPv4 tail is accepted only at the very end of the address, so the part before a "::"
        // is checked with last false.
        if (colon == std::string_view::npos && last && group.find('.') != std::string_view::npos)
            return isIPv4(group) ? groups + 2 : -1;
        if (group.empty() || group.size() > 4 || group.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return -1;
        ++groups;
        if (colon == std::string_view::npos)
            return groups;
        text.remove_prefix(colon + 1);
    }
}

bool isIPv6(std::string_view text)
{
    const auto gap = text.find("::");
    if (gap == std::string_view::npos) {
        return ipv6Groups(text, true) == 8;
    }
    // The search starts one character on, not two, so ":::" is refused as well.
    if (text.find("::", gap + 1) != std::string_view::npos)
        return false;
    const int before = ipv6Groups(text.substr(0, gap), false);
    const int after = ipv6Groups(text.substr(gap + 2), true);
    return before >= 0 && after >= 0 && before + after <= 7;
}

} // namespace

// Shared by the client, its worker thread and the deliveries on their way to
// the main thread; those hold it weakly, so a delivery that arrives after the
// client was destroyed finds nothing.
struct MosquittoClient::Core : std::enable_shared_from_this<MosquittoClient::Core> {
    struct Settings {
        std::string host;
        std::uint16_t port = kDefaultPort;
        std::optional<std::string> username;
        std::optional<std::string> password;
        std::int32_t keepAlive = kDefaultKeepAlive;
        bool cleanSession = true;
        std::weak_ptr<MosquittoClientDeligate> delegate;
    };
    using Call = std::function<void(MosquittoClientDeligate&)>;

    // Written by callers and read by the worker. A change acts late: cleanSession when the next
    // connection object is created, host, port, login and keep-alive at the next connect(), the
    // delegate at the next delivery.
    platform::Guarded<Settings> settings;
    // Atomic, because it is read and written without taking the condition.
    std::atomic<int> status = kUnconnected;

    // The worker waits on it, for a task or for the main thread; it guards
    // the members up to `worker`.
    NSRecursiveCondition condition;
    std::deque<Task> taskList;
    // Goes false once, in quitThread, and never back.
    bool running = true;
    // Generation of the last connection object asked for, and the last one
    // disconnect() let go of: events of those up to it reach nobody.
    std::uint64_t lastConnection = 0;
    // After connections 1 and 2 a disconnect() sets this to 2; the next setClientId gets 3 and is
    // live again.
    std::uint64_t cancelledThrough = 0;
    // The last delivery the main thread is done with.
    std::uint64_t delivered = 0;
    std::thread worker;
    // Wakes the worker from its wait on the connection's socket: a byte is
    // written after each change of the members above that it must see.
    int wakeRead = -1;
    int wakeWrite = -1;

    Core()
    {
        int fds[2];
        // If the pipe cannot be made both ends stay -1, and socketWait falls back to waiting on
        // the condition.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    ~Core()
    {
        if (wakeRead >= 0)
            ::close(wakeRead);
        if (wakeWrite >= 0)
            ::close(wakeWrite);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // A full pipe already holds a wake-up, so a failed write loses nothing.
    void wake()
    {
        const char byte = 0;
        if (wakeWrite >= 0)
            [[maybe_unused]] auto written = ::write(wakeWrite, &byte, 1);
    }

    // --- Worker thread only ---
    mosquitto* mosq = nullptr;
    // Generation of the object in mosq; isLive compares it with cancelledThrough.
    std::uint64_t connection = 0;
    // Number of the last delivery posted. The worker waits until `delivered` reaches it.
    std::uint64_t deliveries = 0;
    // Message id as text to the caller's identifier, for publishes not reported yet. Emptied by
    // connect() and with the connection object, so an old id cannot match a new publish.
    std::unordered_map<std::string, std::string> mid2MsgUUid;
    // A QoS 0 publish may be reported from inside mosquitto_publish, before
    // its message id is known to us: the identifier waits here meanwhile.
    bool insidePublish = false;
    std::optional<std::string> publishingUuid;
    bool publishReported = false;
    // An event came in the last network pass: look again without waiting.
    bool eventInPass = false;
    // Mask of MOSQ_LOG_ bits; at 0 onLog passes nothing on.
    int logPriorities = 0;
    // When the broker last sent anything on the connection (steady clock);
    // the library pings it after a keep-alive's silence, so a live broker is
    // never quiet much longer than that.
    double lastIncomingAt = 0;
    // The connection was found dead and closed by us: its close is reported
    // as such.
    bool silenceNoticed = false;
    // Set by connect(); while it is empty reconnect() has nothing to go back to.
    std::string lastHost;
    int lastPort = 0;
    int lastKeepAlive = kDefaultKeepAlive;

    // The worker sleeps either on the condition or in poll, so both are signalled. The task is in
    // the list before the byte is in the pipe, so a worker that wakes finds it.
    void push(Task task)
    {
        std::lock_guard lock(condition);
        taskList.push_back(std::move(task));
        condition.broadcast();
        wake();
    }

    bool isLive(std::uint64_t generation)
    {
        std::lock_guard lock(condition);
        return running && generation > cancelledThrough;
    }

    void run();
    void idleWait(double seconds);
    // Connected: waits until the socket has something to read (or room for
    // what waits to be written), a task comes, or the time is up.
    void socketWait(double seconds);
    void destroyConnection();
    // Before a network pass: notes what is waiting to be read.
    void noteIncoming();
    // After one: a connection the broker has left unanswered for the
    // keep-alive and its grace (half of it again, as brokers allow their
    // clients) is dead, whatever the socket says; it is shut, and the next
    // pass reports it closed.
    void checkSilence();
    void createConnection(const std::string& clientId, std::uint64_t generation);
    // Hands the call to the main thread and waits until it ran there, was
    // dropped, or the client is stopping.
    void deliver(Call call);
    // After disconnect() a late result of the old connection leaves the status alone; the task
    // queued there sets it directly.
    void setStatusIfLive(int value)
    {
        if (isLive(connection))
            status = value;
    }

    // obj is the Core given to mosquitto_new. The worker holds that Core for as long as run()
    // lasts, so the pointer is valid in the callbacks.
    static Core& of(void* obj) { return *static_cast<Core*>(obj); }
    static void onConnect(mosquitto*, void* obj, int rc);
    static void onDisconnect(mosquitto*, void* obj, int rc);
    static void onPublish(mosquitto*, void* obj, int mid);
    static void onMessage(mosquitto*, void* obj, const mosquitto_message* message);
    static void onSubscribe(mosquitto*, void* obj, int mid, int qosCount, const int* granted);
    static void onUnsubscribe(mosquitto*, void* obj, int mid);
    static void onLog(mosquitto*, void* obj, int level, const char* text);
};

// Each turn takes at most one task and then makes one network pass, so a long queue cannot keep
// the socket from being served. Once running is false the loop ends without looking at the queue.
void MosquittoClient::Core::run()
{
    for (;;) {
        Task task;
        {
            std::lock_guard lock(condition);
            if (!running)
                break;
            if (!taskList.empty()) {
                task = std::move(taskList.front());
                taskList.pop_front();
            }
        }
        // Run without the lock, so other threads can queue more meanwhile, even while this task
        // blocks.
        if (task)
            task();
        if (mosq) {
            // After a task or an event more may be ready at once, so the wait is skipped for this
            // turn.
            if (!task && !eventInPass)
                socketWait(kIdleWaitSeconds);
            eventInPass = false;
            if (mosq) {
                noteIncoming();
                // Timeout 0, since the waiting was done in socketWait, which a new task can
                // interrupt.
                mosquitto_loop(mosq, 0, 1);
                checkSilence();
            }
        } else if (!task) {
            idleWait(kNoConnectionWaitSeconds);
        }
    }
    // Done here because the connection object belongs to this thread.
    destroyConnection();
}

// The queue is checked again under the lock: a task pushed since run() looked has already sent its
// broadcast, and the worker would sleep through it. Waking early does no harm, as run() simply
// loops.
void MosquittoClient::Core::idleWait(double seconds)
{
    std::lock_guard lock(condition);
    if (taskList.empty() && running)
        condition.waitUntil(wallSeconds() + seconds);
}

void MosquittoClient::Core::socketWait(double seconds)
{
    {
        // A task pushed after this lock is released still ends the poll below, through its byte in
        // the pipe.
        std::lock_guard lock(condition);
        if (!taskList.empty() || !running)
            return;
    }
    if (wakeRead < 0) {
        idleWait(seconds);
        return;
    }
    pollfd fds[2] = { { wakeRead, POLLIN, 0 }, { mosquitto_socket(mosq), POLLIN, 0 } };
    // Asked for only when the library has data to send; an idle socket is nearly always writable,
    // and poll would return at once each time.
    if (mosquitto_want_write(mosq))
        fds[1].events |= POLLOUT;
    // Without a socket only the pipe is watched, so a closed connection still reacts to tasks.
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    ::poll(fds, count, static_cast<int>(seconds * 1000));
    char drained[64];
    // Emptied completely, or the next poll would return at once for wake-ups already served. The
    // pipe does not block, so the read fails when nothing is left.
    while (::read(wakeRead, drained, sizeof drained) > 0) {
    }
}

// Must run before mosquitto_loop, which takes the bytes off the socket. The poll has timeout 0 and
// only looks; a hang-up counts as activity too, as the pass that follows deals with it.
void MosquittoClient::Core::noteIncoming()
{
    const int fd = mosquitto_socket(mosq);
    if (fd < 0)
        return;
    pollfd readable { fd, POLLIN, 0 };
    if (::poll(&readable, 1, 0) > 0 && (readable.revents & (POLLIN | POLLHUP | POLLERR)))
        lastIncomingAt = steadySeconds();
}

void MosquittoClient::Core::checkSilence()
{
    if (!mosq || silenceNoticed || status != kConnected || !isLive(connection))
        return;
    // The keep-alive this connection was made with.
    const double keepAlive = lastKeepAlive;
    // A keep-alive of 60 s with half of it again allows 90 s of silence. Zero or less turns the
    // check off.
    if (keepAlive <= 0 || steadySeconds() - lastIncomingAt <= keepAlive * kKeepAliveGrace)
        return;
    const int fd = mosquitto_socket(mosq);
    if (fd < 0)
        return;
    platform::Log::info(kMqttLog, "the broker answered no keep-alive for {} s: the connection is dead", keepAlive * kKeepAliveGrace);
    // Set before the shutdown so that onDisconnect can tell this close from others, and so that
    // later passes do not shut the socket twice. The socket is shut but not closed here, since the
    // descriptor belongs to the library.
    silenceNoticed = true;
    ::shutdown(fd, SHUT_RDWR);
}

// The identifiers go too, because message ids mean something only within their own connection
// object.
void MosquittoClient::Core::destroyConnection()
{
    if (!mosq)
        return;
    mosquitto_destroy(mosq);
    mosq = nullptr;
    mid2MsgUUid.clear();
    silenceNoticed = false;
}

void MosquittoClient::Core::createConnection(const std::string& clientId, std::uint64_t generation)
{
    // The old object goes first, even if the new one is then refused; mosq stays null in that case
    // and later tasks find no connection.
    destroyConnection();
    if (hasNul(clientId)) {
        platform::Log::warning(kMqttLog, "client id refused: it holds a NUL byte");
        return;
    }
    const bool clean = settings.get(&Settings::cleanSession);
    mosq = mosquitto_new(clientId.c_str(), clean, this);
    if (!mosq) {
        platform::Log::error(kMqttLog, "cannot create a connection object");
        return;
    }
    // Set before any callback can run, as these ask isLive(connection).
    connection = generation;
    // Selects MQTT 3.1; the option has to be set before connecting.
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    mosquitto_connect_callback_set(mosq, &Core::onConnect);
    mosquitto_disconnect_callback_set(mosq, &Core::onDisconnect);
    mosquitto_publish_callback_set(mosq, &Core::onPublish);
    mosquitto_message_callback_set(mosq, &Core::onMessage);
    mosquitto_subscribe_callback_set(mosq, &Core::onSubscribe);
    mosquitto_unsubscribe_callback_set(mosq, &Core::onUnsubscribe);
    mosquitto_log_callback_set(mosq, &Core::onLog);
}

// Blocking the worker keeps events in order and lets at most one wait on the main thread. Liveness
// is tested twice, before posting and again on the main thread, because disconnect() may be called
// in between.
void MosquittoClient::Core::deliver(Call call)
{
    eventInPass = true;
    if (!isLive(connection))
        return;
    const std::uint64_t seq = ++deliveries;
    const std::uint64_t generation = connection;
    std::weak_ptr<Core> weak = weak_from_this();
    platform::RunLoop::main().post([weak, seq, generation, call = std::move(call)] {
        // The worker holds the Core itself, so when this finds nothing no worker is waiting
        // either. The strong pointer keeps the Core alive if the delegate destroys the client
        // during the call.
        auto core = weak.lock();
        if (!core)
            return;
        auto delegate = core->settings.get(&Settings::delegate).lock();
        if (delegate && core->isLive(generation))
            call(*delegate);
        std::lock_guard lock(core->condition);
        // Counted even when there was no delegate or the connection was cancelled, or the worker
        // would wait on.
        if (core->delivered < seq)
            core->delivered = seq;
        core->condition.broadcast();
    });
    std::lock_guard lock(condition);
    // Testing running lets quitThread be called on the main thread, even from inside a delivery:
    // the worker gives up this wait and can be joined.
    while (delivered < seq && running)
        condition.wait();
}

void MosquittoClient::Core::onConnect(mosquitto*, void* obj, int rc)
{
    auto& core = of(obj);
    // The silence count starts anew with the broker's answer.
    core.lastIncomingAt = steadySeconds();
    core.silenceNoticed = false;
    // A refused connection is no connection: the library closes it next.
    core.setStatusIfLive(rc == 0 ? kConnected : kUnconnected);
    const unsigned code = static_cast<unsigned>(rc);
    core.deliver([code](MosquittoClientDeligate& d) { d.didConnect(code); });
}

void MosquittoClient::Core::onDisconnect(mosquitto*, void* obj, int)
{
    auto& core = of(obj);
    // Changed before the delivery, so a delegate that asks for the status in didDisconnect sees
    // the new one.
    core.setStatusIfLive(kUnconnected);
    // Read and cleared in one step, so a dead connection is reported once.
    const bool dead = std::exchange(core.silenceNoticed, false);
    core.deliver([dead](MosquittoClientDeligate& d) {
        d.didDisconnect();
        if (dead)
            d.didFindConnectionDead();
    });
}

// There are two ways to the identifier. A report inside mosquitto_publish takes publishingUuid and
// sets publishReported, so publishString stores nothing. A later report, say for id 7, finds the
// entry stored under "7" and removes it. Without an identifier the delegate gets an empty one.
void MosquittoClient::Core::onPublish(mosquitto*, void* obj, int mid)
{
    auto& core = of(obj);
    std::optional<std::string> uuid;
    if (core.insidePublish && !core.publishReported) {
        core.publishReported = true;
        uuid = core.publishingUuid;
    } else if (auto it = core.mid2MsgUUid.find(std::to_string(mid)); it != core.mid2MsgUUid.end()) {
        uuid = std::move(it->second);
        core.mid2MsgUUid.erase(it);
    }
    const unsigned id = static_cast<unsigned>(mid);
    core.deliver([id, uuid = std::move(uuid)](MosquittoClientDeligate& d) { d.didPublish(id, uuid); });
}

void MosquittoClient::Core::onMessage(mosquitto*, void* obj, const mosquitto_message* message)
{
    auto& core = of(obj);
    // Set even for a message that is dropped below, so the ones behind it are read without a wait.
    core.eventInPass = true;
    if (!message || message->payloadlen < 0 || (message->payloadlen > 0 && !message->payload))
        return;
    // Parsed here, because the library frees the message after the callback returns. Payloads that
    // are not in the expected form are dropped without telling the delegate.
    auto parsed = MQTTMessage::fromPayload(
        std::string_view(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)));
    if (!parsed)
        return;
    core.deliver([parsed = std::move(*parsed)](MosquittoClientDeligate& d) {
        d.didReceiveMessage(parsed.dictionary(), parsed.mainKey(), parsed.subKey());
    });
}

// The granted QoS levels are not passed on; the delegate gets nullopt in their place.
void MosquittoClient::Core::onSubscribe(mosquitto*, void* obj, int mid, int, const int*)
{
    const unsigned id = static_cast<unsigned>(mid);
    of(obj).deliver([id](MosquittoClientDeligate& d) { d.didSubscribe(id, std::nullopt); });
}

void MosquittoClient::Core::onUnsubscribe(mosquitto*, void* obj, int mid)
{
    const unsigned id = static_cast<unsigned>(mid);
    of(obj).deliver([id](MosquittoClientDeligate& d) { d.didUnsubscribe(id); });
}

// Goes straight to the log from the worker, without a delivery, so it does not wait for the main
// thread.
void MosquittoClient::Core::onLog(mosquitto*, void* obj, int level, const char* text)
{
    auto& core = of(obj);
    if (!text || !(level & core.logPriorities))
        return;
    if (level & MOSQ_LOG_ERR)
        platform::Log::error(kMqttLog, "{}", text);
    else if (level & MOSQ_LOG_WARNING)
        platform::Log::warning(kMqttLog, "{}", text);
    else if (level & (MOSQ_LOG_INFO | MOSQ_LOG_NOTICE))
        platform::Log::info(kMqttLog, "{}", text);
    else
        platform::Log::debug(kMqttLog, "{}", text);
}

// --- The client ---

MosquittoClient::MosquittoClient()
    : core_(std::make_shared<Core>())
{
    initializeLibraryOnce();
    // The thread takes its own shared pointer, so the Core outlives run().
    core_->worker = std::thread([core = core_] { core->run(); });
}

std::unique_ptr<MosquittoClient> MosquittoClient::create()
{
    return std::unique_ptr<MosquittoClient>(new MosquittoClient());
}

std::unique_ptr<MosquittoClient> MosquittoClient::createWithClientId(const std::string& clientId)
{
    auto client = create();
    client->setClientId(clientId);
    return client;
}

MosquittoClient::~MosquittoClient()
{
    quitThread();
}

// Tasks not yet begun are dropped, but join waits for the one running, and mosquitto_connect can
// block for a while. A second call finds nothing to join. Not to be called from a task, as the
// worker would then join itself.
void MosquittoClient::quitThread()
{
    {
        std::lock_guard lock(core_->condition);
        core_->running = false;
        core_->taskList.clear();
        core_->condition.broadcast();
        core_->wake();
    }
    if (core_->worker.joinable())
        core_->worker.join();
}

std::string MosquittoClient::host() const { return core_->settings.get(&Core::Settings::host); }
void MosquittoClient::setHost(std::string host) { core_->settings.set(&Core::Settings::host, std::move(host)); }
std::uint16_t MosquittoClient::port() const { return core_->settings.get(&Core::Settings::port); }
void MosquittoClient::setPort(std::uint16_t port) { core_->settings.set(&Core::Settings::port, port); }
std::optional<std::string> MosquittoClient::username() const { return core_->settings.get(&Core::Settings::username); }
void MosquittoClient::setUsername(std::optional<std::string> v) { core_->settings.set(&Core::Settings::username, std::move(v)); }
std::optional<std::string> MosquittoClient::password() const { return core_->settings.get(&Core::Settings::password); }
void MosquittoClient::setPassword(std::optional<std::string> v) { core_->settings.set(&Core::Settings::password, std::move(v)); }
std::int32_t MosquittoClient::keepAlive() const { return core_->settings.get(&Core::Settings::keepAlive); }
void MosquittoClient::setKeepAlive(std::int32_t seconds) { core_->settings.set(&Core::Settings::keepAlive, seconds); }
bool MosquittoClient::cleanSession() const { return core_->settings.get(&Core::Settings::cleanSession); }
void MosquittoClient::setCleanSession(bool clean) { core_->settings.set(&Core::Settings::cleanSession, clean); }

std::weak_ptr<MosquittoClientDeligate> MosquittoClient::delegate() const
{
    return core_->settings.get(&Core::Settings::delegate);
}

void MosquittoClient::setDelegate(std::weak_ptr<MosquittoClientDeligate> delegate)
{
    core_->settings.set(&Core::Settings::delegate, std::move(delegate));
}

int MosquittoClient::nMqttStatus() const { return core_->status; }
// Changes only the reported number, not the connection; note that checkSilence acts only while it
// is kConnected.
void MosquittoClient::setNMqttStatus(int status) { core_->status = status; }

// Tasks run on the worker in the order pushed; a disconnect() drops those that have not begun.
void MosquittoClient::pushTask(Task task)
{
    core_->push(std::move(task));
}

void MosquittoClient::setClientId(const std::string& clientId)
{
    Core& core = *core_;
    // Numbering and queueing share one lock, so a disconnect() on another thread cancels both or
    // neither.
    std::lock_guard lock(core.condition);
    const std::uint64_t generation = ++core.lastConnection;
    // Tasks refer to the Core by reference: they sit in its own queue, where a shared pointer
    // would keep it alive in a circle.
    core.taskList.push_back([&core, clientId, generation] { core.createConnection(clientId, generation); });
    core.condition.broadcast();
    core.wake();
}

void MosquittoClient::setLogPriorities(int priorities, int)
{
    Core& core = *core_;
    pushTask([&core, priorities] { core.logPriorities = priorities; });
}

void MosquittoClient::connect()
{
    Core& core = *core_;
    pushTask([&core] {
        if (!core.mosq)
            return;
        core.mid2MsgUUid.clear();
        // One copy for the whole attempt, so settings changed meanwhile cannot be mixed into it.
        const auto s = core.settings.get();
        if (hasNul(s.host) || (s.username && hasNul(*s.username)) || (s.password && hasNul(*s.password))) {
            platform::Log::warning(kMqttLog, "connection refused: the broker settings hold a NUL byte");
            core.setStatusIfLive(kUnconnected);
            return;
        }
        mosquitto_username_pw_set(core.mosq, s.username ? s.username->c_str() : nullptr,
            s.password ? s.password->c_str() : nullptr);
        core.lastHost = s.host;
        core.lastPort = s.port;
        core.lastKeepAlive = s.keepAlive;
        // Blocks while the connection is opened. The broker's answer comes in a later network
        // pass, so onConnect sets its status after the one set below.
        const int rc = mosquitto_connect(core.mosq, s.host.c_str(), s.port, s.keepAlive);
        // Connecting until the broker answers; a request that could not even
        // be sent leaves nothing to wait for.
        core.setStatusIfLive(rc == MOSQ_ERR_SUCCESS ? kConnecting : kUnconnected);
        if (rc != MOSQ_ERR_SUCCESS)
            platform::Log::info(kMqttLog, "cannot reach the broker: {}", mosquitto_strerror(rc));
    });
}

// Uses the host, port and keep-alive the library kept from the last connect; settings changed
// since then need connect().
void MosquittoClient::reconnect()
{
    Core& core = *core_;
    pushTask([&core] {
        if (!core.mosq || core.lastHost.empty())
            return;
        const int rc = mosquitto_reconnect(core.mosq);
        core.setStatusIfLive(rc == MOSQ_ERR_SUCCESS ? kConnecting : kUnconnected);
    });
}

// Takes effect before the worker gets to it: the generation is cancelled at once, so the delegate
// hears nothing more, not even didDisconnect. The connection object is destroyed as well, so
// setClientId must be called again before the next connect().
void MosquittoClient::disconnect()
{
    Core& core = *core_;
    std::lock_guard lock(core.condition);
    core.taskList.clear();
    core.cancelledThrough = core.lastConnection;
    core.taskList.push_back([&core] {
        if (core.mosq)
            mosquitto_disconnect(core.mosq);
        core.destroyConnection();
        // Set directly, as setStatusIfLive would ignore the cancelled generation.
        core.status = kUnconnected;
    });
    core.condition.broadcast();
    core.wake();
}

// Sent with QoS 0 and not retained. The payload goes with its length and may hold NUL bytes, the
// topic may not. Without a connection object the text is dropped and no report follows.
void MosquittoClient::publishString(const std::string& payload, const std::string& topic,
    const std::optional<std::string>& msgId)
{
    Core& core = *core_;
    pushTask([&core, payload, topic, msgId] {
        if (!core.mosq || hasNul(topic))
            return;
        int mid = 0;
        core.insidePublish = true;
        core.publishingUuid = msgId;
        core.publishReported = false;
        const int rc = mosquitto_publish(core.mosq, &mid, topic.c_str(), static_cast<int>(payload.size()),
            payload.data(), 0, false);
        core.insidePublish = false;
        // Stored only if the report is still to come; an entry made after it would never be
        // collected.
        if (rc == MOSQ_ERR_SUCCESS && msgId && !core.publishReported)
            core.mid2MsgUUid[std::to_string(mid)] = *msgId;
        core.publishingUuid.reset();
    });
}

void MosquittoClient::subscribe(const std::string& topic)
{
    subscribeWithQos(topic, 0);
}

void MosquittoClient::subscribeWithQos(const std::string& topic, unsigned qos)
{
    Core& core = *core_;
    pushTask([&core, topic, qos] {
        // No message id is asked for, so the caller cannot match the id in didSubscribe to this
        // call.
        if (core.mosq && !hasNul(topic))
            mosquitto_subscribe(core.mosq, nullptr, topic.c_str(), static_cast<int>(qos));
    });
}

void MosquittoClient::unsubscribe(const std::string& topic)
{
    Core& core = *core_;
    pushTask([&core, topic] {
        if (core.mosq && !hasNul(topic))
            mosquitto_unsubscribe(core.mosq, nullptr, topic.c_str());
    });
}

// Applies to the current connection object only; after setClientId it has to be set again.
void MosquittoClient::setMessageRetry(unsigned seconds)
{
    Core& core = *core_;
    pushTask([&core, seconds] {
        if (core.mosq)
            mosquitto_message_retry_set(core.mosq, seconds);
    });
}

// Accepts an IPv4 or IPv6 address or a host name, judged by form alone with no lookup. One
// trailing dot is allowed for a name; "a.." still fails on its empty label.
bool MosquittoClient::isHostNameOrAddress(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    if (isIPv4(host) || isIPv6(host))
        return true;
    // A name whose last label is all digits would be read as a (short) IPv4
    // address by the resolver.
    std::string_view rest = host.back() == '.' ? host.substr(0, host.size() - 1) : host;
    bool numeric = true;
    for (;;) {
        const auto dot = rest.find('.');
        const auto label = rest.substr(0, dot);
        if (!isHostLabel(label))
            return false;
        // Overwritten for each label, so only the last one decides: "1.2.3" is refused, "1.2.x3"
        // passes.
        numeric = label.find_first_not_of("0123456789") == std::string_view::npos;
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    return !numeric;
}

/*
 * Runs an HTTP server inside the test process, records what clients send and answers from routes
 * the test sets. The library hands each request to State::serve(), which turns it into a record,
 * stores it, finds a handler and passes the reply to answer(). There the reply's fields decide
 * whether it is delayed, gated, left unanswered, dropped, sent whole or streamed. Library workers
 * and test threads share the routes, records and stop flag under one mutex, and handlers run
 * outside it. Shutdown depends on the waits in answer() noticing the stop flag.
 */
#include "support/FakeRestService.h"

// Must match how Debian built libcpp-httplib, or the request layout differs.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

namespace testsupport {

namespace {

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Decodes one query key or value: "a%20b+c" becomes "a b c". A percent sign without two hex digits
// after it is kept as text, so "100%" and "%zz" come out unchanged.
std::string decodeComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            const std::string hex(text.substr(i + 1, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(value);
                i += 2;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its key or value. Only the first
// "=" separates: "a=1&&b&c=x=y" gives a with "1", b with an empty value and c with "x=y".
std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty())
            continue;
        const auto eq = item.find('=');
        if (eq == std::string_view::npos)
            pairs.emplace_back(decodeComponent(item), std::string());
        else
            pairs.emplace_back(decodeComponent(item.substr(0, eq)), decodeComponent(item.substr(eq + 1)));
    }
    return pairs;
}

int localPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.ss_family != AF_INET)
        return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// A listening socket has no peer, so it gives -1 here, which keeps the listener out of
// serverConnections().
int peerPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.ss_family != AF_INET)
        return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// The server's accepted connections (peer port given: just that one). The
// HTTP library keeps its sockets to itself, and dropping a connection or
// ending an idle keep-alive wait needs them.
std::vector<int> serverConnections(int port, int peer = -1)
{
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor this listing itself uses.
        if (*end != '\0' || end == entry->d_name || fd == dirfd(dir))
            continue;
        // A socket is told by its link text, not by fstat(): the client's and
        // the server's threads open and close their fds meanwhile, and only
        // the service's own connections may be touched.
        char target[32] {};
        const std::string link = "/proc/self/fd/" + std::string(entry->d_name);
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::strncmp(target, "socket:", 7) != 0)
            continue;
        // The client's end of a connection may be in this process too, but its local port is a
        // different one, so this picks the server's end.
        if (localPort(static_cast<int>(fd)) != port)
            continue;
        const int remote = peerPort(static_cast<int>(fd));
        if (remote < 0 || (peer >= 0 && remote != peer))
            continue;
        fds.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return fds;
}

bool pathMatches(const std::string& pattern, const std::string& path)
{
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

} // namespace

// --- records and replies ---

std::string FakeRestRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameText(key, name))
            return value;
    }
    return {};
}

bool FakeRestRequest::hasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameText(h.first, name); });
}

std::string FakeRestRequest::queryValue(std::string_view key) const
{
    for (const auto& [k, v] : queryPairs) {
        if (k == key)
            return v;
    }
    return {};
}

// The pointer leads into this request's parts, so it is valid only while they live unchanged; the
// first part of that name wins.
const FakeRestPart* FakeRestRequest::part(std::string_view name) const
{
    for (const auto& p : parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

std::optional<Json> FakeRestRequest::json() const
{
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

FakeRestReply FakeRestReply::json(const Json& value, int status)
{
    FakeRestReply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

FakeRestReply FakeRestReply::text(std::string body, int status, std::string contentType)
{
    FakeRestReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

FakeRestReply FakeRestReply::never()
{
    FakeRestReply reply;
    reply.neverAnswer = true;
    return reply;
}

FakeRestReply FakeRestReply::heldBy(std::shared_ptr<FakeRestGate> gate, FakeRestReply reply)
{
    reply.gate = std::move(gate);
    return reply;
}

void FakeRestGate::release()
{
    {
        // Set under the lock, so a waiter cannot check the flag and then miss the notification.
        // Nothing sets it back: a released gate lets later waiters through at once.
        std::lock_guard lock(mutex_);
        isReleased_ = true;
    }
    released_.notify_all();
}

bool FakeRestGate::isReleased() const
{
    std::lock_guard lock(mutex_);
    return isReleased_;
}

bool FakeRestGate::waitFor(double seconds) const
{
    std::unique_lock lock(mutex_);
    return released_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return isReleased_; });
}

FakeRestReply FakeRestReply::drop()
{
    FakeRestReply reply;
    reply.dropConnection = true;
    return reply;
}

FakeRestReply FakeRestReply::streamed(std::string body, std::size_t chunkBytes, double pauseSeconds)
{
    FakeRestReply reply;
    reply.body = std::move(body);
    reply.contentType = "application/octet-stream";
    reply.chunkBytes = chunkBytes;
    reply.chunkPauseSeconds = pauseSeconds;
    return reply;
}

// --- the service ---

struct FakeRestService::State {
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };

    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards the stop flag, the routes, the requests and keepRequests below.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::vector<Route> routes;
    std::vector<FakeRestRequest> requests;
    bool keepRequests = true;

    // Waits up to `seconds`; false when the service is stopping.
    bool pause(double seconds)
    {
        std::unique_lock lock(mutex);
        return !stopped.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    }

    bool isStopping() const
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // HEAD falls back to the GET route, but a "*" route matching the path is found first, even if
    // the GET route was added later. The handler is returned as a copy, so it runs without the
    // mutex and may itself call on() or requests().
    Handler findHandler(const std::string& method, const std::string& path) const
    {
        std::lock_guard lock(mutex);
        Handler handler = findLocked(method, path);
        if (!handler && method == "HEAD")
            handler = findLocked("GET", path);
        return handler;
    }

    // The caller must hold the mutex, which is not recursive. The search runs backwards so that
    // the route added last wins; no match gives an empty handler.
    Handler findLocked(const std::string& method, const std::string& path) const
    {
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if ((it->method == method || it->method == "*") && pathMatches(it->path, path))
                return it->handler;
        }
        return nullptr;
    }

    void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
    {
        FakeRestRequest record;
        record.method = req.method;
        record.path = req.path;
        // For "/a%20b?x=1" the raw path is "/a%20b" and the query "x=1"; without a "?", find()
        // gives npos and the whole target is taken.
        record.rawPath = req.target.substr(0, req.target.find('?'));
        if (auto mark = req.target.find('?'); mark != std::string::npos)
            record.query = req.target.substr(mark + 1);
        record.queryPairs = decodeQuery(record.query);
        for (const auto& [name, value] : req.headers) {
            // The library puts these entries among the headers itself; the client did not send
            // them.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            record.headers.emplace_back(name, value);
        }
        // A multipart body arrives through two callbacks: the first opens a part, the second
        // appends content to the newest part, possibly in several pieces. With no reader, the body
        // is taken from req instead.
        if (reader && req.is_multipart_form_data()) {
            (*reader)(
                [&](const httplib::MultipartFormData& part) {
                    record.parts.push_back({ part.name, part.filename, part.content_type, {} });
                    return true;
                },
                [&](const char* data, size_t length) {
                    record.parts.back().content.append(data, length);
                    return true;
                });
        } else if (reader) {
            (*reader)([&](const char* data, size_t length) {
                record.body.append(data, length);
                return true;
            });
        } else {
            record.body = req.body;
        }
        {
            // Stored before the handler runs, so a test can see a request whose reply is still
            // held back.
            std::lock_guard lock(mutex);
            if (keepRequests)
                requests.push_back(record);
        }

        FakeRestReply reply = FakeRestReply::json(Json { { "error", "no route" } }, 404);
        if (Handler handler = findHandler(record.method, record.path)) {
            try {
                reply = handler(record);
            } catch (const std::exception& e) {
                reply = FakeRestReply::text(e.what(), 500);
            }
        }
        answer(req, res, std::move(reply));
    }

    // The order of the checks matters: the delay comes first, then the gate, then never and drop,
    // so a delayed or gated reply can still end as a drop. A stop during a wait returns without
    // filling in the reply.
    void answer(const httplib::Request& req, httplib::Response& res, FakeRestReply reply)
    {
        if (reply.delaySeconds > 0 && !pause(reply.delaySeconds))
            return;
        // The gate has its own condition variable, which the service's stop does not signal, so it
        // is waited on in short steps of 20 ms.
        if (reply.gate)
            while (!reply.gate->waitFor(0.02))
                if (isStopping())
                    return;
        if (reply.neverAnswer) {
            // Until the client hangs up (a cancel) or the service stops.
            while (pause(0.02)) {
                // Looked up afresh in each round, as the descriptor may have been closed and its
                // number reused since.
                auto fds = serverConnections(port, req.remote_port);
                if (fds.empty())
                    return;
                pollfd watch { fds.front(), POLLRDHUP, 0 };
                if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                    return;
            }
            return;
        }
        if (reply.dropConnection) {
            // shutdown() ends the connection but leaves the descriptor to the library, which still
            // owns and closes it.
            for (int fd : serverConnections(port, req.remote_port))
                shutdown(fd, SHUT_RDWR);
            return;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header(name, value);
        if (reply.chunkBytes == 0) {
            res.set_content(reply.body, reply.contentType);
            return;
        }
        // The provider runs after this method has returned, so it shares ownership of the body.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        res.set_content_provider(body->size(), reply.contentType,
            [this, body, chunk = reply.chunkBytes, gap = reply.chunkPauseSeconds](size_t offset, size_t length, httplib::DataSink& sink) {
                // length is what remains of the body: 10 bytes in chunks of 4 go out as 4, 4 and
                // 2.
                const size_t n = std::min(chunk, length);
                if (!sink.write(body->data() + offset, n))
                    return false;
                // The last piece has no pause after it. When the service stops during a pause,
                // false ends the transfer with the body incomplete.
                return offset + n >= body->size() || gap <= 0 || pause(gap);
            });
    }
};

// -1: the library's own socket options, as the tests have always had them.
FakeRestService::FakeRestService() : FakeRestService(-1) { }

// A negative port keeps the library's socket options and binds any port; 0 also binds any port but
// with the options set below; a positive one is tried first, and any port is taken if that fails.
FakeRestService::FakeRestService(int preferredPort)
    : d_(std::make_unique<State>())
{
    auto& server = d_->server;
    State* state = d_.get();
    auto plain = [state](const httplib::Request& req, httplib::Response& res) { state->serve(req, res, nullptr); };
    auto withBody = [state](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        state->serve(req, res, &reader);
    };
    // The library gets a catch-all per method, while the real matching is done in findHandler(),
    // so routes can be added while the server runs.
    server.Get(".*", plain);
    server.Options(".*", plain);
    server.Post(".*", withBody);
    server.Put(".*", withBody);
    server.Patch(".*", withBody);
    server.Delete(".*", withBody);
    server.Delete(".*", plain);  // a DELETE without a body skips the body readers
    server.set_keep_alive_max_count(100'000);
    // Each kept-alive connection holds a worker until the client closes it or
    // it idles out (5 s). The app opens several connections at once (images,
    // syncs, pushes' follow-ups), and with the library's few workers a new
    // request could wait out another connection's idle time.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Replies go out in several writes; Nagle would hold each for a delayed ACK.
    server.set_tcp_nodelay(true);
    if (preferredPort >= 0) {
        // A service that may come back on its port: SO_REUSEADDR lets it
        // bind while the last run's connections wait out their close (which
        // needs it on those sockets too), and the library's SO_REUSEPORT
        // would let it share a port another service still listens on.
        server.set_socket_options([](int fd) {
            int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    }
    if (preferredPort > 0 && preferredPort < 65536 && server.bind_to_port("127.0.0.1", preferredPort))
        d_->port = preferredPort;
    if (d_->port <= 0)
        d_->port = server.bind_to_any_port("127.0.0.1");
    if (d_->port <= 0)
        throw std::runtime_error("the fake REST service cannot bind a port");
    d_->thread = std::thread([state] { state->server.listen_after_bind(); });
    // stop() before the loop runs would be lost and the join would hang.
    while (!server.is_running())
        std::this_thread::yield();
}

FakeRestService::~FakeRestService()
{
    {
        // The stop flag comes first: it frees the handlers waiting in answer(), whose workers the
        // server's thread waits for before it can be joined.
        std::lock_guard lock(d_->mutex);
        d_->stopping = true;
    }
    d_->stopped.notify_all();
    d_->server.stop();
    // Idle keep-alive connections would otherwise hold the workers for seconds.
    for (int fd : serverConnections(d_->port))
        shutdown(fd, SHUT_RDWR);
    if (d_->thread.joinable())
        d_->thread.join();
}

int FakeRestService::port() const
{
    return d_->port;
}

std::string FakeRestService::url(std::string_view path) const
{
    std::string out = "http://127.0.0.1:" + std::to_string(d_->port);
    // Adds the leading slash when it is missing, so "items" and "/items" give the same URL, and an
    // empty path gives the root.
    if (path.empty() || path.front() != '/')
        out += '/';
    out += path;
    return out;
}

void FakeRestService::on(std::string method, std::string path, Handler handler)
{
    std::lock_guard lock(d_->mutex);
    d_->routes.push_back({ std::move(method), std::move(path), std::move(handler) });
}

void FakeRestService::on(std::string method, std::string path, FakeRestReply reply)
{
    // Each request gets a copy of the reply, but the copies share its gate, so one release lets
    // them all go.
    on(std::move(method), std::move(path), [reply = std::move(reply)](const FakeRestRequest&) { return reply; });
}

void FakeRestService::keepRequests(bool keep)
{
    std::lock_guard lock(d_->mutex);
    // Turning it off keeps the records already there; requestCount() and lastRequest() then stay
    // at those.
    d_->keepRequests = keep;
}

std::vector<FakeRestRequest> FakeRestService::requests() const
{
    std::lock_guard lock(d_->mutex);
    return d_->requests;
}

std::size_t FakeRestService::requestCount() const
{
    std::lock_guard lock(d_->mutex);
    return d_->requests.size();
}

std::optional<FakeRestRequest> FakeRestService::lastRequest() const
{
    std::lock_guard lock(d_->mutex);
    if (d_->requests.empty())
        return std::nullopt;
    return d_->requests.back();
}

} // namespace testsupport

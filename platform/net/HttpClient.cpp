#include "platform/net/HttpClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/UrlOrigin.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

constexpr long kConnectTimeoutMs = 30'000;
constexpr long kMaxRedirects = 5;
constexpr double kProgressIntervalSeconds = 0.1;
// How long the transfer thread sleeps when nothing happens; new requests and
// cancels wake it at once.
constexpr int kIdlePollMs = 1000;
// The transfer thread looks at quiet transfers at least this often per
// inactivity limit, so a short limit is kept to within a fraction of itself.
constexpr int kInactivityChecksPerLimit = 4;

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A header field may hold tabs, nothing else below a space: a line break
// would start a header of its own, and a NUL would cut the line short.
bool isBadHeaderText(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

// "HTTP/1.1 307 Temporary Redirect" -> 307; 0 when there is no code.
int statusOfLine(std::string_view line)
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    int status = 0;
    std::size_t i = space + 1;
    for (int digits = 0; digits < 3; ++digits, ++i) {
        if (i >= line.size() || line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

HttpResponse errorResponse(HttpError::Kind kind, std::string message)
{
    HttpResponse response;
    response.error = { kind, std::move(message) };
    return response;
}

HttpError::Kind errorKind(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::timedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::Kind::cannotConnect;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return HttpError::Kind::connectionLost;
    default:
        return HttpError::Kind::transport;
    }
}

} // namespace

struct HttpClient::Transfer {
    HttpRequest request;
    std::optional<HttpMultipartForm> form;
    std::optional<std::string> downloadPath;
    Progress progress;
    Completion completion;
    std::shared_ptr<HttpOperation> operation;

    // Touched by the transfer thread only, from here on.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    FILE* out = nullptr;
    FILE* in = nullptr;
    std::int64_t sliceStart = 0;
    std::int64_t sliceLength = 0;
    std::int64_t slicePos = 0;
    std::int64_t received = 0;
    // Bytes moved either way as last seen, and when that last changed.
    std::int64_t moved = 0;
    double lastActivityAt = 0;
    double inactivityLimit = 0;
    bool idledOut = false;
    bool tooLarge = false;
    // The status of the reply whose headers are arriving, and why a redirect
    // was not followed.
    int replyStatus = 0;
    const char* redirectRefused = nullptr;
    bool fileFailed = false;
    std::string fileMessage;
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    double lastProgressAt = 0;
    std::int64_t lastReported = -1;
    std::shared_ptr<std::atomic<bool>> progressQueued = std::make_shared<std::atomic<bool>>(false);

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        if (easy)
            curlLibrary().easy_cleanup(easy);
        if (headerList)
            curlLibrary().slist_free_all(headerList);
        if (mime)
            curlLibrary().mime_free(mime);
        if (out)
            std::fclose(out);
        if (in)
            std::fclose(in);
    }
};

struct HttpClient::Core {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::shared_ptr<Transfer>> incoming;
    // Started on the main thread and held until the main loop has shown
    // what the work that started them changed.
    std::deque<std::shared_ptr<Transfer>> held;
    std::vector<std::weak_ptr<HttpOperation>> operations;  // for cancelAll
    bool stopping = false;
    std::atomic<bool> cancelSeen { false };
    std::atomic<double> inactivityTimeout { HttpClient::kDefaultInactivityTimeoutSeconds };
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;  // transfer thread only
    std::thread thread;

    // Set on the transfer thread once the library is open; before that the
    // thread has yet to read `incoming` and `stopping`, so nothing needs
    // waking.
    std::atomic<bool> started { false };

    Core() = default;
    ~Core()
    {
        if (multi)
            curlLibrary().multi_cleanup(multi);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Hands the held transfers to the transfer thread.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            if (held.empty())
                return;
            incoming.insert(incoming.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
            held.clear();
        }
        wake();
    }

    void wake()
    {
        if (started)
            curlLibrary().multi_wakeup(multi);
    }

    void run();
    std::optional<HttpResponse> begin(Transfer& t);
    bool openSlice(Transfer& t, const HttpMultipartFile& file);
    void finish(const std::shared_ptr<Transfer>& t, CURLcode code);
    void deliver(const std::shared_ptr<Transfer>& t, HttpResponse response);
    static void reportProgress(Transfer& t, std::int64_t done, std::int64_t expected, bool last);

    static const char* refusesRedirect(Transfer& t, std::string_view location);
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onBody(char* data, size_t size, size_t count, void* user);
    static size_t onSliceRead(char* buffer, size_t size, size_t count, void* user);
    static int onSliceSeek(void* user, curl_off_t offset, int origin);
    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
};

// --- curl callbacks, all on the transfer thread ---

size_t HttpClient::Core::onHeader(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    auto& response = t.response;
    t.lastActivityAt = steadySeconds();
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new status line (a redirect, 100 Continue): only the last reply counts.
        response.headers.clear();
        t.replyStatus = statusOfLine(line);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        const auto name = line.substr(0, colon);
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        // curl follows once this reply is read: a redirect it must not follow
        // ends here, before anything goes to where it points.
        if (t.replyStatus >= 300 && t.replyStatus <= 399 && name.size() == 8
            && strncasecmp(name.data(), "Location", 8) == 0) {
            auto location = value;
            while (!location.empty() && (location.back() == ' ' || location.back() == '\t'))
                location.remove_suffix(1);
            if (const char* why = refusesRedirect(t, location)) {
                t.redirectRefused = why;
                return 0;
            }
        }
        response.headers.emplace_back(std::string(name), std::string(value));
    }
    return size * count;
}

// Why the transfer may not follow a redirect to `location`; null when it may.
const char* HttpClient::Core::refusesRedirect(Transfer& t, std::string_view location)
{
    char* current = nullptr;
    curlLibrary().easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current);
    return t.request.redirectRefusal(current ? std::string_view(current) : std::string_view(t.request.url), location);
}

size_t HttpClient::Core::onBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.lastActivityAt = steadySeconds();
    if (!t.out && t.response.body.size() + n > kMaxReplyBodyBytes) {
        // A reply kept in memory is read whole afterwards (as JSON, as a
        // picture): past the cap it would only grow the process.
        t.tooLarge = true;
        return 0;
    }
    if (t.out) {
        if (std::fwrite(data, 1, n, t.out) != n) {
            t.fileFailed = true;
            t.fileMessage = "cannot write the downloaded file";
            return 0;
        }
    } else {
        t.response.body.append(data, n);
    }
    t.received += static_cast<std::int64_t>(n);
    return n;
}

size_t HttpClient::Core::onSliceRead(char* buffer, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const auto left = t.sliceLength - t.slicePos;
    const auto want = static_cast<size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(size * count)));
    if (want == 0)
        return 0;
    const size_t got = std::fread(buffer, 1, want, t.in);
    if (got != want) {
        // The file shrank or broke under us: better no upload than a short one.
        t.fileFailed = true;
        t.fileMessage = "cannot read the file to upload";
        return CURL_READFUNC_ABORT;
    }
    t.slicePos += static_cast<std::int64_t>(got);
    return got;
}

int HttpClient::Core::onSliceSeek(void* user, curl_off_t offset, int origin)
{
    auto& t = *static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0 || offset > t.sliceLength)
        return CURL_SEEKFUNC_CANTSEEK;
    if (fseeko(t.in, static_cast<off_t>(t.sliceStart + offset), SEEK_SET) != 0)
        return CURL_SEEKFUNC_FAIL;
    t.slicePos = offset;
    return CURL_SEEKFUNC_OK;
}

int HttpClient::Core::onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto& t = *static_cast<Transfer*>(user);
    // The inactivity limit: no byte either way for that long ends the
    // transfer, however long it has run while bytes kept moving.
    const double now = steadySeconds();
    const std::int64_t moved = static_cast<std::int64_t>(dlNow) + static_cast<std::int64_t>(ulNow);
    if (moved != t.moved) {
        t.moved = moved;
        t.lastActivityAt = now;
    } else if (t.inactivityLimit > 0 && now - t.lastActivityAt >= t.inactivityLimit) {
        t.idledOut = true;
        return 1;
    }
    if (t.form)
        reportProgress(t, ulNow, ulTotal > 0 ? ulTotal : -1, false);
    else
        reportProgress(t, dlNow, dlTotal > 0 ? dlTotal : -1, false);
    return 0;
}

void HttpClient::Core::reportProgress(Transfer& t, std::int64_t done, std::int64_t expected, bool last)
{
    if (!t.progress || done <= 0 || done == t.lastReported)
        return;
    if (!last) {
        // One report queued at a time and at most one per interval, so a big
        // transfer cannot flood the main loop however busy it is.
        const double now = steadySeconds();
        if (now - t.lastProgressAt < kProgressIntervalSeconds || t.progressQueued->load())
            return;
        t.lastProgressAt = now;
    }
    t.lastReported = done;
    t.progressQueued->store(true);
    RunLoop::main().post([operation = t.operation, progress = t.progress, queued = t.progressQueued, done, expected] {
        queued->store(false);
        if (!operation->isCancelled() && !operation->isFinished())
            progress(done, expected);
    });
}

// --- the transfer thread ---

bool HttpClient::Core::openSlice(Transfer& t, const HttpMultipartFile& file)
{
    t.in = std::fopen(file.path.c_str(), "rb");
    struct stat info {};
    if (!t.in || fstat(fileno(t.in), &info) != 0 || !S_ISREG(info.st_mode)) {
        t.fileMessage = "cannot open the file to upload";
        return false;
    }
    const std::int64_t size = info.st_size;
    const std::int64_t length = file.length < 0 ? size - file.offset : file.length;
    if (file.offset < 0 || file.offset > size || length < 0 || length > size - file.offset) {
        t.fileMessage = "the range to upload lies outside the file";
        return false;
    }
    if (fseeko(t.in, static_cast<off_t>(file.offset), SEEK_SET) != 0) {
        t.fileMessage = "cannot read the file to upload";
        return false;
    }
    t.sliceStart = file.offset;
    t.sliceLength = length;
    return true;
}

// Sets up the easy handle; an error response when the request cannot start.
std::optional<HttpResponse> HttpClient::Core::begin(Transfer& t)
{
    const HttpRequest& r = t.request;
    // curl reads the URL as a C string: past a NUL it would connect to
    // whatever stands before it, not to the URL the caller judged.
    if (hasControlCharacter(r.url))
        return errorResponse(HttpError::Kind::transport, "invalid URL: it holds a control character");
    for (const auto& [name, value] : r.headers) {
        if (name.empty() || isBadHeaderText(name) || isBadHeaderText(value) || name.find(':') != std::string::npos)
            return errorResponse(HttpError::Kind::transport, "invalid header");
    }

    t.easy = curlLibrary().easy_init();
    if (!t.easy)
        return errorResponse(HttpError::Kind::transport, "cannot create a transfer");
    CURL* e = t.easy;
    curlLibrary().easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // URLs may come from content: nothing but the web, also across redirects.
    curlLibrary().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curlLibrary().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curlLibrary().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curlLibrary().easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curlLibrary().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curlLibrary().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curlLibrary().easy_setopt(e, CURLOPT_PRIVATE, &t);
    curlLibrary().easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curlLibrary().easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curlLibrary().easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curlLibrary().easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curlLibrary().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    if (r.timeoutSeconds > 0)
        curlLibrary().easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000));
    // On a kept-alive connection that closes without a reply curl sends the
    // request again by itself; a request that must reach the service at
    // most once takes a connection of its own.
    if (r.sendOnce)
        curlLibrary().easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);

    bool hasExpect = false;
    for (const auto& [name, value] : r.headers) {
        if (strcasecmp(name.c_str(), "Expect") == 0)
            hasExpect = true;
        // "Name;" is how curl is told to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curlLibrary().slist_append(t.headerList, line.c_str());
    }
    if (!hasExpect) {
        // Waiting for "100 Continue" only adds a round trip for our bodies.
        t.headerList = curlLibrary().slist_append(t.headerList, "Expect:");
    }
    curlLibrary().easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    if (t.form) {
        t.mime = curlLibrary().mime_init(e);
        for (const auto& [name, value] : t.form->fields) {
            curl_mimepart* part = curlLibrary().mime_addpart(t.mime);
            curlLibrary().mime_name(part, name.c_str());
            curlLibrary().mime_data(part, value.data(), value.size());
        }
        const HttpMultipartFile& file = t.form->file;
        curl_mimepart* part = curlLibrary().mime_addpart(t.mime);
        curlLibrary().mime_name(part, file.fieldName.c_str());
        curlLibrary().mime_filename(part, file.fileName.c_str());
        if (!file.mimeType.empty())
            curlLibrary().mime_type(part, file.mimeType.c_str());
        if (file.path.empty()) {
            curlLibrary().mime_data(part, file.bytes.data(), file.bytes.size());
        } else {
            if (!openSlice(t, file))
                return errorResponse(HttpError::Kind::file, t.fileMessage);
            curlLibrary().mime_data_cb(part, t.sliceLength, onSliceRead, onSliceSeek, nullptr, &t);
        }
        curlLibrary().easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
        if (r.method != HttpMethod::post)
            curlLibrary().easy_setopt(e, CURLOPT_CUSTOMREQUEST, httpMethodName(r.method));
    } else {
        switch (r.method) {
        case HttpMethod::get:
            curlLibrary().easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::head:
            curlLibrary().easy_setopt(e, CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::post:
        case HttpMethod::put:
        case HttpMethod::del:
            if (r.method != HttpMethod::del || !r.body.empty()) {
                curlLibrary().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                curlLibrary().easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            }
            if (r.method != HttpMethod::post)
                curlLibrary().easy_setopt(e, CURLOPT_CUSTOMREQUEST, httpMethodName(r.method));
            break;
        }
    }

    if (t.downloadPath) {
        t.out = std::fopen(t.downloadPath->c_str(), "wb");
        if (!t.out)
            return errorResponse(HttpError::Kind::file, "cannot create the download file");
    }
    // Always on: the progress callback also keeps the inactivity limit.
    t.inactivityLimit = inactivityTimeout.load();
    t.lastActivityAt = steadySeconds();
    curlLibrary().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curlLibrary().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curlLibrary().easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    if (curlLibrary().multi_add_handle(multi, e) != CURLM_OK)
        return errorResponse(HttpError::Kind::transport, "cannot start the transfer");
    return std::nullopt;
}

void HttpClient::Core::finish(const std::shared_ptr<Transfer>& t, CURLcode code)
{
    HttpResponse response = std::move(t->response);
    long status = 0;
    curlLibrary().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = static_cast<int>(status);
    if (t->out) {
        const bool closed = std::fclose(t->out) == 0;
        t->out = nullptr;
        if (!closed && code == CURLE_OK) {
            t->fileFailed = true;
            t->fileMessage = "cannot write the downloaded file";
        }
    }
    if (t->redirectRefused) {
        // The redirect's own body never came, and nothing else may stand in
        // for the reply the caller asked for.
        response.body.clear();
        response.error = { HttpError::Kind::transport, std::string("refused ") + t->redirectRefused };
    } else if (t->fileFailed) {
        response.error = { HttpError::Kind::file, t->fileMessage };
    } else if (t->tooLarge) {
        response.body.clear();
        response.error = { HttpError::Kind::transport,
                           "the reply is larger than " + std::to_string(kMaxReplyBodyBytes) + " bytes" };
    } else if (t->idledOut) {
        char message[64];
        std::snprintf(message, sizeof message, "no data for %g s", t->inactivityLimit);
        response.error = { HttpError::Kind::timedOut, message };
    } else if (code != CURLE_OK) {
        response.error = { errorKind(code), t->errorBuffer[0] ? t->errorBuffer : curlLibrary().easy_strerror(code) };
    } else if (t->progress) {
        if (t->form) {
            curl_off_t sent = 0;
            curlLibrary().easy_getinfo(t->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
            reportProgress(*t, sent, sent, true);
        } else {
            curl_off_t expected = -1;
            curlLibrary().easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
            reportProgress(*t, t->received, expected >= 0 ? expected : t->received, true);
        }
    }
    deliver(t, std::move(response));
}

void HttpClient::Core::deliver(const std::shared_ptr<Transfer>& t, HttpResponse response)
{
    RunLoop::main().post([operation = t->operation, completion = std::move(t->completion),
                          response = std::move(response)]() mutable {
        bool cancelled = false;
        if (!operation->beginDelivery(cancelled))
            return;
        if (cancelled)
            response = errorResponse(HttpError::Kind::cancelled, "cancelled");
        if (completion)
            completion(response);
    });
}

void HttpClient::Core::run()
{
    const auto cancelled = [] { return errorResponse(HttpError::Kind::cancelled, "cancelled"); };
    for (;;) {
        std::deque<std::shared_ptr<Transfer>> fresh;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            fresh.swap(incoming);
            stop = stopping;
        }
        if (stop) {
            for (auto& t : fresh)
                deliver(t, cancelled());
            for (auto& [easy, t] : active) {
                curlLibrary().multi_remove_handle(multi, easy);
                deliver(t, cancelled());
            }
            active.clear();
            return;
        }
        for (auto& t : fresh) {
            if (t->operation->isCancelled()) {
                deliver(t, cancelled());
            } else if (auto failure = begin(*t)) {
                deliver(t, std::move(*failure));
            } else {
                active.emplace(t->easy, t);
            }
        }
        if (cancelSeen.exchange(false)) {
            for (auto it = active.begin(); it != active.end();) {
                if (it->second->operation->isCancelled()) {
                    curlLibrary().multi_remove_handle(multi, it->first);
                    deliver(it->second, cancelled());
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }
        }

        int running = 0;
        curlLibrary().multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curlLibrary().multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto it = active.find(message->easy_handle);
            if (it == active.end())
                continue;
            auto t = it->second;
            const CURLcode code = message->data.result;
            active.erase(it);
            curlLibrary().multi_remove_handle(multi, t->easy);
            finish(t, code);
        }
        int pollMs = kIdlePollMs;
        if (!active.empty()) {
            const double limit = inactivityTimeout.load();
            if (limit > 0)
                pollMs = std::clamp(static_cast<int>(limit * 1000 / kInactivityChecksPerLimit), 10, kIdlePollMs);
        }
        curlLibrary().multi_poll(multi, nullptr, 0, pollMs, nullptr);
    }
}

// --- the public face ---

HttpClient& HttpClient::shared()
{
    static auto* client = new HttpClient();
    return *client;
}

HttpClient::HttpClient()
{
    // The library is opened on the transfer thread as it starts: the caller
    // (a launch's first request) goes on meanwhile.
    openCurlLibraryBehind();
    core_ = std::make_shared<Core>();
    core_->thread = std::thread([core = core_] {
        core->multi = curlLibrary().multi_init();
        core->started = true;
        core->run();
    });
}

HttpClient::~HttpClient()
{
    core_->release();
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake();
    if (core_->thread.joinable())
        core_->thread.join();
}

std::shared_ptr<HttpOperation> HttpClient::send(HttpRequest request, Completion completion)
{
    auto t = std::make_shared<Transfer>();
    t->request = std::move(request);
    t->completion = std::move(completion);
    return start(std::move(t));
}

std::shared_ptr<HttpOperation> HttpClient::upload(HttpRequest request, HttpMultipartForm form,
                                                  Progress progress, Completion completion)
{
    auto t = std::make_shared<Transfer>();
    if (request.method == HttpMethod::get || request.method == HttpMethod::head)
        request.method = HttpMethod::post;
    t->request = std::move(request);
    t->form = std::move(form);
    t->progress = std::move(progress);
    t->completion = std::move(completion);
    return start(std::move(t));
}

std::shared_ptr<HttpOperation> HttpClient::download(HttpRequest request, std::string path,
                                                    Progress progress, Completion completion)
{
    auto t = std::make_shared<Transfer>();
    t->request = std::move(request);
    t->downloadPath = std::move(path);
    t->progress = std::move(progress);
    t->completion = std::move(completion);
    return start(std::move(t));
}

std::shared_ptr<HttpOperation> HttpClient::start(std::shared_ptr<Transfer> transfer)
{
    std::weak_ptr<Core> weak = core_;
    auto operation = std::make_shared<HttpOperation>([weak] {
        if (auto core = weak.lock()) {
            core->cancelSeen = true;
            core->wake();
        }
    });
    transfer->operation = operation;
    // A screen's requests wait until the frame that shows it is drawn: their
    // replies cannot come before it anyway, and the transfer thread, the
    // connection and the server then leave the main thread the cores while
    // it draws.
    const bool fromMain = RunLoop::isMainThread();
    bool firstHeld = false;
    {
        std::lock_guard lock(core_->mutex);
        std::erase_if(core_->operations, [](const std::weak_ptr<HttpOperation>& op) {
            auto live = op.lock();
            return !live || live->isFinished();
        });
        core_->operations.push_back(operation);
        if (fromMain) {
            firstHeld = core_->held.empty();
            core_->held.push_back(std::move(transfer));
        } else {
            core_->incoming.push_back(std::move(transfer));
        }
    }
    if (!fromMain)
        core_->wake();
    else if (firstHeld)
        RunLoop::main().runWhenShown([weak] {
            if (auto core = weak.lock())
                core->release();
        });
    return operation;
}

void HttpClient::setInactivityTimeout(double seconds)
{
    core_->inactivityTimeout = seconds;
}

double HttpClient::inactivityTimeout() const
{
    return core_->inactivityTimeout.load();
}

std::size_t HttpClient::unfinishedCount() const
{
    std::lock_guard lock(core_->mutex);
    return std::count_if(core_->operations.begin(), core_->operations.end(), [](const std::weak_ptr<HttpOperation>& weak) {
        auto op = weak.lock();
        return op && !op->isFinished();
    });
}

void HttpClient::cancelAll()
{
    std::vector<std::shared_ptr<HttpOperation>> live;
    {
        std::lock_guard lock(core_->mutex);
        for (const auto& weak : core_->operations) {
            if (auto op = weak.lock())
                live.push_back(std::move(op));
        }
        core_->operations.clear();
    }
    for (const auto& op : live)
        op->cancel();
}

} // namespace platform

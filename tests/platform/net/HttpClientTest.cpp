/*
 * Drives an HttpClient against local fake servers and checks what reaches the server and what
 * comes back to the caller. A test registers replies on the service, starts a send, upload or
 * download with a completion that writes into an Outcome, and turns the main loop with runUntil
 * until that Outcome is done. Replies come back through the main loop, so a test that blocks or
 * spins on main holds its completions back, and several tests use this on purpose. Most tests
 * share one process-wide client, while the fake service is made afresh for a test, so its request
 * counts start at zero.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

using platform::HttpClient;
using platform::HttpError;
using platform::HttpMethod;
using platform::HttpMultipartForm;
using platform::HttpOperation;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::RunLoop;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::FakeRestService;
using testsupport::runUntil;
using testsupport::scaled;

namespace {

// What a completion saw; calls counts every run so "exactly once" can be checked.
struct Outcome {
    // Zero until the completion runs. The other fields still hold their defaults then, so wait for
    // done() before reading them.
    int calls = 0;
    // Starts true and is ANDed on each run, so a single run off the main thread leaves it false
    // for good.
    bool onMain = true;
    HttpResponse response;

    // The returned callback keeps a pointer to this Outcome. The Outcome must stay at the same
    // address until the callback has run, which is why tests with several outcomes size their
    // vector first and never grow it.
    HttpClient::Completion completion()
    {
        return [this](const HttpResponse& r) {
            ++calls;
            onMain = onMain && RunLoop::isMainThread();
            // The last run wins here. A second run would overwrite the response, and only calls
            // would show it.
            response = r;
        };
    }
    bool done() const { return calls > 0; }
};

// Repeatable pseudo-random bytes: the same size and seed give the same string, so a test can
// compare a transfer byte for byte. The result contains NULs, line breaks and high bytes once it
// is long enough, which catches code that treats a body as text.
std::string patternBytes(std::size_t size, unsigned seed = 7)
{
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (auto& b : bytes) {
        // Unsigned arithmetic wraps on overflow by definition, which keeps the sequence well
        // defined.
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short cycles.
        // With a 32-bit unsigned and seed 7, x becomes 3429651764, x >> 16 is 52332 (0xCC6C), and
        // the first byte is 0x6C.
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

// Reads raw bytes through stream buffer iterators, so whitespace is kept. A file that can't be
// opened reads as an empty string, not as an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets only the URL and the time limit. The method stays at the request's default, and the tests
// count on that being GET, since they register GET routes for these requests.
HttpRequest requestTo(std::string url, double timeoutSeconds = 0)
{
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

// Builds a file part whose content comes from memory: bytes is filled and path is left alone, the
// reverse of fileSlice. The field name is fixed to "image", which is the name tests look up in the
// received parts.
platform::HttpMultipartFile memoryFile(std::string fileName, std::string mimeType, std::string bytes)
{
    platform::HttpMultipartFile file;
    file.fieldName = "image";
    file.fileName = std::move(fileName);
    file.mimeType = std::move(mimeType);
    file.bytes = std::move(bytes);
    return file;
}

// Builds a file part that is read from disk, from offset for length bytes. A length of -1 means up
// to the end of the file. The values are passed on unchecked so that tests can hand the client
// impossible ranges.
platform::HttpMultipartFile fileSlice(std::string path, std::int64_t offset, std::int64_t length)
{
    platform::HttpMultipartFile file;
    file.fieldName = "image";
    file.fileName = "big.bin";
    file.mimeType = "application/octet-stream";
    file.path = std::move(path);
    file.offset = offset;
    file.length = length;
    return file;
}

// Takes and returns the request by value, so it can wrap requestTo inside a table of cases. The
// name and value are appended as they are, which lets a test pass on a header the client must
// refuse.
HttpRequest withHeader(HttpRequest request, std::string name, std::string value)
{
    request.headers.emplace_back(std::move(name), std::move(value));
    return request;
}

// Spins on real time without turning the main loop, the way a main thread
// busy with other work would.
bool spinUntil(const std::function<bool()>& predicate, double seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The predicate is tested before the clock, so a condition that already holds succeeds even
    // with no time left.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Gives the processor to the client's and the service's threads, whose progress the
        // predicate is waiting for.
        std::this_thread::yield();
    }
    return true;
}

class HttpClientTest : public testsupport::QuorbelTest {
protected:
    // One client serves the whole process, so a setting changed in one test stays in force for the
    // next unless the test puts it back.
    HttpClient& client = HttpClient::shared();
    FakeRestService service;

    // A later round trip flushes anything still queued for main, so a
    // second call of an earlier completion would have shown by then.
    void flushMainLoop()
    {
        // The flush is a real request: it adds one to the service's request count and becomes its
        // last request. Tests that count requests afterwards have to allow for it.
        service.on("GET", "/flush", FakeRestReply::json({ { "ok", true } }));
        Outcome flush;
        client.send(requestTo(service.url("/flush")), flush.completion());
        ASSERT_TRUE(runUntil([&] { return flush.done(); }));
    }
};

} // namespace

// Runs one set of parameters through each method. GET and HEAD must flatten it into the query,
// while POST, PUT and DELETE must send it as a JSON body and leave the URL's own query alone.
TEST_F(HttpClientTest, JsonRequestsSendQueryOrJsonBodyByMethod)
{
    service.on("*", "/api/*", FakeRestReply::json({ { "status", "0" } }));

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Covers text outside ASCII, a list, a nested object and a value with an ampersand. Sent
    // unescaped, "a&b" would split into two query pairs.
    const Json params = { { "name", "张三" }, { "ids", { "1", "2" } }, { "filter", { { "type", "a&b" } } } };
    // The expected order matters, because the pairs are compared as a list. The URL's own lang
    // comes first, then the parameters by key; the object becomes filter[type] and the list
    // repeats ids[] once for each element.
    const Pairs inQuery = { { "lang", "utf8" }, { "filter[type]", "a&b" }, { "ids[]", "1" }, { "ids[]", "2" }, { "name", "张三" } };
    struct Case {
        HttpMethod method;
        const char* wire;
        Json params;
        Pairs query;
        // Empty means that no JSON body may arrive. This is the case for GET, HEAD and a DELETE
        // whose parameters are null.
        std::optional<Json> body;
    };
    const std::vector<Case> cases = {
        { HttpMethod::get, "GET", params, inQuery, std::nullopt },
        { HttpMethod::head, "HEAD", params, inQuery, std::nullopt },
        { HttpMethod::post, "POST", params, { { "lang", "utf8" } }, params },
        { HttpMethod::put, "PUT", params, { { "lang", "utf8" } }, params },
        { HttpMethod::del, "DELETE", params, { { "lang", "utf8" } }, params },
        { HttpMethod::del, "DELETE", nullptr, { { "lang", "utf8" } }, std::nullopt },
    };
    for (const auto& c : cases) {
        Outcome outcome;
        HttpRequest request = HttpRequest::json(c.method, service.url("/api/tasks?lang=utf8"), c.params);
        request.setHeader("Accept", "application/json");
        client.send(request, outcome.completion());
        ASSERT_TRUE(runUntil([&] { return outcome.done(); })) << c.wire;
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.response.isSuccess()) << c.wire << " " << outcome.response.statusCode;

        // Copies the recorded request, so the checks below work on a value of their own.
        const FakeRestRequest seen = *service.lastRequest();
        EXPECT_EQ(seen.method, c.wire);
        EXPECT_EQ(seen.path, "/api/tasks");
        EXPECT_EQ(seen.queryPairs, c.query) << c.wire;
        EXPECT_EQ(seen.header("Accept"), "application/json");
        EXPECT_FALSE(seen.hasHeader("Authorization")) << "the transport adds no credentials";
        EXPECT_EQ(seen.json(), c.body) << c.wire;
        // Compares two truths, so it fails both when a JSON body lacks the content type and when a
        // request without a body claims it.
        EXPECT_EQ(seen.header("Content-Type") == "application/json", c.body.has_value()) << c.wire;
        if (!c.body) {
            // A missing JSON value could also mean a body that doesn't parse, so emptiness is
            // checked on its own.
            EXPECT_TRUE(seen.body.empty()) << c.wire;
        }
    }
}

// An HTTP error status is still a reply: the response carries no error, and the status, headers
// and body arrive as the server sent them. Only json() depends on the content, and it is empty
// when the body doesn't parse.
TEST_F(HttpClientTest, ReplyStatusHeadersAndBodyReachTheCompletionWhateverTheStatus)
{
    struct Case {
        const char* path;
        FakeRestReply reply;
        int status;
        // Whether json() must hold a value. The truncated body is announced as application/json
        // with status 200 and must still give none, so the body decides and not the header.
        bool json;
    };
    FakeRestReply traced = FakeRestReply::json({ { "status", "40012" }, { "message", "" } }, 500);
    traced.headers = { { "X-Trace-Id", "abc" } };
    FakeRestReply slow = FakeRestReply::json({ { "status", "0" } });
    // Makes the server wait 0.3 seconds, so a reply that isn't there at once is covered as well.
    slow.delaySeconds = 0.3;
    const std::vector<Case> cases = {
        { "/envelope-500", traced, 500, true },
        { "/array", FakeRestReply::json(Json::array({ 1, 2 })), 200, true },
        { "/html-500", FakeRestReply::text("<html>oops</html>", 500, "text/html"), 500, false },
        { "/truncated-json", FakeRestReply::text("{\"status\":\"0\",", 200, "application/json"), 200, false },
        { "/empty", FakeRestReply::text("", 200), 200, false },
        { "/unauthorised", FakeRestReply::json({ { "status", "401" } }, 401), 401, true },
        { "/slow", slow, 200, true },
    };
    for (const auto& c : cases) {
        service.on("GET", c.path, c.reply);
        Outcome outcome;
        client.send(requestTo(service.url(c.path)), outcome.completion());
        ASSERT_TRUE(runUntil([&] { return outcome.done(); })) << c.path;
        const HttpResponse& r = outcome.response;
        EXPECT_FALSE(r.error) << c.path << ": " << r.error.message;
        EXPECT_EQ(r.statusCode, c.status) << c.path;
        EXPECT_EQ(r.body, c.reply.body) << c.path;
        EXPECT_EQ(r.json().has_value(), c.json) << c.path;
        // The name is asked for in lower case, so the lookup must ignore case.
        EXPECT_EQ(r.header("content-type"), c.reply.contentType) << c.path;
    }
    // Asks again because the loop's outcomes are gone by now. The trace header and the value
    // inside the JSON body are checked on this second reply.
    Outcome traceOutcome;
    client.send(requestTo(service.url("/envelope-500")), traceOutcome.completion());
    ASSERT_TRUE(runUntil([&] { return traceOutcome.done(); }));
    EXPECT_EQ(traceOutcome.response.header("x-trace-id"), "abc");
    EXPECT_EQ(traceOutcome.response.json()->at("status"), "40012");
}

// Sends three text fields and a 300,000 byte file held in memory, then checks the parts as the
// server parsed them and the progress reported on the way.
TEST_F(HttpClientTest, MultipartUploadArrivesWholeWithItsFilePart)
{
    service.on("POST", "/files/uploader", FakeRestReply::json({ { "status", "0" } }));
    HttpMultipartForm form;
    form.fields = { { "lastChunk", "true" }, { "index", "0" }, { "备注", "季度报告" } };
    form.file = memoryFile("image.jpg", "image/jpeg", patternBytes(300'000));
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    Outcome outcome;
    client.upload(requestTo(service.url("/files/uploader"), 25), form,
        [&](std::int64_t done, std::int64_t expected) { progress.emplace_back(done, expected); },
        outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.response.isSuccess()) << outcome.response.error.message;

    const FakeRestRequest seen = *service.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_NE(seen.header("Content-Type").find("multipart/form-data"), std::string::npos);
    // Three fields and one file make four parts; an extra or a lost part fails here before the
    // lookups by name.
    ASSERT_EQ(seen.parts.size(), 4u);
    for (const auto& [name, value] : form.fields) {
        ASSERT_NE(seen.part(name), nullptr) << name;
        EXPECT_EQ(seen.part(name)->content, value);
        // A file name on a part marks it as a file, so plain fields must arrive without one.
        EXPECT_TRUE(seen.part(name)->fileName.empty());
    }
    const auto* file = seen.part("image");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "image.jpg");
    EXPECT_EQ(file->contentType, "image/jpeg");
    // Compared with == inside EXPECT_TRUE, so a failure doesn't print 300,000 binary bytes.
    EXPECT_TRUE(file->content == form.file.bytes);
    EXPECT_EQ(seen.parts.back().name, "image") << "fields go before the file";

    ASSERT_FALSE(progress.empty());
    // The last report must have done equal to expected, so progress ends at 100 percent.
    EXPECT_EQ(progress.back().first, progress.back().second);
    // Progress counts the whole multipart body. The boundaries, part headers and text fields come
    // on top of the file, so the total must be more than 300,000.
    EXPECT_GT(progress.back().first, 300'000);
}

// Uploads parts of one 200,000 byte file and checks that the server gets those bytes and no
// others, at the start, in the middle and at the very end.
TEST_F(HttpClientTest, FileSliceUploadSendsExactlyThatSlice)
{
    service.on("POST", "/files/uploader", FakeRestReply::json({ { "status", "0" } }));
    const std::string path = home.path() + "/big.bin";
    const std::string bytes = patternBytes(200'000);
    writeFile(path, bytes);
    struct Case {
        std::int64_t offset;
        std::int64_t length;
        std::string expected;
    };
    // The first two slices meet at 51,200, so a boundary off by one shows up in either. The third
    // uses -1 and must send the last 10,000 bytes; the fourth is the single last byte.
    const std::vector<Case> cases = {
        { 0, 51'200, bytes.substr(0, 51'200) },
        { 51'200, 51'200, bytes.substr(51'200, 51'200) },
        { 190'000, -1, bytes.substr(190'000) },
        { 199'999, 1, bytes.substr(199'999) },
    };
    for (const auto& c : cases) {
        HttpMultipartForm form;
        form.fields = { { "index", "1" } };
        form.file = fileSlice(path, c.offset, c.length);
        Outcome outcome;
        client.upload(requestTo(service.url("/files/uploader")), form, nullptr, outcome.completion());
        ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.response.isSuccess()) << outcome.response.error.message;
        const FakeRestRequest seen = *service.lastRequest();
        const auto* part = seen.part("image");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->content.size(), c.expected.size()) << c.offset;
        EXPECT_TRUE(part->content == c.expected) << c.offset;
    }
}

// A file problem must be reported as a file error through the completion, before anything goes
// out. The wildcard route would answer a request that did, so a leak shows up in the request
// count.
TEST_F(HttpClientTest, UnreadableUploadOrDownloadFileEndsWithFileErrorAndSendsNothing)
{
    service.on("*", "/*", FakeRestReply::json({ { "status", "0" } }));
    const std::string path = home.path() + "/small.bin";
    writeFile(path, "0123456789");
    struct Case {
        const char* name;
        std::string path;
        std::int64_t offset;
        std::int64_t length;
    };
    // The file has 10 bytes. Offset 11 starts beyond its end, and offset 5 with length 6 would end
    // at 11, one byte too far. A range that doesn't fit is refused and not shortened.
    const std::vector<Case> cases = {
        { "missing file", home.path() + "/none.bin", 0, -1 },
        { "a folder", home.path(), 0, -1 },
        { "offset past the end", path, 11, -1 },
        { "range past the end", path, 5, 6 },
        { "negative offset", path, -1, 2 },
    };
    for (const auto& c : cases) {
        HttpMultipartForm form;
        form.file = fileSlice(c.path, c.offset, c.length);
        Outcome outcome;
        client.upload(requestTo(service.url("/files/uploader")), form, nullptr, outcome.completion());
        ASSERT_TRUE(runUntil([&] { return outcome.done(); })) << c.name;
        EXPECT_EQ(outcome.response.error.kind, HttpError::Kind::file) << c.name;
    }
    Outcome download;
    // The target's folder doesn't exist, so the file can't be created, and this too must be known
    // before the request is sent.
    client.download(requestTo(service.url("/file")), home.path() + "/no/such/folder/f.bin", nullptr,
                    download.completion());
    ASSERT_TRUE(runUntil([&] { return download.done(); }));
    EXPECT_EQ(download.response.error.kind, HttpError::Kind::file);
    flushMainLoop();
    EXPECT_EQ(download.calls, 1);
    // The flush accounts for the one request, so the five uploads and the download sent none.
    EXPECT_EQ(service.requestCount(), 1u) << "only the flush reached the service";
}

// Downloads 5 MiB that the server sends in pieces, and checks the file on disk as well as the
// progress reports.
TEST_F(HttpClientTest, StreamingDownloadLandsByteExactWithRisingProgress)
{
    const std::string body = patternBytes(5 * 1024 * 1024);
    // 5 MiB in 64 KiB pieces gives 80 pieces. At 5 ms apart they take about 0.4 seconds, long
    // enough for several progress reports.
    service.on("GET", "/files/report.pdf", FakeRestReply::streamed(body, 64 * 1024, 0.005));
    const std::string path = home.path() + "/report.pdf";
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    Outcome outcome;
    client.download(requestTo(service.url("/files/report.pdf")), path,
        [&](std::int64_t done, std::int64_t expected) { progress.emplace_back(done, expected); },
        outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }, scaled(30)));
    ASSERT_TRUE(outcome.response.isSuccess()) << outcome.response.error.message;
    EXPECT_TRUE(outcome.response.body.empty()) << "the body goes to the file, not to memory";
    EXPECT_EQ(std::filesystem::file_size(path), body.size());
    EXPECT_TRUE(readFile(path) == body);

    const auto size = static_cast<std::int64_t>(body.size());
    ASSERT_GE(progress.size(), 2u) << "80 paced chunks report along the way";
    // One report for each piece would give 80, so fewer than 40 proves that reports are merged.
    EXPECT_LT(progress.size(), 40u) << "reports are throttled";
    // Each report must be larger than the one before, so a repeated value fails too, including a
    // final report sent twice.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].first, progress[i - 1].first);
    for (const auto& [done, expected] : progress)
        EXPECT_EQ(expected, size);
    // Throttling must not swallow the last report: it has to show the full size.
    EXPECT_EQ(progress.back().first, size);
}

// Cancels at three stages of a request's life, and once from another thread. In each case the
// completion must run exactly once, on main, with the cancelled error.
TEST_F(HttpClientTest, CancelCallsTheCompletionOnceWithCancelledError)
{
    service.on("GET", "/slow", FakeRestReply::never());
    service.on("GET", "/fast", FakeRestReply::json({ { "status", "0" } }));
    // The last stage is the delicate one: the reply is already waiting in the main loop's queue,
    // yet a cancel made before the completion runs must still win.
    enum class When { atOnce, whileServerHoldsIt, afterReplyQueuedForMain };
    struct Case {
        const char* name;
        const char* path;
        When when;
        bool fromOtherThread;
    };
    const std::vector<Case> cases = {
        { "at once", "/slow", When::atOnce, false },
        { "while the server holds the request", "/slow", When::whileServerHoldsIt, false },
        { "from another thread", "/slow", When::whileServerHoldsIt, true },
        { "after the reply arrived but before the completion ran", "/fast", When::afterReplyQueuedForMain, false },
    };
    for (const auto& c : cases) {
        // Earlier cases and their flushes have already been counted, so arrival is seen as a rise
        // above this number.
        const auto seenBefore = service.requestCount();
        Outcome outcome;
        auto op = client.send(requestTo(service.url(c.path)), outcome.completion());
        if (c.when == When::whileServerHoldsIt) {
            ASSERT_TRUE(runUntil([&] { return service.requestCount() > seenBefore; })) << c.name;
        } else if (c.when == When::afterReplyQueuedForMain) {
            // Has to spin instead of calling runUntil, because turning the loop would run the
            // queued completion before the cancel.
            ASSERT_TRUE(spinUntil([] { return RunLoop::main().pendingCount() > 0; })) << c.name;
        }
        if (c.fromOtherThread)
            std::thread([op] { op->cancel(); }).join();
        else
            op->cancel();
        // True as soon as cancel() returns, before the completion has run. isFinished() is checked
        // only after the completion.
        EXPECT_TRUE(op->isCancelled()) << c.name;
        ASSERT_TRUE(runUntil([&] { return outcome.done(); })) << c.name;
        EXPECT_EQ(outcome.response.error.kind, HttpError::Kind::cancelled) << c.name;
        EXPECT_TRUE(outcome.onMain) << c.name;
        EXPECT_TRUE(op->isFinished()) << c.name;
        op->cancel();  // after the completion: nothing happens
        flushMainLoop();
        EXPECT_EQ(outcome.calls, 1) << c.name;
    }
}

// Puts one of each kind in flight (a plain GET, a DELETE with a body, a download and an upload)
// and ends them all with one call.
TEST_F(HttpClientTest, CancelAllEndsEveryOperationInFlightOnce)
{
    service.on("*", "/hold/*", FakeRestReply::never());
    // Sized up front because the completions point into the vector; growing it would move the
    // outcomes.
    std::vector<Outcome> outcomes(4);
    std::vector<std::shared_ptr<HttpOperation>> ops;
    ops.push_back(client.send(requestTo(service.url("/hold/a")), outcomes[0].completion()));
    ops.push_back(client.send(HttpRequest::json(HttpMethod::del, service.url("/hold/b"), { { "id", "1" } }), outcomes[1].completion()));
    ops.push_back(client.download(requestTo(service.url("/hold/c")), home.path() + "/c.bin", nullptr, outcomes[2].completion()));
    HttpMultipartForm form;
    form.file = memoryFile("x.jpg", "image/jpeg", "jpeg");
    ops.push_back(client.upload(requestTo(service.url("/hold/d")), form, nullptr, outcomes[3].completion()));
    // Waits until the server holds all four, so the cancel meets requests that are really under
    // way.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 4; }));

    client.cancelAll();
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done(); });
    }));
    flushMainLoop();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].calls, 1) << i;
        EXPECT_EQ(outcomes[i].response.error.kind, HttpError::Kind::cancelled) << i;
        EXPECT_TRUE(ops[i]->isFinished()) << i;
    }
}

// A request may start on a thread that ends right away. Its network work must not need the main
// loop, but its completion must wait for it.
TEST_F(HttpClientTest, RequestStartedOnWorkerThreadCompletesOnMainWhileMainIsBusy)
{
    service.on("POST", "/feedback", FakeRestReply::json({ { "status", "0" } }));
    Outcome outcome;
    std::thread worker([&] {
        client.send(HttpRequest::json(HttpMethod::post, service.url("/feedback"), { { "content", "好" }, { "type", "0" } }),
                    outcome.completion());
    });
    // The worker is gone before the request has finished, so the client can't depend on the thread
    // that called send().
    worker.join();
    // Main stays busy: the request must still go out and its reply be queued for main.
    ASSERT_TRUE(spinUntil([&] { return service.requestCount() == 1 && RunLoop::main().pendingCount() > 0; }));
    // The reply is already queued at this point. A completion run straight from another thread
    // would have raised the count.
    EXPECT_EQ(outcome.calls, 0) << "nothing runs on main while main is busy";
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    EXPECT_TRUE(outcome.onMain);
    EXPECT_TRUE(outcome.response.isSuccess());
}

// Where the main loop draws, a request that work on main started goes out
// after the frame that work leads to; one from another thread goes at once.
TEST_F(HttpClientTest, RequestStartedOnMainGoesOutOnceTheLoopHasDrawnWhatStartedIt)
{
    service.on("GET", "/screen", FakeRestReply::json({ { "status", "0" } }));
    service.on("GET", "/never", FakeRestReply::never());
    // Stays empty until the first frame, then holds the number of requests the service had seen by
    // then.
    std::optional<std::size_t> seenAtFrame;
    // Stands in for drawing: it runs when the loop is about to wait. Only its first run measures;
    // later runs return at once, so they don't slow the rest of the test.
    auto frame = RunLoop::main().addBeforeWaitingObserver([&] {
        if (seenAtFrame)
            return;
        // Room for a request that went out early to arrive.
        spinUntil([&] { return service.requestCount() > 0; }, 0.2);
        seenAtFrame = service.requestCount();
    });
    Outcome outcome;
    // Posted and not called directly, so the send happens inside a turn of the main loop, as work
    // that leads to a frame does.
    RunLoop::main().post([&] { client.send(requestTo(service.url("/screen")), outcome.completion()); });
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    // An empty optional doesn't equal 0, so this also fails if the observer never ran.
    EXPECT_EQ(seenAtFrame, 0u) << "not out before the frame";
    EXPECT_TRUE(outcome.response.isSuccess());

    Outcome fromWorker;
    std::thread([&] { client.send(requestTo(service.url("/screen")), fromWorker.completion()); }).join();
    // Main only spins here and draws no frame, so the second request can arrive only if it was not
    // held for one.
    EXPECT_TRUE(spinUntil([&] { return service.requestCount() == 2; })) << "no wait for main's frame";
    ASSERT_TRUE(runUntil([&] { return fromWorker.done(); }));

    // One still held when its client goes ends cancelled, as any other.
    Outcome held;
    {
        HttpClient own;
        // The client is destroyed with no turn of the loop after the send, so the request is still
        // being held and must be reported as cancelled.
        own.send(requestTo(service.url("/never")), held.completion());
    }
    ASSERT_TRUE(runUntil([&] { return held.done(); }));
    EXPECT_EQ(held.response.error.kind, HttpError::Kind::cancelled);
    // The observer refers to this test's locals and the main loop outlives them, so it has to be
    // removed before the test returns.
    RunLoop::main().removeBeforeWaitingObserver(frame);
}

// Each failure must map to its own error kind with a message, run the completion once and end
// within the time limit.
TEST_F(HttpClientTest, BrokenExchangesEndOnceWithAnErrorAndNeverHang)
{
    service.on("GET", "/drop", FakeRestReply::drop());
    service.on("GET", "/never", FakeRestReply::never());
    std::string refusedUrl;
    {
        // Starts a service only to get a port, then lets it go. Nothing listens there afterwards,
        // so a connection to the URL is refused.
        FakeRestService gone;
        refusedUrl = gone.url("/anything");
    }
    struct Case {
        const char* name;
        HttpRequest request;
        HttpError::Kind kind;
    };
    // The 0.5 second limit belongs to that one request. The line break would turn one header into
    // two, so that request must fail before it is sent, as must the two URLs that can't be used.
    const std::vector<Case> cases = {
        { "dropped connection", requestTo(service.url("/drop")), HttpError::Kind::connectionLost },
        { "refused port", requestTo(refusedUrl), HttpError::Kind::cannotConnect },
        { "server never answers", requestTo(service.url("/never"), 0.5), HttpError::Kind::timedOut },
        { "header with a line break", withHeader(requestTo(service.url("/x")), "X-Note", "a\r\nAuthorization: Bearer t"),
          HttpError::Kind::transport },
        { "not a web URL", requestTo("file:///etc/passwd"), HttpError::Kind::transport },
        { "malformed URL", requestTo("http://[::1"), HttpError::Kind::transport },
    };
    for (const auto& c : cases) {
        Outcome outcome;
        client.send(c.request, outcome.completion());
        ASSERT_TRUE(runUntil([&] { return outcome.done(); }, scaled(20))) << c.name;
        EXPECT_EQ(outcome.response.error.kind, c.kind) << c.name << ": " << outcome.response.error.message;
        EXPECT_FALSE(outcome.response.error.message.empty()) << c.name;
        EXPECT_FALSE(outcome.response.json().has_value()) << c.name;
        EXPECT_FALSE(outcome.response.isSuccess()) << c.name;
        flushMainLoop();
        EXPECT_EQ(outcome.calls, 1) << c.name;
    }
    // Checks the service's own record: an error in the completion alone would not prove that the
    // request stayed at home.
    const auto seen = service.requests();
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const FakeRestRequest& r) { return r.path == "/x"; }))
        << "a request with a broken header never leaves";
}

// curl reads a URL as a C string, so whatever stands before a NUL is where
// it connects: a URL judged whole must never be sent cut.
TEST_F(HttpClientTest, UrlOrHeaderWithAControlCharacterIsRefusedAndReachesNoOne)
{
    // A second server on a port of its own. It is the place a URL cut at the NUL would lead to, so
    // its request count shows whether that happened.
    FakeRestService other;
    other.on("*", "/*", FakeRestReply::text("x"));
    service.on("*", "/*", FakeRestReply::text("x"));
    const std::string api = "127.0.0.1:" + std::to_string(service.port());
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(other.port());
    struct Case {
        const char* name;
        HttpRequest request;
    };
    // In the first case the whole URL names api as its host, with everything before the @ as the
    // user part, but cut at the NUL it names the other server. The NULs are added as one-character
    // strings, and the header value is given its length of 10, because a plain literal would end
    // at the NUL.
    const std::vector<Case> cases = {
        { "NUL before the user part", requestTo(elsewhere + std::string(1, '\0') + "@" + api + "/files/x") },
        { "NUL in the path", requestTo(elsewhere + "/files/x" + std::string(1, '\0') + "y") },
        { "tab in the host", requestTo("http://" + api + "\t/files/x") },
        { "DEL in the path", requestTo(elsewhere + "/\x7f") },
        { "NUL in a header value",
          withHeader(requestTo(elsewhere + "/x"), "Authorization", std::string("Bearer a\0b", 10)) },
        { "control character in a header name", withHeader(requestTo(elsewhere + "/x"), "X-\x01", "v") },
    };
    for (const auto& c : cases) {
        // Runs each request as a send and then as a download, since both ways in must refuse it.
        for (int kind = 0; kind < 2; ++kind) {
            Outcome outcome;
            if (kind == 0)
                client.send(c.request, outcome.completion());
            else
                client.download(c.request, home.path() + "/out", nullptr, outcome.completion());
            ASSERT_TRUE(runUntil([&] { return outcome.done(); })) << c.name;
            EXPECT_EQ(outcome.response.error.kind, HttpError::Kind::transport) << c.name;
            // Zero means that no status line was ever received.
            EXPECT_EQ(outcome.response.statusCode, 0) << c.name;
        }
    }
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/out")) << "nothing is created for a refused download";
}

// As on the phone: no byte either way for the limit ends a transfer, but a
// transfer that keeps moving may take as long as it needs.
TEST_F(HttpClientTest, QuietTransferTimesOutWhileAFlowingOneRunsPastTheLimit)
{
    // Set on the shared client, so one second applies to all its transfers until the end of this
    // test.
    client.setInactivityTimeout(1);
    // A new client still has the default, so the limit belongs to a client and not to the process.
    EXPECT_EQ(HttpClient().inactivityTimeout(), HttpClient::kDefaultInactivityTimeoutSeconds);
    const std::string body = patternBytes(20);
    service.on("GET", "/never", FakeRestReply::never());
    // Five pieces of 4 bytes, 3 seconds apart: each gap is longer than the 1 second limit, so the
    // transfer must end although some bytes have arrived.
    service.on("GET", "/drip", FakeRestReply::streamed(body, 4, 3));
    // Ten pieces of 2 bytes have nine gaps of 0.25 seconds. No gap comes near the limit, but the
    // total is more than twice as long.
    service.on("GET", "/flowing", FakeRestReply::streamed(body, 2, 0.25));  // 2.25 s in all
    service.on("POST", "/never", FakeRestReply::never());
    struct Case {
        const char* name;
        HttpRequest request;
        bool toFile;
        bool timesOut;
    };
    const std::vector<Case> cases = {
        { "no answer", requestTo(service.url("/never")), false, true },
        { "no answer to a download", requestTo(service.url("/never")), true, true },
        { "no answer to a post", HttpRequest::json(HttpMethod::post, service.url("/never"), { { "a", 1 } }), false, true },
        { "drips slower than the limit", requestTo(service.url("/drip")), false, true },
        { "drips slower than the limit into a file", requestTo(service.url("/drip")), true, true },
        { "keeps flowing", requestTo(service.url("/flowing")), false, false },
        { "keeps flowing into a file", requestTo(service.url("/flowing")), true, false },
    };
    // A few at a time, each on its own clock. More would overflow the test
    // service's listen queue, and a connect retried a second later would
    // count as quiet time.
    constexpr std::size_t kAtOnce = 4;
    std::vector<Outcome> outcomes(cases.size());
    // Downloads in a batch run side by side, so each gets a file of its own, named by its index.
    const auto pathOf = [&](std::size_t i) { return home.path() + "/download" + std::to_string(i); };
    for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
        // The last batch may be short: seven cases run as 0 to 3 and then 4 to 6.
        const std::size_t end = std::min(cases.size(), first + kAtOnce);
        for (std::size_t i = first; i < end; ++i) {
            if (cases[i].toFile)
                client.download(cases[i].request, pathOf(i), nullptr, outcomes[i].completion());
            else
                client.send(cases[i].request, outcomes[i].completion());
        }
        ASSERT_TRUE(runUntil([&] {
            return std::all_of(outcomes.begin() + first, outcomes.begin() + end, [](auto& o) { return o.done(); });
        }, 20));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& response = outcomes[i].response;
        if (c.timesOut) {
            EXPECT_EQ(response.error.kind, HttpError::Kind::timedOut) << c.name << ": " << response.error.message;
            EXPECT_FALSE(response.error.message.empty()) << c.name;
        } else {
            EXPECT_TRUE(response.isSuccess()) << c.name << ": " << response.error.message;
            // A download's bytes are in its file and a send's are in the response, so the
            // comparison picks the place by case.
            EXPECT_EQ(c.toFile ? readFile(pathOf(i)) : response.body, body) << c.name;
        }
    }
    // The client outlives this test; left at one second, the limit would end slow transfers in
    // later tests.
    client.setInactivityTimeout(HttpClient::kDefaultInactivityTimeoutSeconds);
}

// A reply kept in memory is read whole by its caller; one past the cap
// fails cleanly instead of growing the process. A download streams to its
// file and may be of any size.
TEST_F(HttpClientTest, InMemoryReplyIsCappedButADownloadIsNot)
{
    // The cap is the largest size still accepted: a body of exactly cap bytes succeeds, and cap +
    // 1 fails.
    const std::size_t cap = HttpClient::kMaxReplyBodyBytes;
    service.on("GET", "/fits", FakeRestReply::text(std::string(cap, 'a'), 200, "application/octet-stream"));
    service.on("GET", "/over", FakeRestReply::text(std::string(cap + 1, 'a'), 200, "application/octet-stream"));
    service.on("POST", "/over", FakeRestReply::text(std::string(cap + 1, 'a'), 200, "application/octet-stream"));

    Outcome fits;
    client.send(requestTo(service.url("/fits")), fits.completion());
    ASSERT_TRUE(runUntil([&] { return fits.done(); }, scaled(30)));
    EXPECT_TRUE(fits.response.isSuccess()) << fits.response.error.message;
    EXPECT_EQ(fits.response.body.size(), cap);

    Outcome over;
    client.send(requestTo(service.url("/over")), over.completion());
    Outcome uploadOver;
    HttpMultipartForm form;
    form.file = memoryFile("a.txt", "text/plain", "a");
    // The reply to an upload is kept in memory too, so the same cap must apply to it.
    client.upload(requestTo(service.url("/over")), form, nullptr, uploadOver.completion());
    ASSERT_TRUE(runUntil([&] { return over.done() && uploadOver.done(); }, scaled(30)));
    for (const auto* outcome : { &over, &uploadOver }) {
        EXPECT_EQ(outcome->response.error.kind, HttpError::Kind::transport);
        // The error kind is shared with other failures, so the text is what shows that the size
        // was the cause.
        EXPECT_NE(outcome->response.error.message.find("larger"), std::string::npos) << outcome->response.error.message;
        // The part already received must not be handed over, or a caller could take it for the
        // whole reply.
        EXPECT_TRUE(outcome->response.body.empty());
        EXPECT_FALSE(outcome->response.isSuccess());
    }

    Outcome download;
    const std::string path = home.path() + "/over";
    client.download(requestTo(service.url("/over")), path, nullptr, download.completion());
    ASSERT_TRUE(runUntil([&] { return download.done(); }, scaled(30)));
    EXPECT_TRUE(download.response.isSuccess()) << download.response.error.message;
    // The same oversized reply must land complete when it goes to a file.
    EXPECT_EQ(std::filesystem::file_size(path), cap + 1);
}

// Exiting runs the destructors of static objects while three requests are still waiting for an
// answer. The process must end normally, without a crash or a hang.
TEST_F(HttpClientTest, ProcessMayExitWithRequestsInFlight)
{
    // In this style the test program is started again for the child, which runs this test from the
    // top. The child so has its own service and its own threads, where a plain fork would copy
    // only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    service.on("GET", "/never", FakeRestReply::never());
    EXPECT_EXIT(
        {
            for (int i = 0; i < 3; ++i)
                HttpClient::shared().send(requestTo(service.url("/never")), [](const HttpResponse&) {});
            runUntil([&] { return service.requestCount() == 3; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Destroying a client must not lose completions. Two requests are open at that moment, one already
// held by the server and one just sent, and both must still report a cancel through the main loop.
TEST_F(HttpClientTest, DestroyingAClientEndsItsTransfersWithCancelledError)
{
    service.on("GET", "/never", FakeRestReply::never());
    Outcome held;
    Outcome queued;
    {
        HttpClient own;
        own.send(requestTo(service.url("/never")), held.completion());
        ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; }));
        // Sent right before the client goes, with no turn of the loop in between, so it is caught
        // at an early stage.
        own.send(requestTo(service.url("/never")), queued.completion());
    }
    ASSERT_TRUE(runUntil([&] { return held.done() && queued.done(); }));
    EXPECT_EQ(held.response.error.kind, HttpError::Kind::cancelled);
    EXPECT_EQ(queued.response.error.kind, HttpError::Kind::cancelled);
    flushMainLoop();
    // Both are known to be done, so each has run at least once; a sum of 2 then means exactly once
    // each.
    EXPECT_EQ(held.calls + queued.calls, 2);
}

// A plain GET may follow a redirect to another server, but the Authorization header was meant for
// the first one. The first server must receive it and the second must not.
TEST_F(HttpClientTest, RedirectToAnotherHostDoesNotCarryTheAuthorization)
{
    FakeRestService elsewhere;
    elsewhere.on("GET", "/files/a.pdf", FakeRestReply::text("pdf", 200, "application/pdf"));
    FakeRestReply moved = FakeRestReply::text("", 302);
    moved.headers = { { "Location", elsewhere.url("/files/a.pdf") } };
    service.on("GET", "/files/a.pdf", moved);

    Outcome outcome;
    client.send(withHeader(requestTo(service.url("/files/a.pdf")), "Authorization", "Bearer secret"), outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.response.statusCode, 200);
    EXPECT_EQ(outcome.response.body, "pdf");
    EXPECT_EQ(service.lastRequest()->header("Authorization"), "Bearer secret");
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    EXPECT_FALSE(elsewhere.lastRequest()->hasHeader("Authorization"));
}

// A request that carries a body, or one kept on its origin, follows no
// redirect elsewhere: the other port hears nothing, the request fails with no
// body, and redirects within the origin still work.
TEST_F(HttpClientTest, RedirectsLeadOnlyWhereTheRequestLetsThem)
{
    FakeRestService elsewhere;
    elsewhere.on("*", "/*", FakeRestReply::json({ { "landed", true } }));
    service.on("*", "/landed", FakeRestReply::json({ { "landed", true } }));
    // The redirect has a JSON body of its own, so if the client handed over the redirect itself
    // instead of an error, the empty body check below would fail.
    const auto redirect = [](int status, const std::string& location) {
        FakeRestReply reply = FakeRestReply::json({ { "status", "0" }, { "moved", true } }, status);
        reply.headers = { { "Location", location } };
        return reply;
    };
    // Leaves the request as it is, so these cases test the default setting, which lets a GET go
    // anywhere.
    const auto anyOrigin = [](HttpRequest request) { return request; };
    const auto sameOrigin = [](HttpRequest request) {
        request.redirects = platform::HttpRedirects::sameOrigin;
        return request;
    };
    const Json password = { { "mobile", "13800000000" }, { "password", "secret" } };
    struct Case {
        std::string name;
        HttpRequest request;
        bool upload;
        // True if the request must end with the landing page's reply, on whichever server that is.
        bool lands;  // false: refused
    };
    std::vector<Case> cases;
    // Clients may turn a POST into a GET after some of these codes, while 307 and 308 keep the
    // method and body. The rule must hold for all five.
    for (const int status : { 301, 302, 303, 307, 308 }) {
        const std::string code = std::to_string(status);
        service.on("*", "/away/" + code, redirect(status, elsewhere.url("/landed")));
        service.on("*", "/home/" + code, redirect(status, service.url("/landed")));
        // Resolved against /relative/301, "../landed" gives /landed on the same server, so a
        // relative address counts as staying at home.
        service.on("*", "/relative/" + code, redirect(status, "../landed"));
        const auto away = service.url("/away/" + code);
        const auto post = [&](std::string url) { return HttpRequest::json(HttpMethod::post, std::move(url), password); };
        cases.push_back({ "POST " + code + " elsewhere", anyOrigin(post(away)), false, false });
        cases.push_back({ "POST on its origin " + code + " elsewhere", sameOrigin(post(away)), false, false });
        cases.push_back({ "PUT " + code + " elsewhere",
                          anyOrigin(HttpRequest::json(HttpMethod::put, away, password)), false, false });
        cases.push_back({ "DELETE " + code + " elsewhere",
                          anyOrigin(HttpRequest::json(HttpMethod::del, away, password)), false, false });
        // requestTo sets no method, but an upload goes out as a POST with a body, so it is refused
        // like the other requests that carry one.
        cases.push_back({ "upload " + code + " elsewhere", anyOrigin(requestTo(away)), true, false });
        cases.push_back({ "GET on its origin " + code + " elsewhere", sameOrigin(requestTo(away)), false, false });
        cases.push_back({ "HEAD on its origin " + code + " elsewhere",
                          sameOrigin(HttpRequest::json(HttpMethod::head, away, nullptr)), false, false });
        // The only kind of case that may land on the other server: no body, and no limit to its
        // own origin.
        cases.push_back({ "GET " + code + " elsewhere", anyOrigin(requestTo(away)), false, true });
        cases.push_back({ "POST on its origin " + code + " home", sameOrigin(post(service.url("/home/" + code))), false, true });
        cases.push_back({ "GET on its origin " + code + " relative",
                          sameOrigin(requestTo(service.url("/relative/" + code))), false, true });
        cases.push_back({ "upload " + code + " home", anyOrigin(requestTo(service.url("/home/" + code))), true, true });
    }
    // The same port under another name is another origin.
    service.on("GET", "/renamed", redirect(302, "http://localhost:" + std::to_string(service.port()) + "/landed"));
    cases.push_back({ "GET on its origin to another host name", sameOrigin(requestTo(service.url("/renamed"))), false, false });

    for (const auto& c : cases) {
        // The other server is shared by all cases and the allowed GETs add to its count, so each
        // case compares with the count just before it.
        const auto elsewhereBefore = elsewhere.requestCount();
        Outcome outcome;
        if (c.upload) {
            HttpMultipartForm form;
            form.fields = { { "password", "secret" } };
            form.file = memoryFile("a.txt", "text/plain", "a");
            client.upload(c.request, form, nullptr, outcome.completion());
        } else {
            client.send(c.request, outcome.completion());
        }
        ASSERT_TRUE(runUntil([&] { return outcome.done(); })) << c.name;
        EXPECT_EQ(outcome.calls, 1) << c.name;
        const auto& response = outcome.response;
        if (c.lands) {
            EXPECT_TRUE(response.isSuccess()) << c.name << ": " << response.error.message;
            EXPECT_EQ(response.statusCode, 200) << c.name;
            EXPECT_EQ(response.json(), Json({ { "landed", true } })) << c.name;
            // The case name decides the expected count: a landing case ending in "elsewhere" must
            // add one request there, the others none. Keep this ending in mind when renaming or
            // adding cases.
            EXPECT_EQ(elsewhere.requestCount(), elsewhereBefore + (c.name.ends_with("elsewhere") ? 1 : 0)) << c.name;
            continue;
        }
        EXPECT_EQ(elsewhere.requestCount(), elsewhereBefore) << c.name << ": the other port hears nothing";
        EXPECT_EQ(response.error.kind, HttpError::Kind::transport) << c.name;
        EXPECT_FALSE(response.error.message.empty()) << c.name;
        EXPECT_FALSE(response.isSuccess()) << c.name;
        EXPECT_TRUE(response.body.empty()) << c.name << ": nothing stands in for the reply";
        EXPECT_FALSE(response.json()) << c.name;
    }
}

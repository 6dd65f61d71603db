/*
 * Checks the two forms in which a queued background task is kept: the request, laid out like an
 * HTTP/1.1 message, and its state as JSON. Each is encoded and decoded again and must come back
 * equal. Damaged or unsendable input must decode to nothing, not to a half-filled value.
 */
#include "platform/net/BackgroundTaskFile.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using platform::BackgroundTaskState;
using platform::HttpMethod;
using platform::HttpRequest;

TEST(BackgroundTaskFileTest, ARequestComesBackAsItWasQueued)
{
    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = "https://api.example.com/v1/posts?lang=utf8";
    request.headers = { { "Accept", "application/json" }, { "X-Requested-With", "XMLHttpRequest" },
        { "Authorization", "Bearer a:b" } };
    // The body has a blank line and a NUL of its own, so only the first blank line may end the
    // headers and the length may not come from a C string. The s suffix keeps the bytes after the
    // NUL in the literal.
    request.body = "{\"content\":\"line\\r\\n\"}\r\n\r\n\0tail"s;
    const auto file = platform::encodeBackgroundTask(request);
    // A search limited to position 0 can match only at the start, so this is a prefix check. It
    // also pins the order of the headers.
    EXPECT_EQ(file.rfind("POST https://api.example.com/v1/posts?lang=utf8 HTTP/1.1\r\nAccept: application/json\r\n", 0), 0u);
    const auto decoded = platform::decodeBackgroundTask(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, request.method);
    EXPECT_EQ(decoded->url, request.url);
    EXPECT_EQ(decoded->headers, request.headers);
    EXPECT_EQ(decoded->body, request.body);
}

TEST(BackgroundTaskFileTest, RefusesWhatCannotBeSentAsMeant)
{
    // A well-formed file has to be accepted first, or the refusals below would prove nothing.
    const std::string ok = "POST http://h/p HTTP/1.1\r\nA: b\r\n\r\nbody";
    ASSERT_TRUE(platform::decodeBackgroundTask(ok));
    // The second member is a std::string so that the row with a NUL keeps what follows it. In the
    // last row the body alone has the permitted size, and the request line before it pushes the
    // file over. A lone CR is refused because a receiver could take it for a line end and read the
    // rest as another header.
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "no line end", "POST http://h/p HTTP/1.1" },
        { "no end of headers", "POST http://h/p HTTP/1.1\r\nA: b\r\n" },
        { "unknown method", "PATCH http://h/p HTTP/1.1\r\n\r\n" },
        { "no version", "POST http://h/p\r\n\r\n" },
        { "a file URL", "POST file:///etc/passwd HTTP/1.1\r\n\r\n" },
        { "another scheme", "POST ftp://h/p HTTP/1.1\r\n\r\n" },
        { "a space in the URL", "POST http://h/p q HTTP/1.1\r\n\r\n" },
        { "a NUL in the URL", "POST http://h/\0p HTTP/1.1\r\n\r\n"s },
        { "a header without colon", "POST http://h/p HTTP/1.1\r\nAb\r\n\r\n" },
        { "an empty header name", "POST http://h/p HTTP/1.1\r\n: b\r\n\r\n" },
        { "a space in a header name", "POST http://h/p HTTP/1.1\r\nA b: c\r\n\r\n" },
        { "a bare CR in a value", "POST http://h/p HTTP/1.1\r\nA: b\rEvil: 1\r\n\r\n" },
        { "too large", "POST http://h/p HTTP/1.1\r\n\r\n" + std::string(platform::kMaxBackgroundTaskFileBytes, 'x') },
    };
    for (const auto& [name, file] : cases)
        EXPECT_FALSE(platform::decodeBackgroundTask(file)) << name;
}

// The state goes round with only a reply condition, then with a taken check and its flag added,
// then with neither, so a missing optional has to come back as missing.
TEST(BackgroundTaskFileTest, StateRoundTripsAndRefusesNonsense)
{
    BackgroundTaskState state;
    state.tries = 2;
    state.timeoutSeconds = 20;
    state.doneWhen = platform::ReplyCondition { "status", "0" };
    EXPECT_EQ(platform::decodeBackgroundTaskState(platform::encodeBackgroundTaskState(state)), state);
    state.takenCheck = platform::TakenCheck { "https://a.example/api/profile", "data/id",
        "https://a.example/api/posts?limit=20", "data/items", "createdByIdInfo/id", { { "content", "文字\nhttps://b.example/" } } };
    state.mayBeTaken = true;
    EXPECT_EQ(platform::decodeBackgroundTaskState(platform::encodeBackgroundTaskState(state)), state);
    state.doneWhen.reset();
    state.takenCheck.reset();
    state.mayBeTaken = false;
    EXPECT_EQ(platform::decodeBackgroundTaskState(platform::encodeBackgroundTaskState(state)), state);

    // Tries must be a whole number that is not negative, and the timeout must be above zero and
    // within range: 1e300 is valid JSON and still refused. The optional members may be absent, but
    // one of the wrong type spoils the whole file. The last row names all six parts of a taken
    // check, with a file URL as the sender's.
    const char* bad[] = {
        "", "[]", "{}", "{\"tries\":-1,\"timeout\":20}", "{\"tries\":1,\"timeout\":0}",
        "{\"tries\":1.5,\"timeout\":20}", "{\"tries\":1,\"timeout\":1e300}", "{\"tries\":\"1\",\"timeout\":20}",
        "{\"tries\":1,\"timeout\":20,\"doneWhen\":[]}", "{\"tries\":1,\"timeout\":20,\"doneWhen\":{\"member\":1,\"value\":\"0\"}}",
        "{\"tries\":1,\"timeout\":20", "\xff\xfe", "{\"tries\":1,\"timeout\":20,\"mayBeTaken\":1}",
        "{\"tries\":1,\"timeout\":20,\"takenCheck\":{}}",
        "{\"tries\":1,\"timeout\":20,\"takenCheck\":{\"senderUrl\":\"file:///etc/passwd\",\"senderPath\":\"id\","
        "\"listUrl\":\"http://a/\",\"listPath\":\"\",\"authorPath\":\"by\",\"expected\":[]}}",
    };
    for (const char* file : bad)
        EXPECT_FALSE(platform::decodeBackgroundTaskState(file)) << file;
}

} // namespace

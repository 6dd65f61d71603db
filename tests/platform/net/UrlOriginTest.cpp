#include "platform/net/UrlOrigin.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using platform::UrlOrigin;

namespace {

std::optional<UrlOrigin> origin(std::string scheme, std::string host, int port)
{
    return UrlOrigin { std::move(scheme), std::move(host), port };
}

} // namespace

// Where a URL really leads, as the transport's parser reads it; nothing for
// what the transport would not fetch or would read otherwise than it looks.
TEST(UrlOriginTest, ReadsSchemeHostAndPortAsTheTransportDoes)
{
    const std::string nul(1, '\0');
    struct Case {
        std::string url;
        std::optional<UrlOrigin> expected;
    } cases[] = {
        { "http://api.example.com/v1/tasks?x=1", origin("http", "api.example.com", 80) },
        { "https://api.example.com", origin("https", "api.example.com", 443) },
        { "HTTPS://API.Example.COM:8443/", origin("https", "api.example.com", 8443) },
        { "http://host:0080/", origin("http", "host", 80) },
        { "http://user:pw@host:81/", origin("http", "host", 81) },
        { "http://a.example.com:1@b.example.com:2/", origin("http", "b.example.com", 2) },
        { "http://a.example.com:1\\@b.example.com:2/", origin("http", "b.example.com", 2) },
        { "http://a.example.com:1#@b.example.com:2/", origin("http", "a.example.com", 1) },
        { "http://a.example.com:1?@b.example.com:2/", origin("http", "a.example.com", 1) },
        { "http://127.1:8080/", origin("http", "127.0.0.1", 8080) },
        { "http://0x7f.0.0.1/", origin("http", "127.0.0.1", 80) },
        { "http://[::1]:81/", origin("http", "[::1]", 81) },
        { "http://a.example.com:1" + nul + "@b.example.com:2/", std::nullopt },
        { "http://b.example.com/" + nul + "x", std::nullopt },
        { "http://b.example.com/\tx", std::nullopt },
        { "http://b.example.com/\x7f", std::nullopt },
        { "http://b.example.com\r\n/", std::nullopt },
        { "ftp://b.example.com/", std::nullopt },
        { "file:///etc/passwd", std::nullopt },
        { "b.example.com/x", std::nullopt },
        { "http://b.example.com:99999/", std::nullopt },
        { "http://[::1/", std::nullopt },
        { "http:///x", origin("http", "x", 80) },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        const auto got = UrlOrigin::of(c.url);
        const std::string shown = nlohmann::json(c.url).dump();
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << shown;
        if (got) {
            EXPECT_EQ(got->scheme, c.expected->scheme) << shown;
            EXPECT_EQ(got->host, c.expected->host) << shown;
            EXPECT_EQ(got->port, c.expected->port) << shown;
        }
    }
}

// A redirect's Location as the transport follows it: relative references
// resolve against where the reply came from.
TEST(UrlOriginTest, ResolvesALocationAgainstTheUrlItCameFrom)
{
    const std::string base = "http://127.0.0.1:8080/api/profile/login?lang=utf8";
    struct Case {
        std::string location;
        std::optional<std::string> expected;
    } cases[] = {
        { "/api/landed", "http://127.0.0.1:8080/api/landed" },
        { "landed?x=1", "http://127.0.0.1:8080/api/profile/landed?x=1" },
        { "../x", "http://127.0.0.1:8080/api/x" },
        { "//127.0.0.1:9090/x", "http://127.0.0.1:9090/x" },
        { "https://Other.Example.com/a b", "https://Other.Example.com/a%20b" },
        { "http://b.example.com/\r\nX: 1", std::nullopt },
        { std::string("http://b.example.com/") + '\0', std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        const auto got = platform::resolvedUrl(base, c.location);
        EXPECT_EQ(got, c.expected) << nlohmann::json(c.location).dump();
    }
    EXPECT_EQ(platform::resolvedUrl("not a url", "/x"), std::nullopt);
}

#include "platform/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using platform::HttpMethod;
using platform::HttpRedirects;
using platform::HttpRequest;

// Where each request may be redirected, judged on the Location before the
// transport goes there.
TEST(HttpRequestTest, RedirectRefusalKeepsBodiesOnTheirOriginAndNeverDowngrades)
{
    struct Case {
        HttpMethod method;
        HttpRedirects redirects;
        std::string first;     // the request's URL
        std::string from;      // where the redirect was met
        std::string location;
        bool followed;
    } cases[] = {
        // Content URLs: a GET may go anywhere on the web, but not down to http.
        { HttpMethod::get, HttpRedirects::anyOrigin, "https://a.example.com/x", "https://a.example.com/x", "https://cdn.example.net/x", true },
        { HttpMethod::get, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "https://a.example.com/x", true },
        { HttpMethod::get, HttpRedirects::anyOrigin, "https://a.example.com/x", "https://a.example.com/x", "http://a.example.com/x", false },
        { HttpMethod::get, HttpRedirects::anyOrigin, "http://a.example.com/x", "https://b.example.com/x", "http://a.example.com/x", false },
        { HttpMethod::head, HttpRedirects::anyOrigin, "https://a.example.com/x", "https://a.example.com/x", "//cdn.example.net/x", true },
        // A body stays on the origin it was meant for.
        { HttpMethod::post, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "http://b.example.com/x", false },
        { HttpMethod::put, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "http://a.example.com:81/x", false },
        { HttpMethod::del, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "https://a.example.com/x", false },
        { HttpMethod::post, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "/y?z=1", true },
        { HttpMethod::post, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "HTTP://A.EXAMPLE.COM:80/y", true },
        // The service's own requests, whatever their method.
        { HttpMethod::get, HttpRedirects::sameOrigin, "http://127.0.0.1:8080/api/x", "http://127.0.0.1:8080/api/x", "http://127.0.0.1:8081/api/x", false },
        { HttpMethod::get, HttpRedirects::sameOrigin, "http://127.0.0.1:8080/api/x", "http://127.0.0.1:8080/api/x", "http://localhost:8080/api/x", false },
        { HttpMethod::get, HttpRedirects::sameOrigin, "http://127.0.0.1:8080/api/x", "http://127.0.0.1:8080/api/x", "y", true },
        { HttpMethod::get, HttpRedirects::sameOrigin, "https://api.example.com/x", "https://api.example.com/x", "http://api.example.com/x", false },
        { HttpMethod::get, HttpRedirects::sameOrigin, "http://api.example.com/x", "http://api.example.com/x", "http://user@evil.example.com/x", false },
        { HttpMethod::get, HttpRedirects::sameOrigin, "http://api.example.com/x", "http://api.example.com/x", "http://api.example.com@evil.example.com/x", false },
        // What cannot be read is not followed; an empty Location is no redirect.
        { HttpMethod::get, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "http://b.example.com/\r\nX: 1", false },
        { HttpMethod::get, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "ftp://b.example.com/x", false },
        { HttpMethod::get, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "http://[::1/x", false },
        { HttpMethod::get, HttpRedirects::anyOrigin, "http://a.example.com/x", "http://a.example.com/x", "", true },
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.redirects = c.redirects;
        request.url = c.first;
        const char* refusal = request.redirectRefusal(c.from, c.location);
        EXPECT_EQ(refusal == nullptr, c.followed)
            << platform::httpMethodName(c.method) << " " << c.first << " at " << c.from << " to "
            << nlohmann::json(c.location).dump() << ": " << (refusal ? refusal : "followed");
    }
}

/*
 * Builds requests, with parameters in the query or in a JSON body, and judges redirects by
 * comparing origins. Header lookup and replacement share one case-blind name match, so setHeader
 * adds no second entry for a name already there. The redirect check takes the request's url as the
 * origin it started from, so that field must stay unchanged while redirects are followed.
 */
#include "platform/net/HttpRequest.h"

#include "platform/net/QueryEncoding.h"
#include "platform/net/UrlOrigin.h"

#include <strings.h>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // Sizes are compared first because strncasecmp takes one length for both views, which need not
    // end in a null.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

const char* httpMethodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::get: return "GET";
    case HttpMethod::post: return "POST";
    case HttpMethod::put: return "PUT";
    case HttpMethod::del: return "DELETE";
    case HttpMethod::head: return "HEAD";
    }
    return "GET";
}

HttpRequest HttpRequest::json(HttpMethod method, std::string url, const Json& parameters)
{
    HttpRequest request;
    request.method = method;
    if (method == HttpMethod::get || method == HttpMethod::head) {
        request.url = appendQuery(std::move(url), encodeQuery(parameters));
        return request;
    }
    request.url = std::move(url);
    // An empty object is not null, so it still goes out, as the body {}.
    if (!parameters.is_null() && !parameters.is_discarded()) {
        // Replacing broken UTF-8 keeps a hostile text from turning into an
        // exception; the rest of the body still goes out as given.
        request.body = parameters.dump(-1, ' ', false, Json::error_handler_t::replace);
        request.setHeader("Content-Type", "application/json");
    }
    return request;
}

void HttpRequest::setHeader(std::string_view name, std::string value)
{
    for (auto& [key, existing] : headers) {
        if (sameName(key, name)) {
            existing = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string> HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return std::nullopt;
}

const char* HttpRequest::redirectRefusal(std::string_view from, std::string_view location) const
{
    if (location.empty())
        return nullptr;  // curl follows no empty Location
    const auto first = UrlOrigin::of(url);
    const auto here = UrlOrigin::of(from);
    // Location may be relative, so it is resolved against the URL reached so far, not the first
    // one.
    const auto target = resolvedUrl(from, location);
    const auto to = target ? UrlOrigin::of(*target) : std::nullopt;
    if (!first || !here || !to)
        return "a redirect to an address that cannot be read";
    // Must come before the same-origin test: a request begun on http, moved to https and sent back
    // to http matches its first origin, yet is refused here.
    if (here->scheme == "https" && to->scheme == "http")
        return "a redirect from https to http";
    if (*to == *first)
        return nullptr;
    if (method != HttpMethod::get && method != HttpMethod::head)
        return "a redirect that would take the request's body to another origin";
    if (redirects == HttpRedirects::sameOrigin)
        return "a redirect to another origin";
    return nullptr;
}

} // namespace platform

/*
 * Matches a request's path against the routes in the order they were added and hands back the
 * first fitting one with its captured segments. add fills the table and find searches it. The demo
 * functions at the end build the reply envelope and read JSON members for the handlers.
 */
#include "DemoRoutes.h"

#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

using testsupport::FakeRestReply;

namespace {

// "a/*/c" matches "a/b/c": "*" stands for one path segment.
bool matches(const std::string& pattern, const std::string& path, std::vector<std::string>& captured)
{
    captured.clear();
    std::size_t p = 0, q = 0;
    while (p <= pattern.size() && q <= path.size()) {
        const auto pEnd = std::min(pattern.find('/', p), pattern.size());
        const auto qEnd = std::min(path.find('/', q), path.size());
        const std::string_view want(pattern.data() + p, pEnd - p);
        const std::string_view have(path.data() + q, qEnd - q);
        if (want == "*") {
            if (have.empty())
                return false;
            captured.emplace_back(have);
        } else if (want != have) {
            return false;
        }
        const bool patternDone = pEnd == pattern.size();
        const bool pathDone = qEnd == path.size();
        if (patternDone || pathDone)
            return patternDone && pathDone;
        p = pEnd + 1;
        q = qEnd + 1;
    }
    return false;
}

} // namespace

int DemoCall::queryNumber(const char* key, int fallback) const
{
    const std::string text = request.queryValue(key);
    // atoi reads text without a leading number as 0, so the fallback stands in only for an empty
    // value.
    return text.empty() ? fallback : std::atoi(text.c_str());
}

void DemoRouteTable::add(const char* method, const char* pattern, DemoAnswer answer)
{
    routes_.push_back({ method, pattern, std::move(answer) });
}

const DemoRouteTable::Route* DemoRouteTable::find(const std::string& method, const std::string& path,
                                                  std::vector<std::string>& segments, bool& pathKnown) const
{
    pathKnown = false;
    for (const auto& candidate : routes_) {
        if (!matches(candidate.pattern, path, segments))
            continue;
        // Noted while the search goes on, so the caller can tell a wrong method from an unknown
        // path.
        pathKnown = true;
        if (candidate.method == method)
            return &candidate;
    }
    // Drops what a partial match, or one under another method, captured.
    segments.clear();
    return nullptr;
}

FakeRestReply demoOk(const Json& data)
{
    return FakeRestReply::json({ { "status", "0" }, { "data", data }, { "message", "" } });
}

FakeRestReply demoRefused(const std::string& status, const std::string& message, int httpStatus)
{
    return FakeRestReply::json({ { "status", status }, { "message", message } }, httpStatus);
}

std::string demoTextAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    // The integer 42 gives "42"; fractions, booleans, null and nested values give an empty text.
    return it->is_string() ? it->get<std::string>() : (it->is_number_integer() ? it->dump() : std::string());
}

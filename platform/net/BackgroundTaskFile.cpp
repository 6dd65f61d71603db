#include "platform/net/BackgroundTaskFile.h"

#include "platform/foundation/JsonParse.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kVersion = " HTTP/1.1";
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

std::optional<HttpMethod> methodNamed(std::string_view name)
{
    for (auto method : { HttpMethod::get, HttpMethod::post, HttpMethod::put, HttpMethod::del, HttpMethod::head })
        if (name == httpMethodName(method))
            return method;
    return std::nullopt;
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool hasControl(std::string_view text, bool tabAllowed)
{
    for (unsigned char c : text)
        if ((c < 0x20 && !(tabAllowed && c == '\t')) || c == 0x7f)
            return true;
    return false;
}

bool isWebUrl(std::string_view url)
{
    const auto rest = [&](std::string_view prefix) {
        return url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix;
    };
    return (rest("http://") || rest("https://")) && url.find(' ') == std::string_view::npos && !hasControl(url, false);
}

} // namespace

std::string encodeBackgroundTask(const HttpRequest& request)
{
    std::string out;
    out += httpMethodName(request.method);
    out += ' ';
    out += request.url;
    out += kVersion;
    out += kLineEnd;
    for (const auto& [name, value] : request.headers) {
        out += name;
        out += ": ";
        out += value;
        out += kLineEnd;
    }
    out += kLineEnd;
    out += request.body;
    return out;
}

std::optional<HttpRequest> decodeBackgroundTask(std::string_view file)
{
    if (file.size() > kMaxBackgroundTaskFileBytes)
        return std::nullopt;
    HttpRequest request;
    auto end = file.find(kLineEnd);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view line = file.substr(0, end);
    const auto space = line.find(' ');
    if (space == std::string_view::npos || line.size() < kVersion.size()
        || line.substr(line.size() - kVersion.size()) != kVersion)
        return std::nullopt;
    const auto method = methodNamed(line.substr(0, space));
    const auto url = line.substr(space + 1, line.size() - kVersion.size() - space - 1);
    if (!method || !isWebUrl(url))
        return std::nullopt;
    request.method = *method;
    request.url = std::string(url);
    std::size_t at = end + kLineEnd.size();
    for (;;) {
        end = file.find(kLineEnd, at);
        if (end == std::string_view::npos)
            return std::nullopt;
        line = file.substr(at, end - at);
        at = end + kLineEnd.size();
        if (line.empty())
            break;
        const auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos)
            return std::nullopt;
        const auto name = line.substr(0, colon);
        for (char c : name)
            if (!isTokenChar(c))
                return std::nullopt;
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (hasControl(value, true))
            return std::nullopt;
        request.headers.emplace_back(std::string(name), std::string(value));
    }
    request.body = std::string(file.substr(at));
    return request;
}

std::string encodeBackgroundTaskState(const BackgroundTaskState& state)
{
    Json json = { { "tries", state.tries }, { "timeout", state.timeoutSeconds } };
    if (state.doneWhen)
        json["doneWhen"] = { { "member", state.doneWhen->member }, { "value", state.doneWhen->value } };
    return json.dump();
}

std::optional<BackgroundTaskState> decodeBackgroundTaskState(std::string_view file)
{
    if (file.size() > 64 * 1024)
        return std::nullopt;
    const Json parsed = parseJson(file);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const Json* json = &parsed;
    BackgroundTaskState state;
    const auto tries = json->find("tries");
    const auto timeout = json->find("timeout");
    if (tries == json->end() || !tries->is_number_integer() || timeout == json->end() || !timeout->is_number())
        return std::nullopt;
    const auto triesValue = tries->get<std::int64_t>();
    const auto timeoutValue = timeout->get<double>();
    if (triesValue < 0 || triesValue > 1000 || !std::isfinite(timeoutValue) || timeoutValue <= 0
        || timeoutValue > kMaxTimeoutSeconds)
        return std::nullopt;
    state.tries = static_cast<int>(triesValue);
    state.timeoutSeconds = timeoutValue;
    if (const auto done = json->find("doneWhen"); done != json->end()) {
        if (!done->is_object())
            return std::nullopt;
        const auto member = done->find("member");
        const auto value = done->find("value");
        if (member == done->end() || !member->is_string() || value == done->end() || !value->is_string())
            return std::nullopt;
        state.doneWhen = ReplyCondition { member->get<std::string>(), value->get<std::string>() };
    }
    return state;
}

} // namespace platform

/*
 * Turns a waiting upload into two texts and back: an HTTP-like request file and a JSON state file.
 * The encoders write what they are given, while the decoders check each part and return nothing as
 * soon as one is malformed, so a caller gets a whole value or none. The time-out is not part of
 * the request text; it travels in the state.
 */
#include "platform/net/BackgroundTaskFile.h"

#include "platform/foundation/JsonParse.h"
#include "platform/net/UrlOrigin.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kVersion = " HTTP/1.1";
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

// Goes through the names httpMethodName gives, so reading and writing share one spelling. The
// match is exact: "get" in lower case is not a method.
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
    // The punctuation HTTP allows in a header name. Space is not among them, so "Name : value" is
    // refused.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool hasControl(std::string_view text, bool tabAllowed)
{
    // Read as unsigned, so UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : text)
        if ((c < 0x20 && !(tabAllowed && c == '\t')) || c == 0x7f)
            return true;
    return false;
}

bool isWebUrl(std::string_view url)
{
    const auto rest = [&](std::string_view prefix) {
        // The size must exceed the prefix, so a bare scheme with nothing behind it fails.
        return url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix;
    };
    return (rest("http://") || rest("https://")) && url.find(' ') == std::string_view::npos && !hasControl(url, false);
}

// A missing member and one that is not a string both give nothing; an empty string is still a
// value, which the caller must judge.
std::optional<std::string> textMember(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Both addresses are web addresses (where they may go is the session's
// judgement: the task's origin only).
std::optional<TakenCheck> decodeTakenCheck(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    TakenCheck check;
    // The two arrays run in parallel: the text at an index is filled from the name at the same
    // index, so both must change together.
    std::string* texts[] = { &check.senderUrl, &check.senderPath, &check.listUrl, &check.listPath, &check.authorPath };
    const char* names[] = { "senderUrl", "senderPath", "listUrl", "listPath", "authorPath" };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        auto text = textMember(json, names[i]);
        if (!text)
            return std::nullopt;
        *texts[i] = std::move(*text);
    }
    if (!UrlOrigin::of(check.senderUrl) || !UrlOrigin::of(check.listUrl) || check.senderPath.empty()
        || check.authorPath.empty())
        return std::nullopt;
    // At most 16 pairs, each exactly [name, text]. The name may not be empty, the text may, and so
    // may the list itself.
    const auto expected = json.find("expected");
    if (expected == json.end() || !expected->is_array() || expected->size() > 16)
        return std::nullopt;
    for (const auto& pair : *expected) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()
            || pair[0].get_ref<const std::string&>().empty())
            return std::nullopt;
        check.expected.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return check;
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
    // Each header has ended its own line, so this second line end makes the empty line that
    // separates headers from body. No length is written: the body is whatever follows.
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
    // The method ends at the first space and the version is cut from the end. In "GET U HTTP/1.1"
    // the line has 14 characters, the version 9 and the space is at 3, which leaves 14 - 9 - 3 - 1
    // = 1 character, "U". With no URL, "GET HTTP/1.1", the length wraps round, substr yields
    // "HTTP/1.1", and isWebUrl refuses it.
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
        // Running out of line ends before the empty line means the file was cut inside its
        // headers.
        end = file.find(kLineEnd, at);
        if (end == std::string_view::npos)
            return std::nullopt;
        line = file.substr(at, end - at);
        at = end + kLineEnd.size();
        if (line.empty())
            break;
        // The first colon divides, so a value may hold colons itself; a line without one, or with
        // an empty name, spoils the whole file.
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
    // Taken byte for byte, line ends included. A body cut short cannot be told from a whole one
    // here; the session's writer therefore gives a file its final name only once it is complete.
    request.body = std::string(file.substr(at));
    return request;
}

std::string encodeBackgroundTaskState(const BackgroundTaskState& state)
{
    Json json = { { "tries", state.tries }, { "timeout", state.timeoutSeconds } };
    if (state.doneWhen)
        json["doneWhen"] = { { "member", state.doneWhen->member }, { "value", state.doneWhen->value } };
    if (state.takenCheck) {
        const auto& check = *state.takenCheck;
        // Made an array explicitly, because a default Json is null and the decoder would refuse
        // that for an empty list. Pairs such as ["text", "hi"] also keep their order and any
        // repeated names.
        Json expected = Json::array();
        for (const auto& [member, value] : check.expected)
            expected.push_back({ member, value });
        json["takenCheck"] = { { "senderUrl", check.senderUrl }, { "senderPath", check.senderPath },
            { "listUrl", check.listUrl }, { "listPath", check.listPath }, { "authorPath", check.authorPath },
            { "expected", expected } };
    }
    if (state.mayBeTaken)
        json["mayBeTaken"] = true;
    // Bytes that are not valid UTF-8 become the replacement character; by default dump would throw
    // on them.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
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
    // Both members are required. A tries of 3.0 is refused because it is not stored as an integer,
    // while the time-out may be either kind of number.
    if (tries == json->end() || !tries->is_number_integer() || timeout == json->end() || !timeout->is_number())
        return std::nullopt;
    // Read as 64 bits and checked before narrowing, so a huge count cannot wrap into a plausible
    // int.
    const auto triesValue = tries->get<std::int64_t>();
    const auto timeoutValue = timeout->get<double>();
    if (triesValue < 0 || triesValue > 1000 || !std::isfinite(timeoutValue) || timeoutValue <= 0
        || timeoutValue > kMaxTimeoutSeconds)
        return std::nullopt;
    state.tries = static_cast<int>(triesValue);
    state.timeoutSeconds = timeoutValue;
    // Absent means no condition, but present and malformed refuses the whole state: dropping the
    // condition would let any 2xx reply count as done.
    if (const auto done = json->find("doneWhen"); done != json->end()) {
        if (!done->is_object())
            return std::nullopt;
        const auto member = done->find("member");
        const auto value = done->find("value");
        if (member == done->end() || !member->is_string() || value == done->end() || !value->is_string())
            return std::nullopt;
        state.doneWhen = ReplyCondition { member->get<std::string>(), value->get<std::string>() };
    }
    if (const auto check = json->find("takenCheck"); check != json->end()) {
        state.takenCheck = decodeTakenCheck(*check);
        if (!state.takenCheck)
            return std::nullopt;
    }
    if (const auto flag = json->find("mayBeTaken"); flag != json->end()) {
        if (!flag->is_boolean())
            return std::nullopt;
        state.mayBeTaken = flag->get<bool>();
    }
    return state;
}

} // namespace platform

// The share extension's stored login and link: what QuorbelApp left in the
// shared suite (the login, the API address, the scopes), read by the sheet
// as it opens, and the shared link; whenever the sheet offers "发送", the
// post it makes must be one a server can take. One input is a JSON object
// with the suite's three values and the "link".
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "ShareViewController.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/UrlOrigin.h"

namespace {

bool isOneLine(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void fuzzShareLogin(std::string_view data)
{
    const Json stored = platform::parseJson(data);
    auto& suite = platform::UserDefaults::suite(ShareViewController::kSuiteName);
    for (const char* key : { ShareViewController::kAuthorizationKey, ShareViewController::kApiUrlKey, ShareViewController::kContactArrayKey }) {
        if (stored.is_object() && stored.contains(key))
            suite.setObject(stored[key], key);
        else
            suite.removeObjectForKey(key);
    }
    const Json item = stored.is_object() && stored.contains("link") ? stored["link"] : Json(std::string(data));
    const auto link = ShareViewController::acceptableLink(item);

    auto sheet = std::make_shared<ShareViewController>();
    sheet->configurationItems();
    if (!sheet->isContentValid())
        return;
    const auto request = sheet->postContentToService(link.value_or(""));
    fuzzCheck(request.has_value(), "a post the sheet offers is made");
    const auto origin = platform::UrlOrigin::of(request->url);
    fuzzCheck(origin.has_value(), "a post goes to a web address");
    const std::string path = request->url.substr(0, request->url.find('?'));
    fuzzCheck(endsWith(path, "/posts"), "a post goes to the feed's path below the API address");
    for (const auto& [name, value] : request->headers)
        fuzzCheck(!name.empty() && isOneLine(name) && isOneLine(value), "every header of a post is one clean line");
    const Json body = platform::parseJson(request->body);
    fuzzCheck(body.is_object() && body["content"].is_string() && endsWith(body["content"].get<std::string>(), link.value_or("")),
        "a post carries the link");
}

[[maybe_unused]] const bool registeredShareLogin = registerFuzzTarget("sharelogin", fuzzShareLogin);

} // namespace

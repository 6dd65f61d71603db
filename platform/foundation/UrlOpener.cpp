/*
 * Routes a URL to the handler registered for its scheme and records those that were accepted.
 * canOpenURL() and openURL() share handlerFor(), which takes the scheme from schemeOf() and looks
 * it up in handlers_. The mutex guards the handler map and the record, and is not held while a
 * handler runs.
 */
#include "platform/foundation/UrlOpener.h"

#include "platform/foundation/Utf16.h"

namespace platform {

namespace {

// What the phone itself would open in another app.
constexpr const char* kSystemSchemes[] = { "tel", "telprompt", "mailto", "sms", "http", "https", "itms-apps" };

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

UrlOpener& UrlOpener::shared()
{
    // Never deleted, so it can still be used during exit.
    static UrlOpener* opener = new UrlOpener();
    return *opener;
}

UrlOpener::UrlOpener()
{
    // These handlers just accept; openURL() does the recording.
    for (const char* scheme : kSystemSchemes)
        handlers_[scheme] = [](const std::string&) { return true; };
}

std::optional<std::string> UrlOpener::schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    // Covers text without a colon, text that begins with one, and a first character that is not a
    // letter, as in "1a:x".
    if (colon == std::string::npos || colon == 0 || !isAlpha(url[0]))
        return std::nullopt;
    // Checks what precedes the first colon: "my-app+1:x" has the scheme "my-app+1", while "a/b:1"
    // is refused at the slash.
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return asciiLowercased(url.substr(0, colon));
}

void UrlOpener::registerHandler(const std::string& scheme, Handler handler)
{
    std::lock_guard lock(m_);
    // Stored in lower case, as schemeOf() returns it, or the lookup would miss. A second handler
    // for a scheme replaces the first.
    if (handler)
        handlers_[asciiLowercased(scheme)] = std::move(handler);
    else
        handlers_.erase(asciiLowercased(scheme));
}

std::optional<UrlOpener::Handler> UrlOpener::handlerFor(const std::string& url) const
{
    auto scheme = schemeOf(url);
    if (!scheme)
        return std::nullopt;
    std::lock_guard lock(m_);
    auto it = handlers_.find(*scheme);
    if (it == handlers_.end())
        return std::nullopt;
    // Returns a copy, so the handler can run after the lock is released even if it is replaced or
    // removed meanwhile.
    return it->second;
}

bool UrlOpener::canOpenURL(const std::string& url) const
{
    return handlerFor(url).has_value();
}

bool UrlOpener::openURL(const std::string& url)
{
    auto handler = handlerFor(url);
    // The handler runs unlocked: it may open further URLs or register others.
    if (!handler || !(*handler)(url))
        return false;
    // Recorded after the handler has accepted, so a URL that the handler itself opens through here
    // comes before this one in the list.
    std::lock_guard lock(m_);
    opened_.push_back(url);
    return true;
}

std::vector<std::string> UrlOpener::openedURLs() const
{
    std::lock_guard lock(m_);
    return opened_;
}

void UrlOpener::clearOpenedURLs()
{
    std::lock_guard lock(m_);
    opened_.clear();
}

} // namespace platform

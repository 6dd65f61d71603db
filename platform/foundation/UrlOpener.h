#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opens URLs the way the application object does: by the URL's scheme. Each
// scheme has a handler; the telephone, mail, message and web schemes are
// handled from the start by "opening" them, which here means recording them
// (there is no dialer or browser on the machine). The app adds handlers for
// its own schemes. Every URL that was opened is kept in openedURLs() so tests
// can see what would have left the app.
class UrlOpener {
public:
    // Returns whether the URL was handled.
    using Handler = std::function<bool(const std::string& url)>;

    static UrlOpener& shared();

    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Schemes compare without case ("TEL" is "tel"). An empty handler removes
    // the scheme.
    void registerHandler(const std::string& scheme, Handler handler);

    // True when the URL has a scheme with a handler.
    bool canOpenURL(const std::string& url) const;
    // Runs the scheme's handler on the calling thread; false when there is
    // none or it declined. Handled URLs are recorded.
    bool openURL(const std::string& url);

    std::vector<std::string> openedURLs() const;
    void clearOpenedURLs();

    // The lower-cased scheme of a URL ("tel" of "tel://10086"); nothing when
    // the text does not start with a valid scheme and ':'.
    static std::optional<std::string> schemeOf(const std::string& url);

private:
    UrlOpener();
    std::optional<Handler> handlerFor(const std::string& url) const;

    mutable std::mutex m_;
    std::map<std::string, Handler> handlers_;
    std::vector<std::string> opened_;
};

} // namespace platform

/*
 * Loads pages for a view, either by handing the work to an attached web engine or with a loader of
 * its own that keeps text, title and history but draws just a caption. In the own loader a request
 * becomes an Entry and passes through go (policy), begin, fetch, respond and commit, or ends in
 * fail. These steps can be separated by turns of the main loop, so they carry the generation
 * number set in begin; stopping or starting another load raises it, and a step with an outdated
 * number returns without effect. The virtual policy and load hooks let a subclass substitute its
 * own delegates.
 */
#include "platform/ui/WebView.h"

#include "platform/net/QueryEncoding.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MimeType.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextSupport.h"
#include "platform/ui/web/URLCache.h"
#include "platform/ui/web/WebEngine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// Longer addresses are refused as malformed rather than carried around.
constexpr std::size_t kMaximumURLBytes = 64u << 10;
// Applied by fetchHttp when a request has a timeout of zero or less.
constexpr double kDefaultTimeoutSeconds = 60;
// The code for transport failures that have no case of their own in errorOfTransport; the
// transport's message is kept with it.
constexpr int kUnknownError = -1;

// Strips control characters as well as spaces. The cast to unsigned matters: with a signed char,
// bytes of multi-byte UTF-8 characters are negative and would be stripped too. Text made up of
// blanks gives an empty string.
std::string trimmed(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

// The scheme of an absolute address ("" when it has none).
std::string schemeOf(std::string_view url)
{
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Digits and the signs + - . are accepted from the second character on; the first has to
        // be a letter, so "1a:b" has no scheme.
        if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return {};
    }
    return asciiLowercased(url.substr(0, colon));
}

// What an address must be before anything is done with it: UTF-8 without
// spaces or control characters, with a scheme, and for http(s) a host.
bool isWellFormed(std::string_view url)
{
    // The size is tested before the UTF-8 check, so an oversized address is not scanned at all.
    if (url.empty() || url.size() > kMaximumURLBytes || !isValidUtf8(url))
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    std::string scheme = schemeOf(url);
    if (scheme.empty())
        return false;
    if (scheme == "http" || scheme == "https") {
        // Lower-casing does not change the length, so the scheme's size plus one for the colon is
        // also the offset in the original text.
        std::string_view rest = url.substr(scheme.size() + 1);
        if (rest.substr(0, 2) != "//")
            return false;
        rest.remove_prefix(2);
        std::size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        return !authority.empty() && authority.front() != ':';
    }
    // Other schemes need no host here; whether one can be loaded is decided in fetch.
    return true;
}

// The local path of a file URL; empty when the URL names another host.
std::optional<std::string> filePathOf(std::string_view url)
{
    std::string_view rest = url.substr(5);  // after "file:"
    if (rest.substr(0, 2) != "//")
        return std::nullopt;
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string host = asciiLowercased(rest.substr(0, slash));
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest.remove_prefix(slash);
    // Query and fragment are cut before decoding, so that an escaped %3F or %23 ends up as a plain
    // character of the file name instead of cutting it short.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path = percentDecode(rest);
    // File functions that take C strings would stop at a zero byte and open a different path from
    // the one checked.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

// How respond treats a type: Text is decoded and kept, Document is accepted without its bytes,
// PlugIn and No end the load with two different errors.
enum class Showing { Text, Document, PlugIn, No };

// Compares without folding case, so the type has to arrive in lower case and without parameters,
// as splitContentType and loadData deliver it. An empty type matches nothing and is No.
Showing showingOf(const std::string& mime)
{
    static const char* const kTextTypes[] = { "application/xhtml+xml", "application/xml", "application/json", "application/javascript" };
    static const char* const kDocumentTypes[] = { "application/pdf", "application/msword", "application/vnd.ms-excel",
        "application/vnd.ms-powerpoint", "application/rtf", "application/vnd.apple.pages", "application/vnd.apple.numbers",
        "application/vnd.apple.keynote" };
    if (mime.rfind("text/", 0) == 0)
        return Showing::Text;
    for (const char* t : kTextTypes)
        if (mime == t)
            return Showing::Text;
    if (mime.rfind("image/", 0) == 0 || mime.rfind("application/vnd.openxmlformats-officedocument.", 0) == 0)
        return Showing::Document;
    for (const char* t : kDocumentTypes)
        if (mime == t)
            return Showing::Document;
    if (mime.rfind("audio/", 0) == 0 || mime.rfind("video/", 0) == 0)
        return Showing::PlugIn;
    return Showing::No;
}

// "text/html; charset=GBK" → type "text/html", charset "gbk".
std::pair<std::string, std::string> splitContentType(std::string_view value)
{
    std::size_t semi = value.find(';');
    std::string type = asciiLowercased(trimmed(value.substr(0, semi)));
    std::string charset;
    // Walks the parameters one by one: rest is the text after the current semicolon, semi becomes
    // the next semicolon counted within rest, and value moves on to rest so that both stay in
    // step. If charset occurs twice, the later one wins.
    while (semi != std::string_view::npos) {
        std::string_view rest = value.substr(semi + 1);
        semi = rest.find(';');
        std::string param = trimmed(rest.substr(0, semi));
        if (asciiLowercased(param).rfind("charset=", 0) == 0) {
            charset = asciiLowercased(trimmed(param.substr(8)));
            // Quotes go only as a pair; the length test keeps a lone quote from counting as both
            // the first and the last character.
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
                charset = charset.substr(1, charset.size() - 2);
        }
        value = rest;
    }
    return { type, charset };
}

// Text in its character set as UTF-8; none when it is not valid in it.
std::optional<std::string> decodedText(std::string bytes, const std::string& charset)
{
    // A page that names no character set is taken as UTF-8. The byte order mark is removed because
    // it would otherwise stay as an invisible first character of the text.
    if (charset.empty() || charset == "utf-8" || charset == "utf8") {
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
            bytes.erase(0, 3);
        if (!isValidUtf8(bytes))
            return std::nullopt;
        return bytes;
    }
    // ICU takes the length as a 32-bit signed number; a longer text would wrap in the cast below.
    if (bytes.size() > std::size_t(INT32_MAX))
        return std::nullopt;
    icu::UnicodeString text(bytes.data(), int32_t(bytes.size()), charset.c_str());
    // ICU marks the string bogus when it cannot open a converter, as for a character set name it
    // does not know.
    if (text.isBogus())
        return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Where the lower-case needle starts in the text, letters compared without
// case.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from)
{
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Adding to i instead of subtracting from the text's size avoids unsigned wrap-around when the
    // needle is longer than the text.
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && low(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

// Markup-free text: entities decoded, runs of white space as one space.
std::string plainText(std::string_view html)
{
    static const std::pair<const char*, const char*> kEntities[] = {
        { "amp", "&" }, { "lt", "<" }, { "gt", ">" }, { "quot", "\"" }, { "apos", "'" }, { "nbsp", " " },
    };
    // White space is remembered, not written: it becomes one space when the next visible character
    // arrives. Leading space is dropped because out is still empty, and trailing space is never
    // written, so "  a \n b " gives "a b".
    std::string out;
    bool space = false;
    auto put = [&](std::string_view s) {
        for (char c : s) {
            bool ws = c == ' ' || c == '\n' || c == '\t' || c == '\r';
            if (ws) {
                space = !out.empty();
                continue;
            }
            if (space)
                out.push_back(' ');
            space = false;
            out.push_back(c);
        }
    };
    for (std::size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c == '<') {
            // Eight characters are enough to recognise the longest prefix tested below, "<script",
            // without lower-casing the remaining text for each tag.
            std::string tag = asciiLowercased(html.substr(i, 8));
            std::size_t end = html.find('>', i);
            // A tag that is not closed hides the rest of the text: "a <b" gives "a".
            if (end == std::string_view::npos)
                break;
            // Scripts and styles show nothing.
            for (const char* skip : { "script", "style" }) {
                if (tag.rfind(std::string("<") + skip, 0) == 0) {
                    // The search starts after the opening tag, and what lies between is passed
                    // over unread, so a "<" inside a script is not taken for a tag. Without an end
                    // tag, end becomes the last index and the outer loop finishes.
                    std::size_t close = findNoCase(html, std::string("</") + skip, end);
                    end = close == std::string_view::npos ? html.size() - 1 : html.find('>', close);
                    if (end == std::string_view::npos)
                        end = html.size() - 1;
                }
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            std::size_t semi = html.find(';', i);
            // The limit keeps a plain ampersand from pairing with a semicolon much further on;
            // names of up to nine characters fit.
            if (semi != std::string_view::npos && semi - i <= 10) {
                std::string name = asciiLowercased(html.substr(i + 1, semi - i - 1));
                std::string decoded;
                if (name.size() > 1 && name[0] == '#') {
                    bool hex = name[1] == 'x';
                    // The name is lower-case by now, so one test covers both spellings of the x.
                    // "&#x41;" is read in base 16 from the third character of "#x41" and "&#65;"
                    // in base 10 from the second; both give A. Zero, which is also what unreadable
                    // digits give, and values beyond Unicode become the replacement character.
                    unsigned long cp = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
                    appendUtf8(decoded, cp == 0 || cp > 0x10FFFF ? U'\uFFFD' : char32_t(cp));
                } else {
                    for (auto& [n, v] : kEntities)
                        if (name == n)
                            decoded = v;
                }
                // An unknown name leaves decoded empty and falls through, so the ampersand is
                // written as it is and "&foo;" stays unchanged. Decoded text goes straight to the
                // output, so "&lt;b&gt;" shows as "<b>" and is not read as a tag.
                if (!decoded.empty()) {
                    put(decoded);
                    i = semi + 1;
                    continue;
                }
            }
        }
        put(html.substr(i, 1));
        ++i;
    }
    return out;
}

// The range between an element's start tag and its end tag, or none.
std::optional<std::pair<std::size_t, std::size_t>> elementRange(const std::string& html, std::string_view name)
{
    // Searching a lower-case copy makes the match independent of case; the copy has the same
    // length, so its positions hold in html.
    std::string low = asciiLowercased(html);
    std::size_t open = low.find(std::string("<") + std::string(name));
    while (open != std::string::npos) {
        // The character after the name tells the element from a longer one that begins alike, such
        // as "<titlebar" for "title". At the end of the text a ">" is assumed.
        char after = open + name.size() + 1 < low.size() ? low[open + name.size() + 1] : '>';
        if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '/')
            break;
        open = low.find(std::string("<") + std::string(name), open + 1);
    }
    if (open == std::string::npos)
        return std::nullopt;
    // Looking for ">" skips the attributes. In "<title>Hi</title>" it is at 6 and the end tag at
    // 9, giving the range 7 to 9. Without an end tag the range runs to the end of the text.
    std::size_t start = low.find('>', open);
    if (start == std::string::npos)
        return std::nullopt;
    std::size_t close = low.find(std::string("</") + std::string(name), start);
    return std::make_pair(start + 1, close == std::string::npos ? html.size() : close);
}

std::string titleOf(const std::string& html)
{
    auto r = elementRange(html, "title");
    return r ? plainText(std::string_view(html).substr(r->first, r->second - r->first)) : std::string();
}

std::string bodyTextOf(const std::string& html, const std::string& mimeType)
{
    // Other text types have no markup to remove and are returned whole. HTML without a body
    // element is reduced to text as a whole, a title included.
    if (mimeType != "text/html" && mimeType != "application/xhtml+xml")
        return html;
    auto r = elementRange(html, "body");
    return r ? plainText(std::string_view(html).substr(r->first, r->second - r->first)) : plainText(html);
}

std::string temporaryPath()
{
    // The counter separates loads within the process, the process id separates processes sharing
    // the directory; being atomic, it gives distinct names on any thread.
    static std::atomic<unsigned> counter { 0 };
    return Sandbox::tmp() + "/webview-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
}

WebError makeError(const char* domain, int code, std::string message)
{
    WebError e;
    e.domain = domain;
    e.code = code;
    e.message = std::move(message);
    return e;
}

WebError errorOfTransport(const HttpError& error)
{
    switch (error.kind) {
    case HttpError::Kind::cancelled: return makeError(WebError::kURLDomain, WebError::kCancelled, "cancelled");
    case HttpError::Kind::timedOut: return makeError(WebError::kURLDomain, WebError::kTimedOut, "The request timed out.");
    case HttpError::Kind::cannotConnect:
        return makeError(WebError::kURLDomain, WebError::kCannotConnectToHost, "Could not connect to the server.");
    case HttpError::Kind::connectionLost:
        return makeError(WebError::kURLDomain, WebError::kNetworkConnectionLost, "The network connection was lost.");
    default: return makeError(WebError::kURLDomain, kUnknownError, error.message);
    }
}

} // namespace

// What a load brought, before it becomes the page shown.
struct WebView::Document {
    std::string text;
    std::string mimeType;
    std::string charset;
    // Filled in by fetchFile alone; other sources leave it empty, and commit then empties
    // documentPath_.
    std::string path;
    // Present for replies over HTTP only, and its presence is what makes respond ask the response
    // policy.
    std::optional<WebResponse> response;
};

WebView::WebView(Rect frame)
    : View(frame)
    , scrollView_(std::make_shared<ScrollView>(Rect(0, 0, frame.width(), frame.height())))
{
    setBackgroundColor(Color::whiteColor());
    // With both flexible sizes the scroll view keeps covering the view when that is resized; its
    // first frame has the same size at the origin.
    scrollView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(scrollView_);
}

WebView::~WebView()
{
    // Ends a transfer nobody waits for. Its completion holds the view weakly and finds it gone.
    if (operation_)
        operation_->cancel();
}

void WebView::loadRequest(HttpRequest request)
{
    if (attachEngine()) {
        engineLoad(request);
        return;
    }
    navigate(std::move(request), WebViewNavigationType::Other);
}

void WebView::loadHTMLString(std::string html, std::string baseURL)
{
    loadData(std::move(html), "text/html", "utf-8", std::move(baseURL));
}

void WebView::loadData(std::string data, std::string mimeType, std::string encoding, std::string baseURL)
{
    if (attachEngine()) {
        // Has to come before the page is given its content: this is where a subclass passes its
        // scripts and handler names to the engine.
        engineWillLoad();
        loading_ = true;
        // describe reads the address from pending_ while loading_ is set, so the engine path fills
        // it in as well.
        pending_.request.url = baseURL.empty() ? "about:blank" : baseURL;
        if (mimeType.empty() || asciiLowercased(mimeType) == "text/html")
            enginePage()->loadHTML(data, baseURL);
        else
            enginePage()->loadData(data, mimeType, encoding, baseURL);
        return;
    }
    Entry e;
    e.request.url = baseURL.empty() ? "about:blank" : std::move(baseURL);
    // The content travels inside the entry and so into the history, which is how reload and going
    // back can show it again without fetching anything.
    e.hasContent = true;
    e.content = std::move(data);
    e.mimeType = mimeType.empty() ? "text/html" : asciiLowercased(mimeType);
    e.encoding = asciiLowercased(encoding);
    // An index of -1 asks commit for a new history entry; zero or more names an existing one to
    // return to.
    go(std::move(e), WebViewNavigationType::Other, -1);
}

void WebView::reload()
{
    if (auto* page = enginePage()) {
        engineWillLoad();
        page->reload();
        return;
    }
    // index_ is negative until a page has been committed, so there is nothing to reload before
    // that. go takes a copy of the entry, which stays intact if the history changes meanwhile.
    if (index_ >= 0)
        go(history_[std::size_t(index_)], WebViewNavigationType::Reload, index_);
}

void WebView::stopLoading()
{
    if (auto* page = enginePage()) {
        page->stop();
        return;
    }
    if (!loading_)
        return;
    // Both values are taken before anything is reset, since begin calls this method and then
    // overwrites pending_ and startReported_.
    bool started = startReported_;
    std::string url = pending_.request.url;
    // From here on, steps of the old load that are still queued or waiting for an answer find
    // themselves outdated.
    ++generation_;
    loading_ = false;
    // Moved out first, so operation_ is already empty whatever cancel() sets off.
    if (auto op = std::move(operation_))
        op->cancel();
    // A load whose start was not reported ends silently; otherwise a delegate would hear of a
    // failure without a start.
    if (!started)
        return;
    std::weak_ptr<Responder> weak = weak_from_this();
    // Reported after the caller has returned. The address was copied because pending_ may belong
    // to the next load by then.
    RunLoop::main().post([weak, url] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self)
            return;
        WebError e = makeError(WebError::kURLDomain, WebError::kCancelled, "cancelled");
        e.failingURL = url;
        self->loadDidFail(e, false);
    });
}

bool WebView::canGoBack() const
{
    if (auto* page = enginePage())
        return page->canGoBack();
    return index_ > 0;
}

bool WebView::canGoForward() const
{
    if (auto* page = enginePage())
        return page->canGoForward();
    // The size is cast to int because index_ is signed and can be -1; an unsigned comparison would
    // misread it.
    return index_ >= 0 && index_ + 1 < int(history_.size());
}

void WebView::goBack()
{
    if (auto* page = enginePage()) {
        page->goBack();
        return;
    }
    if (canGoBack())
        go(history_[std::size_t(index_ - 1)], WebViewNavigationType::BackForward, index_ - 1);
}

void WebView::goForward()
{
    if (auto* page = enginePage()) {
        page->goForward();
        return;
    }
    if (canGoForward())
        go(history_[std::size_t(index_ + 1)], WebViewNavigationType::BackForward, index_ + 1);
}

double WebView::scriptAnswerSeconds()
{
    // Read from the environment once, at the first call, and kept for the life of the process.
    static const double seconds = [] {
        const char* value = std::getenv("QUORBEL_SCRIPT_ANSWER_SECONDS");
        if (!value)
            return kScriptAnswerSeconds;
        char* end = nullptr;
        const double set = std::strtod(value, &end);
        // The setting can lengthen the wait but not shorten it: it has to be a number with nothing
        // after it, above the built-in bound and under an hour. "90s" is ignored because of the s,
        // an empty value because no digit was read.
        return end != value && *end == '\0' && set > kScriptAnswerSeconds && set < 3600 ? set : kScriptAnswerSeconds;
    }();
    return seconds;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script)
{
    if (!enginePage())
        return evaluate(script);
    // The page's value as text, as the older engine gives it: its string
    // form, "" for undefined and null. The loop turns while the page answers,
    // for at most the bound.
    const std::string wrapped = "(function(){var v=eval(" + Json(std::string(script)).dump() +
        ");return v===undefined||v===null?'':String(v);})()";
    // Shared with the callback, which may still run after the wait has timed out and this call has
    // returned. The optional tells "not answered yet" from an answer that is empty.
    auto answer = std::make_shared<std::optional<std::string>>();
    evaluateInEngine(wrapped, [answer](bool ok, std::string json, std::string) {
        std::string text;
        if (ok) {
            auto value = Json::parse(json, nullptr, false);
            if (value.is_string())
                text = value.get<std::string>();
        }
        *answer = std::move(text);
    });
    if (!RunLoop::main().runUntil([&] { return answer->has_value(); }, scriptAnswerSeconds())) {
        Log::warning("WebView", "a page did not answer a script within {} s", scriptAnswerSeconds());
        return {};
    }
    return **answer;
}

std::string WebView::evaluate(std::string_view script)
{
    // A script handler, when set, takes over completely; the few expressions below are a fallback.
    if (scriptHandler_)
        return scriptHandler_(script);
    std::string s = trimmed(script);
    while (!s.empty() && (s.back() == ';' || s.back() == ' '))
        s.pop_back();
    // Spaces are dropped and double quotes made single, so differently written forms compare
    // equal: document.body.innerHTML = "" followed by a semicolon is reduced to the form tested
    // below.
    std::string compact;
    for (char c : s)
        if (c != ' ')
            compact.push_back(c == '"' ? '\'' : c);
    if (compact == "document.title")
        return title_;
    if (compact == "document.body.textContent" || compact == "document.body.innerText")
        return bodyTextOf(text_, mimeType_);
    if (compact == "document.body.innerHTML=''") {
        // Only what is between the body tags goes, so the element can be found again by a later
        // script; title_ keeps its value.
        if (auto r = elementRange(text_, "body"))
            text_.erase(r->first, r->second - r->first);
        else
            text_.clear();
    }
    return {};
}

void WebView::followLink(std::string_view url)
{
    // With an engine the address is passed on as written, and the page resolves it.
    if (enginePage()) {
        // A link the page itself activates, so the engine reports it as one.
        evaluateInEngine("(function(){var a=document.createElement('a');a.href=" + Json(std::string(url)).dump() +
                ";(document.body||document.documentElement).appendChild(a);a.click();a.remove();})()",
            nullptr);
        return;
    }
    HttpRequest r;
    r.url = resolve(url);
    navigate(std::move(r), WebViewNavigationType::LinkClicked);
}

std::string WebView::resolve(std::string_view link) const
{
    std::string url = trimmed(link);
    const std::string& base = shown_.request.url;
    // An absolute link needs no base, and without a usable base nothing can be resolved; in both
    // cases the trimmed link is returned.
    if (!schemeOf(url).empty() || base.empty() || schemeOf(base).empty())
        return url;
    std::string scheme = schemeOf(base);
    std::size_t afterScheme = scheme.size() + 1;
    if (url.rfind("//", 0) == 0)
        return scheme + ":" + url;
    // scheme://authority, the part every path hangs from.
    std::size_t pathStart = base.size();
    if (base.compare(afterScheme, 2, "//") == 0) {
        pathStart = base.find_first_of("/?#", afterScheme + 2);
        if (pathStart == std::string::npos)
            pathStart = base.size();
    } else {
        pathStart = afterScheme;
    }
    std::string origin = base.substr(0, pathStart);
    std::string withoutFragment = base.substr(0, base.find('#'));
    if (url.empty())
        return withoutFragment;
    if (url[0] == '#')
        return withoutFragment + url;
    if (url[0] == '?')
        return withoutFragment.substr(0, withoutFragment.find('?')) + url;
    if (url[0] == '/')
        return origin + url;
    // The hash is among the characters that end the authority, so pathStart does not lie beyond
    // the text without its fragment and substr cannot throw.
    std::string path = withoutFragment.substr(pathStart);
    path = path.substr(0, path.find('?'));
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    return origin + dir + url;
}

void WebView::navigate(HttpRequest request, WebViewNavigationType type, bool newWindow)
{
    Entry e;
    e.request = std::move(request);
    std::string shownScheme = schemeOf(shown_.request.url);
    // Recorded now, while the page holding the link is still the one shown; fetch uses it to
    // refuse local files to pages from the network. It stays with the entry, so reloading or going
    // back obeys it too.
    e.fromRemotePage = type == WebViewNavigationType::LinkClicked && (shownScheme == "http" || shownScheme == "https");
    if (newWindow) {
        // The engine decides where a new window's page goes; this view only
        // passes the question on.
        decidePolicyForNavigation(e.request, type, true, [](bool) { });
        return;
    }
    go(std::move(e), type, -1);
}

void WebView::go(Entry entry, WebViewNavigationType type, int historyIndex)
{
    std::weak_ptr<Responder> weak = weak_from_this();
    auto answered = std::make_shared<bool>(false);
    // A separate copy, because the entry is moved into the callback in the same call that passes
    // the request by reference.
    HttpRequest asked = entry.request;
    decidePolicyForNavigation(asked, type, false,
        [weak, answered, entry = std::move(entry), historyIndex](bool allow) mutable {
            // A decision counts once, however often a delegate answers.
            if (*answered)
                return;
            *answered = true;
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            // A refusal changes nothing: the page shown stays, and a load in progress goes on,
            // since it is stopped in begin and not before the question.
            if (self && allow)
                self->begin(std::move(entry), historyIndex);
        });
}

void WebView::begin(Entry entry, int historyIndex)
{
    // Whatever still loads gives way.
    stopLoading();
    failed_ = false;
    pending_ = std::move(entry);
    pendingIndex_ = historyIndex;
    loading_ = true;
    startReported_ = false;
    // Taken after stopLoading has raised the number itself; the new value identifies this load in
    // all later steps.
    std::uint64_t generation = ++generation_;
    std::weak_ptr<Responder> weak = weak_from_this();
    // The platform reports the start after the call that asked for the load
    // has returned.
    RunLoop::main().post([weak, generation] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || !self->isCurrent(generation))
            return;
        self->startReported_ = true;
        self->loadDidStart();
        // Asked again because the delegate told of the start may have stopped this load or begun
        // another.
        if (self->isCurrent(generation))
            self->fetch(generation);
    });
}

void WebView::fetch(std::uint64_t generation)
{
    const Entry& e = pending_;
    // Content supplied by the caller comes before the address check, so its base URL need not be
    // one that could be fetched.
    if (e.hasContent) {
        Document d;
        d.text = e.content;
        d.mimeType = e.mimeType;
        d.charset = e.encoding;
        respond(generation, std::move(d));
        return;
    }
    const std::string& url = e.request.url;
    if (!isWellFormed(url)) {
        fail(generation, makeError(WebError::kURLDomain, WebError::kBadURL, "bad URL"));
        return;
    }
    std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https") {
        fetchHttp(generation);
    } else if (scheme == "file") {
        auto path = filePathOf(url);
        if (e.fromRemotePage)
            fail(generation, makeError(WebError::kWebKitDomain, WebError::kCannotShowURL, "Not allowed to load local resource"));
        else if (!path)
            fail(generation, makeError(WebError::kURLDomain, WebError::kUnsupportedURL, "unsupported URL"));
        else
            fetchFile(generation, *path);
    } else if (asciiLowercased(url) == "about:blank") {
        Document d;
        d.mimeType = "text/html";
        respond(generation, std::move(d));
    } else {
        fail(generation, makeError(WebError::kURLDomain, WebError::kUnsupportedURL, "unsupported URL"));
    }
}

void WebView::fetchHttp(std::uint64_t generation)
{
    HttpRequest request = pending_.request;
    // The change is made to a copy; the entry that goes into the history keeps the timeout it came
    // with.
    if (request.timeoutSeconds <= 0)
        request.timeoutSeconds = kDefaultTimeoutSeconds;
    std::string url = request.url;
    std::string path = temporaryPath();
    // The body goes to a file and the transfer ends as soon as the page is
    // known to be too big, so a huge page never sits in memory.
    struct Watch {
        // The operation exists only once download() has returned, so the progress callback reaches
        // it through this shared object. The weak pointer keeps the object from extending the
        // operation's life.
        std::weak_ptr<HttpOperation> operation;
        bool tooLarge = false;
    };
    auto watch = std::make_shared<Watch>();
    std::weak_ptr<Responder> weak = weak_from_this();
    auto progress = [watch](std::int64_t done, std::int64_t expected) {
        // Stops on the announced length as well as on what has arrived, so a page declared too big
        // need not be transferred up to the limit.
        if (done > std::int64_t(kMaximumPageBytes) || expected > std::int64_t(kMaximumPageBytes)) {
            watch->tooLarge = true;
            if (auto op = watch->operation.lock())
                op->cancel();
        }
    };
    auto completion = [weak, watch, generation, path, url](const HttpResponse& reply) {
        std::error_code ec;
        auto size = std::filesystem::file_size(path, ec);
        // The size on disk is checked too, which covers a transfer whose progress did not show the
        // excess.
        bool tooLarge = watch->tooLarge || (!ec && size > kMaximumPageBytes);
        std::string body;
        if (!tooLarge && !reply.error && !ec) {
            std::ifstream in(path, std::ios::binary);
            body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Removed before the view is looked up, so the file goes even if the view is gone or the
        // load has been replaced.
        std::filesystem::remove(path, ec);
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || !self->isCurrent(generation))
            return;
        self->operation_.reset();
        // Tested before the transport error: a transfer stopped for its size would otherwise be
        // reported as cancelled.
        if (tooLarge) {
            self->fail(generation, makeError(WebError::kURLDomain, WebError::kDataLengthExceedsMaximum, "resource exceeds maximum size"));
            return;
        }
        if (reply.error) {
            self->fail(generation, errorOfTransport(reply.error));
            return;
        }
        WebResponse response;
        response.url = url;
        // The status is passed along but not judged: a 404 reply with a body becomes the page,
        // unless the response policy refuses it.
        response.statusCode = reply.statusCode;
        response.headers = reply.headers;
        auto [type, charset] = splitContentType(reply.header("Content-Type").value_or(""));
        // A reply without a content type is treated as HTML.
        response.mimeType = type.empty() ? "text/html" : type;
        Document d;
        d.text = std::move(body);
        d.mimeType = response.mimeType;
        d.charset = charset;
        d.response = std::move(response);
        self->respond(generation, std::move(d));
    };
    auto op = HttpClient::shared().download(std::move(request), path, progress, completion);
    // Progress reported before this assignment finds no operation to cancel but still sets
    // tooLarge, which the completion checks.
    watch->operation = op;
    operation_ = op;
}

void WebView::fetchFile(std::uint64_t generation, const std::string& path)
{
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // The error_code form keeps a failing lookup from throwing; a path that cannot be examined is
    // reported like a missing file.
    if (ec || !std::filesystem::exists(status)) {
        fail(generation, makeError(WebError::kURLDomain, WebError::kFileDoesNotExist, "The requested URL was not found on this server."));
        return;
    }
    if (std::filesystem::is_directory(status)) {
        fail(generation, makeError(WebError::kURLDomain, WebError::kFileIsDirectory, "file is directory"));
        return;
    }
    Document d;
    d.mimeType = mimeTypeForPath(path);
    d.path = path;
    // Only text is read in. For other types opening the file is enough to show that it is
    // readable, since respond keeps no bytes for them.
    if (showingOf(d.mimeType) == Showing::Text) {
        auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > kMaximumPageBytes) {
            fail(generation, makeError(WebError::kURLDomain, WebError::kDataLengthExceedsMaximum, "resource exceeds maximum size"));
            return;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            fail(generation, makeError(WebError::kURLDomain, WebError::kFileDoesNotExist, "file is not readable"));
            return;
        }
        d.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (!std::ifstream(path, std::ios::binary)) {
        fail(generation, makeError(WebError::kURLDomain, WebError::kFileDoesNotExist, "file is not readable"));
        return;
    }
    respond(generation, std::move(d));
}

void WebView::respond(std::uint64_t generation, Document document)
{
    std::weak_ptr<Responder> weak = weak_from_this();
    auto accept = [weak, generation, document = std::move(document)](bool allow) mutable {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        // The policy answer can come much later, after the view has gone or has moved on to
        // another load.
        if (!self || !self->isCurrent(generation))
            return;
        if (!allow) {
            self->fail(generation, makeError(WebError::kWebKitDomain, WebError::kFrameLoadInterrupted, "Frame load interrupted"));
            return;
        }
        switch (showingOf(document.mimeType)) {
        case Showing::Text: {
            // For content given to loadData this is the first size check; HTTP and file pages have
            // passed one already.
            if (document.text.size() > kMaximumPageBytes) {
                self->fail(generation, makeError(WebError::kURLDomain, WebError::kDataLengthExceedsMaximum, "resource exceeds maximum size"));
                return;
            }
            auto text = decodedText(std::move(document.text), document.charset);
            if (!text) {
                self->fail(generation, makeError(WebError::kURLDomain, WebError::kCannotDecodeContentData, "cannot decode content data"));
                return;
            }
            document.text = std::move(*text);
            break;
        }
        case Showing::Document:
            // Shown as the document it is; its bytes are not kept.
            document.text.clear();
            break;
        case Showing::PlugIn:
            self->fail(generation, makeError(WebError::kWebKitDomain, WebError::kPlugInLoadHandled, "Plug-in handled load"));
            return;
        case Showing::No:
            self->fail(generation, makeError(WebError::kWebKitDomain, WebError::kCannotShowMIMEType, "Content with specified MIME type can't be shown"));
            return;
        }
        self->commit(generation, std::move(document));
    };
    if (document.response) {
        WebResponse response = *document.response;
        // Stored before the policy is asked, so the cache receives the response even if the
        // delegate then cancels the load.
        URLCache::shared().storeCachedResponse(response);
        // A second answer must be ignored: the document is moved out of accept on the first one.
        auto answered = std::make_shared<bool>(false);
        decidePolicyForResponse(response, [answered, accept = std::move(accept)](bool allow) mutable {
            if (*answered)
                return;
            *answered = true;
            accept(allow);
        });
    } else {
        // Files, supplied content and the blank page have no response to ask about.
        accept(true);
    }
}

void WebView::commit(std::uint64_t generation, Document document)
{
    shown_ = pending_;
    if (pendingIndex_ < 0) {
        // A new page replaces everything ahead of the current one. With A, B, C and index_ 1,
        // loading D keeps two entries and gives A, B, D with index_ 2. For the first page index_
        // is -1, so the size becomes 0 and the page lands at 0.
        history_.resize(std::size_t(index_ + 1));
        history_.push_back(pending_);
        index_ = int(history_.size()) - 1;
    } else {
        // Clamped to the last entry, because the history may have become shorter since the index
        // was chosen.
        index_ = std::min(pendingIndex_, int(history_.size()) - 1);
    }
    mimeType_ = document.mimeType;
    text_ = std::move(document.text);
    documentPath_ = document.path;
    response_ = std::move(document.response);
    title_ = mimeType_ == "text/html" || mimeType_ == "application/xhtml+xml" ? titleOf(text_) : std::string();
    loadDidCommit();
    // Scripts and delegates run during the commit and may start another load, which then owns
    // loading_; this one must not report a finish.
    if (!isCurrent(generation))
        return;
    // Cleared before the report, so a delegate that looks at the view finds it no longer loading.
    loading_ = false;
    loadDidFinish();
}

void WebView::fail(std::uint64_t generation, WebError error)
{
    // Since loading has ended once this passes, one load reports at most one failure through here.
    // The page shown and the history are left as they were.
    if (!isCurrent(generation))
        return;
    loading_ = false;
    failed_ = true;
    operation_.reset();
    error.failingURL = pending_.request.url;
    loadDidFail(error, false);
}

void WebView::decidePolicyForNavigation(const HttpRequest& request, WebViewNavigationType type, bool,
    std::function<void(bool)> decide)
{
    auto d = delegate_.lock();
    // Without a delegate everything is allowed; otherwise the answer is given before this call
    // returns.
    decide(!d || d->shouldStartLoadWithRequest(*this, request, type));
}

void WebView::decidePolicyForResponse(const WebResponse&, std::function<void(bool)> decide)
{
    decide(true);
}

void WebView::loadDidStart()
{
    if (auto d = delegate_.lock())
        d->webViewDidStartLoad(*this);
}

void WebView::loadDidFinish()
{
    if (auto d = delegate_.lock())
        d->webViewDidFinishLoad(*this);
}

void WebView::loadDidFail(const WebError& error, bool)
{
    if (auto d = delegate_.lock())
        d->didFailLoadWithError(*this, error);
}

void WebView::drawContent(Canvas& canvas) const
{
    if (engine_ || blank_) {
        // The page as the engine last drew it; white until it has.
        Rect b = bounds();
        canvas.fillRect(b, Color::whiteColor());
        if (auto image = pageImage())
            canvas.drawImage(*image, Rect(0, 0, image->size().width, image->size().height));
        return;
    }
    // No page is drawn: a panel that says which page it is.
    Rect b = bounds();
    canvas.fillRect(b, Color::white(0.96));
    canvas.strokeRect(b.insetBy(0.5, 0.5), Color::white(0.8), 1);
    // The title if there is one, else the address; while a load runs, the address being loaded
    // replaces both.
    std::string caption = !title_.empty() ? title_ : shown_.request.url;
    if (loading_)
        caption = pending_.request.url;
    canvas.drawText(caption, Rect(12, b.height() / 2 - 12, std::max(0.0, b.width() - 24), 24), Font::systemFont(15),
        Color::white(0.4), TextAlignment::Center, 1);
}

void WebView::describe(std::string& line) const
{
    line += " url=" + uitext::quoted(loading_ ? pending_.request.url : shown_.request.url);
    if (!title_.empty())
        line += " title=" + uitext::quoted(title_);
    // The order decides: a running load hides an earlier failure, and a failure is named even
    // though an older page may still be shown. "empty" means that nothing has been committed yet.
    line += loading_ ? " loading" : failed_ ? " failed" : index_ >= 0 ? " loaded" : " empty";
    View::describe(line);
}

} // namespace platform

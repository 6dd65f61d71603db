/*
 * Sends requests to the service, uploads files and pictures, and downloads files, all through the
 * shared HttpClient. Ordinary requests are built by makeApiRequest and sent by sendApiRequest;
 * parseHttpResult then turns the envelope into data, message and status, except for raw text
 * replies. Uploads build their own multipart forms but use the same parser. The access token ties
 * the parts together: it is copied when a request starts, and a reply whose copy differs from the
 * current token is not delivered, logins apart. Downloads skip both the parser and this comparison
 * and answer true or false.
 */
#include "SDK/NetClient/QZClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/DBDataSource.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUploadManager.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringAdditions.h"
#include "files/UploadTask.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Utf16.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/QueryEncoding.h"
#include "platform/net/UrlOrigin.h"

namespace fs = std::filesystem;
using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

constexpr const char* kLoginPath = "profile/login";
constexpr const char* kDeviceIdKey = "deviceId";
constexpr const char* kParameterErrorMessage = "参数错误";
constexpr const char* kFileReadFailedMessage = "文件读取失败";

// The body's size the reply announced (Content-Length), when it gave one that
// is a plain number.
std::optional<std::int64_t> announcedLength(const platform::HttpResponse& response)
{
    const auto header = response.header("Content-Length");
    // Eighteen digits at most keep stoll from overflowing, as the largest 64-bit value has
    // nineteen. "-5" or "12, 12" holds other characters and counts as not announced.
    if (!header || header->empty() || header->size() > 18
        || header->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(*header);
}
constexpr double kJpegQuality = 0.6;

bool isLoginUrl(const std::string& url)
{
    // Found anywhere in the lowercased URL, so ".../Profile/Login?lang=utf8" counts as well. A
    // login's reply is exempt from the token comparison and from the sign-out on 401.
    return platform::asciiLowercased(url).find(kLoginPath) != std::string::npos;
}

// "scheme:" at the start, as a URL parser would accept it.
bool hasScheme(std::string_view text)
{
    // "team/list" has no colon and is relative, "a/b:c" fails at the slash, and "1x:y" fails at
    // its first character.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// "scheme://" and a host part that the base ends itself with "/", "?" or
// "#", as the URL parser ends it: text appended to such a base lands in its
// path, query or fragment and cannot move the request to another origin.
bool closesAuthority(std::string_view base)
{
    const auto separator = base.find("://");
    if (separator == std::string_view::npos || !hasScheme(base.substr(0, separator + 1)))
        return false;
    return base.find_first_of("/?#", separator + 3) != std::string_view::npos;
}

// Longer URLs, and any control character or space (which the parser refuses
// outright), are left to the parser.
constexpr std::size_t kLongestBaseExtension = 2048;

bool extendsBase(std::string_view url, std::string_view base)
{
    // The comparison is exact, so a URL that writes the host in other letter case is not matched
    // here; isTrustedUrl then decides by parsing it in full.
    if (url.size() > kLongestBaseExtension || url.substr(0, base.size()) != base)
        return false;
    const auto rest = url.substr(base.size());
    return !platform::hasControlCharacter(rest) && rest.find(' ') == std::string_view::npos;
}

HttpMethod httpMethodOf(ApiRequestMethod method)
{
    // GET takes the default branch. makeApiRequest refuses codes outside 0 to 3 before it asks for
    // the transport's method.
    switch (method) {
    case ApiRequestMethod::POST: return HttpMethod::post;
    case ApiRequestMethod::PUT: return HttpMethod::put;
    case ApiRequestMethod::DELETE: return HttpMethod::del;
    default: return HttpMethod::get;
    }
}

// A form field's value as the service reads it: texts as they are, other
// values as their description.
std::string fieldText(const Json& value)
{
    return jsonDescription(value);
}

// Appends to the list, so one form can take the caller's fields and then the essential ones; a key
// present in both gives two fields instead of replacing the first. Params that are no object add
// nothing.
void addFields(std::vector<std::pair<std::string, std::string>>& fields, const Json& params)
{
    if (!params.is_object())
        return;
    for (const auto& [key, value] : params.items())
        fields.emplace_back(key, fieldText(value));
}

Json bodyOf(const HttpResponse& response)
{
    // What arrived before a transfer broke off (a deadline, a lost
    // connection) is no reply.
    if (response.error)
        return jsonAbsent();
    // A body that yields no JSON becomes absent, which parseHttpResult answers with the network
    // message and status "1".
    auto json = response.json();
    return json ? std::move(*json) : jsonAbsent();
}

// A stamp of the file's last change; two different stamps mean the file was
// written in between.
std::int64_t modificationStamp(const std::string& path)
{
    // Nanoseconds since the file clock's own epoch, so the number means something only when
    // compared with another stamp taken here. 0 stands for a time that could not be read.
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error)
        return 0;
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

} // namespace

// What stays the same over all chunks of one upload; what changes from chunk to chunk travels in
// an UploadTask. The callbacks in flight share the job, and it goes when the last of them does.
struct QZClient::UploadJob {
    std::string url;
    std::string filePath;
    std::string contentType;
    std::string name;
    // The access token from when the upload began. It is compared and not sent: a chunk's
    // Authorization header is built from the token current at that moment.
    std::string token;
    ApiCompletion completion;  // already guarded by the token
    ApiProgress progress;      // already guarded by the token
};

// The queue of a picture upload. The front of `images` is the next one to send; `fieldSets` is
// either empty or runs in step with `images`, element for element, and `results` grows as pictures
// are accepted.
struct QZClient::ImagesJob {
    std::string url;
    std::vector<std::shared_ptr<platform::Image>> images;
    Json fieldSets;
    Json results = Json::array();
    ImagesCompletion completion;
};

QZClient& QZClient::instance()
{
    // Created at the first use and not deleted, so callbacks that hold a bare `this` still find
    // the client however late they run.
    static QZClient* client = new QZClient();
    return *client;
}

// --- Requests ---

QZClient::Operation QZClient::requestWithAPI(const std::string& api, ApiRequestMethod requestType,
                                             const Json& params, ApiCompletion completion)
{
    // Fits a callback that reads the data by const reference onto the owning variant. The data
    // goes away after the callback returns, so the caller copies what it wants to keep.
    return requestOwnedWithAPI(api, requestType, params,
        [completion = std::move(completion)](Json&& data, const std::optional<std::string>& message,
                                             const std::optional<std::string>& status) {
            if (completion)
                completion(data, message, status);
        });
}

QZClient::Operation QZClient::requestOwnedWithAPI(const std::string& api, ApiRequestMethod requestType,
                                                  const Json& params, ApiReplyCompletion completion)
{
    // Asks for the whole envelope so that "data" is handed over as it came: a text, a number or
    // null stays what it is, where parseHttpResult's other mode would put an empty object in its
    // place.
    return send(api, requestType, params, true,
        [completion = std::move(completion)](Json&& envelope, const std::optional<std::string>& message,
                                             const std::optional<std::string>& status) {
            if (!completion)
                return;
            if (envelope.is_object()) {
                if (auto it = envelope.find("data"); it != envelope.end()) {
                    // Moves this one member out; the rest of the envelope stays behind for
                    // parseHttpResult to let go of.
                    completion(std::move(*it), message, status);
                    return;
                }
            }
            completion(jsonAbsent(), message, status);
        });
}

QZClient::Operation QZClient::httpRequestWithURL(const std::string& api, ApiRequestMethod requestType,
                                                 const Json& params, ApiCompletion completion)
{
    // On status "0" this callback gets the envelope itself, with "data" still inside it. On
    // failure it gets absent, as with the other calls.
    return send(api, requestType, params, true, ApiReplyCompletion(std::move(completion)));
}

bool QZClient::makeApiRequest(const std::string& api, ApiRequestMethod requestType, const Json& params,
                              HttpRequest& request, std::string& url) const
{
    // A cast can put any number into the enum. A code outside 0 to 3, like an empty URL, stops the
    // request here: sendApiRequest then returns nullptr and the caller's callback is not called.
    const int code = static_cast<int>(requestType);
    if (code < 0 || code > 3)
        return false;
    url = requestCompleteURLWithAPI(api);
    if (url.empty())
        return false;
    // GET has the device id merged into its parameters. The other methods send the caller's object
    // unchanged, or null when `params` is no object.
    const Json parameters = requestType == ApiRequestMethod::GET ? addEssentialParameters(params)
                                                                   : (params.is_object() ? params : Json());
    request = HttpRequest::json(httpMethodOf(requestType), url, parameters);
    addDefaultHeaderField(request);
    // A reply that trickles in would hold its caller (a sync) for ever: the
    // no-data limit never fires while a byte comes now and then.
    request.timeoutSeconds = requestTimeoutSeconds_;
    // The service answers from where it was asked; a redirect elsewhere (or
    // to plain http) would hand the request, a password among its fields,
    // to a host nobody chose, and take its reply for the service's.
    request.redirects = platform::HttpRedirects::sameOrigin;
    return true;
}

QZClient::Operation QZClient::sendApiRequest(const std::string& api, ApiRequestMethod requestType, const Json& params,
                                             ReplyReader reader)
{
    HttpRequest request;
    std::string url;
    if (!makeApiRequest(api, requestType, params, request, url))
        return nullptr;
    // The token is copied now and compared with accessToken_ when the reply arrives; that is how a
    // logout or a change of user in between is noticed.
    return HttpClient::shared().send(std::move(request),
        [url, token = accessToken_, reader = std::move(reader)](const HttpResponse& response) {
            reader(response, url, token);
        });
}

QZClient::Operation QZClient::send(const std::string& api, ApiRequestMethod requestType, const Json& params,
                                   bool wholeEnvelope, ApiReplyCompletion completion)
{
    return sendApiRequest(api, requestType, params,
        [this, wholeEnvelope, completion = std::move(completion)](
            const HttpResponse& response, const std::string& url, const std::string& token) {
            // Parsing and delivery finish within this call, so a pointer to the transport's
            // response is enough and must not be kept for later.
            parseHttpResult(bodyOf(response), url, token, &response, wholeEnvelope, completion);
        });
}

QZClient::Operation QZClient::requestTextWithAPI(const std::string& api, ApiRequestMethod requestType,
                                                 const Json& params, TextCompletion completion)
{
    return sendApiRequest(api, requestType, params,
        [this, completion = std::move(completion)](
            const HttpResponse& response, const std::string& url, const std::string& token) {
            // admitReply stands first in the condition, so its hooks run even when there is no
            // callback or the session has changed. The envelope's status is not looked at: the
            // caller gets the text as it is.
            if (!admitReply(&response, url) || !completion || (!isLoginUrl(url) && token != accessToken_))
                return;
            // What arrived before a transfer broke off is no reply.
            completion(response.error ? nullptr : std::make_shared<std::string>(response.body));
        });
}

namespace {

// The envelope's status in its printed form; nothing when absent or null.
std::optional<std::string> envelopeStatus(const Json& body)
{
    // The number 0 and the text "0" come out alike, which lets the callers compare with "0" alone.
    // On a body that is no object, contains() is false and there is no status.
    const Json& statusValue = body.contains("status") ? body["status"] : Json();
    return statusValue.is_null() || isAbsent(statusValue) ? std::nullopt
                                                          : std::optional<std::string>(jsonDescription(statusValue));
}

// A reply at least this long is let go of off the main thread.
constexpr std::size_t kReleaseOffMainBytes = 64 * 1024;

// What is left of a long reply once its caller took what it keeps is freed
// on another thread: the frees of thousands of small values would hold the
// main thread, and the next frame, for milliseconds. Nothing else holds it.
class ReplyRelease {
public:
    // Holds a reference, so the body must outlive this object. The length of the reply's text
    // serves as the measure of how much there will be to free.
    ReplyRelease(Json& body, std::size_t textSize) : body_(body), textSize_(textSize) { }
    ReplyRelease(const ReplyRelease&) = delete;
    ReplyRelease& operator=(const ReplyRelease&) = delete;
    ~ReplyRelease()
    {
        // With 65535 bytes of text the body is freed in place, with 65536 it goes to the queue. A
        // body that the callback moved out whole is null by now and is not handed on.
        if (textSize_ < kReleaseOffMainBytes || !(body_.is_object() || body_.is_array()))
            return;
        platform::releaseOnGlobalQueue(std::move(body_));
    }

private:
    Json& body_;
    std::size_t textSize_;
};

std::string envelopeMessage(const Json& body)
{
    // A message that is missing, null or empty is replaced by the general text, so a failure does
    // not reach the caller with an empty message.
    std::string message = jsonStringAtPath(body, "message");
    return message.empty() ? std::string(kUnknownErrorMessage) : message;
}

} // namespace

QZClient::ReadReply QZClient::readReplyWithList(std::string_view text, const std::string& listKey,
                                                const std::function<void(Json&&)>& element, Json& data)
{
    const std::vector<std::string> path { "data", listKey };
    ReadReply reply;
    // Checked whole first: nothing goes out of a reply that is broken or
    // says it failed.
    Json envelope = platform::parseJsonStreamingList(text, path, nullptr);
    // Set before the checks, so both early returns leave the caller with absent data and not with
    // a value from an earlier use of the variable.
    data = jsonAbsent();
    if (!envelope.is_object()) {
        reply.message = kNetworkUnavailableMessage;
        reply.status = "1";
        return reply;
    }
    reply.status = envelopeStatus(envelope);
    // A missing status is an empty optional and differs from "0", so such a reply counts as
    // failed.
    if (reply.status != "0") {
        reply.message = envelopeMessage(envelope);
        return reply;
    }
    // The same text is parsed a second time, now with the callback, so `text` must stay valid
    // through both passes. The envelope from this pass supplies `data`.
    envelope = platform::parseJsonStreamingList(text, path, element);
    data = envelope.contains("data") ? std::move(envelope["data"]) : jsonAbsent();
    // As in parseHttpResult, a missing or bare "data" becomes an empty object, so a success hands
    // back a container.
    if (!data.is_object() && !data.is_array())
        data = Json::object();
    return reply;
}

std::string QZClient::requestCompleteURLWithAPI(const std::string& api) const
{
    // A full URL is kept as it stands, without the language parameter. Otherwise "team/list" gets
    // "?lang=utf8" and "team/list?id=3" gets "&lang=utf8"; nothing is put between the base and the
    // path, so one of them must bring the slash.
    if (hasScheme(api))
        return api;
    const char* lang = api.find('?') == std::string::npos ? "?lang=utf8" : "&lang=utf8";
    return getServerUrl() + api + lang;
}

std::string QZClient::getServerUrl() const
{
    return ServerEnvironment::instance().API_BASE_URL();
}

std::optional<std::string> QZClient::authString() const
{
    // Without a token there is no value at all, so that no Authorization header with a bare
    // "Bearer " is sent.
    if (accessToken_.empty())
        return std::nullopt;
    return "Bearer " + accessToken_;
}

bool QZClient::isTrustedUrl(const std::string& url) const
{
    // Read by the transport's own parser, so a URL is judged by where the
    // request really goes; one that parser would read otherwise than it
    // looks (a NUL cutting it short) is no origin and never trusted.
    const auto& environment = ServerEnvironment::instance();
    auto& trusted = trustedOrigins_;
    // An origin is worked out again when the environment's base text differs from the cached one,
    // so a switch of server counts from the next call on. `read` covers the first call, when an
    // empty cached text could equal an empty base.
    if (!trusted.read || trusted.apiBase != environment.API_BASE_URL()) {
        trusted.apiBase = environment.API_BASE_URL();
        trusted.api = platform::UrlOrigin::of(trusted.apiBase);
        trusted.apiClosed = trusted.api && closesAuthority(trusted.apiBase);
    }
    if (!trusted.read || trusted.fileBase != environment.FILE_BASE_URL()) {
        trusted.fileBase = environment.FILE_BASE_URL();
        trusted.file = platform::UrlOrigin::of(trusted.fileBase);
        trusted.fileClosed = trusted.file && closesAuthority(trusted.fileBase);
    }
    trusted.read = true;
    // Nearly every request is a base with a path behind it: its origin is
    // the base's, known without reading the URL again.
    if ((trusted.apiClosed && extendsBase(url, trusted.apiBase))
        || (trusted.fileClosed && extendsBase(url, trusted.fileBase)))
        return true;
    const auto origin = platform::UrlOrigin::of(url);
    // Needed before the comparison below: two empty optionals are equal, so a URL without an
    // origin would match a base that has none either.
    if (!origin)
        return false;
    return origin == trusted.api || origin == trusted.file;
}

// request.url must be final before this call, because it decides whether the Authorization header
// is added.
void QZClient::addDefaultHttpHeaderField(HttpRequest& request) const
{
    if (!agentString_.empty())
        request.setHeader("User-Agent", agentString_);
    // A URL taken from content may point anywhere: the token stays with the
    // service's own hosts.
    if (auto auth = authString(); auth && isTrustedUrl(request.url))
        request.setHeader("Authorization", *auth);
    request.setHeader("Accept", "application/json");
}

// For JSON requests. Uploads and downloads call addDefaultHttpHeaderField directly, since a
// multipart body needs a Content-Type that names its own boundary.
void QZClient::addDefaultHeaderField(HttpRequest& request) const
{
    addDefaultHttpHeaderField(request);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("X-Requested-With", "XMLHttpRequest");
}

Json QZClient::addEssentialParameters(const Json& params)
{
    // Works on a copy, and on an empty object when `params` is something else. A stored device id
    // replaces a "dev_uuid" given by the caller; without one the key is not added.
    Json result = params.is_object() ? params : Json::object();
    const std::string deviceId = platform::UserDefaults::standard().stringForKey(kDeviceIdKey).value_or("");
    if (!deviceId.empty())
        result["dev_uuid"] = deviceId;
    return result;
}

void QZClient::addSeparateSessionPath(const std::string& path)
{
    // An empty path would make hasSeparateSession true for every URL under the base, so it is
    // refused. A path already registered is not added again.
    if (!path.empty() && std::find(separateSessionPaths_.begin(), separateSessionPaths_.end(), path)
            == separateSessionPaths_.end())
        separateSessionPaths_.push_back(path);
}

bool QZClient::hasSeparateSession(const std::string& url) const
{
    // The base is read at each call, so the registered paths follow a switch of server. With
    // "chat/" registered, base + "chat/rooms?lang=utf8" matches by its prefix.
    const std::string base = getServerUrl();
    for (const auto& path : separateSessionPaths_)
        if (url.compare(0, base.size() + path.size(), base + path) == 0)
            return true;
    return false;
}

void QZClient::parseHttpResult(Json body, const std::string& url, const std::string& userToken,
                               const HttpResponse* response, bool wholeEnvelope,
                               const ApiReplyCompletion& completion) const
{
    // Declared before anything can return, so whichever path is taken the rest of the body is let
    // go of after the delivery and before `body` itself is destroyed.
    const ReplyRelease release(body, response ? response->body.size() : 0);
    const bool login = isLoginUrl(url);
    auto deliver = [&](Json&& data, const std::optional<std::string>& message,
                       const std::optional<std::string>& status) {
        // A reply to an earlier session (logout, another user, another
        // organisation) reaches nobody.
        if (!completion || (!login && userToken != accessToken_))
            return;
        completion(std::move(data), message, status);
    };
    // A service with a session of its own renews it itself: its 401 is
    // its caller's to handle, not the app's sign-out.
    const int statusCode = response ? response->statusCode : 0;
    // Must come before admitReply, which returns false for this 401 and would leave the caller
    // without an answer.
    if (statusCode == 401 && !login && hasSeparateSession(url)) {
        std::string message = body.is_object() ? jsonStringAtPath(body, "message") : std::string();
        deliver(jsonAbsent(), message.empty() ? std::string(kUnknownErrorMessage) : message, "401");
        return;
    }
    // A 401 outside a login ends here without a call to the completion; admitReply has passed it
    // to the sign-out hook, if one is set.
    if (!admitReply(response, url))
        return;

    // Covers a broken transfer, a body that is no JSON, and one with an array or a bare value at
    // the top. The status "1" is made up here and does not come from the server.
    if (!body.is_object()) {
        deliver(jsonAbsent(), kNetworkUnavailableMessage, "1");
        return;
    }
    const std::optional<std::string> status = envelopeStatus(body);
    if (status == "0" && login && response)
        if (auto& signedIn = AppShellHook::shared().signedInWithCookies) {
            // Runs before the login's own completion, so the hook has the cookies by the time the
            // caller goes on. Header names are compared in lowercase, and each Set-Cookie value
            // stays an entry of its own, in the order received.
            std::vector<std::string> setCookies;
            for (const auto& [name, value] : response->headers)
                if (platform::asciiLowercased(name) == "set-cookie")
                    setCookies.push_back(value);
            if (!setCookies.empty())
                signedIn(url, setCookies);
        }
    if (status == "0") {
        if (wholeEnvelope) {
            deliver(std::move(body), std::nullopt, status);
            return;
        }
        Json data = jsonAbsent();
        if (auto it = body.find("data"); it != body.end())
            data = std::move(*it);
        // {"status":0,"data":null} is delivered as {}, so in this mode a caller gets an object or
        // an array whenever the status is "0".
        if (!data.is_object() && !data.is_array())
            data = Json::object();
        deliver(std::move(data), std::nullopt, status);
        return;
    }
    // A reply without any status ends here too: the message is filled in, while the status is
    // passed on as an empty optional.
    deliver(jsonAbsent(), envelopeMessage(body), status);
}

bool QZClient::admitReply(const HttpResponse* response, const std::string& url) const
{
    // No response at all counts as code 0, which runs neither hook and is admitted.
    const int statusCode = response ? response->statusCode : 0;
    // A login's 401 is let through, so the message in its body reaches the login's caller and the
    // sign-out hook stays quiet.
    if (statusCode == 401 && !isLoginUrl(url)) {
        if (auto& logout = AppShellHook::shared().logoutByServer; logout && !hasSeparateSession(url))
            logout();
        return false;
    }
    if (statusCode >= 200 && statusCode <= 299) {
        if (auto& networkOK = AppShellHook::shared().onNetworkOK)
            networkOK();
    }
    return true;
}

// --- Chunked upload ---

void QZClient::httpUploadFileWithURL(const std::string& api, const Json& params, const std::string& filePath,
                                     const std::string& contentType, ApiCompletion completion, ApiProgress progress)
{
    auto job = std::make_shared<UploadJob>();
    job->token = accessToken_;
    // Wrapped once, and used by all later chunks: after a change of token the upload may still run
    // on, but neither its result nor its progress is reported.
    job->completion = [this, token = job->token, completion = std::move(completion)](
                          const Json& data, const std::optional<std::string>& message,
                          const std::optional<std::string>& status) {
        if (completion && token == accessToken_)
            completion(data, message, status);
    };
    job->progress = [this, token = job->token, progress = std::move(progress)](float fraction, float speed) {
        if (progress && token == accessToken_)
            progress(fraction, speed);
    };

    // Posted to the main loop and not called directly, so the caller's own function has returned
    // before its completion runs. The status stays empty, as no request was made.
    auto failLater = [job](const char* message) {
        platform::RunLoop::main().post([job, message] { job->completion(jsonAbsent(), message, std::nullopt); });
    };
    if (filePath.empty()) {
        failLater(kParameterErrorMessage);
        return;
    }
    // fileSizeAtPath gives 0 for a missing path, a folder and an empty file alike, so an empty
    // file is refused as unreadable too.
    if (fileSizeAtPath(filePath) <= 0) {
        failLater(kFileReadFailedMessage);
        return;
    }
    job->url = requestCompleteURLWithAPI(api);
    job->filePath = filePath;
    job->contentType = contentType;
    // The name without its folder is the key under which the upload manager and the stored state
    // know this upload.
    job->name = getFileNameFromPath(filePath);

    QZUploadManager::instance().addUpload(job->name, nullptr);
    uploadPass(job, params, nullptr);
}

void QZClient::uploadPass(const std::shared_ptr<UploadJob>& job, const Json& callerFields, const UploadTask* carried)
{
    // Size and stamp are read again for every chunk, so a file that was changed between two chunks
    // is noticed and sent from the beginning.
    const std::int64_t fileSize = fileSizeAtPath(job->filePath);
    const std::int64_t stamp = modificationStamp(job->filePath);
    auto source = dbDataSource();

    // The stored state (or the one carried from the previous chunk) counts
    // only while the file is the same one; otherwise the upload starts over.
    std::optional<UploadTask> known = carried ? std::optional<UploadTask>(*carried)
                                              : (source ? source->getUploadStatus(job->name) : std::nullopt);
    UploadTask task;
    // A stored state that says finished is left over (a finished upload
    // removes its state): trusting it would end this one without an answer.
    if (known && !known->isFinished() && known->fileSize() == fileSize && known->fileModifiedTime() == stamp) {
        // Goes on where the state left off: with 3000 bytes sent and index 2, this pass starts at
        // offset 3000 with index 3.
        task = *known;
    } else {
        if (known && source)
            source->removeUploadStatus(job->name);
        // A fresh upload has no id until the server gives one. The index starts at -1 because it
        // is raised before sending, which makes the first chunk number 0.
        task.setFileId("");
        task.setSentCount(0);
        task.setIndex(-1);
        task.setFileModifiedTime(stamp);
    }
    task.setUploadDate(platform::RunLoop::main().now());
    task.setFileSize(fileSize);
    task.setFileName(job->name);
    task.setFileLocalPath(job->filePath);
    // Chosen anew for each chunk, so a change between WiFi and the mobile network counts from the
    // next chunk on.
    task.setChunkSize(platform::Reachability::shared().isReachableViaWiFi() ? kWiFiChunkSize : kMobileChunkSize);

    auto& manager = QZUploadManager::instance();
    // A cancel between two chunks ends the upload as a cancelled chunk does:
    // with an answer, so a queue waiting on it moves on.
    if (manager.isUploadCanceled(job->name)) {
        job->completion(jsonAbsent(), kNetworkUnavailableMessage, "1");
        return;
    }

    // With 2500 bytes in the file, 2000 sent and a chunk size of 1000, 500 remain, chunkLength is
    // 500 and this is the last chunk. A remainder of exactly 1000 is a last chunk as well. The
    // lower bound of 0 keeps a sent count beyond the end from giving a negative length.
    const std::int64_t remaining = std::max<std::int64_t>(0, fileSize - task.sentCount());
    const std::int64_t chunkLength = std::min(task.chunkSize(), remaining);
    const bool lastChunk = task.chunkSize() >= remaining;
    // Raised in the local task and stored only after the server's acknowledgement, so a chunk that
    // failed is sent again under the same index.
    task.setIndex(task.index() + 1);

    platform::HttpMultipartForm form;
    addFields(form.fields, callerFields);
    form.fields.emplace_back("lastChunk", lastChunk ? "true" : "false");
    form.fields.emplace_back("index", std::to_string(task.index()));
    // The first chunk goes without an id. The server's answer to it brings one, which the
    // following chunks send back so that they are joined to the same file.
    if (!task.fileId().empty())
        form.fields.emplace_back("id", task.fileId());
    addFields(form.fields, addEssentialParameters(Json::object()));
    form.file.fieldName = "image";
    form.file.fileName = task.fileName();
    form.file.mimeType = job->contentType;
    // The chunk is described as a range of the file by path, offset and length, so the content
    // need not be loaded here whatever the file's size.
    form.file.path = job->filePath;
    form.file.offset = task.sentCount();
    form.file.length = chunkLength;

    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = job->url;
    request.timeoutSeconds = kUploadTimeoutSeconds;
    request.redirects = platform::HttpRedirects::sameOrigin;
    addDefaultHttpHeaderField(request);

    auto operation = HttpClient::shared().upload(std::move(request), std::move(form), nullptr,
        [this, job, task, lastChunk, chunkLength](const HttpResponse& response) mutable {
            task.setUploadCompleteDate(platform::RunLoop::main().now());
            if (response.statusCode == 401) {
                parseHttpResult(bodyOf(response), job->url, job->token, &response, false, nullptr);
                return;
            }
            // A failed or cancelled chunk leaves the stored state at the last
            // acknowledged one.
            if (!response.isSuccess()) {
                job->completion(jsonAbsent(), kNetworkUnavailableMessage, "1");
                return;
            }
            parseHttpResult(bodyOf(response), job->url, job->token, &response, false,
                [this, job, task, lastChunk, chunkLength](const Json& data, const std::optional<std::string>& message,
                                                          const std::optional<std::string>& status) mutable {
                    if (status != "0") {
                        task.setIsFinished(false);
                        job->completion(jsonAbsent(), message, status);
                        return;
                    }
                    const std::int64_t length = jsonIntegerAtPath(data, "length", 0);
                    auto source = dbDataSource();
                    if (lastChunk) {
                        task.setSentCount(task.sentCount() + length);
                        task.setFileId(jsonStringAtPath(data, "id"));
                        task.setFileRemotePath(jsonStringAtPath(data, "url"));
                        task.setIsFinished(true);
                        // The manager's entry and the stored state are cleared before the
                        // callbacks run, so a completion that uploads the same name again meets no
                        // leftovers.
                        QZUploadManager::instance().finishUpload(job->name);
                        if (source)
                            source->removeUploadStatus(job->name);
                        job->progress(1.0f, static_cast<float>(task.speed()));
                        job->completion(data, message, status);
                        return;
                    }
                    // An acknowledgement of nothing (or of more than was sent)
                    // would send the same bytes forever.
                    if (length <= 0 || length > chunkLength) {
                        job->completion(jsonAbsent(), kNetworkUnavailableMessage, "1");
                        return;
                    }
                    // The acknowledged length counts, not the length sent: when 600 of 1000 bytes
                    // are confirmed, the next chunk starts 600 bytes further on.
                    task.setSentCount(task.sentCount() + length);
                    task.setFileId(jsonStringAtPath(data, "id"));
                    // Without a data source the upload still goes on, because the task is carried
                    // into the next pass; what is lost is the chance to resume after an
                    // interruption.
                    if (source)
                        source->saveUpload(job->name, task);
                    const float fraction = task.fileSize() > 0
                        ? static_cast<float>(task.sentCount()) / static_cast<float>(task.fileSize()) : 0.0f;
                    job->progress(fraction, static_cast<float>(task.speed()));
                    // The caller's fields went out with the first pass and are not repeated; later
                    // chunks are tied to it by the file id.
                    uploadPass(job, Json::object(), &task);
                });
        });
    manager.addUpload(job->name, std::move(operation));
}

// --- One-shot and picture uploads ---

QZClient::Operation QZClient::httpUploadFileWithURLFileData(const std::string& api, const std::string& fileData,
                                                            const std::string& contentType, const Json& params,
                                                            ApiCompletion completion, ApiProgress progress)
{
    const std::string token = accessToken_;
    // parseHttpResult compares the token as well; this wrapper is there for the failure posted
    // below, which does not pass through the parser.
    ApiCompletion guarded = [this, token, completion = std::move(completion)](
                                const Json& data, const std::optional<std::string>& message,
                                const std::optional<std::string>& status) {
        if (completion && token == accessToken_)
            completion(data, message, status);
    };
    if (fileData.empty()) {
        // A missing picture from uploadNextImage ends here too: its JPEG text is empty, and the
        // status "1" stops the queue.
        platform::RunLoop::main().post([guarded] { guarded(jsonAbsent(), kNetworkUnavailableMessage, "1"); });
        return nullptr;
    }
    const std::string url = requestCompleteURLWithAPI(api);

    platform::HttpMultipartForm form;
    addFields(form.fields, params);
    addFields(form.fields, addEssentialParameters(Json::object()));
    form.file.fieldName = "image";
    form.file.fileName = "image.jpg";
    form.file.mimeType = contentType;
    form.file.bytes = fileData;

    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = url;
    request.timeoutSeconds = kUploadTimeoutSeconds;
    request.redirects = platform::HttpRedirects::sameOrigin;
    addDefaultHttpHeaderField(request);

    platform::HttpClient::Progress sent;
    if (progress) {
        // No speed is measured for a one-shot upload, so it is given as 0. 400 of 1600 bytes give
        // 0.25; with an unknown total nothing is reported.
        sent = [this, token, progress = std::move(progress)](std::int64_t done, std::int64_t expected) {
            if (token == accessToken_ && expected > 0)
                progress(static_cast<float>(done) / static_cast<float>(expected), 0.0f);
        };
    }
    return HttpClient::shared().upload(std::move(request), std::move(form), std::move(sent),
        [this, url, token, guarded](const HttpResponse& response) {
            // Failed HTTP statuses other than 401 are parsed too, so a message in their envelope
            // reaches the caller; the chunked upload answers them with the fixed network text.
            parseHttpResult(bodyOf(response), url, token, &response, false, guarded);
        });
}

void QZClient::httpUploadImagesWithURL(const std::string& api,
                                       const std::vector<std::shared_ptr<platform::Image>>& images,
                                       const Json& params, ImagesCompletion completion)
{
    auto job = std::make_shared<ImagesJob>();
    // An empty callback is replaced by one that does nothing, so the later steps can call it
    // without a test.
    job->completion = completion ? std::move(completion)
                                 : [](const Json&, const std::optional<std::string>&, const std::optional<std::string>&,
                                      const Json&, const std::vector<std::shared_ptr<platform::Image>>&) {};
    // Nothing to send counts as success, with status "0" and an empty list of results.
    if (images.empty()) {
        platform::RunLoop::main().post([job] { job->completion(jsonAbsent(), std::nullopt, "0", Json::array(), {}); });
        return;
    }
    // Field sets count when they come as a non-empty array, one per picture: three pictures with
    // two sets are refused before anything is sent.
    const bool hasFieldSets = params.is_array() && !params.empty();
    if (hasFieldSets && params.size() != images.size()) {
        platform::RunLoop::main().post(
            [job] { job->completion(jsonAbsent(), kNetworkUnavailableMessage, "1", jsonAbsent(), {}); });
        return;
    }
    job->url = api;
    job->images = images;
    job->fieldSets = hasFieldSets ? params : Json::array();
    uploadNextImage(job);
}

// Sends the front picture and goes on from its completion, so pictures travel one at a time and
// `results` follows their order. `images` must not be empty on entry.
void QZClient::uploadNextImage(const std::shared_ptr<ImagesJob>& job)
{
    const auto& image = job->images.front();
    const std::string jpeg = image ? image->jpegData(kJpegQuality) : std::string();
    const Json fields = job->fieldSets.empty() ? Json::object() : job->fieldSets.front();
    httpUploadFileWithURLFileData(job->url, jpeg, "image/jpeg", fields,
        [this, job](const Json& data, const std::optional<std::string>& message,
                    const std::optional<std::string>& status) {
            // The caller gets the results so far together with the pictures not yet accepted, the
            // failed one first, so it can take up the rest later.
            if (status != "0") {
                job->completion(data, message, status, job->results, job->images);
                return;
            }
            // Both fronts are dropped together, which keeps the next picture paired with its own
            // fields.
            job->images.erase(job->images.begin());
            if (!job->fieldSets.empty())
                job->fieldSets.erase(job->fieldSets.begin());
            if (!isAbsent(data))
                job->results.push_back(data);
            if (job->images.empty()) {
                job->completion(jsonAbsent(), std::nullopt, "0", job->results, {});
                return;
            }
            uploadNextImage(job);
        },
        nullptr);
}

// --- Downloads ---

QZClient::Operation QZClient::downloadFileWithOption(const Json& option, const std::string& url,
                                                     const std::string& destinationPath, DownloadResult result,
                                                     DownloadProgress progress, std::int64_t expectedLength)
{
    // A fresh name in the temporary folder keeps two downloads of one file apart and leaves the
    // destination untouched until the transfer is complete.
    const std::string tempPath = (fs::path(platform::Sandbox::tmp()) / generateGuid()).string();
    HttpRequest request;
    request.method = HttpMethod::get;
    request.url = option.is_object() ? platform::appendQuery(url, platform::encodeQuery(option)) : url;
    addDefaultHttpHeaderField(request);

    platform::HttpClient::Progress read;
    if (progress) {
        read = [progress = std::move(progress)](std::int64_t done, std::int64_t expected) {
            const float fraction = expected > 0 ? static_cast<float>(done) / static_cast<float>(expected) : 0.0f;
            // Here the second number is the expected total in bytes, or 0 when unknown, and not a
            // speed as in the uploads.
            progress(fraction, static_cast<float>(std::max<std::int64_t>(expected, 0)));
        };
    }
    return HttpClient::shared().download(std::move(request), tempPath, std::move(read),
        [tempPath, destinationPath, expectedLength, result = std::move(result)](const HttpResponse& response) {
            if (!response.isSuccess()) {
                // What arrived (an error page, half a file) is of no use to
                // anyone, and nobody else knows the name.
                removeFileAtPath(tempPath);
                if (result)
                    result(false);
                return;
            }
            const auto announced = announcedLength(response);
            // The size check and the move leave the transport's callback, because a move to
            // another file system copies the whole file.
            performBlockOnBackground([tempPath, destinationPath, result, announced, expectedLength] {
                // A cut file kept as the whole one would be shown as it is
                // and never fetched again.
                std::error_code error;
                const auto size = static_cast<std::int64_t>(fs::file_size(tempPath, error));
                // A length that is not known is not tested: no announcement, or an expectedLength
                // of 0 or less. With 1000 bytes announced and 700 on disk the file is not whole,
                // so it is deleted and the result is false.
                const bool whole = !error && (!announced || size == *announced)
                    && (expectedLength <= 0 || size == expectedLength);
                const bool moved = whole && copyTempFile(tempPath, destinationPath);
                // copyTempFile leaves the temporary file in place when it fails, so it is dropped
                // here, as is a file that was not whole.
                if (!moved)
                    removeFileAtPath(tempPath);
                performBlockOnMainThreadWaitUntilDone([result, moved] {
                    if (result)
                        result(moved);
                }, false);
            });
        });
}

bool QZClient::copyTempFile(const std::string& tempPath, const std::string& destinationPath)
{
    // The copy below refuses to write over an existing file, so the destination is cleared first.
    // A destination that does not exist counts as cleared.
    if (!removeFileAtPath(destinationPath))
        return false;
    std::error_code error;
    // A download is the user's alone, whatever mode its temporary file got.
    fs::permissions(tempPath, fs::perms::owner_read | fs::perms::owner_write, error);
    // Sets `error` anew, so the test that follows is about the move alone.
    fs::rename(tempPath, destinationPath, error);
    if (!error)
        return true;
    // Another file system: copy, then drop the temporary file.
    if (!fs::copy_file(tempPath, destinationPath, error) || error)
        return false;
    // The destination is complete by now, so a temporary file that cannot be removed does not turn
    // the result into a failure.
    fs::remove(tempPath, error);
    return true;
}

bool QZClient::removeFileAtPath(const std::string& path, std::string* errorText)
{
    std::error_code error;
    // The link itself is examined, so a link whose target is gone is still removed. A path with
    // nothing there is a success, which lets callers delete without asking first.
    if (!fs::exists(fs::symlink_status(path, error)))
        return true;
    // Takes a folder with all its contents, but removes a link without touching its target.
    fs::remove_all(path, error);
    if (error) {
        if (errorText)
            *errorText = error.message();
        return false;
    }
    return true;
}

// --- Utilities ---

bool QZClient::isValidString(const Json& value)
{
    // An empty text does not pass, while the two tests below accept empty containers.
    return isNonEmptyString(value);
}

bool QZClient::isValidDictionary(const Json& value)
{
    return value.is_object();
}

bool QZClient::isValidArray(const Json& value)
{
    return value.is_array();
}

std::int64_t QZClient::fileSizeAtPath(const std::string& path)
{
    std::error_code error;
    // Follows links, so a link to a file gives that file's size. Folders, missing paths and
    // failures give 0, the same as an empty file.
    const auto status = fs::status(path, error);
    if (error || !fs::is_regular_file(status))
        return 0;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

float QZClient::folderSizeAtPath(const std::string& path)
{
    std::error_code error;
    if (!fs::is_directory(path, error))
        return 0;
    std::int64_t total = 0;
    // Folders without read permission are skipped. Another error ends the walk, and the sum
    // reached so far is returned. Entries that are no regular files add 0.
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        total += fileSizeAtPath(it->path().string());
    // In units of 1024 * 1024 bytes: 1572864 bytes give 1.5.
    return static_cast<float>(static_cast<double>(total) / 1048576.0);
}

std::string QZClient::getFileNameFromPath(const std::string& path)
{
    std::string_view rest = path;
    // Cuts trailing slashes until a name is found: "/a/b//" becomes "/a/b/", then "/a/b", and
    // gives "b". A path of slashes alone gives "".
    while (!rest.empty()) {
        const auto slash = rest.rfind('/');
        if (slash == std::string_view::npos)
            return std::string(rest);
        if (slash + 1 < rest.size())
            return std::string(rest.substr(slash + 1));
        rest = rest.substr(0, slash);
    }
    return "";
}

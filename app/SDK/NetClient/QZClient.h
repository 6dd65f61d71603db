#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"
#include "platform/net/UrlOrigin.h"

namespace platform {
class HttpOperation;
class Image;
struct HttpRequest;
struct HttpResponse;
}
class DBDataSource;
class UploadTask;

// The one client of the service's REST interface. Turns a path relative to
// the API base into a full URL, adds the standard headers and parameters,
// reads the reply envelope {"status", "message", "data"} into one call of the
// completion, ends the session on HTTP 401, and drops replies that belong to
// an earlier session (the token changed while they were under way). Also
// moves files: chunked resumable uploads, one-shot picture uploads and
// downloads to a file.
//
// Main thread only; every completion runs on the main thread. The token and
// the "Authorization" header go only to the configured API and file hosts.
// API requests and uploads follow redirects only within their own origin;
// any other redirect, like a request past its deadline, ends as a network
// failure.
class QZClient {
public:
    using Operation = std::shared_ptr<platform::HttpOperation>;
    // Data, message and status as for ApiCompletion, then the data of every
    // picture sent and the pictures not sent (the failed one first).
    using ImagesCompletion = std::function<void(const Json& data, const std::optional<std::string>& message,
        const std::optional<std::string>& status, const Json& results,
        const std::vector<std::shared_ptr<platform::Image>>& remaining)>;
    using DownloadResult = std::function<void(bool succeeded)>;
    // Fraction done and bytes expected.
    using DownloadProgress = std::function<void(float fraction, float expectedBytes)>;

    static QZClient& instance();

    QZClient(const QZClient&) = delete;
    QZClient& operator=(const QZClient&) = delete;

    // --- Requests ---
    // Sends the request; the completion gets the envelope's "data" member.
    // Nothing is sent (nullptr, no completion) for a method code outside 0-3.
    Operation requestWithAPI(const std::string& api, ApiRequestMethod requestType, const Json& params,
                             ApiCompletion completion);
    // As above, the completion getting the whole envelope on success.
    Operation httpRequestWithURL(const std::string& api, ApiRequestMethod requestType, const Json& params,
                                 ApiCompletion completion);
    // As requestWithAPI, for a caller that keeps what arrives: the data is
    // the parsed reply's own, handed over to be moved from.
    Operation requestOwnedWithAPI(const std::string& api, ApiRequestMethod requestType, const Json& params,
                                  ApiReplyCompletion completion);

    // A reply its caller reads itself (see readReplyWithList): the body's
    // text for an answer of the current session, nothing (null) when no
    // reply came. The rules of every reply hold: a 401 signs the user out and
    // answers nobody, a reply of an earlier session answers nobody. For the
    // few replies too large to build as one value on the main thread.
    using TextCompletion = std::function<void(std::shared_ptr<std::string> body)>;
    Operation requestTextWithAPI(const std::string& api, ApiRequestMethod requestType, const Json& params,
                                 TextCompletion completion);
    // The message and status of a reply's text, as the completions of
    // requestWithAPI get them.
    struct ReadReply {
        std::optional<std::string> message;
        std::optional<std::string> status;
    };
    // Reads a reply's text as requestWithAPI does, the reply's "data" into
    // `data`, except that the list "data"."<listKey>" goes to `element` an
    // element at a time as it is read (and stays empty in `data`), never held
    // whole. Elements go out only of a reply that is whole JSON with status
    // "0"; a list given twice makes the reply unreadable.
    static ReadReply readReplyWithList(std::string_view text, const std::string& listKey,
                                       const std::function<void(Json&&)>& element, Json& data);

    // The API base followed by the path and "?lang=utf8" (or "&lang=utf8"); a
    // URL with a scheme is used as it is.
    std::string requestCompleteURLWithAPI(const std::string& api) const;
    std::string getServerUrl() const;
    // "Bearer <token>", or nothing without a token.
    std::optional<std::string> authString() const;
    // "User-Agent", "Authorization", "Accept", "Content-Type",
    // "X-Requested-With"; the token only when the request's host is the
    // API or file host.
    void addDefaultHeaderField(platform::HttpRequest& request) const;
    // The first three of them, for uploads and downloads.
    void addDefaultHttpHeaderField(platform::HttpRequest& request) const;
    // A copy of the parameters plus "dev_uuid" (the stored device id, when
    // there is one).
    static Json addEssentialParameters(const Json& params);
    // True when the URL's scheme, host and port, as the transport reads
    // them, are those of the API base or the file base.
    bool isTrustedUrl(const std::string& url) const;

    // Reads one reply and calls the completion at most once (through the
    // reply guard). `body` is the decoded reply body (absent when none or not
    // JSON); `response` is null when no reply exists at all. The data handed
    // on is taken out of `body`, not copied.
    void parseHttpResult(Json body, const std::string& url, const std::string& userToken,
                         const platform::HttpResponse* response, bool wholeEnvelope,
                         const ApiReplyCompletion& completion) const;

    // --- Uploads and downloads ---
    // Chunked resumable upload of a local file: 51,200-byte chunks on Wi-Fi,
    // 10,240 otherwise, chosen again for every chunk. The state survives in
    // the data source, so calling again for the same file resumes after the
    // last acknowledged chunk (when the file is still the same one).
    void httpUploadFileWithURL(const std::string& api, const Json& params, const std::string& filePath,
                               const std::string& contentType, ApiCompletion completion, ApiProgress progress);
    // One multipart request with the bytes as "image.jpg".
    Operation httpUploadFileWithURLFileData(const std::string& api, const std::string& fileData,
                                            const std::string& contentType, const Json& params,
                                            ApiCompletion completion, ApiProgress progress);
    // Pictures one after the other as JPEG (quality 0.6), each with its own
    // field set (none, or exactly one per picture).
    void httpUploadImagesWithURL(const std::string& api, const std::vector<std::shared_ptr<platform::Image>>& images,
                                 const Json& params, ImagesCompletion completion);
    // Streams the URL (with the options as query) into a temporary file and
    // moves it onto the destination; the result runs on the main thread.
    // Only a whole file is moved there: one shorter or longer than the
    // reply's Content-Length, or than `expectedLength` when that is above 0
    // (the size the file's record gives), fails and leaves nothing behind. A
    // reply that ends by closing its connection cannot tell a cut from its
    // end by itself.
    Operation downloadFileWithOption(const Json& option, const std::string& url, const std::string& destinationPath,
                                     DownloadResult result, DownloadProgress progress,
                                     std::int64_t expectedLength = 0);
    // Replaces the destination with the temporary file (any thread).
    static bool copyTempFile(const std::string& tempPath, const std::string& destinationPath);
    // True when nothing is at the path afterwards.
    static bool removeFileAtPath(const std::string& path, std::string* error = nullptr);

    // --- Fields ---
    const std::string& agentString() const { return agentString_; }
    void setAgentString(std::string agent) { agentString_ = std::move(agent); }
    const std::string& accessToken() const { return accessToken_; }
    void setAccessToken(std::string token) { accessToken_ = std::move(token); }
    std::shared_ptr<DBDataSource> dbDataSource() const { return dbDataSource_.lock(); }
    void setDbDataSource(const std::shared_ptr<DBDataSource>& source) { dbDataSource_ = source; }

    // A service under this path (relative to the API base) keeps a session
    // of its own: its HTTP 401 refuses that session, not the user's, so it
    // reaches the caller as status "401" and the user stays signed in.
    void addSeparateSessionPath(const std::string& path);

    // --- Utilities ---
    static bool isValidString(const Json& value);
    static bool isValidDictionary(const Json& value);
    static bool isValidArray(const Json& value);
    // Bytes; 0 when nothing is at the path.
    static std::int64_t fileSizeAtPath(const std::string& path);
    // Mebibytes of everything beneath the folder; 0 when it does not exist.
    static float folderSizeAtPath(const std::string& path);
    // The last non-empty path component; the whole text without "/".
    static std::string getFileNameFromPath(const std::string& path);

    // The whole-request limit of every API request (uploads and downloads
    // keep their own); settable so that a test need not wait a minute.
    double requestTimeoutSeconds() const { return requestTimeoutSeconds_; }
    void setRequestTimeoutSeconds(double seconds) { requestTimeoutSeconds_ = seconds; }
    static constexpr double kRequestTimeoutSeconds = 60;

    // Chunk sizes and the per-chunk time limit.
    static constexpr std::int64_t kWiFiChunkSize = 51200;
    static constexpr std::int64_t kMobileChunkSize = 10240;
    static constexpr double kUploadTimeoutSeconds = 25;

private:
    struct UploadJob;
    struct ImagesJob;

    QZClient() = default;
    Operation send(const std::string& api, ApiRequestMethod requestType, const Json& params, bool wholeEnvelope,
                   ApiReplyCompletion completion);
    // Sends the API request; the reader gets the reply with the URL asked and
    // the token of the session that asked.
    using ReplyReader = std::function<void(const platform::HttpResponse& response, const std::string& url,
                                           const std::string& token)>;
    Operation sendApiRequest(const std::string& api, ApiRequestMethod requestType, const Json& params,
                             ReplyReader reader);
    // Makes the request as send() sends it; false (nothing made) for a
    // method code outside 0-3 or no URL.
    bool makeApiRequest(const std::string& api, ApiRequestMethod requestType, const Json& params,
                        platform::HttpRequest& request, std::string& url) const;
    // The rules every reply passes before it is read: a 401 (but to a login)
    // signs the user out, a 2xx tells the shell the network works. Whether
    // the reply may be read at all.
    bool admitReply(const platform::HttpResponse* response, const std::string& url) const;
    void uploadPass(const std::shared_ptr<UploadJob>& job, const Json& callerFields, const UploadTask* carried);
    void uploadNextImage(const std::shared_ptr<ImagesJob>& job);
    bool hasSeparateSession(const std::string& url) const;

    // The origins of the service's two bases, read again only when a base
    // changes: every request is judged against them.
    struct TrustedOrigins {
        std::string apiBase;
        std::string fileBase;
        std::optional<platform::UrlOrigin> api;
        std::optional<platform::UrlOrigin> file;
        // The base ends its host part itself: what follows cannot change it.
        bool apiClosed = false;
        bool fileClosed = false;
        bool read = false;
    };

    std::string agentString_;
    std::string accessToken_;
    std::weak_ptr<DBDataSource> dbDataSource_;
    std::vector<std::string> separateSessionPaths_;
    mutable TrustedOrigins trustedOrigins_;
    double requestTimeoutSeconds_ = kRequestTimeoutSeconds;
};

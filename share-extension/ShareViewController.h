#pragma once
#include "platform/foundation/Json.h"
#include "platform/net/BackgroundUrlSession.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/ComposeServiceViewController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ConfigMenuTableViewController;

// The replies of the posts, collected per task on the session's queue. They
// are not shown (the sheet has closed by then); the session itself keeps a
// post queued until the service has taken it.
class ShareUploadReplies : public platform::BackgroundUrlSessionDelegate {
public:
    void didReceiveData(platform::BackgroundUrlSession&, platform::BackgroundSessionTask& task,
        const std::string& data) override;
    void didCompleteWithError(platform::BackgroundUrlSession&, platform::BackgroundSessionTask& task,
        const platform::HttpResponse& response) override;

    void clear();
    std::string dataOf(std::uint64_t taskIdentifier) const;
    // Whether the task's end was heard.
    bool hasCompleted(std::uint64_t taskIdentifier) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::string> requestData_;
    std::map<std::uint64_t, int> completed_;
};

// QuorbelShare's one screen: the compose sheet that posts the shared web link
// with the user's text to the work feed of a chosen scope, with the login,
// API base and scopes QuorbelApp stored in the shared suite.
class ShareViewController : public platform::ComposeServiceViewController {
public:
    static constexpr std::size_t kMaxContentLength = 1000;  // UTF-16 units
    static constexpr double kPostTimeoutSeconds = 20;
    static constexpr const char* kBackgroundConfigIdentifier = "QuorbelApp.BackgroundConfig";
    static constexpr const char* kSuiteName = "group.Tavrin.ShareURL";
    static constexpr const char* kAppURL = "shareURL-appstore.oa://";
    static constexpr const char* kAuthorizationKey = "Authorization";
    static constexpr const char* kApiUrlKey = "API_URL";
    static constexpr const char* kContactArrayKey = "ContactArray";
    // A longer shared link is not taken.
    static constexpr std::size_t kMaxLinkBytes = 2048;
    // A longer stored login or API address is not one the app wrote.
    static constexpr std::size_t kMaxAuthorizationBytes = 4096;
    static constexpr std::size_t kMaxApiUrlBytes = 2048;
    // How many of the feed's newest posts are read to learn whether a post
    // whose answer was lost reached the service.
    static constexpr int kTakenCheckPosts = 20;

    ShareViewController();
    ~ShareViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    std::vector<std::shared_ptr<platform::ComposeSheetConfigurationItem>> configurationItems() override;
    bool isContentValid() override;
    void didSelectPost() override;

    // Starts loading the shared link off the main thread.
    void fetchItemDataAtBackground();
    // The request of the post; nothing without a usable API base.
    std::optional<platform::HttpRequest> postContentToService(const std::string& link) const;
    // Walks the responder chain with "shareURL-appstore.oa://".
    void openApplication();

    // --- What the sheet holds ---
    const std::optional<std::string>& shareUrl() const { return shareUrl_; }
    const std::optional<std::string>& postGroupId() const { return postGroupId_; }
    const std::optional<std::string>& postGroupTitle() const { return postGroupTitle_; }
    std::shared_ptr<ConfigMenuTableViewController> configMenu() const { return configMenu_; }
    std::shared_ptr<platform::BackgroundUrlSession> session() const { return session_; }
    std::shared_ptr<platform::BackgroundSessionTask> sessionTask() const { return sessionTask_; }
    const std::shared_ptr<ShareUploadReplies>& replies() const { return replies_; }
    // Loads started and not yet handed to the main thread.
    bool isFetchingLink() const;

    // The link of a loaded URL item when it may be posted (http or https
    // with a host, at most kMaxLinkBytes, no control characters).
    static std::optional<std::string> acceptableLink(const Json& item);
    // Whether the stored "Authorization" can go out as the header's value
    // (no control character, at most kMaxAuthorizationBytes).
    static bool isUsableAuthorization(const std::string& value);
    // Whether the stored "API_URL" is a base the post's path can follow, as
    // the app writes it: an http(s) address with a host ending in "/",
    // without query or fragment, at most kMaxApiUrlBytes.
    static bool isUsableApiBase(const std::string& value);
    // The stored scopes that can be posted to: entries with a title and a
    // positive whole-number id, in order.
    static Json usableScopes(const Json& stored);

private:
    void setShareUrl(std::string url);
    bool canPost() const;

    std::shared_ptr<ShareUploadReplies> replies_ = std::make_shared<ShareUploadReplies>();
    std::shared_ptr<platform::BackgroundUrlSession> session_;
    std::shared_ptr<platform::BackgroundSessionTask> sessionTask_;
    std::shared_ptr<ConfigMenuTableViewController> configMenu_;
    std::shared_ptr<platform::ComposeSheetConfigurationItem> scopeItem_;
    std::optional<std::string> shareUrl_;
    std::optional<std::string> postGroupId_;
    std::optional<std::string> postGroupTitle_;
    std::optional<std::string> authorization_;
    std::optional<std::string> apiBase_;
    std::shared_ptr<std::atomic<int>> fetching_;
};

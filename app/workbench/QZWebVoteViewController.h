#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workbench/QZWebViewController.h"
#include "platform/foundation/Json.h"
#include "platform/net/HttpRequest.h"
#include "shell/LoginCookie.h"
#include "workbench/VoteModelPages.h"

struct WebVoteRequest;

namespace platform {
class Button;
class ImageView;
class Label;
class PopoverActionSheet;
class View;
class WKWebView;
}

// The vote service's pages inside the app: the list (from the workbench, with
// its filter menu), and each detail, result, result-detail and create page a
// page links to in a screen of its own. The pages' success addresses become
// native actions: a new vote goes back to the composer that asked for it, a
// shared vote goes into a chat, a post, an announcement or a work report.
//
// The login cookie "TQUID" goes with the first request only when that
// request is for the API base's own scheme, host and port, and only as a
// header: an address a page chose never carries it. Main thread.
class QZWebVoteViewController : public QZWebViewController {
public:
    static constexpr const char* kClassName = "QZWebVoteViewController";
    static constexpr const char* kCookieName = LoginCookie::kName;
    static constexpr double kTimeoutSeconds = 10;
    static constexpr double kMessageSeconds = 2;
    static constexpr const char* kOfflineTitle = "加载失败";
    static constexpr const char* kOfflineMessage = "网络不给力哦，请重试~";
    static constexpr const char* kMissingTitle = "你访问的页面出错了...";
    static constexpr const char* kMissingMessage = "我们正在努力找回，请稍后再试";
    static constexpr const char* kReloadButtonId = "QZWebVoteViewController.reload";
    static constexpr const char* kFilterButtonId = "QZWebVoteViewController.filter";
    static constexpr const char* kDepartmentRefused = "不能将消息转发给非所在部门!";
    static constexpr const char* kForwarded = "消息转发成功";

    // Openers' arguments: {"url", "title", "isHideRightButton", "isAppCenter",
    // "isPost", "isReport", "isMessage"}.
    static std::shared_ptr<QZWebVoteViewController> createWithArguments(const Json& arguments);
    // A composer asking for a vote: the created vote goes to the request's block.
    static std::shared_ptr<QZWebVoteViewController> createWithRequest(const WebVoteRequest& request);
    // The login cookie itself is kept at each sign-in by the shell
    // (LoginCookie); this screen reads it from the engine's store.
    static void registerScreen();

    QZWebVoteViewController();
    ~QZWebVoteViewController() override;

    // The first request for the address: the login cookie as a header when
    // the address is on the API base's origin and the value is a plain
    // cookie value, never otherwise.
    static platform::HttpRequest firstRequest(const std::string& url, const std::string& apiBase,
        const std::optional<std::string>& loginCookie);

    const VoteModelPages::Roles& roles() const { return roles_; }
    void setRoles(const VoteModelPages::Roles& roles) { roles_ = roles; }
    int type() const { return type_; }
    bool resultDetail() const { return resultDetail_; }
    // Given the new vote when a create page succeeds; true stops that load.
    void setClickLinkBlocked(std::function<bool(const VoteModel&)> block) { clickLinkBlocked_ = std::move(block); }
    // Run on a "save=1" address and after forwarding.
    void setPopView(std::function<void()> action) { popView_ = std::move(action); }
    std::shared_ptr<QZWebVoteViewController> parentView() const { return parentView_.lock(); }

    // The newer engine's view; none where the system has only the older
    // engine, whose pages show in the browser's view (webview()).
    std::shared_ptr<platform::WKWebView> webView() const { return webView_; }
    bool usesNewerEngine() const { return usesNewerEngine_; }
    // The error cover while shown, with what it says.
    bool isCoverShown() const;
    std::string coverTitle() const;
    std::shared_ptr<platform::Button> reloadButton() const { return reloadButton_; }
    std::shared_ptr<platform::PopoverActionSheet> actionSheet() const { return actionSheet_; }

    // --- Actions ---
    // The filter menu at the title, and choosing its filter at the index.
    void showActionSheet();
    void chooseFilter(std::size_t index);
    void reloadWebPage();
    void SendContact(const VoteModel& vote);
    void SendPost(const VoteModel& vote);
    void SendAnnouncement(const VoteModel& vote);
    void SendReport(const VoteModel& vote);
    // Sends the text to each contact id as a chat message; reports who could
    // not be reached. Always true.
    bool fowardMsg(const std::string& text, const std::vector<std::string>& ids);

    // The navigation decision for an address of the page: true when the
    // screen handled it and the view must not load it.
    bool handlePageAddress(const std::string& url);
    // The older engine: the same rules, then the browser's.
    bool shouldStartLoad(const std::string& url) override;
    void webViewDidFinishLoad() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

private:
    class PageDelegate;
    std::shared_ptr<QZWebVoteViewController> self();
    std::shared_ptr<QZWebVoteViewController> childScreen(const std::string& url, const std::string& title) const;
    void loadFirstPage();
    void showCover(bool offline);
    void hideCover();
    void openComposer(const std::shared_ptr<platform::ViewController>& composer);
    void confirmForwarding(const std::vector<std::string>& ids, const VoteModel& vote);
    bool voteAddPage(const VoteModelPages::Step& step);

    VoteModelPages::Roles roles_;
    bool usesNewerEngine_ = true;
    int type_ = 0;
    bool resultDetail_ = false;
    int inAppCenterCount_ = 0;
    std::function<bool(const VoteModel&)> clickLinkBlocked_;
    std::function<void()> popView_;
    std::weak_ptr<QZWebVoteViewController> parentView_;
    std::shared_ptr<platform::WKWebView> webView_;
    std::shared_ptr<PageDelegate> pageDelegate_;
    std::shared_ptr<platform::View> cover_;
    std::shared_ptr<platform::ImageView> coverImage_;
    std::shared_ptr<platform::Label> coverTitle_;
    std::shared_ptr<platform::Label> coverMessage_;
    std::shared_ptr<platform::Button> reloadButton_;
    std::shared_ptr<platform::Button> filterButton_;
    std::shared_ptr<platform::PopoverActionSheet> actionSheet_;
};

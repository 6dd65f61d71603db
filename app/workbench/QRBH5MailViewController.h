#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"

class WorkFile;

namespace platform {
class ActivityIndicatorView;
class View;
class WKWebView;
}

// The organisation's mail as a web app: the mail server's pages load in
// place, any other address opens in the in-app browser, an attachment opens
// in the file preview. When the server cannot be reached the app's own pages
// of the "h5-mail" bundle stand in, and the mail comes back by itself once
// the network does.
//
// A page's own hooks ("exitweb", "refreshweb", "attachDownload") count only
// from the mail server's pages or the app's own, and only when the hook's
// address is not a page of another host: a third-party link that merely
// mentions one is just a link. Addresses carry the user's token and phone
// number, so none is ever written to the log. Main thread.
class QRBH5MailViewController : public QZViewController {
public:
    static constexpr const char* kClassName = "QRBH5MailViewController";
    static constexpr const char* kTitle = "邮箱";
    static constexpr const char* kBundleName = "h5-mail";
    static constexpr const char* kPreviewName = "预览";
    static constexpr double kTimeoutSeconds = 10;
    static constexpr double kFirstLoadDelay = 0.3;
    // Local pages by state.
    static constexpr int kPageError = 2;  // "fail/error": the server answered 404
    static constexpr int kPageIndex = 4;  // "fail/index": the server cannot be reached

    // Openers' arguments: {"url"}.
    static void registerScreen();

    QRBH5MailViewController();
    ~QRBH5MailViewController() override;

    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    std::shared_ptr<platform::WKWebView> webView() const { return webView_; }

    // The file address of a local page of the bundle; "" for a state that
    // names no page or a page the bundle lacks.
    static std::string localPageUrl(int state);

    // What an attachment address names. Parameters are read by name; a name
    // that is not a plain file name ("/", "\\", "..", control bytes) is no
    // name, and an extension is 1 to 10 letters or digits or none at all.
    struct Attachment {
        std::string fileName;
        std::string fid;
        std::string emailIdentity;
        std::string extension;
        // The cache's key: a hash of fid + fileName + emailIdentity; the
        // cached copy's path is built from it and the checked extension only.
        std::string fileId;
    };
    static Attachment attachmentOf(const std::string& url);
    static std::string safeAttachmentName(const std::string& name);
    static std::string attachmentExtension(const std::string& fileName);
    // The preview's model of the attachment address.
    static std::shared_ptr<WorkFile> attachmentFile(const std::string& url);

    // Whether the address is a page of the mail server: its parsed host is
    // the mail entry's, exactly.
    static bool isMailPage(const std::string& url);

    // The navigation decision for an address asked in the view: true when the
    // screen handled it and the view must not load it.
    bool handlePageAddress(const std::string& url);
    // Loads `url` into the view again.
    void refresh() override;

    void viewDidLoad() override;

private:
    class PageDelegate;
    std::shared_ptr<QRBH5MailViewController> self();
    void makeWebView();
    void loadLocalPage(int state);
    void firstLoad();
    bool isFromServicePage() const;
    void setLoading(bool loading);

    std::string url_;
    // The one local page just asked for: only it passes the host rule.
    std::string pendingLocalPage_;
    std::string firstLoadKey_;
    std::shared_ptr<platform::WKWebView> webView_;
    std::shared_ptr<PageDelegate> pageDelegate_;
    std::shared_ptr<platform::View> loadingView_;
    std::shared_ptr<platform::ActivityIndicatorView> busyIndicator_;
};

#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/WebView.h"

class OAFileCenterFile;
class OAFileCenterRecord;
class RQProgressView;
class TreasureItem;
class WorkFile;

namespace platform {
class Button;
class ImageView;
class Label;
}

// The one screen on which the app shows a file: it downloads the file into
// the download cache with a progress bar, shows it in a web view, and offers
// through its "more" button the actions of its mask: add to favourites,
// send to a contact, save to the net disk, open in another app. Main thread.
class FileDisplayViewController : public QZViewController,
                                  public platform::WebViewDelegate,
                                  public platform::DocumentInteractionControllerDelegate {
public:
    // Bits of the action mask, in the order the action sheet lists them.
    enum : std::int64_t { kActionTreasure = 1, kActionSendToContact = 2, kActionThirdOpen = 4, kActionSaveToNetDisk = 8 };
    static constexpr std::int64_t kAllActions = 15;
    static constexpr std::int64_t kNetDiskActions = 7;

    static constexpr const char* kNibName = "FileDisplayViewController";
    static constexpr const char* kTreasureTitle = "收藏";
    static constexpr const char* kSendTitle = "发送给联系人";
    static constexpr const char* kSaveTitle = "保存至网盘";
    static constexpr const char* kThirdOpenTitle = "用其他应用打开";
    static constexpr const char* kChooseAppTitle = "选择应用";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kSavedText = "保存成功";
    static constexpr const char* kMoreImage = "remind_iocn_more";
    static constexpr const char* kMoreLabel = "更多";
    static constexpr const char* kOpenFailureImage = "netdisk_open_failure.png";

    // Opened with every action (the chat, the feed, the document centre...),
    // after the mobile-data question where it is due.
    static void presentViewControllerWithItem(const std::shared_ptr<WorkFile>& file);
    static void presentViewControllerWithItem(const std::shared_ptr<OAFileCenterFile>& file);
    static void presentViewControllerWithItem(const std::shared_ptr<OAFileCenterRecord>& record);
    // A net-disk file: everything but saving to the net disk.
    static void presentViewForNetDiskFile(const std::shared_ptr<WorkFile>& file);
    // Runs `open` at once, or once the user agreed to a download over the
    // mobile network.
    static void askBeforeMobileDownload(const WorkFile& file, std::function<void()> open);

    explicit FileDisplayViewController(std::int64_t actionSheetMask = 0);
    static std::shared_ptr<FileDisplayViewController> initWithOption(std::int64_t mask);
    ~FileDisplayViewController() override;

    // Opens this screen (its file set) after the same question.
    void presentViewToCheck();

    void viewDidLoad() override;

    // --- Actions ---
    void bottomButtonClick();
    void backButtonPressed();
    void showActions();
    void doTreasure();
    void sendToContact();
    void saveToNetDisk();
    void thirdOpen();

    const std::shared_ptr<WorkFile>& workFile() const { return workFile_; }
    void setWorkFile(std::shared_ptr<WorkFile> file) { workFile_ = std::move(file); }
    // As a favourite's page: the file of a file favourite; other kinds are
    // ignored.
    void setTreasure(const std::shared_ptr<TreasureItem>& item);
    std::int64_t actionSheetMask() const { return actionSheetMask_; }
    bool isLoading() const { return isLoading_; }
    const std::string& fileSavePath() const { return fileSavePath_; }

    // --- Web view ---
    bool shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest&,
        platform::WebViewNavigationType type) override;
    void didFailLoadWithError(platform::WebView&, const platform::WebError& error) override;

    // The views, for tests and the gallery.
    std::shared_ptr<platform::View> loadingView;
    std::shared_ptr<platform::View> displayView;
    std::shared_ptr<platform::ImageView> iconImageView;
    std::shared_ptr<platform::Label> fileNameLabel;
    std::shared_ptr<RQProgressView> progressView;
    std::shared_ptr<platform::WebView> displayWebView;
    std::shared_ptr<platform::Button> bottomButton;

    static void registerInterface();

private:
    void startDownload();
    void stopLoad();
    void loadDocument(const std::string& path);
    void showCannotDisplay(const std::string& text);
    void showDisplayPanel();
    void putDownloadUser();
    void saveTo(const std::string& folderId);
    std::shared_ptr<FileDisplayViewController> self();

    std::shared_ptr<WorkFile> workFile_;
    std::int64_t actionSheetMask_ = 0;
    bool isLoading_ = false;
    std::string fileUrl_;
    std::string fileSavePath_;
    // The file shown: the cached copy, or a local file the app wrote.
    std::string shownPath_;
    int downloadTicket_ = 0;
    std::shared_ptr<platform::DocumentInteractionController> documentInteractionController_;
};

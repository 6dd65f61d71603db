/*
 * Shows one file in a web view, downloading it first if no copy is on the device, and offers
 * actions on it. The static openers wrap the file in a screen and pass the mobile-data question
 * before opening it. viewDidLoad then builds two stacked panels, one for the document and one for
 * progress and errors, and either shows a local file or starts a download whose completion takes
 * the same path through showDisplayPanel and loadDocument. isLoading_ decides what the bottom
 * button does, shownPath_ holds the path of the file on show, and actionSheetMask_ selects the
 * actions offered.
 */
#include "files/FileDisplayViewController.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/FormatScreenFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/RQProgressView.h"
#include "baseViewController/AlertViewHelper.h"
#include "files/FileDownloadCenter.h"
#include "files/FilePreviewRules.h"
#include "files/NetDiskAccess.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/manager/TreasureStore.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

constexpr platform::Color kProgressColor = platform::Color::rgb(0, 145, 234);
constexpr const char* kCancelTitle = "取消";
constexpr const char* kConfirmTitle = "确定";
constexpr double kMessageSeconds = 2;
constexpr double kNoAppSeconds = 3;

// Holds the whole file in memory, so loadDocument checks the size through planDisplay first. A
// file that cannot be opened gives an empty string, not an error.
std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void openWithMask(const std::shared_ptr<WorkFile>& file, std::int64_t mask)
{
    if (!file)
        return;
    auto screen = FileDisplayViewController::initWithOption(mask);
    // The file must be set first: presentViewToCheck does nothing without one.
    screen->setWorkFile(file);
    screen->presentViewToCheck();
}

} // namespace

// --- Opening ---

void FileDisplayViewController::presentViewControllerWithItem(const std::shared_ptr<WorkFile>& file)
{
    openWithMask(file, kAllActions);
}

void FileDisplayViewController::presentViewControllerWithItem(const std::shared_ptr<OAFileCenterFile>& file)
{
    openWithMask(file ? file->getWorkFile() : nullptr, kAllActions);
}

// The overloads unwrap step by step, record to file to work file. A null at any step reaches
// openWithMask as null, and no screen opens.
void FileDisplayViewController::presentViewControllerWithItem(const std::shared_ptr<OAFileCenterRecord>& record)
{
    presentViewControllerWithItem(record ? record->file() : nullptr);
}

void FileDisplayViewController::presentViewForNetDiskFile(const std::shared_ptr<WorkFile>& file)
{
    openWithMask(file, kNetDiskActions);
}

void FileDisplayViewController::askBeforeMobileDownload(const WorkFile& file, std::function<void()> open)
{
    auto top = topMostViewController();
    if (!filepreview::needsMobileDataQuestion(file) || !top) {
        open();
        return;
    }
    auto alert = platform::AlertController::create("", filepreview::kMobileQuestion,
        platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(kConfirmTitle, platform::AlertActionStyle::Default,
        [open = std::move(open)](platform::AlertAction&) { open(); }));
    top->presentViewController(alert, true);
}

// The mask is also read outside the menu: without the kActionSaveToNetDisk bit viewDidLoad calls
// putDownloadUser, and at 0 loadDocument adds no menu button.
FileDisplayViewController::FileDisplayViewController(std::int64_t actionSheetMask)
    : actionSheetMask_(actionSheetMask)
{
}

std::shared_ptr<FileDisplayViewController> FileDisplayViewController::initWithOption(std::int64_t mask)
{
    // self() relies on sharedFromThis, so the screen has to be owned by a shared_ptr from the
    // start.
    return std::make_shared<FileDisplayViewController>(mask);
}

FileDisplayViewController::~FileDisplayViewController()
{
    stopLoad();
    // The web view is missing if viewDidLoad never ran. The delegate goes before the empty page is
    // loaded, so that neither that load nor its errors call back into a screen being destroyed.
    if (displayWebView) {
        displayWebView->stopLoading();
        displayWebView->setDelegate({});
        displayWebView->loadHTMLString("");
    }
}

void FileDisplayViewController::presentViewToCheck()
{
    if (!workFile_)
        return;
    // The strong reference keeps the screen alive while the question is open, when nothing else
    // need hold it yet. Cancelling releases it.
    auto screen = self();
    askBeforeMobileDownload(*workFile_, [screen] { openViewController(screen); });
}

std::shared_ptr<FileDisplayViewController> FileDisplayViewController::self()
{
    return std::static_pointer_cast<FileDisplayViewController>(sharedFromThis());
}

void FileDisplayViewController::registerInterface() { }

// --- Loading ---

void FileDisplayViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    if (auto navigation = navigationController(); navigation && navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden(false, true);
    setEdgesForExtendedLayout(platform::RectEdge::None);
    auto root = view();
    root->setBackgroundColor(platform::Color::white(1));
    const double width = root->bounds().size.width;
    const double height = root->bounds().size.height;
    const auto flexible = platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight;

    displayView = std::make_shared<platform::View>(root->bounds());
    displayView->setAutoresizingMask(flexible);
    displayWebView = std::make_shared<platform::WebView>(displayView->bounds());
    displayWebView->setAutoresizingMask(flexible);
    displayWebView->setScalesPageToFit(true);
    displayView->addSubview(displayWebView);
    root->addSubview(displayView);

    loadingView = std::make_shared<platform::View>(root->bounds());
    loadingView->setAutoresizingMask(flexible);
    loadingView->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    iconImageView = std::make_shared<platform::ImageView>(platform::Rect { { (width - 80) / 2, 100 }, { 80, 80 } });
    iconImageView->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin);
    loadingView->addSubview(iconImageView);
    fileNameLabel = std::make_shared<platform::Label>(platform::Rect { { 20, 200 }, { width - 40, 44 } });
    fileNameLabel->setFont(platform::Font::systemFont(15));
    fileNameLabel->setTextColor(platform::Color::rgb(51, 51, 51));
    fileNameLabel->setTextAlignment(platform::TextAlignment::Center);
    fileNameLabel->setNumberOfLines(2);
    fileNameLabel->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    loadingView->addSubview(fileNameLabel);
    progressView = std::make_shared<RQProgressView>(platform::Rect { { 40, 260 }, { width - 80, 6 } });
    progressView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    loadingView->addSubview(progressView);
    bottomButton = std::make_shared<platform::Button>(platform::Rect { { 20, height - 44 - 40 }, { width - 40, 44 } });
    bottomButton->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    bottomButton->setBackgroundColor(kProgressColor);
    bottomButton->setTitleColor(platform::Color::white(1));
    bottomButton->setTitle(kBackTitle);
    bottomButton->setCornerRadius(5);
    bottomButton->setClipsToBounds(true);
    bottomButton->setAccessibilityIdentifier("FileDisplayViewController.bottom");
    // The screen owns the button, which owns this handler; a strong reference here would keep them
    // alive for good.
    std::weak_ptr<FileDisplayViewController> weak = self();
    bottomButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->bottomButtonClick();
    });
    loadingView->addSubview(bottomButton);
    root->addSubview(loadingView);

    // The code below and the actions dereference workFile_ unchecked, so an empty one takes the
    // place of a missing file.
    if (!workFile_)
        workFile_ = std::make_shared<WorkFile>();
    iconImageView->setImage(bundleImage(WorkFile::getIconFilePath(*workFile_)));
    fileNameLabel->setText(workFile_->name());
    displayWebView->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(self()));

    fileSavePath_ = workFile_->cachePath();
    progressView->setNoColor(platform::Color::white(1));
    progressView->setPrsColor(kProgressColor);
    progressView->setProgress(0);

    // A file of the net disk (or of a screen without actions) counts as
    // downloaded from the net disk.
    if (!(actionSheetMask_ & kActionSaveToNetDisk))
        putDownloadUser();

    // The cached copy comes first; only without it may urlStr itself name a local file, which
    // acceptedLocalFile has to accept. If neither holds, shownPath_ stays empty and the download
    // starts.
    if (workFile_->hasCached()) {
        shownPath_ = fileSavePath_;
    } else if (auto local = filepreview::acceptedLocalFile(workFile_->urlStr())) {
        shownPath_ = *local;
    }
    if (!shownPath_.empty()) {
        showDisplayPanel();
        loadDocument(shownPath_);
        return;
    }
    displayView->setHidden(true);
    loadingView->setHidden(false);
    fileUrl_ = workFile_->urlStr();
    // Set before the download starts, so that the completion has the last word. With an empty
    // address nothing starts and it stays true, which leaves the bottom button as a way back.
    isLoading_ = true;
    startDownload();
}

void FileDisplayViewController::putDownloadUser()
{
    // Both ids are escaped because they go into the query of the address. The reply is not looked
    // at.
    const std::string path = "onlinedisk/putDownloadUser?userId=" + netdiskaccess::escaped(QZUser::currentUser().userId())
        + "&fileId=" + netdiskaccess::escaped(workFile_->fileId());
    apiRequest(path, ApiRequestMethod::PUT, nullptr, nullptr);
}

void FileDisplayViewController::startDownload()
{
    if (fileUrl_.empty())
        return;
    std::weak_ptr<FileDisplayViewController> weak = self();
    // The callbacks hold the screen weakly: closing it during a download lets it go, and its
    // destructor then cancels by this ticket.
    downloadTicket_ = FileDownloadCenter::shared().download(*workFile_,
        [weak](float fraction) {
            auto screen = weak.lock();
            if (screen && fraction >= 0 && fraction <= 1)
                screen->progressView->setProgress(fraction);
        },
        [weak](bool succeeded) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The download is over, so stopLoad must find no ticket to cancel.
            screen->downloadTicket_ = 0;
            if (!succeeded) {
                // Still counted as loading: there is no file to hand to another app, so the bottom
                // button must keep leading back.
                screen->isLoading_ = true;
                showAlertWithTitle("", filepreview::kDownloadFailed, kConfirmTitle);
                return;
            }
            // Cleared before loadDocument, which may bring the bottom button back to open the file
            // in another app; with isLoading_ still true that tap would leave the screen instead.
            screen->isLoading_ = false;
            screen->shownPath_ = screen->fileSavePath_;
            screen->showDisplayPanel();
            screen->loadDocument(screen->shownPath_);
        });
}

void FileDisplayViewController::stopLoad()
{
    // 0 means no download, so backButtonPressed and then the destructor may both call this and
    // cancel only once.
    if (downloadTicket_)
        FileDownloadCenter::shared().cancel(downloadTicket_);
    downloadTicket_ = 0;
}

void FileDisplayViewController::showDisplayPanel()
{
    displayView->setHidden(false);
    loadingView->setHidden(true);
    setTitle(truncateToScreenWidth(workFile_->name()));
}

void FileDisplayViewController::loadDocument(const std::string& path)
{
    // The menu button comes before the size check, so a file too large to show still gets the
    // actions its mask allows.
    if (actionSheetMask_ != 0) {
        std::weak_ptr<FileDisplayViewController> weak = self();
        auto more = barButtonWithImage(bundleImage(kMoreImage), [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->showActions();
        });
        more->setAccessibilityLabel(kMoreLabel);
        navigationItem().setRightBarButtonItem(more);
    }
    const auto plan = filepreview::planDisplay(path);
    if (plan.tooLarge) {
        // On a view 320 wide this puts the icon at x = 100. It ends at y = 60 + 120 = 180, like
        // the smaller one before it, and so stays clear of the label at 200.
        iconImageView->setFrame({ { (view()->bounds().size.width - 120) / 2, 60 }, { 120, 120 } });
        iconImageView->setImage(bundleImage(kOpenFailureImage));
        showCannotDisplay(filepreview::kTooLarge);
        return;
    }
    // No base address: a shown file reaches nothing beside it.
    displayWebView->loadData(readFileBytes(path), plan.mimeType, "UTF-8", "");
}

void FileDisplayViewController::showCannotDisplay(const std::string& text)
{
    displayView->setHidden(true);
    loadingView->setHidden(false);
    bottomButton->setTitle(kChooseAppTitle);
    fileNameLabel->setText(text);
    progressView->setHidden(true);
}

// --- Web view ---

bool FileDisplayViewController::shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest&,
    platform::WebViewNavigationType type)
{
    // The shown file loads; nothing in it leads anywhere.
    return type == platform::WebViewNavigationType::Other;
}

void FileDisplayViewController::didFailLoadWithError(platform::WebView&, const platform::WebError& error)
{
    // Neither code means a broken document: one reports that a plug-in took over the content, the
    // other that the load was stopped.
    if (error.code == platform::WebError::kPlugInLoadHandled || error.code == platform::WebError::kCancelled)
        return;
    showCannotDisplay(filepreview::kCannotPreview);
}

// --- Buttons and actions ---

void FileDisplayViewController::bottomButtonClick()
{
    // Follows isLoading_, not the title on the button. The title is changed separately, in
    // showCannotDisplay, so the two must be kept in step.
    if (isLoading_)
        backButtonPressed();
    else
        thirdOpen();
}

void FileDisplayViewController::backButtonPressed()
{
    stopLoad();
    popOrDismissTop(true);
}

void FileDisplayViewController::thirdOpen()
{
    const std::string path = shownPath_.empty() ? fileSavePath_ : shownPath_;
    // Kept in a member, since a local one could be destroyed on return while its menu is still up.
    documentInteractionController_ = platform::DocumentInteractionController::interactionControllerWithURL("file://" + path);
    documentInteractionController_->setDelegate(std::static_pointer_cast<platform::DocumentInteractionControllerDelegate>(self()));
    // A missing file stops here without a menu being tried; it gives the same message as a menu
    // that could not be presented.
    if (!localFileExists(path)
        || !documentInteractionController_->presentOpenInMenuFromRect({}, displayView ? *displayView : *view(), true))
        AlertBox::showMessage(filepreview::kNoOtherApp, kNoAppSeconds);
}

void FileDisplayViewController::showActions()
{
    struct Entry {
        std::int64_t bit;
        const char* title;
        void (FileDisplayViewController::*action)();
    };
    // The table's order is the order in the menu. With a mask of kActionTreasure |
    // kActionThirdOpen the loop adds the first and last entries, then Cancel follows.
    static constexpr Entry entries[] = {
        { kActionTreasure, kTreasureTitle, &FileDisplayViewController::doTreasure },
        { kActionSendToContact, kSendTitle, &FileDisplayViewController::sendToContact },
        { kActionSaveToNetDisk, kSaveTitle, &FileDisplayViewController::saveToNetDisk },
        { kActionThirdOpen, kThirdOpenTitle, &FileDisplayViewController::thirdOpen },
    };
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<FileDisplayViewController> weak = self();
    for (const Entry& entry : entries)
        if (actionSheetMask_ & entry.bit)
            sheet->addAction(platform::AlertAction::create(entry.title, platform::AlertActionStyle::Default,
                [weak, action = entry.action](platform::AlertAction&) {
                    if (auto screen = weak.lock())
                        ((*screen).*action)();
                }));
    sheet->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void FileDisplayViewController::doTreasure()
{
    TreasureStore::currentStore().treasureFileByCurrentUser(*workFile_);
}

void FileDisplayViewController::sendToContact()
{
    // The contact picker takes an OAFileCenterFile, so id, size and name are copied into a new
    // one; the path on disk is not passed on.
    auto file = std::make_shared<OAFileCenterFile>();
    file->setFileID(workFile_->fileId());
    file->setFileSize(workFile_->length());
    file->setFileName(workFile_->name());
    std::weak_ptr<FileDisplayViewController> weak = self();
    OAAppDelegate::selectContactToSendFile(file, [weak] {
        auto screen = weak.lock();
        // Popping to this screen removes whatever the choice put on top of it. If the screen has
        // closed meanwhile or has no navigation controller, nothing is popped.
        if (auto navigation = screen ? screen->navigationController() : nullptr)
            navigation->popToViewController(screen.get(), true);
    });
}

void FileDisplayViewController::saveToNetDisk()
{
    std::weak_ptr<FileDisplayViewController> weak = self();
    OAAppDelegate::FolderPickerRequest request;
    // Choosing a folder does not close the picker here; saveTo pops back after the server has
    // accepted, and a failed save pops nothing.
    request.picked = [weak](const Json& folder) {
        if (auto screen = weak.lock())
            screen->saveTo(jsonStringAtPath(folder, "id"));
    };
    request.cancel = [weak] {
        auto screen = weak.lock();
        if (auto navigation = screen ? screen->navigationController() : nullptr)
            navigation->popToViewController(screen.get(), true);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kNetDiskFolderPicker, request,
        "选择文件夹"));
}

void FileDisplayViewController::saveTo(const std::string& folderId)
{
    showGlobalLoading();
    std::weak_ptr<FileDisplayViewController> weak = self();
    const Json params = { { "folderId", folderId }, { "fileList", Json::array({ workFile_->fileId() }) } };
    apiRequest("onlinedisk/upload", ApiRequestMethod::POST, params,
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Runs before the screen is looked up, so the global loading sign goes away even when
            // the screen is gone.
            hideGlobalLoading();
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            AlertBox::showMessage(kSavedText, kMessageSeconds);
            auto screen = weak.lock();
            if (auto navigation = screen ? screen->navigationController() : nullptr)
                navigation->popToViewController(screen.get(), true);
        });
}

void FileDisplayViewController::setTreasure(const std::shared_ptr<TreasureItem>& item)
{
    // An item of another kind, or null, leaves the present file as it is.
    if (auto file = std::dynamic_pointer_cast<TreasureFileItem>(item))
        setWorkFile(file->file());
}

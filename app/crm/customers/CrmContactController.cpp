/*
 * Runs the contact list screen and its add menu, whose scan entry is the longest path. The stored
 * mode decides between CamCard and web recognition, or a dialog asks; the choice sets isWeb_
 * before any picture is taken, and recognize() reads it once the picture arrives. Both ways end in
 * parseVCardString(), which opens the check form. Answers come later through delegates,
 * notifications and closures, and the closures hold the list weakly, so one that has been closed
 * is not kept alive.
 */
#include "crm/customers/CrmContactController.h"

#include <variant>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/LayoutAids/QRBImageFrame.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactCell.h"
#include "crm/customers/CrmContactForCheck.h"
#include "crm/customers/CrmPhoneCallComponent.h"
#include "crm/customers/CrmVCardReader.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/AssetsLibraryAsset.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/kits/ISWebRecognizer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/Window.h"

namespace {

// The list whose scan handed a card to CamCard: only it opens the form for
// CamCard's answer, so that an answer heard by several lists (a shown list
// and the CRM home's hidden one) opens one form.
std::weak_ptr<CrmContactController>& camCardScanner()
{
    // Weak, so waiting for CamCard keeps no closed list alive; once that list is gone, lock()
    // gives null and no other list matches.
    static std::weak_ptr<CrmContactController> scanner;
    return scanner;
}

// The card recognisers' settings of the edition ("ThirdPartyAPI").
Json recognizerSettings()
{
    return jsonDictionaryAtPath(QRBSkinManager::shareInstance().thirdPartySettings(), "CardRecognizer");
}

std::shared_ptr<platform::Label> dialogLabel(platform::Rect frame, const char* text, double fontSize,
    platform::TextAlignment alignment)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setText(text);
    label->setFont(platform::Font::systemFont(fontSize));
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(alignment);
    return label;
}

// Over whatever is in front (a sheet, an alert, the camera), as it is: not
// wrapped in a navigation bar of its own.
void presentOverTop(const std::shared_ptr<platform::ViewController>& controller)
{
    if (auto top = topMostViewController())
        top->presentViewController(controller, true);
}

} // namespace

CrmContactController::CrmContactController() = default;

CrmContactController::~CrmContactController()
{
    // The observers were added under this pointer as their key. Their closures hold only a weak
    // pointer, so they do not prevent this destructor from running.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (actionSheet_)
        actionSheet_->dismiss();
}

std::shared_ptr<CrmContactController> CrmContactController::self()
{
    // Works only while a shared_ptr owns the list, so it can't be called in the constructor or the
    // destructor; the wiring that needs it is done in viewDidLoad().
    return std::static_pointer_cast<CrmContactController>(shared_from_this());
}

void CrmContactController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::string>("CrmContactController",
        [](const std::string&) { return std::make_shared<CrmContactController>(); });
}

std::string CrmContactController::camCardAppKey()
{
    return jsonStringAtPath(QRBSkinManager::shareInstance().thirdPartySettings(), "CamCard");
}

std::string CrmContactController::recognizerBaseURL() { return jsonStringAtPath(recognizerSettings(), "BaseURL"); }
std::string CrmContactController::recognizerUserName() { return jsonStringAtPath(recognizerSettings(), "UserName"); }
std::string CrmContactController::recognizerPassword() { return jsonStringAtPath(recognizerSettings(), "Password"); }

// --- List ---

void CrmContactController::viewDidLoad()
{
    CrmContactBaseController::viewDidLoad();
    // A title set before the view loads is kept.
    if (title().empty())
        setTitle("联系人");
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    phoneCall_ = CrmPhoneCallComponent::create();
    phoneCall_->setDelegate(self());
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<CrmContactController> weak = self();
    // Goes to refresh() and not refreshData(), so a reload after a changed contact is not tracked
    // as a page event.
    center.addObserver(this, kContactChanged, [weak](const platform::Notification&) {
        if (auto list = weak.lock())
            list->refresh();
    });
    center.addObserver(this, platform::kCamCardOpenAPIDidReceiveResponseNotification,
        [weak](const platform::Notification& notification) {
            if (auto list = weak.lock())
                list->didReceiveResponseFromCamCardOpenAPI(notification);
        });
    setupBlankPage();
    auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [weak](platform::BarButtonItem&) {
        auto list = weak.lock();
        if (!list)
            return;
        list->showActionSheet(CrmUtil::addMenuAnchor(*list));
    });
    add->setAccessibilityLabel("crmContactAdd");
    navigationItem().setRightBarButtonItem(add);
    if (searchDisplay_ && searchDisplay_->searchResultsTableView())
        searchDisplay_->searchResultsTableView()->setTableFooterView(std::make_shared<platform::View>());
    setEdgesForExtendedLayout(platform::RectEdge::None);
}

void CrmContactController::refreshData()
{
    refresh();
    trackEvent(getPageCode());
}

void CrmContactController::refresh()
{
    reload();
}

void CrmContactController::afterLoadSuccess()
{
    setupBlankPage();
}

// Runs once when the view loads and again after each successful load, so the hint for an empty
// list is put up or taken away to match contacts_.
void CrmContactController::setupBlankPage()
{
    if (!tableView_)
        return;
    if (contacts_.empty())
        CrmUtil::addBlankBackgroundView(*tableView_, "暂无联系人", "你还没有联系人，快去右上角添加吧~",
            bundleImage("crm_contact_blank"), 168);
    else
        tableView_->setBackgroundView(nullptr);
}

std::shared_ptr<platform::TableViewCell> CrmContactController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = contactCell(table, path);
    // phoneCall_ is null until viewDidLoad() has made it, and a path may have no contact; in both
    // cases the button is left as it is.
    if (auto contact = contactForIndexPath(table, path); contact && phoneCall_)
        phoneCall_->setPhoneCallButton(cell->phoneButton(), contact);
    return cell;
}

void CrmContactController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Comes first, so the row is released even when no editor can be made.
    table.deselectRow(path, true);
    if (auto contact = contactForIndexPath(table, path))
        if (auto editor = ScreenFactoryRegistry::make("CrmContactInfoController", contact))
            openViewController(editor);
}

// --- Add menu ---

void CrmContactController::showActionSheet(platform::Point touch)
{
    // Takes down a menu still open, so there is one at most.
    dismissActionSheet();
    actionSheet_ = platform::PopoverActionSheet::create("");
    std::weak_ptr<CrmContactController> weak = self();
    struct Entry {
        const char* image;
        const char* title;
        void (CrmContactController::*action)();
    } entries[] = {
        { "crm_contact_card.png", "拍摄名片", &CrmContactController::onTapCamCard },
        { "crm_contact_manual.png", "手动创建", &CrmContactController::onTapChatSingle },
        { "crm_contact_import.png", "手机导入", &CrmContactController::onTapChatGroup },
    };
    // Each closure copies the entry's member pointer: the array is local and gone by the time an
    // entry is tapped, so a captured reference to it would dangle.
    for (const auto& entry : entries)
        actionSheet_->addEntryWithImage(entry.title, bundleImage(entry.image), [weak, action = entry.action](platform::PopoverActionSheet&) {
            if (auto list = weak.lock())
                ((*list).*action)();
        });
    actionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84));
    actionSheet_->setAlpha(0.9);
    actionSheet_->setCornerRadius(0);
    actionSheet_->setSize({ 150, 300 });
    actionSheet_->showAtPoint(touch, view());
}

void CrmContactController::dismissActionSheet()
{
    if (!actionSheet_)
        return;
    // Moved out before the dismissal: the member is already null if the call comes back here, and
    // the local pointer keeps the sheet alive until the method returns.
    auto sheet = std::move(actionSheet_);
    sheet->dismiss();
}

void CrmContactController::onTapChatSingle()
{
    dismissActionSheet();
    // Hands the editor a new, blank contact, where didSelectRow() hands it the one in the row.
    if (auto editor = ScreenFactoryRegistry::make("CrmContactInfoController", std::make_shared<CrmContact>()))
        openViewController(editor);
}

void CrmContactController::onTapChatGroup()
{
    dismissActionSheet();
    auto import = ScreenFactoryRegistry::make("CrmContactBookImport", std::monostate {});
    if (!import)
        return;
    import->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController())
        navigation->pushViewController(import, true);
    else
        openViewController(import);
}

// --- Scanning ---

void CrmContactController::onTapCamCard()
{
    dismissActionSheet();
    // A missing value falls back to kModeAsk. With kModeLocal or kModeWeb stored, the dialog is
    // skipped and the scan starts directly.
    crmShootingMode_ = cachedValue(kShootingModeKey, kModeAsk).value_or(kModeAsk);
    if (crmShootingMode_ == kModeLocal) {
        // Must be set before the camera opens: the picture arrives in a delegate call that doesn't
        // say which way was chosen, and recognize() has just this flag to go by.
        isWeb_ = false;
        if (platform::CCOpenAPI::isCCAppInstalled())
            choosePhoto();
        else
            InstallCard();
    } else if (crmShootingMode_ == kModeWeb) {
        isWeb_ = true;
        showPictureType();
    } else {
        // Anything but the two ways asks, as no choice stored does.
        crmShootingMode_ = kModeAsk;
        loadCustomAlertView();
    }
}

// Offers camera or album for web recognition; both callers have set isWeb_ to true. The CamCard
// way doesn't pass here and goes straight to the camera.
void CrmContactController::showPictureType()
{
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<CrmContactController> weak = self();
    sheet->addAction(platform::AlertAction::create("拍照", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto list = weak.lock())
            list->choosePhoto();
    }));
    sheet->addAction(platform::AlertAction::create("相册", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto list = weak.lock();
        if (!list)
            return;
        list->vc_ = PVImagePickerController::create();
        list->vc_->setFilterType(PickerFilterTypePhotos);
        list->vc_->setDelegate(std::static_pointer_cast<PVImagePickerControllerDelegate>(list));
        list->vc_->setAllowsMultipleSelection(false);
        // Exactly one picture, since the delegate reads just the first asset.
        list->vc_->setMinimumNumberOfSelection(1);
        list->vc_->setMaximumNumberOfSelection(1);
        presentOverTop(list->vc_);
    }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentOverTop(sheet);
}

// Serves both ways of recognition; which one gets the picture is settled in recognize().
void CrmContactController::choosePhoto()
{
    imagePick_ = std::make_shared<platform::ImagePickerController>();
    imagePick_->setSourceType(platform::ImagePickerSourceType::Camera);
    imagePick_->setModalPresentationStyle(platform::ModalPresentationStyle::OverCurrentContext);
    imagePick_->setDelegate(std::static_pointer_cast<platform::ImagePickerControllerDelegate>(self()));
    presentOverTop(imagePick_);
}

void CrmContactController::imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
    const std::shared_ptr<platform::Image>& image, const Json&)
{
    // Holds the list until the method ends, even if the dismissal lets go of other owners.
    auto keep = self();
    picker.dismissViewController(true);
    // May destroy the picker that the reference names, so it comes after the last use of picker.
    imagePick_.reset();
    if (image)
        recognize(image);
}

void CrmContactController::imagePickerControllerDidCancel(platform::ImagePickerController& picker)
{
    picker.dismissViewController(true);
    imagePick_.reset();
}

void CrmContactController::pv_imagePickerControllerDidCancel(PVImagePickerController&)
{
    popOrDismissTop(true);
    vc_.reset();
}

// An asset comes in one of two types, each with its own way to the picture; anything that isn't a
// photo leaves the image null. The picker closes only when there is a picture.
void CrmContactController::pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&,
    const std::vector<PVPickedAsset>& assets)
{
    if (assets.empty())
        return;
    std::shared_ptr<platform::Image> image;
    if (const auto* photo = std::get_if<std::shared_ptr<platform::PhotoAsset>>(&assets.front())) {
        if (*photo && (*photo)->mediaType() == platform::AssetMediaType::Image) {
            platform::ImageRequestOptions options;
            // The closure below writes to a local variable by reference, so it has to run before
            // the request returns. An asynchronous answer would come after the null test and write
            // to a variable that no longer exists.
            options.synchronous = true;
            platform::ImageManager::defaultManager().requestImageDataForAsset(*photo, &options,
                [&image](std::optional<std::string> data, std::string) {
                    if (data)
                        image = platform::Image::fromData(*data, platform::MainScreen::scale());
                });
        }
    } else if (const auto* old = std::get_if<std::shared_ptr<platform::AssetsLibraryAsset>>(&assets.front())) {
        if (*old && (*old)->type() == platform::AssetsLibraryAssetType::Photo)
            image = (*old)->defaultRepresentation().fullScreenImage();
    }
    // Not a picture: the picker stays for another choice.
    if (!image)
        return;
    auto keep = self();
    recognize(image);
    popOrDismissTop(true);
    vc_.reset();
}

void CrmContactController::recognize(const std::shared_ptr<platform::Image>& image)
{
    if (isWeb_)
        IsWebRecognize(image);
    else
        openCCWithImage(image);
}

void CrmContactController::IsWebRecognize(const std::shared_ptr<platform::Image>& image)
{
    // Keeps this very window for the answer, so the progress sign is taken off where it was put
    // on, even if another window has become key.
    const auto window = platform::Window::keyWindow();
    if (window)
        showHudInView(window, kRecognizing);
    auto recognizer = platform::ISWebRecognizer::create();
    recognizer->baseURL = recognizerBaseURL();
    recognizer->userName = recognizerUserName();
    recognizer->password = recognizerPassword();
    recognizer->language = kRecognitionLanguage;
    // Drops the crop of an earlier scan: if this one delivers none, the old card's picture must
    // not end up on the new contact.
    croppedImage_.reset();
    std::weak_ptr<CrmContactController> weak = self();
    // Both answers come on the kit's thread: the screen is touched on the
    // main thread only, the cropped picture first since it was posted first.
    recognizer->cropAndRecognizeImage(image,
        [weak](std::shared_ptr<platform::Image> cropped) {
            platform::DispatchQueue::main().async([weak, cropped = std::move(cropped)] {
                if (auto list = weak.lock())
                    list->croppedImage_ = cropped;
            });
        },
        [weak, window](const std::string& vcf, const std::optional<std::string>& error) {
            // Copies the text and reduces the error to a flag, as the references are the kit's and
            // may not outlast its call. The progress sign goes before the list is looked up, so it
            // vanishes and a failure is still reported when the list has been closed.
            platform::DispatchQueue::main().async([weak, window, vcf, failed = error.has_value()] {
                if (window)
                    hideHudInView(window);
                if (failed) {
                    AlertBox::showMessage(kRecognitionFailed, 2);
                    return;
                }
                if (auto list = weak.lock())
                    list->parseVCardString(vcf, list->croppedImage_);
            });
        });
}

void CrmContactController::openCCWithImage(const std::shared_ptr<platform::Image>& image)
{
    // Set before the request, because the answer is a notification that every observing list
    // hears. A scan started from another list takes this place over, and the answer then goes to
    // that one.
    camCardScanner() = self();
    platform::CCOpenAPIRecogCardRequest request;
    request.cardImage = image;
    request.appKey = camCardAppKey();
    platform::CCOpenAPI::shared().sendRequest(request);
}

void CrmContactController::didReceiveResponseFromCamCardOpenAPI(const platform::Notification& notification)
{
    const auto* response = platform::CCOpenAPI::recogCardResponse(notification);
    // A notification that carries no card response is passed over, and the scanner stays
    // registered.
    if (!response)
        return;
    // Say lists A and B both listen and A has scanned. B stops here if it hears the answer first;
    // if A hears it first, A clears the entry and B then compares itself with null and stops as
    // well.
    if (camCardScanner().lock().get() != this)
        return;
    // Cleared before the answer is used, success or not, so one scan accepts one answer.
    camCardScanner().reset();
    if (response->vcfString.empty()) {
        AlertBox::showMessage(kCamCardFailed, 5);
        return;
    }
    parseVCardString(response->vcfString, response->cardImage);
}

void CrmContactController::parseVCardString(const std::string& vcfString, const std::shared_ptr<platform::Image>& cardImage)
{
    // The picture goes in with the text: web recognition passes the crop, which may be null, and
    // CamCard the image in its response.
    camContact_ = CrmVCardReader::contactFromVCard(vcfString, cardImage);
    auto check = ScreenFactoryRegistry::make("CrmContactCardCheckController", camContact_);
    if (!check)
        return;
    // Onto the list's own stack: a quick answer comes while the camera or the
    // album is still going away, and pushed onto whatever is on top then, the
    // form would leave with it.
    if (auto navigation = navigationController())
        navigation->pushViewController(check, true);
    else
        openViewController(check);
}

// --- Ask dialog and install prompt ---

void CrmContactController::loadCustomAlertView()
{
    // Shows the dialog that asks for the way of scanning. createView() also creates viewTable_,
    // which is used at the end, so it has to run before that.
    alertViewTest_ = VorlixAlertView::create();
    alertViewTest_->setContainerView(createView());
    // No buttons: a tap on a table row makes the choice, and it arrives in
    // onButtonTouchUpInside().
    alertViewTest_->setButtonTitles({});
    // onTapCamCard() has just set kModeAsk, so the box starts ticked.
    alertViewTest_->setCheckSelected(crmShootingMode_ == kModeAsk);
    alertViewTest_->setCheckboxTitles({ "总是询问" });
    alertViewTest_->setDelegate(std::static_pointer_cast<VorlixAlertViewDelegate>(self()));
    std::weak_ptr<CrmContactController> weak = self();
    alertViewTest_->onCheckBoxTouchUpInside = [weak](VorlixAlertView&, platform::Control& box) {
        auto list = weak.lock();
        if (!list || box.tag() != VorlixAlertView::kCheckboxTag)
            return;
        // Ticking stores "always ask" at once. Unticking changes just the member to kModeAskOnce
        // and stores nothing; that value makes onButtonTouchUpInside() ask whether the chosen way
        // should become the default.
        box.setSelected(!box.isSelected());
        if (box.isSelected()) {
            setCachedValue(kShootingModeKey, std::string(kModeAsk));
            list->crmShootingMode_ = kModeAsk;
        } else {
            list->crmShootingMode_ = kModeAskOnce;
        }
    };
    alertViewTest_->setUseMotionEffects(true);
    alertViewTest_->show();
    if (auto table = viewTable_->tableView())
        table->reloadData();
}

std::shared_ptr<platform::View> CrmContactController::createView()
{
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 250, 168));
    view->addSubview(dialogLabel({ 0, 10, 250, 20 }, "选择名片拍摄方式", 17, platform::TextAlignment::Center));
    auto line = std::make_shared<platform::View>(platform::Rect(0, 38, view->bounds().width(), 1));
    line->setBackgroundColor(platform::Color::rgb(228, 228, 228));
    view->addSubview(line);
    viewTable_ = std::make_shared<CrmCamCardSelectView>();
    viewTable_->setDelegate(std::static_pointer_cast<CrmCamCardSelectViewDelegate>(self()));
    // Only the inner table is put into the dialog, so the viewTable_ member is what this class
    // holds to keep its owner alive.
    auto table = viewTable_->tableView();
    table->setTableFooterView(std::make_shared<platform::View>());
    table->setFrame({ 0, 39, 250, 136 });
    table->setScrollEnabled(false);
    view->addSubview(table);
    return view;
}

void CrmContactController::onButtonTouchUpInside(long row, bool installCard)
{
    if (alertViewTest_)
        alertViewTest_->close();
    // The dialog has been closed by now, so an unknown row just ends the choice.
    if (row != 0 && row != 1)
        return;
    // The box was unticked: the choice goes through askDefault() before the scan. With the box
    // ticked the scan starts right away, and CamCard is looked for at this moment.
    if (crmShootingMode_ != kModeAsk) {
        askDefault(row, installCard);
        return;
    }
    if (row == 0)
        chooseLocal(platform::CCOpenAPI::isCCAppInstalled());
    else
        chooseWeb();
}

void CrmContactController::chooseLocal(bool installed)
{
    isWeb_ = false;
    if (installed)
        choosePhoto();
    else
        InstallCard();
}

void CrmContactController::chooseWeb()
{
    isWeb_ = true;
    showPictureType();
}

// Asks whether to keep the chosen way, and scans after either answer: 取消 declines the default, not
// the scan. With row 1, 确定 stores kModeWeb and the next onTapCamCard() goes straight to
// showPictureType(); 取消 stores kModeAsk and the dialog comes again next time.
void CrmContactController::askDefault(long row, bool installed)
{
    auto alert = platform::AlertController::create(row == 0 ? "本地识别" : "网络识别", "设置为默认拍摄方式吗？",
        platform::AlertControllerStyle::Alert);
    std::weak_ptr<CrmContactController> weak = self();
    // One closure copied into both actions, so they differ only in the flag. If the list has gone,
    // nothing is stored and no scan starts.
    auto answer = [weak, row, installed](bool makeDefault) {
        auto list = weak.lock();
        if (!list)
            return;
        setCachedValue(kShootingModeKey, std::string(makeDefault ? (row == 0 ? kModeLocal : kModeWeb) : kModeAsk));
        if (row == 0)
            list->chooseLocal(installed);
        else
            list->chooseWeb();
    };
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel,
        [answer](platform::AlertAction&) { answer(false); }));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
        [answer](platform::AlertAction&) { answer(true); }));
    presentOverTop(alert);
}

// The argument is unnamed and has no effect.
void CrmContactController::InstallCard(bool)
{
    installPrompt_ = VorlixAlertView::create();
    installPrompt_->setContainerView(createSubView());
    installPrompt_->setButtonTitles({ "取消", "确定" });
    std::weak_ptr<CrmContactController> weak = self();
    installPrompt_->onButtonTouchUpInside = [weak](VorlixAlertView& prompt, int index) {
        // A tap on the check box comes through the same callback and must not close the prompt.
        if (index == VorlixAlertView::kCheckboxTag)
            return;
        // Index 1 is the second title, 确定. Either button then closes the prompt.
        if (index == 1)
            platform::UrlOpener::shared().openURL(platform::CCOpenAPI::CCAppInstallUrl());
        prompt.close();
        // Compares first, so a newer prompt in the member is not dropped by an older one. It
        // stands after close(), since the reset may destroy the prompt.
        if (auto list = weak.lock(); list && list->installPrompt_.get() == &prompt)
            list->installPrompt_.reset();
    };
    installPrompt_->setUseMotionEffects(true);
    installPrompt_->show();
}

std::shared_ptr<platform::View> CrmContactController::createSubView()
{
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 250, 120));
    // Five right of the middle: 250 / 2 + 5 = 130. The labels' frames give only their sizes, as
    // setCenter() then places them; the title, 20 high and centred at 20, covers 10 to 30.
    const double centerX = view->bounds().width() / 2 + 5;
    auto title = dialogLabel({ 0, 0, 250, 20 }, "下载名片全能王", 17, platform::TextAlignment::Center);
    title->setCenter({ centerX, 20 });
    auto question = dialogLabel({ 0, 0, 201, 50 }, "当前设备还未安装最新版全能名片王，是否立即下载？", 15,
        platform::TextAlignment::Left);
    question->setNumberOfLines(2);
    question->setCenter({ centerX, 70 });
    auto note = dialogLabel({ 0, 0, 250, 20 }, "约40M,建议Wifi环境下载", 11, platform::TextAlignment::Center);
    note->setTextColor(platform::Color::white(0.5));
    note->setCenter({ centerX, 100 });
    view->addSubview(title);
    view->addSubview(question);
    view->addSubview(note);
    return view;
}

// Reached through the delegate, which is set on the dialog for the way of scanning; the install
// prompt has its own callback and closes itself there. The button index makes no difference.
void CrmContactController::vorlixdialogButtonTouchUpInside(VorlixAlertView& alertView, int)
{
    alertView.close();
}

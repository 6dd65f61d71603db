#pragma once
#include <memory>
#include <string>

#include "SDK/customViews/VorlixAlertView/VorlixAlertViewDelegate.h"
#include "crm/customers/CrmCamCardSelectView.h"
#include "crm/customers/CrmContactBaseController.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "crm/foundation/views/CrmCardScanning.h"
#include "media/picker/PVImagePickerControllerDelegate.h"
#include "platform/devices/ImagePickerController.h"

class CrmContactForCheck;
class CrmPhoneCallComponent;
class PVImagePickerController;
class VorlixAlertView;
namespace platform {
class Image;
class PopoverActionSheet;
struct Notification;
}

// The user's own CRM contacts, with an add menu: scan a business card
// ("拍摄名片"), create one by hand or import from the phone's address book.
// A card is read either by the CamCard app on the phone or by the web
// recognition service, as the stored shooting mode says (or the user
// answers each time); either way its vCard text opens the card check form.
class CrmContactController : public CrmContactBaseController,
                             public platform::ImagePickerControllerDelegate,
                             public PVImagePickerControllerDelegate,
                             public VorlixAlertViewDelegate,
                             public CrmCamCardSelectViewDelegate,
                             public CrmCachedViewController,
                             public CrmCardScanning {
public:
    static constexpr const char* kShootingModeKey = "crmShootingMode";
    static constexpr const char* kModeLocal = "O";
    static constexpr const char* kModeWeb = "1";
    static constexpr const char* kModeAsk = "2";
    static constexpr const char* kModeAskOnce = "3";
    static constexpr const char* kPageCode = "M00055";
    static constexpr const char* kContactChanged = "crmContactChanged";
    static constexpr const char* kRecognizing = "正在识别名片信息...";
    static constexpr const char* kRecognitionFailed = "名片识别失败";
    static constexpr const char* kCamCardFailed
        = "识别失败，请确保：\n1. 拍摄的图片是名片图像\n2. 光线正常，图像清晰\n3. 识别的语言设置正确";
    static constexpr double kRowHeight = 75;
    static constexpr int kRecognitionLanguage = 3;

    CrmContactController();
    ~CrmContactController() override;

    // --- List ---
    void refreshData() override;
    void refresh();
    void afterLoadSuccess() override;
    void setupBlankPage();
    std::string getPageCode() const { return kPageCode; }

    // --- Add menu ---
    void showActionSheet(platform::Point touch);
    std::shared_ptr<platform::PopoverActionSheet> actionSheet() const { return actionSheet_; }
    void onTapCamCard();
    void onTapChatSingle();
    void onTapChatGroup();
    // Starts a scan on a list that is not shown (the CRM home's card tile).
    void CamCardExec() override { onTapCamCard(); }

    // --- Scanning ---
    void showPictureType();
    void choosePhoto();
    void IsWebRecognize(const std::shared_ptr<platform::Image>& image);
    void openCCWithImage(const std::shared_ptr<platform::Image>& image);
    // CamCard's answer: acted on only by the list whose scan asked for it,
    // once, however many lists (or the CRM home on a list's behalf) hear it.
    void didReceiveResponseFromCamCardOpenAPI(const platform::Notification& notification) override;
    void parseVCardString(const std::string& vcfString, const std::shared_ptr<platform::Image>& cardImage);
    const std::shared_ptr<CrmContactForCheck>& camContact() const { return camContact_; }
    void setCamContact(std::shared_ptr<CrmContactForCheck> contact) { camContact_ = std::move(contact); }
    const std::string& crmShootingMode() const { return crmShootingMode_; }
    bool isWeb() const { return isWeb_; }

    // --- Ask dialog and install prompt ---
    void loadCustomAlertView();
    std::shared_ptr<platform::View> createView();
    void onButtonTouchUpInside(long row, bool installCard) override;
    void InstallCard(bool unused = false);
    std::shared_ptr<platform::View> createSubView();
    void vorlixdialogButtonTouchUpInside(VorlixAlertView& alertView, int buttonIndex) override;
    const std::shared_ptr<VorlixAlertView>& alertViewTest() const { return alertViewTest_; }
    const std::shared_ptr<CrmCamCardSelectView>& viewTable() const { return viewTable_; }

    // What the recognisers are given, from the edition's configuration.
    static std::string camCardAppKey();
    static std::string recognizerBaseURL();
    static std::string recognizerUserName();
    static std::string recognizerPassword();

    // --- View and table ---
    void viewDidLoad() override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // --- Pictures ---
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
        const std::shared_ptr<platform::Image>& image, const Json& editingInfo) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    void pv_imagePickerControllerDidCancel(PVImagePickerController&) override;
    void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&, const std::vector<PVPickedAsset>& assets) override;

    // Registers the screen under its name (made with an empty text, as the
    // CRM's interface files make it).
    static void registerScreen();

private:
    std::shared_ptr<CrmContactController> self();
    void dismissActionSheet();
    void recognize(const std::shared_ptr<platform::Image>& image);
    void chooseLocal(bool installed);
    void chooseWeb();
    void askDefault(long row, bool installed);

    std::shared_ptr<CrmPhoneCallComponent> phoneCall_;
    std::shared_ptr<platform::PopoverActionSheet> actionSheet_;
    std::string crmShootingMode_;
    bool isWeb_ = false;
    std::shared_ptr<VorlixAlertView> alertViewTest_;
    std::shared_ptr<CrmCamCardSelectView> viewTable_;
    std::shared_ptr<platform::ImagePickerController> imagePick_;
    std::shared_ptr<PVImagePickerController> vc_;
    std::shared_ptr<CrmContactForCheck> camContact_;
    // The web service's cropped card of the running recognition.
    std::shared_ptr<platform::Image> croppedImage_;
    std::shared_ptr<VorlixAlertView> installPrompt_;
};

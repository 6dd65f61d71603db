#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"

namespace platform {
class AlertController;
class Button;
class Label;
class View;
}

// The developer test screen behind the settings screen's test action: it
// shows the push connection's state as it was when the screen loaded, and
// opens the net-disk pickers to try them out. Its layout is the interface
// file of its name.
class TestVC : public QZViewController {
public:
    TestVC();

    void viewDidLoad() override;

    // "MQTT 连接失败", "MQTT 正在连接", "MQTT 连接成功" for the client's
    // status 0, 1 and 2; "" for any other.
    static std::string mqttStatusText(int status);

    // --- Actions of the interface file ---
    void showMoreTestView();
    void hiddenTestView();
    void onNetDisk();
    void onSelectModeNetDisk();
    void onSelectFiles();
    void onTestSameNameFile();
    // The demo service's approval forms (until the approval types screen
    // lists them), each opening the composer.
    void onApprovalForms();
    // The compose menu, as the tab frame opens it (it has no button for it).
    void onWorkMenu();
    // The demo service's web app in the web-app container, the container
    // on an address that cannot be reached, and the in-app browser.
    void onWebApps();
    static constexpr const char* kWebAppContainer = "QRBH5WebViewController";
    // The CRM's screens over the demo's data, on a sheet of subjects, each
    // its own sheet: the shared views (the empty state with and without a
    // title, the loading overlay, sales-lead rows), customers (the lists,
    // the phone numbers, the detail, the editor), a customer's people,
    // contacts and business cards, follow-ups, and the CRM settings. Each
    // screen is made by the CRM with the choice's name.
    void onCrmViews();
    void onCrmSharedViews();
    void onCrmCustomerSamples();
    void onCrmCustomerPeople();
    void onCrmContactSamples();
    void onCrmFollowUpSamples();
    static constexpr const char* kCrmViewsPreview = "CrmFoundationPreviewController";
    static constexpr const char* kCrmSalesLeadsRowSample = "CrmSalesLeadsRowSample";
    static constexpr const char* kCrmCustomerPeopleSample = "CrmCustomerPeopleSample";
    static constexpr const char* kCrmSendCommentSample = "CrmSendCommentSample";
    // The four statistics charts with fixed, empty and negative figures,
    // and the form samples on the same sheet (the panel has no room for
    // another row): every cell kind, the demo customer in each style.
    void onCrmCharts();
    void addCrmFormActions(platform::AlertController& sheet);
    static constexpr const char* kCrmFormSample = "CrmFormSampleController";
    static constexpr const char* kCrmCustomerFormDemo = "CrmCustomerFormDemoController";
    static constexpr const char* kCrmToolbarSample = "CrmToolbarSampleController";
    static constexpr const char* kCrmChartSampler = "CrmChartSamplerController";
    // The rankings, one per kind, from the charts' sheet ("排行榜").
    void onCrmRankings();
    static constexpr const char* kCrmRanking = "CrmRankingViewController";
    // The demo customers with their call buttons (the CRM sheet's
    // customers): the number sheet and the confirmation.
    void onCrmCustomers();
    static constexpr const char* kCrmCustomerCallList = "CrmCustomerCallListController";
    static constexpr const char* kCrmContactSample = "CrmContactSample";
    static constexpr const char* kCrmCustomerDetailSample = "CrmCustomerDetailSample";
    static constexpr const char* kCrmCustomerInfoSample = "CrmCustomerInfoSample";
    // The customer list (mine, bool true; the subordinates', false) and the
    // CRM settings are on the CRM sheets too.
    static constexpr const char* kCrmCustomerList = "CrmCustomerViewController";
    static constexpr const char* kCrmCustomerPickerSample = "CrmChooseCustomerSample";
    static constexpr const char* kCrmSettings = "CrmSettingViewController";
    static constexpr const char* kCrmContactList = "CrmContactController";
    // Nothing to try yet (the platform sends no memory warnings).
    void onTestMemoryLeak() { }
    void testKaoqin() { }

    // What the net-disk screens, above the shell, are made with.
    struct NetDiskRootRequest {
        bool selectMode = false;
        int maxSelectedCount = 0;
        std::function<void(const Json& files)> selectFilesDone;
        std::function<void()> cancelBlock;
    };
    struct NetDiskBrowserRequest {
        bool selectMode = false;
        bool bSelectFolderMode = false;
        // The chosen folder: {"id", "name"}.
        std::function<void(const Json& folder)> selectFolderBlock;
    };
    static constexpr const char* kNetDiskRootVC = "NetDiskRootVC";
    static constexpr const char* kNetDiskVC = "NetDiskVC";
    static constexpr const char* kNetDiskCopyPromptVC = "NetDiskCopyPromptVC";
    static constexpr const char* kNormalReviewCreateViewController = "NormalReviewCreateViewController";
    static constexpr int kMaxSelectedFiles = 8;
    static constexpr double kStatusHeight = 40;
    static constexpr const char* kInterfaceName = "TestVC";

    // Outlets.
    std::shared_ptr<platform::View> statusInfoView() const { return statusInfoView_; }
    std::shared_ptr<platform::Label> mqttStatusViewLable() const { return mqttStatusViewLable_.lock(); }
    std::shared_ptr<platform::View> testTempView() const { return testTempView_; }
    std::shared_ptr<platform::Button> showMoreButton() const { return showMoreButton_.lock(); }

private:
    struct SheetChoice {
        std::string title;
        std::function<void(TestVC&)> action;
    };
    // An action sheet of the choices and "取消".
    void presentChoices(const std::string& title, std::vector<SheetChoice> choices);
    // A choice that opens the screen of that name made with the choice's title.
    static SheetChoice sampleChoice(const char* screen, const std::string& title);
    static void registerInterface();
    void openScreen(const std::shared_ptr<platform::ViewController>& screen);

    std::shared_ptr<platform::View> statusInfoView_;
    std::weak_ptr<platform::Label> mqttStatusViewLable_;
    std::shared_ptr<platform::View> testTempView_;
    std::weak_ptr<platform::Button> showMoreButton_;
    std::weak_ptr<platform::View> upperView_;
    std::shared_ptr<platform::ViewController> copyPrompt_;
};

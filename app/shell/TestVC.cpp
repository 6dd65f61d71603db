/*
 * Builds a developer panel in code and opens other screens from its buttons, directly or through
 * action sheets. The constructor registers an interface builder; once that has run for a TestVC
 * the outlets are filled, and viewDidLoad places the status strip they point to. Screens are named
 * by class-name strings that screenOrPlaceholder looks up in the factory registry, so a name with
 * no factory shows up as a placeholder and not as a build error. Handlers that need the controller
 * lock a weak pointer first, because a tap comes long after the method that set them up has
 * returned.
 */
#include "shell/TestVC.h"

#include <nlohmann/json.hpp>

#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/NavigatorController.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// Row pitch, not button height: a button is 44 - 6 = 38 tall, which leaves a gap of 6 to the next
// one.
constexpr double kTestPanelButtonHeight = 44;

// The controller's views own the button and the button owns its closure, so a strong owner here
// would close a cycle and keep the controller alive for good. With a weak one, a tap after the
// controller has gone does nothing.
std::shared_ptr<platform::Button> testPanelButton(const std::string& title, double y,
    std::function<void(TestVC&)> action, std::weak_ptr<TestVC> owner)
{
    auto button = std::make_shared<platform::Button>(platform::Rect(15, y, 290, kTestPanelButtonHeight - 6));
    button->setTitle(title);
    button->setTitleColor(platform::Color::whiteColor());
    button->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    button->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    button->addTarget(platform::ControlEvent::TouchUpInside, [owner, action](platform::Control&) {
        if (auto self = owner.lock())
            action(*self);
    });
    return button;
}

} // namespace

TestVC::TestVC()
    : QZViewController(kInterfaceName)
{
    // This only stores the builder. Building the views here would fail, since the builder calls
    // shared_from_this() and no shared_ptr owns the object while its constructor runs.
    registerInterface();
}

// Called by each constructor but registers just once. The builder captures nothing and takes the
// screen as owner, so a single registration serves later instances too.
void TestVC::registerInterface()
{
    if (platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        return;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder* owner) {
        auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 568));
        root->setBackgroundColor(platform::Color::whiteColor());
        // An owner of another type, or none, gets the bare white root; the outlets exist only on a
        // TestVC.
        auto* screen = dynamic_cast<TestVC*>(owner);
        if (!screen)
            return root;
        std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(screen->shared_from_this());

        // The strip is not added to root: viewDidLoad adds it at the real width. Until then
        // statusInfoView_ is what keeps it alive, while the label's outlet can be weak because the
        // strip holds the label.
        auto status = std::make_shared<platform::View>(platform::Rect(0, 0, 320, TestVC::kStatusHeight + 10));
        status->setBackgroundColor(platform::Color::rgb(238, 238, 244));
        status->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        auto label = std::make_shared<platform::Label>(platform::Rect(0, 5, 320, TestVC::kStatusHeight));
        label->setFont(platform::Font::systemFont(14));
        label->setTextColor(platform::Color::black());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        status->addSubview(label);
        screen->statusInfoView_ = status;
        screen->mqttStatusViewLable_ = label;

        auto upper = std::make_shared<platform::View>(platform::Rect(0, TestVC::kStatusHeight + 10, 320, 60));
        upper->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        auto more = testPanelButton("更多测试", 10, [](TestVC& vc) { vc.showMoreTestView(); }, weak);
        upper->addSubview(more);
        root->addSubview(upper);
        screen->upperView_ = upper;
        screen->showMoreButton_ = more;

        struct Entry {
            const char* title;
            void (TestVC::*action)();
        } entries[] = {
            { "网盘", &TestVC::onNetDisk },
            { "选择文件夹", &TestVC::onSelectModeNetDisk },
            { "选择文件", &TestVC::onSelectFiles },
            { "同名文件", &TestVC::onTestSameNameFile },
            { "审批表单", &TestVC::onApprovalForms },
            { "发起菜单", &TestVC::onWorkMenu },
            { "网页应用", &TestVC::onWebApps },
            { "CRM 视图", &TestVC::onCrmViews },
            { "CRM 图表和表单", &TestVC::onCrmCharts },
            { "内存泄漏", &TestVC::onTestMemoryLeak },
            { "收起", &TestVC::hiddenTestView },
        };
        // Eleven entries give 10 + 44 * 11 = 494. Buttons start at y = 10, 54, 98 and so on; the
        // last starts at 450 and ends at 488, inside the panel.
        auto panel = std::make_shared<platform::View>(
            platform::Rect(0, 0, 320, 10 + kTestPanelButtonHeight * std::size(entries)));
        panel->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        double y = 10;
        for (const auto& entry : entries) {
            auto action = entry.action;
            panel->addSubview(testPanelButton(entry.title, y, [action](TestVC& vc) { (vc.*action)(); }, weak));
            y += kTestPanelButtonHeight;
        }
        // Not in the tree until showMoreTestView adds it, so this has to be a strong pointer.
        screen->testTempView_ = panel;
        return root;
    });
}

std::string TestVC::mqttStatusText(int status)
{
    switch (status) {
    case 0:
        return "MQTT 连接失败";
    case 1:
        return "MQTT 正在连接";
    case 2:
        return "MQTT 连接成功";
    default:
        return {};
    }
}

void TestVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle("测试");
    const double width = view()->bounds().size.width;
    if (statusInfoView_) {
        // The strip was built 320 wide. Only the width changes: on a 375 wide view it goes from
        // 320 by 50 to 375 by 50.
        statusInfoView_->setFrame(platform::Rect(0, 0, width, statusInfoView_->frame().size.height));
        view()->addSubview(statusInfoView_);
    }
    if (auto label = mqttStatusViewLable()) {
        label->setFrame(platform::Rect(0, label->frame().origin.y, width, kStatusHeight));
        // Read once: the screen shows the state it was opened in.
        auto delegate = OAAppDelegate::currentAppDelegate();
        auto* client = delegate ? delegate->getMosquittoClient() : nullptr;
        // A missing delegate or client counts as kUnconnected instead of being dereferenced.
        label->setText(mqttStatusText(client ? client->nMqttStatus() : MosquittoClient::kUnconnected));
    }
}

// Puts the panel right below upperView_, at y = 50 + 60 = 110 in the built layout, and hides the
// button that opened it; hiddenTestView undoes both steps. Without the panel or upperView_, which
// the builder makes, nothing happens.
void TestVC::showMoreTestView()
{
    auto upper = upperView_.lock();
    if (!testTempView_ || !upper)
        return;
    const platform::Rect below = upper->frame();
    testTempView_->setFrame(platform::Rect(0, below.origin.y + below.size.height, view()->bounds().size.width,
        testTempView_->frame().size.height));
    view()->addSubview(testTempView_);
    if (auto more = showMoreButton())
        more->setHidden(true);
}

void TestVC::hiddenTestView()
{
    // This runs from a button inside the panel. testTempView_ still owns the panel after its
    // removal, so that button outlives its own handler and the same panel can be shown again.
    if (testTempView_)
        testTempView_->removeFromSuperview();
    if (auto more = showMoreButton())
        more->setHidden(false);
}

// Pushes when this screen sits in a navigation controller, else hands the screen to
// openViewController, so callers need not know which case holds.
void TestVC::openScreen(const std::shared_ptr<platform::ViewController>& screen)
{
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        openViewController(screen);
}

void TestVC::onNetDisk()
{
    // The default request leaves selectMode false and both callbacks empty; calling an empty
    // std::function throws, so a receiver has to test them first.
    openScreen(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskRootVC, NetDiskRootRequest {}, "网盘"));
}

void TestVC::onSelectModeNetDisk()
{
    NetDiskBrowserRequest request;
    request.selectMode = true;
    request.bSelectFolderMode = true;
    // Captures nothing, so it does not depend on this screen still being there. Only a registered
    // screen gets the request; a placeholder is made from title and class name alone.
    request.selectFolderBlock = [](const Json& folder) {
        AlertBox::showMessage("select " + jsonStringAtPath(folder, "name"), 2);
    };
    openScreen(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskVC, request, "网盘"));
}

void TestVC::onSelectFiles()
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    // Pops to this screen, however many screens the picker has pushed on top. With this screen
    // gone, or outside a navigation controller, it does nothing.
    auto backHere = [weak] {
        auto self = weak.lock();
        auto navigation = self ? self->navigationController() : nullptr;
        if (navigation)
            navigation->popToViewController(self.get(), true);
    };
    NetDiskRootRequest request;
    request.selectMode = true;
    request.maxSelectedCount = kMaxSelectedFiles;
    // Done and cancel both just return here; the chosen files are ignored.
    request.selectFilesDone = [backHere](const Json&) { backHere(); };
    request.cancelBlock = backHere;
    openScreen(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskRootVC, request, "网盘"));
}

void TestVC::onWorkMenu()
{
    // What the tab frame's fifth index stands for: the menu slides over
    // whatever shows, the tabs stay as they are.
    if (auto delegate = OAAppDelegate::currentAppDelegate())
        if (auto frame = delegate->tabBarController())
            frame->setSelectedTab(NavigatorController::kWorkMenuTab);
}

void TestVC::onWebApps()
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    // Joined straight to "h5/..." below, so the base address has to end with a slash.
    const std::string base = ServerEnvironment::instance().API_BASE_URL();
    struct Choice {
        const char* title;
        const char* screen;
        std::string url;
    };
    // Nothing listens on port 2 of this machine (and the engine does not
    // refuse it as it refuses port 1): the load fails at once.
    const std::vector<Choice> choices = {
        { "演示应用", kWebAppContainer, base + "h5/webapps/index.html" },
        { "打不开的页面", kWebAppContainer, "http://127.0.0.1:2/" },
        { "浏览器", ScreenFactoryRegistry::kWebViewController, base + "h5/qrbinfo/index.html" },
    };
    auto sheet = platform::AlertController::create("网页应用", {}, platform::AlertControllerStyle::ActionSheet);
    // Each action copies its choice, because the vector is local and has gone by the time the user
    // taps.
    for (const auto& choice : choices)
        sheet->addAction(platform::AlertAction::create(choice.title, platform::AlertActionStyle::Default,
            [weak, choice](platform::AlertAction&) {
                auto self = weak.lock();
                if (!self)
                    return;
                auto screen = QZPlaceholderViewController::screenOrPlaceholder(choice.screen, choice.url, choice.title);
                // screenOrPlaceholder gives the title to a placeholder only; a registered screen
                // is made from the URL alone, so its title is set here.
                screen->setTitle(choice.title);
                self->openScreen(screen);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// The title does two jobs: it is the argument the factory gets and the title of a placeholder.
// With "新建客户" and kCrmCustomerInfoSample, the factory for that class receives "新建客户". These texts
// are therefore inputs as well as labels: rewording one changes what the factory receives.
TestVC::SheetChoice TestVC::sampleChoice(const char* screen, const std::string& title)
{
    return { title, [screen = std::string(screen), title](TestVC& vc) {
                vc.openScreen(QZPlaceholderViewController::screenOrPlaceholder(screen, title, title));
            } };
}

// Takes the choices by value so that each action can be moved into its sheet entry; title is not
// moved and stays valid for the label. The action is handed this screen when it runs, so a choice
// need not capture it.
void TestVC::presentChoices(const std::string& title, std::vector<SheetChoice> choices)
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    auto sheet = platform::AlertController::create(title, {}, platform::AlertControllerStyle::ActionSheet);
    for (auto& choice : choices)
        sheet->addAction(platform::AlertAction::create(choice.title, platform::AlertActionStyle::Default,
            [weak, action = std::move(choice.action)](platform::AlertAction&) {
                if (auto self = weak.lock())
                    action(*self);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// First of two levels: a subject presents its own sheet from the handler of this one, while the
// settings entry opens its screen directly.
void TestVC::onCrmViews()
{
    // One sheet per subject, each short enough to show whole on the
    // smallest phone: a sheet taller than the screen hides its first
    // choices above the top.
    presentChoices("CRM 视图", {
        { "通用视图", [](TestVC& vc) { vc.onCrmSharedViews(); } },
        { "客户", [](TestVC& vc) { vc.onCrmCustomerSamples(); } },
        { "客户的人", [](TestVC& vc) { vc.onCrmCustomerPeople(); } },
        { "联系人和名片", [](TestVC& vc) { vc.onCrmContactSamples(); } },
        { "跟进记录", [](TestVC& vc) { vc.onCrmFollowUpSamples(); } },
        { "CRM 设置", [](TestVC& vc) {
             // The argument's type is deduced from the call, so an explicit std::string() makes it
             // a string; a plain "" would be passed on as a char array.
             vc.openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmSettings, std::string(), "设置"));
         } },
    });
}

void TestVC::onCrmSharedViews()
{
    std::vector<SheetChoice> choices;
    for (const char* choice : { "空状态（有标题）", "空状态（无标题）", "加载中" })
        choices.push_back(sampleChoice(kCrmViewsPreview, choice));
    // Sales-lead rows: everything said, nothing said, a fixed number only,
    // a long name.
    choices.push_back({ "线索行", [](TestVC& vc) {
                           vc.openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmSalesLeadsRowSample,
                               std::string(), "线索行"));
                       } });
    presentChoices("通用视图", std::move(choices));
}

void TestVC::onCrmCustomerSamples()
{
    std::vector<SheetChoice> choices;
    // The customer lists: mine (true) and the subordinates' (false).
    for (const char* choice : { "我的客户", "我下属的客户" })
        choices.push_back({ choice, [mine = std::string(choice) == "我的客户", name = std::string(choice)](TestVC& vc) {
                               // The factory gets the bool and not the name: "我的客户" gives true,
                               // "我下属的客户" false. The comparison above goes through std::string,
                               // since == on two char pointers would compare addresses.
                               vc.openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmCustomerList, mine, name));
                           } });
    // The demo customers with their call buttons: the number sheet and its
    // confirmation.
    choices.push_back({ "客户电话", [](TestVC& vc) { vc.onCrmCustomers(); } });
    // The customer detail over the demo's customers: one with every kind of
    // follow-up, one without any, one in an open sea.
    for (const char* choice : { "客户详情", "客户详情（无跟进）", "公海客户详情" })
        choices.push_back(sampleChoice(kCrmCustomerDetailSample, choice));
    // The customer editor: new, the demo user's own customer, a read-only one.
    for (const char* choice : { "新建客户", "客户信息", "客户信息（只读）" })
        choices.push_back(sampleChoice(kCrmCustomerInfoSample, choice));
    // The sheet keeps the order of the calls above: two lists, the phone entry, three details and
    // three editors, so nine choices and then "取消".
    presentChoices("客户", std::move(choices));
}

void TestVC::onCrmCustomerPeople()
{
    // A customer's owner and joint followers, and a customer's contacts in
    // their states, over the demo's customers made for them.
    std::vector<SheetChoice> choices;
    for (const char* choice : { "联合跟进人", "客户联系人", "客户联系人（空）", "客户联系人（无权限）" })
        choices.push_back(sampleChoice(kCrmCustomerPeopleSample, choice));
    presentChoices("客户的人", std::move(choices));
}

void TestVC::onCrmContactSamples()
{
    // The contact list with its add menu and card scanning.
    std::vector<SheetChoice> choices { { "联系人", [](TestVC& vc) {
        vc.openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmContactList, std::string(), "联系人"));
    } } };
    // The CRM contact screens with the demo's data: the chooser, a business
    // card's check form, the editor new and with a contact, the import.
    for (const char* choice : { "选择联系人", "核对名片", "新建联系人", "联系人信息", "手机导入" })
        choices.push_back(sampleChoice(kCrmContactSample, choice));
    presentChoices("联系人和名片", std::move(choices));
}

void TestVC::onCrmFollowUpSamples()
{
    // The follow-up composer on a demo customer: empty, with pictures and a
    // file, and a text three characters short of its limit.
    std::vector<SheetChoice> choices;
    // The action ignores the TestVC it is given: the composer is presented and not pushed, so
    // openScreen and its navigation check play no part.
    for (const char* choice : { "新建跟进", "跟进（有图片）", "跟进（将满5000字）" })
        choices.push_back({ choice, [name = std::string(choice)](TestVC&) {
                               // Presented, as the customer detail presents it.
                               presentOnTop(QZPlaceholderViewController::screenOrPlaceholder(kCrmSendCommentSample, name, name));
                           } });
    presentChoices("跟进记录", std::move(choices));
}

void TestVC::onCrmCustomers()
{
    openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmCustomerCallList, std::string(), "客户电话"));
}

// Builds its sheet by hand instead of with presentChoices, because addCrmFormActions appends to
// the same sheet. The order is three data sets, the rankings, five form entries, two pickers and
// "取消".
void TestVC::onCrmCharts()
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    auto sheet = platform::AlertController::create("CRM 图表和表单", {}, platform::AlertControllerStyle::ActionSheet);
    for (const char* choice : { "固定数据", "空数据", "负数据" })
        sheet->addAction(platform::AlertAction::create(choice, platform::AlertActionStyle::Default,
            [weak, name = std::string(choice)](platform::AlertAction&) {
                if (auto self = weak.lock())
                    self->openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmChartSampler, name, name));
            }));
    sheet->addAction(platform::AlertAction::create("排行榜", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->onCrmRankings();
    }));
    addCrmFormActions(*sheet);
    // The customer picker: one customer, or several with "确定(n)".
    for (const char* choice : { "选择客户（单选）", "选择客户（多选）" })
        sheet->addAction(platform::AlertAction::create(choice, platform::AlertActionStyle::Default,
            [weak, name = std::string(choice)](platform::AlertAction&) {
                if (auto self = weak.lock())
                    self->openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmCustomerPickerSample, name, name));
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void TestVC::onCrmRankings()
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    auto sheet = platform::AlertController::create("排行榜", {}, platform::AlertControllerStyle::ActionSheet);
    // std::pair turns each literal into const char*, so pairs with texts of different lengths
    // share one type and fit one list. The handler then gets its own string copies.
    for (const auto& [title, mode] : { std::pair { "录入排行", "1" }, std::pair { "跟进排行", "2" },
             std::pair { "合同金额排行", "3" }, std::pair { "回款金额排行", "4" } })
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, name = std::string(title), mode = std::string(mode)](platform::AlertAction&) {
                auto self = weak.lock();
                if (!self)
                    return;
                // mode is the factory's argument, while name reaches only a placeholder. A
                // registered screen for "1" or "2" therefore keeps whatever title it has, and "3"
                // and "4" get theirs below, before the screen is opened.
                auto screen = QZPlaceholderViewController::screenOrPlaceholder(kCrmRanking, mode, name);
                // The contract rankings keep their opener's title.
                if (mode == "3" || mode == "4")
                    screen->setTitle(name);
                self->openScreen(screen);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// Appends to a sheet the caller owns and later presents, so the place of the call fixes where the
// entries stand. The reference is not kept: the handlers hold only the weak pointer and, where
// needed, a text.
void TestVC::addCrmFormActions(platform::AlertController& sheet)
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    sheet.addAction(platform::AlertAction::create("全部表单行", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmFormSample, std::string(), "全部表单行"));
    }));
    sheet.addAction(platform::AlertAction::create("图表筛选栏", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmToolbarSample, std::string(), "图表筛选栏"));
    }));
    // The demo customer's form: new (style 0), editable (1) and read-only (2).
    for (const char* choice : { "新建", "编辑", "查看" })
        sheet.addAction(platform::AlertAction::create(std::string("客户") + choice, platform::AlertActionStyle::Default,
            [weak, name = std::string(choice)](platform::AlertAction&) {
                // name is without the prefix: the sheet shows "客户新建" but the factory gets "新建".
                if (auto self = weak.lock())
                    self->openScreen(QZPlaceholderViewController::screenOrPlaceholder(kCrmCustomerFormDemo, name, name));
            }));
}

void TestVC::onApprovalForms()
{
    std::weak_ptr<TestVC> weak = std::static_pointer_cast<TestVC>(shared_from_this());
    auto sheet = platform::AlertController::create("审批表单", {}, platform::AlertControllerStyle::ActionSheet);
    for (const auto& [title, formId] : { std::pair { "请假单", "vacate" }, std::pair { "全部字段示例", "allkinds" },
             std::pair { "空白表单", "blank" }, std::pair { "新版表单", "newkind" } }) {
        // id goes to the factory and name only to a placeholder: "请假单" asks for the composer with
        // "vacate".
        std::string id = formId;
        std::string name = title;
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, id, name](platform::AlertAction&) {
                if (auto self = weak.lock())
                    self->openScreen(QZPlaceholderViewController::screenOrPlaceholder(
                        kNormalReviewCreateViewController, id, name));
            }));
    }
    // A flat expense item: no other screen opens its detail.
    sheet->addAction(platform::AlertAction::create("单项详情", platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            // The JSON is parsed at the tap, not when the sheet is built. The raw literal keeps
            // its backslashes, so the parser reads properties.items as one string that itself
            // holds a JSON array, ["现金","公司卡"]. The amounts and the date are strings too.
            if (auto self = weak.lock())
                self->openScreen(QZPlaceholderViewController::screenOrPlaceholder("ReimItemDetailVC",
                    Json::parse(R"({"bigClass":"差旅","item":{"id":"taxi","name":"打车","amount":"35.5","items":[
                        {"id":"d","name":"日期","type":"date","value":"1773538200000"},
                        {"id":"k","name":"支付方式","type":"list","value":"1","properties":{"items":"[\"现金\",\"公司卡\"]"}},
                        {"id":"m","name":"垫付金额","type":"money","value":"20"},
                        {"id":"w","name":"报销说明","type":"text","value":"去机场接客户，晚高峰绕行三环，比平时多花二十分钟"}]}})"),
                    "单项详情"));
        }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void TestVC::onTestSameNameFile()
{
    // Made on the first tap and then reused, a placeholder included: if the factory is registered
    // later, this TestVC goes on showing the placeholder.
    if (!copyPrompt_)
        copyPrompt_ = QZPlaceholderViewController::screenOrPlaceholder(kNetDiskCopyPromptVC, 0, "同名文件");
    // Only the view is handed over, so copyPrompt_ keeps its controller alive while the prompt
    // shows.
    showCenteredOnDimmer(copyPrompt_->view());
}

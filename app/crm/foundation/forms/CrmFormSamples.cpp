/*
 * Gives three sample screens: a form with many row types, a form of a demo customer loaded from
 * remote, and a toolbar for charts. registerCrmFormSampleScreens ties them to their names. The
 * form screens take their editing and saving from CrmBaseInfoController and add the record and
 * didSaveForm, whose reply has to end in afterSaveForm. CrmFormSampleModel backs both the first
 * form and the toolbar, holding values by key in values_. Replies keep a weak pointer to their
 * screen, so one that has been closed is left alone.
 */
#include "crm/foundation/forms/CrmFormSamples.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/foundation/CrmToolbar.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/foundation/RunLoop.h"

CrmFormSampleRow::CrmFormSampleRow(std::initializer_list<std::pair<const char*, GNValue>> entries)
{
    GNFieldDict d;
    for (const auto& [k, v] : entries)
        d[k] = v;
    value = GNValue::dictionary(std::move(d));
}

GNValue crmSampleTexts(std::initializer_list<const char*> items)
{
    GNValue::List list;
    for (const char* t : items)
        list.push_back(GNValue::text(t));
    return GNValue::list(std::move(list));
}

const GNFieldTable& CrmFormSampleModel::fieldTable() const
{
    // Made at the first call and shared by all models. It names no row keys, so the values of the
    // rows are kept through valueForUndefinedKey and setValueForUndefinedKey.
    static const GNFieldTable table("CrmFormSampleModel", nullptr);
    return table;
}

std::optional<GNValue::List> CrmFormSampleModel::fields() const
{
    using V = GNValue;
    // Each row finds its value in the model by its "key", so a new row needs no member of its own.
    // The last row shows the way through the one-field editor: its "editForm:" action reaches
    // editForm, which finds neither options nor a date type and opens the editor with a limit of
    // 50.
    return GNValue::List {
        CrmFormSampleRow({ { "key", V::text("name") }, { "title", V::text("名称") }, { "type", V::text("text") },
            { "placeholder", V::text("必填") }, { "maxLength", V::integer(10) } }),
        CrmFormSampleRow({ { "key", V::text("amount") }, { "title", V::text("金额") }, { "type", V::text("number") },
            { "placeholder", V::text("请输入") } }),
        CrmFormSampleRow({ { "key", V::text("count") }, { "title", V::text("数量") }, { "type", V::text("integer") } }),
        CrmFormSampleRow({ { "key", V::text("mail") }, { "title", V::text("邮箱") }, { "type", V::text("email") } }),
        CrmFormSampleRow({ { "key", V::text("note") }, { "title", V::text("说明") }, { "type", V::text("longtext") },
            { "placeholder", V::text("多行文字") }, { "maxLength", V::integer(200) } }),
        CrmFormSampleRow({ { "key", V::text("vip") }, { "title", V::text("重要客户") }, { "type", V::text("boolean") },
            { "header", V::text("") } }),
        CrmFormSampleRow({ { "key", V::text("visits") }, { "title", V::text("拜访次数") }, { "type", V::text("float") },
            { "cell", V::text("GNFormStepperCell") }, { "stepper.maximumValue", V::integer(10) } }),
        CrmFormSampleRow({ { "key", V::text("chance") }, { "title", V::text("把握") }, { "type", V::text("float") },
            { "cell", V::text("GNFormSliderCell") } }),
        CrmFormSampleRow({ { "key", V::text("day") }, { "title", V::text("日期") }, { "type", V::text("date") },
            { "placeholder", V::text("请选择") }, { "header", V::text("") } }),
        CrmFormSampleRow({ { "key", V::text("time") }, { "title", V::text("时间") }, { "type", V::text("time") } }),
        CrmFormSampleRow({ { "key", V::text("meeting") }, { "title", V::text("会面") }, { "type", V::text("datetime") } }),
        CrmFormSampleRow({ { "key", V::text("grade") }, { "title", V::text("级别") }, { "type", V::text("option") },
            { "cell", V::text("GNFormOptionPickerCell") },
            { "options", crmSampleTexts({ "A", "B", "C" }) }, { "placeholder", V::text("无") }, { "header", V::text("") } }),
        CrmFormSampleRow({ { "key", V::text("stage") }, { "title", V::text("阶段") }, { "type", V::text("option") },
            { "cell", V::text("GNFormOptionSegmentsCell") },
            { "options", crmSampleTexts({ "初访", "意向", "签约" }) } }),
        CrmFormSampleRow({ { "key", V::text("source") }, { "title", V::text("来源") },
            { "options", crmSampleTexts({ "展会", "网络", "介绍" }) }, { "class", V::text("NSString") } }),
        CrmFormSampleRow({ { "key", V::text("tags") }, { "title", V::text("标签") }, { "type", V::text("mutipleOption") },
            { "options", crmSampleTexts({ "老客户", "大客户", "本地", "外地" }) }, { "class", V::text("NSArray") } }),
        CrmFormSampleRow({ { "key", V::text("photo") }, { "title", V::text("照片") }, { "type", V::text("image") },
            { "header", V::text("") } }),
        CrmFormSampleRow({ { "key", V::text("owner") }, { "title", V::text("负责人") }, { "type", V::text("label") },
            { "header", V::text("") } }),
        CrmFormSampleRow({ { "key", V::text("remark") }, { "title", V::text("备忘") }, { "type", V::text("label2edit") },
            { "action", V::text("editForm:") }, { "maxLength", V::integer(50) } }),
    };
}

// A stored value comes first. "owner" alone has a default text, so its label shows something
// before anything was set, and again after its entry is erased; other keys give an empty GNValue.
GNValue CrmFormSampleModel::valueForUndefinedKey(const std::string& key) const
{
    auto it = values_.find(key);
    if (it != values_.end())
        return it->second;
    return key == "owner" ? GNValue::text("演示用户") : GNValue();
}

void CrmFormSampleModel::setValueForUndefinedKey(const std::string& key, const GNValue& value)
{
    if (value.isNone())
        values_.erase(key);
    else
        values_[key] = value;
}

CrmFormSampleController::CrmFormSampleController()
    : model_(std::make_shared<CrmFormSampleModel>())
{
}

void CrmFormSampleController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    setTitle("全部表单行");
}

void CrmFormSampleController::didSaveForm()
{
    std::weak_ptr<CrmFormSampleController> weak = std::static_pointer_cast<CrmFormSampleController>(shared_from_this());
    // Nothing is sent; the reply is posted to the main loop so that saveForm has returned before
    // afterSaveForm ends the save, as with a real server.
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock()) {
            AlertBox::showMessage("保存成功", 2);
            self->afterSaveForm(true);
        }
    });
}

// --- The demo customer ---

CrmCustomerFormDemoController::CrmCustomerFormDemoController(std::shared_ptr<CrmCustomer> customer)
    : customer_(std::move(customer))
{
}

// The same object on each call, so edits made in the rows are in the customer that didSaveForm
// sends.
std::shared_ptr<GNForm> CrmCustomerFormDemoController::form() { return customer_; }

void CrmCustomerFormDemoController::setCustomer(std::shared_ptr<CrmCustomer> customer)
{
    customer_ = std::move(customer);
    // Before the view loads the customer is only kept, and viewDidLoad builds the form from it.
    // Afterwards reloadData builds it again and takes new first values for the leave question.
    if (isViewLoaded())
        reloadData();
}

void CrmCustomerFormDemoController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    const auto style = formStyle();
    setTitle(style == 0 ? "新建客户" : (style == 1 ? "编辑客户" : "客户资料"));
}

void CrmCustomerFormDemoController::didSaveForm()
{
    std::weak_ptr<CrmCustomerFormDemoController> weak
        = std::static_pointer_cast<CrmCustomerFormDemoController>(shared_from_this());
    // Needs a customer, as customer_ is dereferenced. Both replies end in afterSaveForm, which
    // frees the form for the next save; if the screen is gone by then, neither does anything.
    CrmCustomerDic::saveCustomerToRemote(*customer_,
        [weak](const Json&) {
            if (auto self = weak.lock()) {
                AlertBox::showMessage("保存成功", 2);
                self->afterSaveForm(true);
            }
        },
        [weak](const std::string& message, const std::string&) {
            if (auto self = weak.lock()) {
                AlertBox::showMessage(message.empty() ? "保存失败" : message, 2);
                self->afterSaveForm(false);
            }
        });
}

std::shared_ptr<CrmCustomerFormDemoController> CrmCustomerFormDemoController::openForDemoCustomer(const std::string& choice)
{
    // The screen is returned with an empty customer, which the loaded one replaces through
    // setCustomer when the reply comes. If loading fails, a message is shown and the empty
    // customer stays.
    auto screen = std::make_shared<CrmCustomerFormDemoController>(std::make_shared<CrmCustomer>());
    std::weak_ptr<CrmCustomerFormDemoController> weak = screen;
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(kCrmDemoFormCustomerId,
        [weak, choice](const std::shared_ptr<CrmCustomer>& loaded) {
            auto self = weak.lock();
            if (!self || !loaded)
                return;
            if (choice == "新建") {
                // Only the loaded customer's custom fields are passed on, so the new record can
                // have the custom rows without being that customer.
                self->setCustomer(CrmBaseModel::initWithCustomFields<CrmCustomer>(loaded->customFields()));
            } else if (choice == "查看") {
                // The operations are emptied on a copy, so the loaded customer keeps its own.
                auto copy = std::static_pointer_cast<CrmCustomer>(loaded->copyWithZone());
                copy->setOperations(std::vector<std::string> {});
                self->setCustomer(copy);
            } else {
                self->setCustomer(loaded);
            }
        },
        [](const std::string& message, const std::string&) { AlertBox::showMessage(message, 2); });
    return screen;
}

// --- The chart toolbar ---

class CrmToolbarSampleController::Owner : public CrmToolbarDelegate {
public:
    // Weak because the screen owns this object through owner_; a strong pointer would keep both
    // alive for good.
    std::weak_ptr<CrmToolbarSampleController> screen;
    void toolbarValueDidChanged(CrmToolbar&) override
    {
        if (auto s = screen.lock())
            s->showValues();
    }
};

CrmToolbarSampleController::CrmToolbarSampleController()
    : model_(std::make_shared<CrmFormSampleModel>())
    , owner_(std::make_shared<Owner>())
{
    // The date items find values in the model from the start: in 2030 "year" and "rankYear" hold
    // 2030 and "rankMonth" holds 3.
    const int year = CrmToolbarItemDateYear::currentYear();
    model_->setValueForKey("year", GNValue::integer(year));
    model_->setValueForKey("rankYear", GNValue::integer(year));
    model_->setValueForKey("rankMonth", GNValue::integer(3));
}

void CrmToolbarSampleController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("图表筛选栏");
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    // Done here and not in the constructor, since shared_from_this works only once a shared_ptr
    // owns the screen. It comes before setDelegate, so a change reported from then on finds its
    // screen.
    owner_->screen = std::static_pointer_cast<CrmToolbarSampleController>(shared_from_this());
    // A view without a width yet counts as 320 wide, which makes the label 290 wide.
    const double width = view()->bounds().width() > 0 ? view()->bounds().width() : 320;
    values_ = std::make_shared<platform::Label>(platform::Rect(15, 120, width - 30, 200));
    values_->setNumberOfLines(0);
    values_->setFont(platform::Font::systemFont(14));
    view()->addSubview(values_);
    toolbar_ = CrmToolbar::create(platform::Rect(0, 0, width, 40));
    toolbar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    view()->addSubview(toolbar_);
    toolbar_->setDelegate(owner_);
    auto field = [](GNValue key, const char* type) {
        return GNFieldDict { { "key", std::move(key) }, { "type", GNValue::text(type) } };
    };
    // An item's key is one model key or, for "dateYearAndMonth", a dictionary that ties its year
    // to "rankYear" and its month to "rankMonth".
    toolbar_->setFields({ { field(GNValue::text("year"), "dateYear"), model_ },
        { field(GNValue::dictionary({ { "year", GNValue::text("rankYear") }, { "month", GNValue::text("rankMonth") } }),
              "dateYearAndMonth"), model_ },
        { field(GNValue::text("users"), "users"), model_ },
        { field(GNValue::text("isAsc"), "rankingOrder"), model_ },
        { field(GNValue::text("pieValues"), "pieType"), model_ } });
}

void CrmToolbarSampleController::showValues()
{
    if (!values_)
        return;
    std::string text;
    for (const char* key : { "year", "rankYear", "rankMonth", "isAsc", "pieValues" })
        text += std::string(key) + "：" + model_->valueForKey(key).textForm() + "\n";
    // For "users" the number of entries is shown instead of the values: two chosen users give
    // "users：2人".
    text += "users：" + std::to_string(model_->valueForKey("users").count()) + "人";
    values_->setText(text);
}

// Has to run before a screen is opened by one of these names. Only the customer screen uses its
// argument, which decides between a new customer, a copy to view and the loaded customer itself;
// the other two ignore it.
void registerCrmFormSampleScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>(kCrmToolbarSampleScreen,
        [](const std::string&) { return std::make_shared<CrmToolbarSampleController>(); });
    ScreenFactoryRegistry::registerFactory<std::string>(kCrmFormSampleScreen,
        [](const std::string&) { return std::make_shared<CrmFormSampleController>(); });
    ScreenFactoryRegistry::registerFactory<std::string>(kCrmCustomerFormDemoScreen,
        [](const std::string& choice) { return CrmCustomerFormDemoController::openForDemoCustomer(choice); });
}

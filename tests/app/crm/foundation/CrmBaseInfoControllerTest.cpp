#include "crm/foundation/forms/CrmBaseInfoController.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/QZGetTextViewController.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/forms/CrmFormSamples.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormTextFieldCell.h"
#include "crm/foundation/views/CrmFoundationScreens.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/Polling.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestService;

std::shared_ptr<CrmCustomer> storedCustomer(bool editable)
{
    Json dict { { "id", 7001 }, { "name", "星河贸易" }, { "phone", "021-5555" } };
    dict["operations"] = editable ? Json::array({ "CUSTOMER_EDIT" }) : Json::array();
    return std::make_shared<CrmCustomer>(dict);
}

class CrmBaseInfoControllerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        registerCrmFoundationScreens();
        QZGetTextViewController::resetForTesting();
        window->makeKeyAndVisible();
    }
    void TearDown() override { AlertBox::removeBoxes(); }

    template<class T>
    std::shared_ptr<T> show(std::shared_ptr<T> screen)
    {
        auto nav = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(nav);
        driver.settle();
        nav->pushViewController(screen, false);
        driver.settle();
        return screen;
    }
    std::vector<std::shared_ptr<GNFormField>> rows(CrmBaseInfoController& screen)
    {
        std::vector<std::shared_ptr<GNFormField>> out;
        screen.formController()->enumerateFieldsWithBlock([&out](const std::shared_ptr<GNFormField>& f, const GNValue&) { out.push_back(f); });
        return out;
    }
    std::shared_ptr<platform::AlertController> shownAlert() const
    {
        return std::dynamic_pointer_cast<platform::AlertController>(driver.presentedController());
    }
    bool waitFor(const std::function<bool()>& condition)
    {
        return testsupport::runUntil([&] {
            driver.settle();
            return condition();
        });
    }
    std::size_t sentTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& s : crm.sent())
            if (s.path == path)
                ++n;
        return n;
    }
    std::shared_ptr<GNFormTextFieldCell> textCellTitled(const std::string& title)
    {
        return std::dynamic_pointer_cast<GNFormTextFieldCell>(driver.findIf([&title](const platform::View& v) {
            auto* cell = dynamic_cast<const GNFormTextFieldCell*>(&v);
            return cell && cell->field() && cell->field()->title() == title;
        }));
    }

    testsupport::VirtualClock clock;
    FakeRestService service;
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

TEST_F(CrmBaseInfoControllerTest, TheCustomerFormInEachStyleHasItsRowsTypesAndSaveButton)
{
    struct Case {
        const char* name;
        std::shared_ptr<CrmCustomer> customer;
        const char* textType;
        bool saveButton;
    };
    const Case cases[] {
        { "new", std::make_shared<CrmCustomer>(), "longtext", true },
        { "editable", storedCustomer(true), "label2edit", false },
        { "read-only", storedCustomer(false), "label", false },
    };
    for (const auto& c : cases) {
        auto screen = show(std::make_shared<CrmCustomerFormDemoController>(c.customer));
        auto fields = rows(*screen);
        ASSERT_GE(fields.size(), 7u) << c.name;
        const char* titles[] { "客户名称", "电话", "传真", "网址", "地址", "邮编" };
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(fields[i]->title(), titles[i]) << c.name;
            EXPECT_EQ(fields[i]->type(), c.textType) << c.name;
            EXPECT_TRUE(fields[i]->isTitleUp());
        }
        EXPECT_EQ(fields[0]->placeholder(), GNValue::text("必填")) << c.name;
        EXPECT_EQ(static_cast<bool>(screen->navigationItem().rightBarButtonItem()), c.saveButton) << c.name;
        EXPECT_TRUE(screen->formController()->unansweredActions().empty()) << c.name;
        EXPECT_TRUE(driver.isShown("客户名称")) << c.name;
    }
}

TEST_F(CrmBaseInfoControllerTest, ASecondSaveWhileOneRunsSendsNothing)
{
    auto gate = crm.hold("POST", "customer/create");
    auto customer = std::make_shared<CrmCustomer>();
    customer->setName("星河贸易");
    auto screen = show(std::make_shared<CrmCustomerFormDemoController>(customer));
    screen->tapRightBtn();
    ASSERT_TRUE(waitFor([&] { return sentTo("customer/create") == 1; }));
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(screen->rightButton()->isEnabled());
    screen->tapRightBtn();
    screen->saveForm();
    gate->release();
    ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
    driver.wait(1);
    EXPECT_EQ(sentTo("customer/create"), 1u);
    EXPECT_TRUE(screen->rightButton()->isEnabled());
    // After the end of the first, the next save goes out.
    screen->tapRightBtn();
    ASSERT_TRUE(waitFor([&] { return sentTo("customer/create") == 2; }));
}

TEST_F(CrmBaseInfoControllerTest, AnInlineSaveClosesTheEditorOnSuccessAndRestoresOnFailure)
{
    crm.route("POST", "customer/7001/update", CrmRoutes::success(Json::object()));
    auto customer = storedCustomer(true);
    auto screen = show(std::make_shared<CrmCustomerFormDemoController>(customer));
    ASSERT_TRUE(driver.tap("电话"));
    auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(driver.topController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->myText(), "021-5555");
    editor->setMyText("021-6666");
    editor->save();
    ASSERT_TRUE(waitFor([&] { return driver.topController() == screen; }));
    EXPECT_EQ(customer->phone(), "021-6666");
    EXPECT_EQ(sentTo("customer/7001/update"), 1u);
    EXPECT_EQ(crm.sent().back().body().value("phone", ""), "021-6666");

    // A refused save puts the old value back and leaves the editor open
    // with the typed text, ready to send again.
    crm.fail("POST", "customer/7001/update", "500", "电话格式不对");
    ASSERT_TRUE(driver.tap("电话"));
    editor = std::dynamic_pointer_cast<QZGetTextViewController>(driver.topController());
    ASSERT_TRUE(editor);
    editor->setMyText("abc");
    editor->save();
    ASSERT_TRUE(waitFor([&] { return !screen->isSaving() && sentTo("customer/7001/update") == 2; }));
    EXPECT_EQ(driver.topController(), editor);
    EXPECT_EQ(editor->myText(), "abc");
    EXPECT_EQ(customer->phone(), "021-6666");
    EXPECT_TRUE(editor->sendButton()->isEnabled());
    driver.wait(1);  // the editor takes sends closer together than half a second as one
    editor->save();
    ASSERT_TRUE(waitFor([&] { return driver.topController() == screen; }));
    EXPECT_EQ(customer->phone(), "abc");
}

TEST_F(CrmBaseInfoControllerTest, AReplyAfterTheEditorWentLeavesTheFormOpen)
{
    auto gate = crm.hold("POST", "customer/7001/update");
    auto customer = storedCustomer(true);
    auto screen = show(std::make_shared<CrmCustomerFormDemoController>(customer));
    ASSERT_TRUE(driver.tap("电话"));
    auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(driver.topController());
    ASSERT_TRUE(editor);
    editor->setMyText("021-7777");
    editor->save();
    ASSERT_TRUE(waitFor([&] { return sentTo("customer/7001/update") == 1; }));
    editor->navigationController()->popViewController(false);
    editor.reset();
    driver.settle();
    ASSERT_EQ(driver.topController(), screen);
    gate->release();
    ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
    EXPECT_EQ(driver.topController(), screen) << "the success closes only the editor, never the form";
}

TEST_F(CrmBaseInfoControllerTest, TypingPastTheLimitCutsAndNumbersAreCleaned)
{
    auto screen = show(std::make_shared<CrmFormSampleController>());
    auto name = textCellTitled("名称");
    ASSERT_TRUE(name);
    ASSERT_TRUE(driver.typeInto(name->textField(), "星河贸易有限公司上海分公"));
    EXPECT_EQ(name->textField()->text(), "星河贸易有限公司上海");
    EXPECT_EQ(screen->form()->valueForKey("name"), GNValue::text("星河贸易有限公司上海"));
    EXPECT_NE(driver.toastText().find("名称不能超过10个字"), std::string::npos) << driver.toastText();
    // Return moves on to the next row.
    EXPECT_EQ(name->textField()->returnKeyType(), platform::ReturnKeyType::Next);
    driver.pressReturn();
    auto amount = textCellTitled("金额");
    ASSERT_TRUE(amount);
    EXPECT_TRUE(amount->textField()->isFirstResponder());
    driver.type("1,234.5");
    EXPECT_EQ(screen->form()->valueForKey("amount").asDouble(), 1234.5);
    auto count = textCellTitled("数量");
    ASSERT_TRUE(driver.typeInto(count->textField(), "12ab"));
    EXPECT_EQ(count->textField()->text(), "12");
    ASSERT_TRUE(driver.typeInto(amount->textField(), "12."));
    EXPECT_EQ(amount->textField()->text(), "12.");
}

TEST_F(CrmBaseInfoControllerTest, LeavingANewRecordWithChangesAsksFirst)
{
    auto screen = show(std::make_shared<CrmFormSampleController>());
    // No change: the back button leaves at once.
    auto name = textCellTitled("名称");
    ASSERT_TRUE(driver.typeInto(name->textField(), "星河"));
    // The text still being typed counts.
    ASSERT_TRUE(driver.tap("返回"));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), CrmBaseInfoController::kLeaveQuestion);
    ASSERT_TRUE(driver.answerAlert("取消"));
    EXPECT_EQ(driver.topController(), screen);
    ASSERT_TRUE(driver.tap("返回"));
    ASSERT_TRUE(driver.answerAlert("确定"));
    EXPECT_NE(driver.topController(), screen);

    auto untouched = show(std::make_shared<CrmFormSampleController>());
    ASSERT_TRUE(driver.tap("返回"));
    EXPECT_FALSE(shownAlert());
    EXPECT_NE(driver.topController(), untouched);
}

TEST_F(CrmBaseInfoControllerTest, MultipleChoiceCountsItsOptionsAndWritesThemOnConfirm)
{
    auto screen = show(std::make_shared<CrmFormSampleController>());
    std::optional<platform::IndexPath> tags;
    for (const auto& f : rows(*screen))
        if (f->key() == "tags")
            tags = screen->formController()->indexPathForField(*f);
    ASSERT_TRUE(tags);
    ASSERT_TRUE(driver.scrollTableToRow(*screen->tableView(), *tags));
    ASSERT_TRUE(driver.tap("标签"));
    auto options = std::dynamic_pointer_cast<GNFormViewController>(driver.topController());
    ASSERT_TRUE(options);
    ASSERT_TRUE(options->okButton());
    EXPECT_EQ(options->okButton()->title(), "确定");
    ASSERT_TRUE(driver.tap("老客户"));
    ASSERT_TRUE(driver.tap("本地"));
    EXPECT_EQ(options->okButton()->title(), "确定(2)");
    ASSERT_TRUE(driver.tap("本地"));
    EXPECT_EQ(options->okButton()->title(), "确定(1)");
    ASSERT_TRUE(driver.tap("外地"));
    ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(options->okButton())));
    EXPECT_EQ(driver.topController(), screen);
    EXPECT_EQ(screen->form()->valueForKey("tags"), GNValue::list({ GNValue::text("老客户"), GNValue::text("外地") }));
}

} // namespace

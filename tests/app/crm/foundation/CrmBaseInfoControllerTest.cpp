/*
 * Drives CRM form screens the way a user would, against a fake server. The fixture's show() puts a
 * screen on a fresh navigation stack in the window, and the driver then taps and types. Cells
 * write what they are given into the form's model, and saves go out to canned routes whose
 * requests can be counted. Since replies and layout finish later, tests settle the driver or poll
 * with waitFor() before they check. Camera settings and screen factories are set through static
 * calls, so the tests that change them put them back at the end.
 */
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
#include "crm/foundation/forms/GNFormTextViewCell.h"
#include "crm/foundation/forms/GNFormImagePickerCell.h"
#include "crm/foundation/forms/GnFormNoteCell.h"
#include "KeyedModel.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/graphics/Image.h"
#include "crm/foundation/views/CrmFoundationScreens.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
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

// A form of the given rows over a keyed model, in the given style.
class RowsForm : public CrmBaseInfoController {
public:
    // The style is fixed for the life of the form. The tests here use 0 and 1 for forms that can
    // be changed and 2 for one that is only shown.
    RowsForm(GNValue::List rows, std::int64_t style)
        : model_(std::make_shared<StyledModel>(std::move(rows), style))
    {
    }
    std::shared_ptr<GNForm> form() override { return model_; }
    // Empty because these tests look at the rows and their values and have nothing to do after a
    // save.
    void didSaveForm() override { }
    // Lets a test set values behind the form's back. Once the rows are on screen, such a change
    // needs a reloadData() on the form controller to show.
    crmtest::KeyedModel& model() { return *model_; }

private:
    // Adds only the style to the keyed model, so rows and values behave as in any other form over
    // that model.
    struct StyledModel : crmtest::KeyedModel {
        StyledModel(GNValue::List rows, std::int64_t style) : KeyedModel(std::move(rows)), style(style) { }
        std::int64_t formStyle() const override { return style; }
        std::int64_t style;
    };
    std::shared_ptr<StyledModel> model_;
};

// A customer the server already knows. Its id puts 7001 into the update path, and the operations
// list decides whether the rows can be edited: with CUSTOMER_EDIT they are "label2edit", with an
// empty list plain "label".
std::shared_ptr<CrmCustomer> storedCustomer(bool editable)
{
    Json dict { { "id", 7001 }, { "name", "星河贸易" }, { "phone", "021-5555" } };
    dict["operations"] = editable ? Json::array({ "CUSTOMER_EDIT" }) : Json::array();
    return std::make_shared<CrmCustomer>(dict);
}

class CrmBaseInfoControllerTest : public apptest::AppTest {
protected:
    // The fake server and the token come first, so that they are in place before any screen can
    // send a request.
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        registerCrmFoundationScreens();
        QZGetTextViewController::resetForTesting();
        window->makeKeyAndVisible();
    }
    // Message boxes are managed by static calls and do not belong to the fixture, so they are
    // removed here to keep one test's message out of the next one's toast checks.
    void TearDown() override { AlertBox::removeBoxes(); }

    // Pushes the screen over a blank root, which gives the back button somewhere to go. Each call
    // installs a new navigation stack as the window's root, so a loop can show one screen after
    // another. It returns the pointer it was given, which tests later compare with the driver's
    // top controller to see whether the screen was left.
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
    // Flattens the form's fields into one list in the order they are enumerated, so a test can
    // address rows by position without knowing their sections.
    std::vector<std::shared_ptr<GNFormField>> rows(CrmBaseInfoController& screen)
    {
        std::vector<std::shared_ptr<GNFormField>> out;
        screen.formController()->enumerateFieldsWithBlock([&out](const std::shared_ptr<GNFormField>& f, const GNValue&) { out.push_back(f); });
        return out;
    }
    // Null both when nothing is presented and when the presented screen is not an alert, so a test
    // can use it to assert that no question was asked.
    std::shared_ptr<platform::AlertController> shownAlert() const
    {
        return std::dynamic_pointer_cast<platform::AlertController>(driver.presentedController());
    }
    // Settles the screens before each look at the condition, because replies and transitions only
    // take effect while the driver runs. Callers assert on the result, so a condition that is not
    // met fails at the point of waiting.
    bool waitFor(const std::function<bool()>& condition)
    {
        return testsupport::runUntil([&] {
            driver.settle();
            return condition();
        });
    }
    // Counts over the whole test and compares the path alone, not the method. A second save to the
    // same path is therefore seen as 2, not as another 1.
    std::size_t sentTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& s : crm.sent())
            if (s.path == path)
                ++n;
        return n;
    }
    // Finds the cell by its field's title among the views of the window, and gives null if there
    // is none. Ask again after a rebuild of the rows, since an earlier pointer may then be to a
    // cell that is no longer shown.
    std::shared_ptr<GNFormTextFieldCell> textCellTitled(const std::string& title)
    {
        return std::dynamic_pointer_cast<GNFormTextFieldCell>(driver.findIf([&title](const platform::View& v) {
            auto* cell = dynamic_cast<const GNFormTextFieldCell*>(&v);
            return cell && cell->field() && cell->field()->title() == title;
        }));
    }

    testsupport::VirtualClock clock;
    // Must stay declared before the routes, which are built from it; members are initialised in
    // the order of their declaration. The same holds for the window and the driver below.
    FakeRestService service;
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// A new customer is typed straight into the rows and saved as a whole, hence the save button. A
// stored one has none: its rows open an editor that saves each value by itself, or are plain
// labels if the user may not edit.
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
        // Six titled rows are checked by index below, and the form must have at least one more
        // after them. Stopping here also keeps the indexing inside the list.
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

// The first reply is held back so that the save stays under way for as long as the test needs.
// Both ways in are tried meanwhile, the button's action and saveForm() itself, because disabling
// the button alone would not stop a direct call.
TEST_F(CrmBaseInfoControllerTest, ASecondSaveWhileOneRunsSendsNothing)
{
    auto gate = crm.hold("POST", "customer/create");
    auto customer = std::make_shared<CrmCustomer>();
    // The name row is marked as required, so it is filled to let the save go out.
    customer->setName("星河贸易");
    auto screen = show(std::make_shared<CrmCustomerFormDemoController>(customer));
    screen->tapRightBtn();
    // Waits until the request has reached the service; only then is a save certain to be running
    // when the next ones are tried.
    ASSERT_TRUE(waitFor([&] { return sentTo("customer/create") == 1; }));
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(screen->rightButton()->isEnabled());
    screen->tapRightBtn();
    screen->saveForm();
    gate->release();
    ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
    // Gives a wrongly queued second request time to show up. Counting right after the first reply
    // could pass merely by being early.
    driver.wait(1);
    EXPECT_EQ(sentTo("customer/create"), 1u);
    EXPECT_TRUE(screen->rightButton()->isEnabled());
    // After the end of the first, the next save goes out.
    screen->tapRightBtn();
    // The count reaches 2 only if the end of the first save cleared the running state.
    ASSERT_TRUE(waitFor([&] { return sentTo("customer/create") == 2; }));
}

// The edit goes through the customer object: the editor starts from its value, the new text is set
// and sent, and a failure has to bring the former value back. The phone runs from 021-5555 to
// 021-6666, stays there when "abc" is refused, and becomes "abc" when the resend succeeds.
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
    // The success itself closes the editor; the test does nothing to leave it.
    ASSERT_TRUE(waitFor([&] { return driver.topController() == screen; }));
    EXPECT_EQ(customer->phone(), "021-6666");
    EXPECT_EQ(sentTo("customer/7001/update"), 1u);
    // Looks at the last request's body, to make sure the new number was sent and not just set on
    // the local customer.
    EXPECT_EQ(crm.sent().back().body().value("phone", ""), "021-6666");

    // A refused save puts the old value back and leaves the editor open
    // with the typed text, ready to send again.
    crm.fail("POST", "customer/7001/update", "500", "电话格式不对");
    ASSERT_TRUE(driver.tap("电话"));
    editor = std::dynamic_pointer_cast<QZGetTextViewController>(driver.topController());
    ASSERT_TRUE(editor);
    editor->setMyText("abc");
    editor->save();
    // Both parts are needed: isSaving() is also false before the save has begun, and the count
    // alone would be reached while the reply is still on its way.
    ASSERT_TRUE(waitFor([&] { return !screen->isSaving() && sentTo("customer/7001/update") == 2; }));
    EXPECT_EQ(driver.topController(), editor);
    EXPECT_EQ(editor->myText(), "abc");
    // The value restored is the one from the last successful save, not the one the customer was
    // first loaded with.
    EXPECT_EQ(customer->phone(), "021-6666");
    EXPECT_TRUE(editor->sendButton()->isEnabled());
    driver.wait(1);  // the editor takes sends closer together than half a second as one
    editor->save();
    // The refusal applied to one request only, so this resend meets the success route set at the
    // start.
    ASSERT_TRUE(waitFor([&] { return driver.topController() == screen; }));
    EXPECT_EQ(customer->phone(), "abc");
}

// The user leaves the editor while its save is still waiting for the reply. When the reply comes,
// the form is on top, and a handler that simply popped the top screen would close the wrong one.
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
    // Drops the test's own reference as well, so that it does not keep the editor alive after the
    // pop and hide a handler that relies on it.
    editor.reset();
    driver.settle();
    ASSERT_EQ(driver.topController(), screen);
    gate->release();
    // The end of the save shows that the late reply was handled; before that, the check on the top
    // screen would prove nothing.
    ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
    EXPECT_EQ(driver.topController(), screen) << "the success closes only the editor, never the form";
}

TEST_F(CrmBaseInfoControllerTest, TypingPastTheLimitCutsAndNumbersAreCleaned)
{
    auto screen = show(std::make_shared<CrmFormSampleController>());
    auto name = textCellTitled("名称");
    ASSERT_TRUE(name);
    // Twelve characters against a limit of ten, so the last two, "分公", are cut from the field and
    // from the stored value alike.
    ASSERT_TRUE(driver.typeInto(name->textField(), "星河贸易有限公司上海分公"));
    EXPECT_EQ(name->textField()->text(), "星河贸易有限公司上海");
    EXPECT_EQ(screen->form()->valueForKey("name"), GNValue::text("星河贸易有限公司上海"));
    EXPECT_NE(driver.toastText().find("名称不能超过10个字"), std::string::npos) << driver.toastText();
    // Return moves on to the next row.
    EXPECT_EQ(name->textField()->returnKeyType(), platform::ReturnKeyType::Next);
    driver.pressReturn();
    auto amount = textCellTitled("金额");
    ASSERT_TRUE(amount);
    // The amount follows the name in the form, so Return must have moved the focus here. The next
    // text is typed without touching the field for that reason.
    EXPECT_TRUE(amount->textField()->isFirstResponder());
    driver.type("1,234.5");
    // The grouping comma is dropped before the number is read: "1,234.5" becomes 1234.5.
    EXPECT_EQ(screen->form()->valueForKey("amount").asDouble(), 1234.5);
    auto count = textCellTitled("数量");
    ASSERT_TRUE(driver.typeInto(count->textField(), "12ab"));
    // The count row takes whole numbers, and the letters are removed as they are typed.
    EXPECT_EQ(count->textField()->text(), "12");
    ASSERT_TRUE(driver.typeInto(amount->textField(), "12."));
    // A trailing point has to survive the cleaning. If it were removed at once, nobody could type
    // the decimals that come after it.
    EXPECT_EQ(amount->textField()->text(), "12.");
}

// A Chinese keyboard holds pinyin as marked text until a candidate is
// chosen: the limit counts the chosen characters, never the pinyin.
TEST_F(CrmBaseInfoControllerTest, LengthCutsWaitForTheInputMethodToConfirm)
{
    auto screen = show(std::make_shared<CrmFormSampleController>());
    auto name = textCellTitled("名称");
    ASSERT_TRUE(name);
    // Nine of the ten characters allowed, which leaves room for exactly one more.
    ASSERT_TRUE(driver.typeInto(name->textField(), "星河贸易有限公司上"));
    ASSERT_TRUE(driver.compose("h"));
    ASSERT_TRUE(driver.compose("hai"));
    // The field now shows twelve characters, three of them pinyin. Cutting here would take letters
    // away from the input method before it could offer a candidate.
    EXPECT_EQ(name->textField()->text(), "星河贸易有限公司上hai");
    EXPECT_EQ(driver.toastText(), "");
    ASSERT_TRUE(driver.type("海"));
    // The chosen character replaces the pinyin and makes ten, just at the limit, so there is no
    // message.
    EXPECT_EQ(name->textField()->text(), "星河贸易有限公司上海");
    EXPECT_EQ(driver.toastText(), "");
    ASSERT_TRUE(driver.compose("fen"));
    EXPECT_EQ(driver.toastText(), "");
    // Confirming an eleventh character is what triggers the cut and the message, not the pinyin
    // shown before it.
    ASSERT_TRUE(driver.type("分"));
    EXPECT_EQ(name->textField()->text(), "星河贸易有限公司上海");
    EXPECT_EQ(screen->form()->valueForKey("name"), GNValue::text("星河贸易有限公司上海"));
    EXPECT_NE(driver.toastText().find("名称不能超过10个字"), std::string::npos) << driver.toastText();
    // Clears the message about the name, since the checks on the long text below expect to start
    // without one.
    AlertBox::removeBoxes();

    // Leaving with pinyin still held takes it as shown, cut to the limit of
    // the long text.
    auto note = std::dynamic_pointer_cast<GNFormTextViewCell>(driver.findIf([](const platform::View& v) {
        auto* cell = dynamic_cast<const GNFormTextViewCell*>(&v);
        return cell && cell->field() && cell->field()->title() == "说明";
    }));
    ASSERT_TRUE(note);
    // Typing nothing is meant only to put the focus into the text view; the 198 characters are
    // then set directly.
    ASSERT_TRUE(driver.typeInto(note->textView(), ""));
    std::string long198;
    for (int i = 0; i < 198; ++i)
        long198 += "字";
    note->textView()->setText(long198);
    // 198 characters plus eight letters make 206, over the limit of 200, yet nothing is cut while
    // the letters are still marked.
    ASSERT_TRUE(driver.compose("zhongwen"));
    EXPECT_EQ(note->textView()->text(), long198 + "zhongwen");
    EXPECT_EQ(driver.toastText(), "");
    ASSERT_TRUE(driver.tap("返回"));
    EXPECT_FALSE(note->textView()->hasMarkedText());
    // Only the first two letters fit: 198 + 2 = 200.
    EXPECT_EQ(screen->form()->valueForKey("note"), GNValue::text(long198 + "zh"));
    EXPECT_NE(driver.toastText().find("说明不能超过200个字符"), std::string::npos) << driver.toastText();
    // The note now differs from the new record, so going back raises the question about leaving.
    // It is answered here so that no alert is left open.
    ASSERT_TRUE(driver.answerAlert("取消"));
}

// A rebuild of the rows (after a save's answer) while the user is still in a
// row keeps what the row shows, composing included.
TEST_F(CrmBaseInfoControllerTest, ARebuildKeepsTheTextBeingTypedInItsRow)
{
    struct Case {
        const char* name;
        bool saved;
    };
    // afterSaveForm() is called directly, so both outcomes rebuild the rows without a request
    // being sent.
    for (const Case& c : { Case { "after a saved answer", true }, Case { "after a refused answer", false } }) {
        auto screen = show(std::make_shared<CrmFormSampleController>());
        auto name = textCellTitled("名称");
        ASSERT_TRUE(name) << c.name;
        ASSERT_TRUE(driver.typeInto(name->textField(), "星河")) << c.name;
        ASSERT_TRUE(driver.compose("maoyi")) << c.name;
        screen->afterSaveForm(c.saved);
        driver.settle();
        // The pinyin is taken over as ordinary text, because the input method's marked state
        // cannot go on in a rebuilt row.
        EXPECT_EQ(screen->form()->valueForKey("name"), GNValue::text("星河maoyi")) << c.name;
        // Looked up afresh, as the rebuild may have put another cell in place of the one typed
        // into.
        auto rebuilt = textCellTitled("名称");
        ASSERT_TRUE(rebuilt) << c.name;
        EXPECT_EQ(rebuilt->textField()->text(), "星河maoyi") << c.name;
        EXPECT_FALSE(rebuilt->textField()->hasMarkedText()) << c.name;
    }
}

// Goes through the three ways out: changed and cancelled, changed and confirmed, and unchanged.
// The name is typed without leaving its row, so the check for changes has to take in text that is
// still being edited.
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
    // Cancelling must keep the changed form as it was, which the second tap on the back button
    // relies on to get the question again.
    ASSERT_TRUE(driver.answerAlert("取消"));
    EXPECT_EQ(driver.topController(), screen);
    ASSERT_TRUE(driver.tap("返回"));
    ASSERT_TRUE(driver.answerAlert("确定"));
    EXPECT_NE(driver.topController(), screen);

    auto untouched = show(std::make_shared<CrmFormSampleController>());
    ASSERT_TRUE(driver.tap("返回"));
    // An untouched form must not ask. This also guards against values that the form fills in by
    // itself being counted as changes.
    EXPECT_FALSE(shownAlert());
    EXPECT_NE(driver.topController(), untouched);
}

// Taps on the options only change the selection on the option screen and the number on its button.
// The form gets the value when the button is pressed.
TEST_F(CrmBaseInfoControllerTest, MultipleChoiceCountsItsOptionsAndWritesThemOnConfirm)
{
    auto screen = show(std::make_shared<CrmFormSampleController>());
    std::optional<platform::IndexPath> tags;
    // The row is found by its key, and its path is needed to scroll it into sight before it can be
    // tapped.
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
    // A second tap on the same option takes it back, so the number falls from 2 to 1.
    EXPECT_EQ(options->okButton()->title(), "确定(1)");
    ASSERT_TRUE(driver.tap("外地"));
    // Taps the button as a view instead of by its text, since the title changes with the count and
    // is "确定(2)" again by now.
    ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(options->okButton())));
    EXPECT_EQ(driver.topController(), screen);
    // "本地" was chosen and taken back, so it must not appear in the list.
    EXPECT_EQ(screen->form()->valueForKey("tags"), GNValue::list({ GNValue::text("老客户"), GNValue::text("外地") }));
}

} // namespace

// The picture row offers the camera and the library when the device has a
// camera, goes straight to the library when it has none, and shows a
// read-only picture full screen.
TEST_F(CrmBaseInfoControllerTest, APictureRowAsksForItsSourceOrShowsItsPicture)
{
    using V = GNValue;
    // A null answer means no source sheet is expected, either because there is no camera to choose
    // or because the row is read-only.
    struct Case {
        const char* name;
        bool camera;
        bool readOnly;
        const char* answer;  // in the source sheet, if one shows
        bool pickerOpens;
    };
    const Case cases[] {
        { "camera, take a photo", true, false, GNFormImagePickerCell::kTakePhoto, true },
        { "camera, the library", true, false, GNFormImagePickerCell::kPhotoLibrary, true },
        { "camera, cancelled", true, false, GNFormImagePickerCell::kCancel, false },
        { "no camera", false, false, nullptr, true },
        { "read-only", true, true, nullptr, false },
    };
    // Differs from the picture already in the row in size and colour, so the checks can tell a new
    // picture from the old one.
    auto scene = platform::Image::solid({ 40, 30 }, platform::Color::black());
    platform::ImagePickerController::setCameraScene(scene);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, c.camera);
        auto shownPicture = platform::Image::solid({ 20, 20 }, platform::Color::whiteColor());
        auto screen = show(std::make_shared<RowsForm>(GNValue::List { CrmFormSampleRow({ { "key", V::text("photo") },
            { "title", V::text("照片") }, { "type", V::text("image") }, { "readOnly", V::boolean(c.readOnly) } }) }, 0));
        // The picture is put straight into the model after the form was shown, so the rows are
        // reloaded to make the cell pick it up.
        screen->model().values["photo"] = V::image(shownPicture);
        screen->formController()->reloadData();
        driver.settle();
        ASSERT_TRUE(driver.tap("照片"));
        driver.settle();
        // Here the row is read-only while the form's style is not, so the flag of the single row
        // has to be enough to open the viewer instead of a picker.
        if (c.readOnly) {
            EXPECT_TRUE(std::dynamic_pointer_cast<VWImageViewerViewController>(driver.topController()));
            continue;
        }
        if (c.answer) {
            auto sheet = shownAlert();
            ASSERT_TRUE(sheet);
            std::vector<std::string> titles;
            for (const auto& action : sheet->actions())
                titles.push_back(action->title());
            // Written out as text, not through the cell's constants, so that a change of the
            // wording is noticed.
            EXPECT_EQ(titles, (std::vector<std::string> { "Take Photo", "Photo Library", "Cancel" }));
            ASSERT_TRUE(driver.answerAlert(c.answer));
        }
        auto picker = std::dynamic_pointer_cast<platform::ImagePickerController>(driver.presentedController());
        ASSERT_EQ(static_cast<bool>(picker), c.pickerOpens);
        if (!picker) {
            // Cancelling leaves the earlier picture in place and does not clear the value.
            EXPECT_EQ(screen->model().values["photo"].asImage(), shownPicture);
            continue;
        }
        // Without an answer the string is not built, as the && stops at the null pointer, and the
        // library is expected.
        EXPECT_EQ(picker->sourceType(), c.answer && std::string(c.answer) == GNFormImagePickerCell::kTakePhoto
                ? platform::ImagePickerSourceType::Camera : platform::ImagePickerSourceType::PhotoLibrary);
        picker->takePicture();
        // The picker closes by itself once a picture is taken; the value is read after that.
        ASSERT_TRUE(waitFor([&] { return !driver.presentedController(); }));
        EXPECT_EQ(screen->model().values["photo"].asImage(), scene);
    }
    // Availability and scene are set for the whole process, so they are reset for the tests that
    // follow.
    platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, true);
    platform::ImagePickerController::setCameraScene(nullptr);
}

// The remarks row takes up to 8 files from the file picker; more are refused
// with a message, a removed file leaves the value, and a record shown
// read-only removes nothing.
TEST_F(CrmBaseInfoControllerTest, TheNoteRowKeepsAtMostEightFilesAndRemovesThem)
{
    using V = GNValue;
    // Holds the last request to open the picker. It is emptied before a step that may or may not
    // ask again, so its presence proves a new request.
    std::optional<NetDiskFilePickerRequest> asked;
    // Replaces the picker with a blank screen and keeps the request, so the test can play the
    // user's part by calling done() itself. The lambda refers to a local variable, so the factory
    // has to be removed before the test ends.
    ScreenFactoryRegistry::registerFactory<NetDiskFilePickerRequest>("netDiskFilePicker",
        [&asked](const NetDiskFilePickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            asked = request;
            return std::make_shared<platform::ViewController>();
        });
    // Every file gets its own id and name, so the nine are distinct and none can drop out as a
    // duplicate.
    auto fileNamed = [](int i) {
        auto file = std::make_shared<OAFileCenterFile>();
        file->setFileID("F" + std::to_string(i));
        file->setFileName("合同" + std::to_string(i) + ".pdf");
        auto record = std::make_shared<OAFileCenterRecord>();
        record->setFile(file);
        return record;
    };
    const auto noteRow = [](std::int64_t) {
        return GNValue::List { CrmFormSampleRow({ { "key", V::text("remarks") }, { "title", V::text("备注") },
            { "type", V::text("note") } }) };
    };
    auto noteCell = [&] {
        return std::dynamic_pointer_cast<GnFormNoteCell>(driver.findIf([](const platform::View& v) {
            return dynamic_cast<const GnFormNoteCell*>(&v) != nullptr;
        }));
    };

    auto screen = show(std::make_shared<RowsForm>(noteRow(0), 0));
    auto cell = noteCell();
    ASSERT_TRUE(cell);
    int changes = 0;
    cell->valueDidChanged = [&changes](GnFormNoteCell&) { ++changes; };
    cell->addFile();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->maximum, static_cast<unsigned>(GnFormNoteCell::kMaxFiles));
    EXPECT_TRUE(asked->selected.empty());
    // A picker that hands back more than it may still leaves eight.
    std::vector<NetDiskFilePickerRequest::Item> nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back(fileNamed(i));
    asked->done(nine);
    driver.settle();
    // The whole batch counts as one change, however many files it brings.
    EXPECT_EQ(changes, 1);
    auto remarks = screen->model().values["remarks"];
    EXPECT_EQ(remarks["files"].count(), 8u);
    EXPECT_EQ(cell->selectedFiles().size(), 8u);

    asked.reset();
    cell->addFile();
    // The limit is checked twice: here before the picker opens, and above on what the picker hands
    // back.
    EXPECT_FALSE(asked) << "a ninth file is refused before the picker opens";
    EXPECT_NE(driver.toastText().find("最多只能添加8个文档"), std::string::npos) << driver.toastText();
    AlertBox::removeBoxes();

    // The call only accepts the removal. The clock is then moved on and the value polled, since it
    // need not have shrunk by the time the call returns.
    ASSERT_TRUE(cell->didDeleteFileAtIndex(*cell->fileAndPhotoListView(), 0));
    clock.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return screen->model().values["remarks"]["files"].count() == 7u; }));
    EXPECT_EQ(changes, 2);
    cell->addFile();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->selected.size(), 7u) << "the picker starts from the files kept";

    // Shown read-only: nothing is removed or added.
    auto shown = show(std::make_shared<RowsForm>(noteRow(2), 2));
    // Takes over the seven files left in the first form, so there is something that a removal
    // could wrongly take away.
    shown->model().values["remarks"] = screen->model().values["remarks"];
    shown->formController()->reloadData();
    driver.settle();
    auto viewCell = noteCell();
    ASSERT_TRUE(viewCell);
    EXPECT_TRUE(viewCell->isViewMode());
    // The refusal shows both in the return value and in the file count, which stays at seven.
    EXPECT_FALSE(viewCell->didDeleteFileAtIndex(*viewCell->fileAndPhotoListView(), 0));
    EXPECT_EQ(viewCell->selectedFiles().size(), 7u);
    asked.reset();
    viewCell->addImage();
    EXPECT_FALSE(driver.presentedController());
    // The factory writes to a variable of this test and must not outlive it.
    ScreenFactoryRegistry::unregisterFactory("netDiskFilePicker");
}

// The picture and file bar of a record with remarks sits along the bottom;
// the rows end above it, so the last row can be scrolled into sight.
TEST_F(CrmBaseInfoControllerTest, TheLastRowsScrollAboveThePictureAndFileBar)
{
    auto screen = show(std::make_shared<CrmCustomerFormDemoController>(std::make_shared<CrmCustomer>()));
    auto bar = screen->accessoryView();
    ASSERT_TRUE(bar);
    auto table = screen->formController()->tableView();
    ASSERT_TRUE(table);
    // The table has to end where the bar begins. If it ran on beneath the bar, its last row would
    // stay covered even when scrolled to the bottom.
    EXPECT_LE(table->frame().maxY(), bar->frame().y());
    const int section = table->numberOfSections() - 1;
    ASSERT_GE(section, 0);
    const platform::IndexPath last { section, table->numberOfRows(section) - 1 };
    table->scrollToRow(last, platform::TableViewScrollPosition::Bottom, false);
    driver.settle();
    // The row's rectangle is in the table's own coordinates, which move with scrolling, so it is
    // converted to the screen's view to be comparable with the bar. Half a point is allowed for
    // rounding.
    const auto row = table->convertRect(table->rectForRow(last), screen->view().get());
    EXPECT_LE(row.maxY(), bar->frame().y() + 0.5);
}

// A row that opens a wheel or a date picker in the keyboard's place stays in
// sight above it, wherever the table was scrolled to.
TEST_F(CrmBaseInfoControllerTest, ARowThatOpensAPickerStaysAboveIt)
{
    for (const char* title : { "日期", "会面", "级别" }) {
        SCOPED_TRACE(title);
        auto screen = show(std::make_shared<CrmFormSampleController>());
        auto table = screen->formController()->tableView();
        std::optional<platform::IndexPath> path;
        screen->formController()->enumerateFieldsWithBlock([&](const std::shared_ptr<GNFormField>& f, const GNValue&) {
            // The enumeration runs on over all fields, so the check for an empty path keeps the
            // first row with this title.
            if (!path && f->title() == title)
                path = screen->formController()->indexPathForField(*f);
        });
        ASSERT_TRUE(path);
        ASSERT_TRUE(driver.scrollTableToRow(*table, *path));
        ASSERT_TRUE(driver.tap(title));
        driver.settle();
        // What opens in the keyboard's place counts as the keyboard for the window, so its frame
        // gives the edge to stay above.
        ASSERT_TRUE(window->isKeyboardShown());
        // With no target view the rectangle comes out in window coordinates, the same as those of
        // the keyboard frame.
        const auto row = table->convertRect(table->rectForRow(*path), nullptr);
        EXPECT_GE(row.y(), table->convertRect(table->bounds(), nullptr).y() - 0.5);
        EXPECT_LE(row.maxY(), window->keyboardFrame().y() + 0.5);
        // The window is used again in the next round, which must start with the picker closed.
        if (auto* focused = window->firstResponder())
            focused->resignFirstResponder();
        driver.settle();
    }
}

namespace {

// Gives the note cell on screen at the moment of the call, or null. Callers in a loop ask each
// time, because a growing text can cause the row to be laid out or built anew.
std::shared_ptr<GnFormNoteCell> shownNoteCell(platform::testing::ScreenDriver& driver)
{
    return std::dynamic_pointer_cast<GnFormNoteCell>(driver.findIf([](const platform::View& v) {
        return dynamic_cast<const GnFormNoteCell*>(&v) != nullptr;
    }));
}

// While the remarks grow line by line, the line being typed stays between
// the top of the table and the keyboard.
TEST_F(CrmBaseInfoControllerTest, TheLineTypedInTheRemarksStaysAboveTheKeyboard)
{
    auto screen = show(std::make_shared<CrmCustomerFormDemoController>(std::make_shared<CrmCustomer>()));
    auto table = screen->formController()->tableView();
    const int section = table->numberOfSections() - 1;
    // The remarks are the last row of the last section, so they are scrolled to before the cell
    // can be found.
    ASSERT_TRUE(driver.scrollTableToRow(*table, { section, table->numberOfRows(section) - 1 }));
    auto cell = shownNoteCell(driver);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->contentTextView()->becomeFirstResponder());
    driver.settle();
    ASSERT_TRUE(window->isKeyboardShown());
    for (int line = 1; line <= 16; ++line) {
        SCOPED_TRACE(line);
        cell->contentTextView()->insertText("第" + std::to_string(line) + "行的备注\n");
        driver.settle();
        auto typed = shownNoteCell(driver);
        ASSERT_TRUE(typed);
        const auto caret = typed->contentTextView()->convertRect(typed->caretRect(), nullptr);
        EXPECT_LE(caret.maxY(), window->keyboardFrame().y() + 0.5);
        // The lower bound alone would also pass if the table scrolled too far and pushed the caret
        // out at the top.
        EXPECT_GE(caret.y(), table->convertRect(table->bounds(), nullptr).y() - 0.5);
    }
    // The text must have reached the customer as well, not just the text view.
    EXPECT_NE(screen->customer()->remarks()["content"].textForm().find("第16行"), std::string::npos);
}

// A file of the remarks opens on the editor's own navigation stack, even
// when the window's top screen is not that stack.
TEST_F(CrmBaseInfoControllerTest, AFileOfTheRemarksOpensPushedOverTheEditor)
{
    using V = GNValue;
    std::shared_ptr<platform::ViewController> opened;
    // Keeps the screen it hands out, so the test can check that this very screen was pushed.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<WorkFile>>("FileDisplayViewController",
        [&opened](const std::shared_ptr<WorkFile>&) -> std::shared_ptr<platform::ViewController> {
            opened = std::make_shared<platform::ViewController>();
            return opened;
        });
    auto file = std::make_shared<OAFileCenterFile>();
    file->setFileID("F1");
    file->setFileName("合同.pdf");
    auto record = std::make_shared<OAFileCenterRecord>();
    record->setFile(file);
    auto screen = std::make_shared<RowsForm>(GNValue::List { CrmFormSampleRow({ { "key", V::text("remarks") },
        { "title", V::text("备注") }, { "type", V::text("note") } }) }, 1);
    // Filled before the screen is shown, so the first load of the rows already has the file and no
    // reload is needed.
    screen->model().values["remarks"] = V::dictionary({ { "content", V::text("") }, { "files", V::list({ V::object(record) }) },
        { "images", V::list({}) } });
    auto nav = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    // show() is not used here because it makes the navigation stack the window's root. With a tab
    // controller as root, code that pushes only onto the root would not find the editor's stack.
    auto tabs = std::make_shared<platform::TabBarController>();
    tabs->setViewControllers({ nav });
    window->setRootViewController(tabs);
    driver.settle();
    nav->pushViewController(screen, false);
    driver.settle();
    auto cell = shownNoteCell(driver);
    ASSERT_TRUE(cell);
    cell->didTapFileAtIndex(*cell->fileAndPhotoListView(), 0);
    driver.settle();
    ASSERT_TRUE(opened);
    EXPECT_EQ(nav->topViewController(), opened);
    // The file screen must not be presented over the tabs either; it belongs on the stack, where
    // going back returns to the editor.
    EXPECT_FALSE(tabs->presentedViewController());
    ScreenFactoryRegistry::unregisterFactory("FileDisplayViewController");
}

} // namespace

/*
 * Makes sure that a picture added to a record's remarks is not lost when a save of the same record
 * is already running. For each editor in a table the test opens an existing record, holds the
 * answer to its first save, takes a photo through the camera screen and then lets the answer go.
 * One save may be on its way at a time, and the picture must arrive in a second one. The editors
 * run one after the other in a single test, so each round leaves its screen before the next
 * begins.
 */
#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerInfoController.h"
#include "crm/foundation/CrmCache.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractInfoViewController.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentPlanInfoController.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractPaymentRecordInfoController.h"
#include "crm/sales/CrmContractScreens.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/graphics/Image.h"

namespace {

using testsupport::CrmRoutes;

// The contract, payment plan and payment record entries share these rights; the customer entry
// carries its own. Without the edit right a record would not open for editing and nothing could be
// saved.
const Json kInlineSaveRights = { "CONTRACT_ACCESS", "CONTRACT_EDIT", "CONTRACT_PLAN_ACCESS", "CONTRACT_PLAN_EDIT",
    "CONTRACT_RECORD_ACCESS", "CONTRACT_RECORD_EDIT" };

// An existing record of each editor whose remarks take pictures, as the
// server gives it: editable, and passing the editor's own checks.
struct InlineSavedEditor {
    const char* name;
    const char* viewPath;
    // Has to differ between the entries: the test counts the posts to this path from zero and
    // never resets the count.
    const char* updatePath;
    Json record;
    // Turns the record's JSON into the model that the editor expects and returns the editor ready
    // to be pushed.
    std::function<std::shared_ptr<CrmBaseInfoController>(const Json&)> make;
};

const std::vector<InlineSavedEditor>& inlineSavedEditors()
{
    // Built on the first call, inside a running test, when kInlineSaveRights has long been set.
    static const std::vector<InlineSavedEditor> all {
        { "customer", "customer/7/view", "customer/7/update",
            { { "id", 7 }, { "name", "星辰科技" }, { "operations", { "CUSTOMER_ACCESS", "CUSTOMER_EDIT" } } },
            [](const Json& j) {
                auto e = std::make_shared<CrmCustomerInfoController>();
                e->setCustomer(std::make_shared<CrmCustomer>(j));
                return e;
            } },
        { "contract", "contract/9/view", "contract/9/update",
            { { "id", 9 }, { "name", "年框" }, { "customerId", 7 }, { "customerName", "星河" }, { "signedDate", 1767254400000LL },
                { "signedPerson", 501 }, { "payType", 1 }, { "operations", kInlineSaveRights } },
            [](const Json& j) {
                auto e = std::make_shared<CrmContractInfoViewController>();
                e->setContract(std::make_shared<CrmContract>(j));
                return e;
            } },
        { "payment plan", "contract/plan/8/view", "contract/plan/8/update",
            { { "id", 8 }, { "contractId", 9 }, { "stage", "1" }, { "paidDate", 1767254400000LL }, { "operations", kInlineSaveRights } },
            [](const Json& j) {
                auto e = std::make_shared<CrmContractPaymentPlanInfoController>();
                e->setPlan(std::make_shared<CrmContractPaymentPlan>(j));
                return e;
            } },
        { "payment record", "contract/record/5/view", "contract/record/5/update",
            { { "id", 5 }, { "contractId", 9 }, { "stage", "2" }, { "payType", 3 }, { "operations", kInlineSaveRights } },
            [](const Json& j) {
                auto e = std::make_shared<CrmContractPaymentRecordInfoController>();
                e->setRecord(std::make_shared<CrmContractPaymentRecord>(j));
                return e;
            } },
    };
    return all;
}

class CrmInlineSavesTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        // The cache belongs to the process, so it is emptied to keep records of an earlier test
        // out of these editors.
        CrmCache::shared().removeAllMemoryObjects();
        registerCrmContractScreens();
        registerCrmContactScreens();
        platform::PhotoLibrary::shared().reset();
        // Gives the camera something to photograph: a plain picture of 60 by 40. TearDown() takes
        // it away again so that later tests start without a scene.
        platform::ImagePickerController::setCameraScene(platform::Image::solid({ 60, 40 }, platform::Color::rgb(0, 0, 200)));
    }
    void TearDown() override
    {
        platform::ImagePickerController::setCameraScene(nullptr);
        platform::PhotoLibrary::shared().reset();
        CrmScreenTest::TearDown();
    }
    // The remarks' add-picture button, a photo taken with the camera.
    bool addPictureWithTheCamera(CrmBaseInfoController& editor)
    {
        // The label 拍照 is used twice: first as the choice in the alert that asks where the picture
        // comes from, then as the button that takes the photo. The clock moves on before the alert
        // is answered.
        editor.addImage();
        clock.advance(0.2);
        driver.settle();
        // Without that choice there is no camera screen to tap on, so the caller is told at once
        // and its ASSERT stops the test.
        if (!driver.answerAlert("拍照"))
            return false;
        driver.settle();
        const bool taken = driver.tap("拍照");
        driver.settle();
        return taken;
    }
};

TEST_F(CrmInlineSavesTest, APictureAddedWhileASaveRunsIsSentWhenItEnds)
{
    for (const auto& e : inlineSavedEditors()) {
        SCOPED_TRACE(e.name);
        crm.route("GET", e.viewPath, CrmRoutes::success(e.record));
        crm.route("POST", e.updatePath, CrmRoutes::success(Json::object()));
        auto editor = e.make(e.record);
        navigation->pushViewController(editor, false);
        driver.settle();
        settleRequests();
        // The steps below only make sense in an editor that is open for changes, so another style
        // ends the test here.
        ASSERT_EQ(editor->formStyle(), 1);

        // A change is being saved when the picture comes.
        const int uploads = crm.uploadCount();
        // From here on the answer to the save is kept back, so the save stays on its way until
        // release().
        auto first = crm.hold("POST", e.updatePath);
        editor->saveWhenFree();
        // Waits until the first save has really been sent. A picture added earlier could travel
        // with that save, and the case under test would not arise.
        ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(e.updatePath) == 1; }));
        ASSERT_TRUE(addPictureWithTheCamera(*editor));
        // The first save is still held and cannot end, which is why this call differs from the
        // plain settleRequests() elsewhere. The picture may upload now, but no second save may
        // start.
        settleRequests(1);
        EXPECT_EQ(sentTo(e.updatePath), 1u) << "one save on its way at a time";

        first->release();
        settleRequests();
        ASSERT_EQ(sentTo(e.updatePath), 2u) << "the picture's save follows";
        const auto body = crm.bodiesSentTo("POST", e.updatePath).back();
        // Searches the dumped text of the attachments, so it does not matter whether they are sent
        // as a list or as JSON inside a text. A body without attachments gives an empty text and
        // fails the check.
        EXPECT_NE(body.value("attachments", Json("")).dump().find("files.example.com/P"), std::string::npos) << body.dump();
        // Counted from the number before the photo, because uploads add up over the editors. A
        // difference of one means that the second save did not upload the picture again.
        EXPECT_EQ(crm.uploadCount(), uploads + 1);
        navigation->popToRootViewController(false);
        driver.settle();
        settleRequests();
    }
}

} // namespace

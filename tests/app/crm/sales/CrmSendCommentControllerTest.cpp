/*
 * Drives the follow-up composer on the test's navigation stack against a played CRM server whose
 * answers can succeed, fail or be held. The sending tests open a developer sample, tap send, then
 * compare the bodies the server received with what the screen still shows. Time moves only as the
 * tests advance the clock, which carries them past the delayed step after a tap, the 0.5 s guard
 * and the 2 s messages, while settling lets uploads and requests finish. The editor keeps state
 * between screens, so it is reset before each test and again inside the looped tests that send.
 */
#include "crm/sales/CrmSendCommentController.h"

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "baseViewController/QZGetTextViewController.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/sales/CrmOpportunity.h"
#include "files/OAFileCenterFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

// Named: the suites share one translation unit in the unity build.
namespace crmsendcommenttest {

using testsupport::CrmRoutes;
using testsupport::runUntil;

// Must name the customer the sample opens on. The route, the failures, the holds and the count of
// sent bodies share it, so they all watch the same request.
constexpr const char* kCommentPath = "customer/7005/comment";

std::shared_ptr<platform::Image> picture(double width, double height)
{
    return platform::Image::solid({ width, height }, platform::Color::rgb(90, 160, 220));
}

FileItem file(const std::string& id)
{
    return OAFileCenterFile::instanceFromDict({ { "id", id }, { "name", id + ".pdf" }, { "length", 2048 } });
}

// Counts pieces, not bytes: 5000 times "字" is 15000 bytes of UTF-8 but 5000 UTF-16 units, and
// units are what the composer's limit measures.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t n = 0; n < times; ++n)
        text += piece;
    return text;
}

// The developer page's composer on customer 7005, whose block sends the
// follow-up as the customer detail does, pushed on the test's stack.
class CrmSendCommentControllerTest : public crmtest::CrmScreenTest {
protected:
    // Runs once per test, not once per case, so the tests that send in a loop repeat the editor's
    // reset themselves. The success route is the default answer; single tests lay a failure or a
    // hold over it.
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        QZGetTextViewController::resetForTesting();
        crm.route("POST", kCommentPath, CrmRoutes::success(900));
    }

    void open(const std::string& sample = "新建跟进")
    {
        // The cast is unchecked, so the sample must really build this controller. The member keeps
        // the screen alive after it is popped, which lets tests read it once it has closed.
        composer = std::static_pointer_cast<CrmSendCommentController>(crmSendCommentSample(sample));
        navigation->pushViewController(composer, false);
        driver.settle();
    }
    // Taps send and lets the upload and the request run.
    void send()
    {
        // An assertion in a helper ends only the helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(driver.tap("发送"));
        clock.advance(0.1);
        // The request is made after the uploads have been answered, so the first round lets the
        // uploads finish and the second lets the request that follows them finish.
        settleRequests();
        settleRequests();
    }
    // Holds what the server has received since the test began, refused requests included. Looped
    // tests therefore note the size first and compare against that.
    std::vector<Json> sentBodies() const { return crm.bodiesSentTo("POST", kCommentPath); }
    bool shows(const std::string& text)
    {
        driver.settle();
        return driver.isShown(text);
    }

    std::shared_ptr<CrmSendCommentController> composer;
};

// The setters run before the push, so the header has to pick the names up when the view loads.
// Without customer or opportunity the caption stays "客户" and the name stays empty.
TEST_F(CrmSendCommentControllerTest, TheHeaderNamesTheCustomerOrTheOpportunity)
{
    struct Case {
        const char* what;
        bool customer;
        bool opportunity;
        const char* caption;
        const char* name;
    };
    const Case cases[] = {
        { "customer", true, false, "客户", "华东精密制造有限公司" },
        { "opportunity", false, true, "机会", "二期产线改造" },
        { "neither: the layout's own texts", false, false, "客户", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = std::make_shared<CrmSendCommentController>();
        if (c.customer)
            screen->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7001 }, { "name", "华东精密制造有限公司" } }));
        if (c.opportunity)
            screen->setOpportunity(std::make_shared<CrmOpportunity>(Json { { "id", 88 }, { "name", "二期产线改造" } }));
        screen->setNavTitle("新建跟进");
        navigation->pushViewController(screen, false);
        driver.settle();
        EXPECT_EQ(screen->nameLabel()->text(), c.caption);
        EXPECT_EQ(screen->name()->text(), c.name);
        for (const auto& box : { screen->nameView(), screen->textAndFilesView() }) {
            EXPECT_EQ(box->borderWidth(), 1);
            EXPECT_EQ(box->borderColor(), platform::Color::rgb(228, 228, 228));
        }
        EXPECT_TRUE(driver.isShown("新建跟进"));
        // Takes the screen away so that the title found in the next case belongs to the next
        // screen.
        navigation->popViewController(false);
        driver.settle();
    }
}

// The limit counts UTF-16 units. 4999 letters and an emoji make 5001; a cut at 5000 would leave
// half a surrogate pair, so the whole emoji goes and 4999 units stay. With 4998 letters the emoji
// ends exactly at 5000 and only the "b" is lost.
TEST_F(CrmSendCommentControllerTest, TheTextStopsAt5000UnitsWithoutSplittingACharacter)
{
    struct Case {
        const char* what;
        std::string pasted;
        std::string kept;
        bool message;
    };
    const std::string emoji = "\xF0\x9F\x98\x80"; // two units
    const Case cases[] = {
        { "6000 letters", repeated("a", 6000), repeated("a", 5000), true },
        { "exactly 5000", repeated("字", 5000), repeated("字", 5000), false },
        { "an emoji across the 5000th unit", repeated("a", 4999) + emoji, repeated("a", 4999), true },
        { "an emoji ending at the 5000th unit", repeated("a", 4998) + emoji + "b", repeated("a", 4998) + emoji, true },
    };
    open();
    auto field = composer->myTextView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied by the setter, then filled as a paste would be, so the limit is met on the
        // editing path.
        field->setText("");
        field->insertText(c.pasted);
        EXPECT_EQ(field->text(), c.kept);
        EXPECT_EQ(shows("跟进记录最多5000字"), c.message);
        // Outlasts the message, which also keeps it from being found in the next case, where
        // exactly 5000 units must show none.
        clock.advance(2.1);
        EXPECT_FALSE(shows("跟进记录最多5000字")) << "shown for 2 s";
    }
}

// A composition may pass the limit while it is open, since cutting it would break the input
// method's own text. The sample holds 4997 units: "gen" fills it to 5000 and "genjin" replaces
// that for 5003. Confirming cuts the last three letters.
TEST_F(CrmSendCommentControllerTest, TheCutWaitsForTheInputMethodToConfirm)
{
    open("跟进（将满5000字）");
    auto field = composer->myTextView();
    ASSERT_EQ(platform::utf16Length(field->text()), 4997u);
    // Gives the field the focus, without which the composition would have no field to go to.
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(driver.compose("gen"));
    ASSERT_TRUE(driver.compose("genjin"));
    EXPECT_EQ(platform::utf16Length(field->text()), 5003u) << "the pinyin stays while it is composed";
    EXPECT_FALSE(shows("跟进记录最多5000字"));
    ASSERT_TRUE(driver.confirmComposition());
    EXPECT_EQ(platform::utf16Length(field->text()), 5000u);
    // The offset counts bytes, which works here because the three last characters are ASCII.
    EXPECT_EQ(field->text().substr(field->text().size() - 3), "gen");
    EXPECT_TRUE(shows("跟进记录最多5000字"));
}

// The box is 490 high at least, although the field starts at 100. Once text and pictures need
// more, the chain is followed downwards: the grid starts where the field ends, the box ends where
// the grid ends, and the scrollable height ends with the box.
TEST_F(CrmSendCommentControllerTest, TheBoxGrowsWithTheTextAndThePicturesAndTheKeyboardMovesNothing)
{
    open();
    auto field = composer->myTextView();
    auto box = composer->textAndFilesView();
    auto grid = composer->fileAndPhotoListView();
    auto scroll = composer->scrollView();
    const platform::Rect start = field->frame();
    EXPECT_EQ(start.origin.x, 17);
    EXPECT_EQ(start.origin.y, 0);
    EXPECT_EQ(start.size.height, 100) << "a short text keeps the least height";
    EXPECT_EQ(box->frame().size.height, 490);
    EXPECT_EQ(scroll->contentSize().height, box->frame().origin.y + 490);

    // The keyboard going and coming back moves and sizes nothing.
    field->resignFirstResponder();
    driver.settle();
    EXPECT_EQ(field->frame(), start);
    ASSERT_TRUE(driver.tap(field));
    // Proves that the keyboard really is up, without which the unchanged frame below would say
    // nothing.
    EXPECT_GT(composer->currentkeyboardHeight(), 0);
    EXPECT_EQ(field->frame(), start);

    field->insertText(repeated("这是一段很长的跟进记录。\n", 40));
    composer->setImageList({ picture(300, 200), picture(200, 300) });
    composer->layoutUI();
    clock.advance(0.11);
    driver.settle();
    // Taller than the least box by itself, so the heights checked next come from the content and
    // not from the minimum.
    EXPECT_GT(field->frame().size.height, 490);
    EXPECT_EQ(field->frame().origin.x, start.origin.x);
    EXPECT_EQ(field->frame().size.width, start.size.width);
    EXPECT_EQ(grid->frame().origin.y, field->frame().origin.y + field->frame().size.height);
    EXPECT_GT(grid->frame().size.height, 0);
    EXPECT_EQ(box->frame().size.height, grid->frame().origin.y + grid->frame().size.height);
    EXPECT_EQ(scroll->contentSize().height, box->frame().origin.y + box->frame().size.height);
    EXPECT_GT(scroll->contentOffset().y, 0) << "the caret at the end is in view";
}

// Pictures and files travel differently: each picture is uploaded and its address joined with
// commas in order, while the file, already on the server, goes as its id alone.
TEST_F(CrmSendCommentControllerTest, TheFollowUpCarriesTheTextPicturesAndFiles)
{
    open("跟进（有图片）");
    send();
    EXPECT_EQ(crm.uploadCount(), 3);
    ASSERT_EQ(sentBodies().size(), 1u);
    const Json body = sentBodies().front();
    EXPECT_EQ(body["type"], 0);
    EXPECT_EQ(body["content"], composer->myText());
    EXPECT_EQ(body["attachment"],
        "http://files.example.com/P1.jpg,http://files.example.com/P2.jpg,http://files.example.com/P3.jpg");
    // The explicit array makes a list of one object; the inner braces, a pair led by a text,
    // become the object with the id.
    EXPECT_EQ(body["newAttachments"], Json::array({ { { "id", "demo-quote" } } }));
    EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front()) << "closed on success";
}

// Two checks stand in a row. The composer trims ordinary blanks and breaks, and what passes it
// meets the opener's check, which has a message of its own. A refusal from either must leave the
// composer open, idle and ready to send again.
TEST_F(CrmSendCommentControllerTest, OnlyAFileSendsAndNothingAtAllIsRefused)
{
    struct Case {
        const char* what;
        std::string text;
        bool withFile;
        const char* message;
        bool sent;
    };
    const Case cases[] = {
        { "a file alone", "", true, nullptr, true },
        { "nothing", "", false, "没有填写内容", false },
        { "blanks and breaks", " \n\t ", false, "没有填写内容", false },
        // Ideographic spaces pass the composer's check; the opener's own
        // check refuses them and gives the send button back.
        { "ideographic spaces", "\u3000\u3000", false, "请填写内容", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QZGetTextViewController::resetForTesting();
        const std::size_t before = sentBodies().size();
        open();
        composer->setMyText(c.text);
        if (c.withFile)
            composer->setFileList({ file("f9") });
        send();
        EXPECT_EQ(sentBodies().size(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(sentBodies().back()["newAttachments"], Json::array({ { { "id", "f9" } } }));
        }
        if (c.message) {
            EXPECT_TRUE(shows(c.message));
            EXPECT_TRUE(composer->sendButton()->isEnabled());
            EXPECT_FALSE(composer->isSending());
            EXPECT_EQ(navigation->topViewController(), composer);
        }
        clock.advance(2.1);
        // A refused composer is still on the stack, so it is removed here before the next case
        // pushes another.
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// An upload that fails shows the composer's own message, not the server's "上传失败", and no request
// follows. A request that fails shows the server's text and has been received once, so the counts
// after the two sends are 0 and 1 for the upload, 1 and 2 for the request.
TEST_F(CrmSendCommentControllerTest, EveryFailureKeepsTheContentAndTheNextSendGoesOnce)
{
    struct Case {
        const char* what;
        bool uploadFails;
        const char* message;
    };
    const Case cases[] = {
        { "the upload", true, "发送失败" },
        { "the request", false, "没有权限" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QZGetTextViewController::resetForTesting();
        open("跟进（有图片）");
        const std::string text = composer->myText();
        if (c.uploadFails)
            crm.failUploads("50001", "上传失败");
        else
            crm.fail("POST", kCommentPath, "40003", "没有权限");
        const std::size_t before = sentBodies().size();
        send();
        EXPECT_TRUE(shows(c.message));
        EXPECT_EQ(sentBodies().size(), before + (c.uploadFails ? 0 : 1));
        EXPECT_EQ(composer->myTextView()->text(), text);
        EXPECT_EQ(composer->imageList().size(), 3u);
        EXPECT_EQ(composer->fileList().size(), 1u);
        EXPECT_TRUE(composer->sendButton()->isEnabled());
        EXPECT_EQ(navigation->topViewController(), composer);

        // Empty texts end the upload failure, which otherwise goes on. The request's failure
        // answers one request and needs no clearing: the second send succeeds.
        crm.failUploads("", "");
        // Passes both the message's 2 s and the 0.5 s guard, so the next send is not dropped as a
        // double tap.
        clock.advance(2.1);
        send();
        EXPECT_EQ(sentBodies().size(), before + (c.uploadFails ? 1 : 2));
        EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
    }
}

TEST_F(CrmSendCommentControllerTest, OneFollowUpIsInFlightAtATime)
{
    open();
    composer->setMyText("上门拜访");
    // The held request still counts as received, which lets the test see one body while the
    // composer waits for its answer.
    auto gate = crm.hold("POST", kCommentPath);
    ASSERT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(composer->isSending());
    // A second tap at once, and another after the 0.5 s guard while the
    // first is still unanswered: neither sends.
    composer->save();
    clock.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return sentBodies().size() == 1; }));
    // Beyond the guard's 0.5 s, so what refuses the next save is the send still in flight.
    clock.advance(0.6);
    composer->save();
    clock.advance(0.1);
    driver.settle();
    EXPECT_EQ(sentBodies().size(), 1u);
    gate->release();
    settleRequests();
    EXPECT_EQ(sentBodies().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
}

TEST_F(CrmSendCommentControllerTest, ASendTheGuardSwallowsGivesTheButtonBack)
{
    open();
    composer->setMyText("上门拜访");
    crm.fail("POST", kCommentPath, "50000", "服务器忙");
    ASSERT_TRUE(driver.tap("发送"));
    clock.advance(0.1);
    settleRequests();
    ASSERT_EQ(sentBodies().size(), 1u);
    ASSERT_TRUE(composer->sendButton()->isEnabled());
    // Again within 0.5 s of the first send's step: the editor's guard drops
    // it, and the composer must not wait for a reply that never comes.
    ASSERT_TRUE(driver.tap("发送"));
    clock.advance(0.1);
    settleRequests();
    EXPECT_EQ(sentBodies().size(), 1u);
    EXPECT_FALSE(composer->isSending());
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    // The advances so far put the third tap 0.7 s after the first, clear of the guard, and it
    // reaches the server as the second body.
    clock.advance(0.5);
    send();
    EXPECT_EQ(sentBodies().size(), 2u);
}

// A held upload answers when the composer is gone, so no request may follow it. A held request was
// already received, so its count stays at one. In both cases the stack keeps its root alone.
TEST_F(CrmSendCommentControllerTest, ALateReplyAfterTheComposerClosedTouchesNothing)
{
    struct Case {
        const char* what;
        bool holdUpload;
    };
    for (const auto& c : { Case { "upload", true }, Case { "request", false } }) {
        SCOPED_TRACE(c.what);
        QZGetTextViewController::resetForTesting();
        open("跟进（有图片）");
        auto gate = c.holdUpload ? crm.holdUploads() : crm.hold("POST", kCommentPath);
        const std::size_t before = sentBodies().size();
        ASSERT_TRUE(driver.tap("发送"));
        clock.advance(0.1);
        clock.advance(0.01);
        if (!c.holdUpload) {
            ASSERT_TRUE(runUntil([&] { return sentBodies().size() == before + 1; }));
        }
        std::weak_ptr<CrmSendCommentController> gone = composer;
        navigation->popToRootViewController(false);
        composer.reset();
        driver.settle();
        // Lets delayed steps run out, since one still pending could hold the composer.
        clock.advance(1);
        // The reply is late only if the composer is really destroyed; one kept alive would make
        // the rest of the case prove nothing.
        ASSERT_TRUE(gone.expired());
        gate->release();
        // Lifts the hold on uploads, which would otherwise also stop the pictures of the next
        // case.
        crm.holdUploads(nullptr);
        settleRequests();
        settleRequests();
        EXPECT_EQ(sentBodies().size(), before + (c.holdUpload ? 0 : 1));
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
}

} // namespace crmsendcommenttest

#include "work/QZComposeBaseViewController.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "app/work/FeedFixture.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterFile.h"
#include "files/WorkFile.h"
#include "media/QRBMetaImage.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "media/viewer/VWImageInComposeViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "work/WorkScreenRequests.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

namespace {

// The base as a composer with nothing of its own.
class BareComposer : public QZComposeBaseViewController {
public:
    using QZComposeBaseViewController::contentView;
    using QZComposeBaseViewController::scrollView;
    // Tells a notice that counts as a keyboard from one that does not: a height of 258 brings it
    // to 1, while 150 leaves it at 0.
    int keyboardShownCalls = 0;
    void afterKeyBoardShow() override { ++keyboardShownCalls; }
};

std::shared_ptr<QRBMetaImage> basePicture(int shade)
{
    return std::make_shared<QRBMetaImage>(platform::Image::solid({ 8, 8 }, platform::Color::rgb(shade, 0, 0)), 1.0,
        QRBMetaImageShotTypeAlbum);
}

std::shared_ptr<Contact> basePerson(const char* id, const char* name, int type)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "type", std::to_string(type) } });
}

} // namespace

class QZComposeBaseViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // The reset is a static call, so the state it clears is not tied to one composer and could
        // otherwise carry over from an earlier test.
        QZComposeBaseViewController::resetSendTapForTesting();
    }
    void TearDown() override
    {
        // Factories made by standIn hold references to locals of the test body, so they must be
        // gone before another test opens a screen by the same name. The whole set is dropped,
        // whichever of them the test registered.
        for (const char* name : { QZGetTextAndFileAndPhotoViewController::kNetDiskFilePicker, "CrmChooseCustomerController",
                 OAAppDelegate::kWebVoteViewController, OAAppDelegate::kContactBookViewController,
                 QZGetTextAndFileAndPhotoViewController::kFileDisplayViewController })
            ScreenFactoryRegistry::unregisterFactory(name);
        FeedFixture::TearDown();
    }
    std::shared_ptr<BareComposer> openComposer()
    {
        auto screen = std::make_shared<BareComposer>();
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
    // A picker stand-in that keeps the request it was made with.
    template <class Request>
    void standIn(const char* name, std::optional<Request>& given)
    {
        // The factory writes through a reference, so the optional has to outlive the registration.
        // It is filled when the composer opens the screen, not here; a test that resets it can
        // therefore tell a second opening from the first.
        ScreenFactoryRegistry::registerFactory<Request>(name,
            [&given, name](const Request& request) -> std::shared_ptr<platform::ViewController> {
                given = request;
                auto stand = std::make_shared<platform::ViewController>();
                stand->setTitle(name);
                return stand;
            });
    }
    // The end frame sits on the screen's bottom edge: a height of 258 puts its top at the screen
    // height minus 258. The hide notice is posted with the same frame, so its name, not a zero
    // height, has to tell the composer that the keyboard is going.
    static void postKeyboard(const char* name, double height)
    {
        const auto screen = platform::MainScreen::bounds();
        const platform::Rect end { 0, screen.size.height - height, screen.size.width, height };
        platform::NotificationCenter::defaultCenter().post(name, nullptr,
            Json { { platform::kKeyboardFrameEndUserInfoKey, platform::Keyboard::frameJson(end) },
                { platform::kKeyboardAnimationDurationUserInfoKey, 0.25 } });
    }
};

// A fresh composer per case gets a show notice, a layout pass and a hide notice, with the
// toolbar's bottom edge measured after each. A height of 150 is still recorded as the keyboard's
// height and ends the hidden state, but it neither lifts the toolbar nor calls the hook.
TEST_F(QZComposeBaseViewControllerTest, TheKeyboardLiftsTheToolbarAndInsetsThePage)
{
    struct Case {
        const char* name;
        double height;
        bool lifted;
    } cases[] = {
        { "a keyboard", 258, true },
        { "a tall keyboard", 300, true },
        { "the suggestion bar alone", 150, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openComposer();
        const double bottom = screen->view()->bounds().size.height;
        ASSERT_EQ(screen->customInputAccessoryView()->frame().maxY(), bottom);
        postKeyboard(platform::kKeyboardWillShowNotification, c.height);
        driver->settle();
        EXPECT_FALSE(screen->hiddenKeyboard());
        EXPECT_EQ(screen->keyboardHeight(), c.height);
        const double lift = c.lifted ? c.height : 0;
        EXPECT_EQ(screen->customInputAccessoryView()->frame().maxY(), bottom - lift);
        // The keyboard height takes the place of the toolbar height in the inset rather than being
        // added to it: 258 gives 258.
        EXPECT_EQ(screen->scrollView()->contentInset().bottom, c.lifted ? c.height : QZComposeBaseViewController::kToolbarHeight);
        EXPECT_EQ(screen->keyboardShownCalls, c.lifted ? 1 : 0);

        // A layout pass while the keyboard is up leaves the toolbar on it.
        screen->view()->setNeedsLayout();
        screen->layoutUI();
        clock.advance(0.2);
        driver->settle();
        EXPECT_EQ(screen->customInputAccessoryView()->frame().maxY(), bottom - lift);

        postKeyboard(platform::kKeyboardWillHideNotification, c.height);
        driver->settle();
        EXPECT_TRUE(screen->hiddenKeyboard());
        EXPECT_EQ(screen->customInputAccessoryView()->frame().maxY(), bottom);
        EXPECT_EQ(screen->scrollView()->contentInset().bottom, QZComposeBaseViewController::kToolbarHeight);
        navigation->popViewController(false);
        driver->settle();
    }

    // The real keyboard comes with the body's first responder, and a screen
    // that went stops listening.
    auto screen = openComposer();
    screen->composeTextView()->becomeFirstResponder();
    driver->settle();
    EXPECT_FALSE(screen->hiddenKeyboard());
    EXPECT_EQ(screen->focus(), screen->composeTextView());
    navigation->popViewController(false);
    driver->settle();
    // The count is taken after the pop because the first responder may already have raised it. The
    // test still owns the screen, so an unchanged count shows that leaving the stack ends the
    // listening, not destruction.
    const int shown = screen->keyboardShownCalls;
    postKeyboard(platform::kKeyboardWillShowNotification, 258);
    EXPECT_EQ(screen->keyboardShownCalls, shown);
}

TEST_F(QZComposeBaseViewControllerTest, TheBodyScrollsItsLastLineAboveTheKeyboard)
{
    auto screen = openComposer();
    postKeyboard(platform::kKeyboardWillShowNotification, 258);
    driver->settle();
    const double keyboardTop = platform::MainScreen::bounds().size.height - 258;
    struct Case {
        const char* name;
        int lines;
        bool scrolls;
    } cases[] = {
        { "a short text", 2, false },
        { "a long text", 40, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < c.lines; ++i)
            text += "第" + std::to_string(i) + "行\n";
        screen->composeTextView()->setText(text);
        // The caret position counts UTF-16 units, not bytes: one line such as "第0行" with its
        // newline is 4 units but 8 bytes in UTF-8.
        screen->composeTextView()->setSelectedRange({ platform::utf16Length(text), 0 });
        screen->textViewDidChange(*screen->composeTextView());
        clock.advance(0.5);
        driver->settle();
        const double offset = screen->scrollView()->contentOffset().y;
        EXPECT_EQ(offset > 0, c.scrolls);
        // The line ending the text stays above the keyboard.
        const auto body = screen->composeTextView();
        // The huge height lets the text take what it needs, so the result is the height of the
        // whole text. Converting that point to window coordinates takes in the scroll offset,
        // which makes it comparable with the keyboard's top edge.
        const double fitted = body->sizeThatFits({ body->frame().size.width, 1e9 }).height;
        const double textEndInWindow = body->convertPointToWindow({ 0, fitted }).y;
        EXPECT_LE(textEndInWindow, keyboardTop);
        // The body grew instead of scrolling itself.
        EXPECT_GE(screen->composeTextView()->frame().size.height,
            screen->composeTextView()->sizeThatFits({ screen->composeTextView()->frame().size.width, 1e9 }).height);
    }
}

TEST_F(QZComposeBaseViewControllerTest, PickersHandTheirChoiceBackAndReturnToTheComposer)
{
    auto screen = openComposer();
    const auto backOnComposer = [&] {
        driver->settle();
        return driver->topController() == screen;
    };

    // Files: the choice replaces the attached files, at most 8; cancel only comes back.
    std::optional<NetDiskFilePickerRequest> files;
    standIn(QZGetTextAndFileAndPhotoViewController::kNetDiskFilePicker, files);
    screen->SelectFile();
    driver->settle();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->maximum, 8u);
    std::vector<NetDiskFilePickerRequest::Item> chosen;
    for (int i = 0; i < 9; ++i)
        chosen.emplace_back(OAFileCenterFile::instanceFromDict({ { "id", "f" + std::to_string(i) }, { "name", "计划.pdf" }, { "length", "10" } }));
    files->done(chosen);
    EXPECT_TRUE(backOnComposer());
    EXPECT_EQ(screen->fileList().size(), 8u);
    files.reset();
    // Deleting one of the 8 leaves 7, and the next request must start from those 7, not from the
    // earlier choice.
    screen->didDeleteFileAtIndex(*screen->fileAndPhotoListView(), 0);
    screen->SelectFile();
    driver->settle();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->selected.size(), 7u);
    files->cancel();
    EXPECT_TRUE(backOnComposer());
    EXPECT_EQ(screen->fileList().size(), 7u);

    // Customers: the picker starts with the linked ones; its choice replaces them.
    std::optional<CrmChooseCustomerRequest> customers;
    standIn("CrmChooseCustomerController", customers);
    screen->ConnectCRMCustom();
    driver->settle();
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->title, "关联客户");
    EXPECT_EQ(customers->searchMode, 1);
    customers->chosen({ std::make_shared<CrmCustomer>(Json { { "id", "12" }, { "name", "华为" } }),
        std::make_shared<CrmCustomer>(Json { { "id", "13" }, { "name", "中兴" } }) });
    EXPECT_EQ(screen->customers().size(), 2u);
    customers.reset();
    // Tapping one linked customer reopens the picker with both of them selected. This request is
    // left unanswered, so the test pops back to the composer itself before the votes.
    screen->didTapCustomAtIndex(*screen->fileAndPhotoListView(), 1);
    driver->settle();
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->selectedCustomers.size(), 2u);

    // Votes: the page's vote replaces any other; a page with no vote attaches nothing.
    navigation->popToViewController(screen.get(), false);
    std::optional<WebVoteRequest> votes;
    standIn(OAAppDelegate::kWebVoteViewController, votes);
    screen->addVote();
    driver->settle();
    ASSERT_TRUE(votes);
    EXPECT_EQ(votes->title, "投票");
    EXPECT_NE(votes->url.find("votingList.html"), std::string::npos);
    votes->linkBlock(VoteModel("v1", "聚餐"));
    EXPECT_TRUE(backOnComposer());
    // The callback still works after its page went. The second vote takes the place of v1, and the
    // one with an empty id leaves v2 attached, so the list ends with one entry.
    votes->linkBlock(VoteModel("v2", "团建"));
    votes->linkBlock(VoteModel("", ""));
    ASSERT_EQ(screen->voteList().size(), 1u);
    EXPECT_EQ(screen->voteList()[0].voteId(), "v2");

    // Report-to people: users, departments, chat groups, under the row's title.
    std::optional<ContactPickerRequest> people;
    standIn(OAAppDelegate::kContactBookViewController, people);
    screen->addReviewer();
    driver->settle();
    ASSERT_TRUE(people);
    EXPECT_EQ(people->title, "汇报对象");
    EXPECT_TRUE(people->needFavorite);
    ASSERT_TRUE(people->selectContactMetaBlock);
    // The three groups are joined in the order users, departments, chat groups, which puts d1 at
    // index 1 and sets the order of names in the label.
    people->selectContactMetaBlock({ basePerson("u2", "李四", 0) }, { basePerson("d1", "研发部", 1) }, { basePerson("g1", "项目群", 2) });
    EXPECT_TRUE(backOnComposer());
    ASSERT_EQ(screen->reportToContacts().size(), 3u);
    EXPECT_EQ(screen->reportToContacts()[1]->cid(), "d1");
    EXPECT_EQ(screen->addReviewsLabel()->text(), "汇报对象 李四、研发部、项目群");
    people.reset();
    screen->addReviewerWithTitle("抄送");
    driver->settle();
    ASSERT_TRUE(people);
    EXPECT_EQ(people->title, "抄送");
    EXPECT_EQ(people->selectedContacts.size(), 3u);

    // A picker that answers after the composer went does nothing.
    navigation->popToRootViewController(false);
    driver->settle();
    // Drops the test's own reference, while the callbacks live on in the captured requests. The
    // calls below have no expectation after them: running through without a crash is the check.
    screen.reset();
    people->selectContactMetaBlock({ basePerson("u3", "王五", 0) }, {}, {});
    votes->linkBlock(VoteModel("v3", "晚会"));
}

TEST_F(QZComposeBaseViewControllerTest, ThePicturePreviewDeletesThePictureShownAndFilesOpenTheirPreview)
{
    auto screen = openComposer();
    auto first = basePicture(10), second = basePicture(100), third = basePicture(200);
    screen->setMetaImages({ first, second, third });
    screen->didTapPhotoAtIndex(*screen->fileAndPhotoListView(), 1);
    driver->settle();
    ASSERT_TRUE(screen->previewImageManager());
    auto viewer = std::dynamic_pointer_cast<VWImageInComposeViewController>(screen->previewImageManager()->imageViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentImageIndex(), 1);
    clock.advance(1);
    driver->settle();
    // The viewer was opened at index 1, so the delete has to take out the second picture: first,
    // second, third becomes first, third. The pictures are compared by pointer, not by content.
    viewer->deleteAction();
    driver->settle();
    clock.advance(1);
    driver->settle();
    ASSERT_EQ(screen->metaImages().size(), 2u);
    EXPECT_EQ(screen->metaImages()[0], first);
    EXPECT_EQ(screen->metaImages()[1], third);
    // A position past the end deletes nothing.
    screen->succseeBlockShowPhoto(5);
    EXPECT_EQ(screen->metaImages().size(), 2u);

    // The request type is itself a shared pointer, so two things are checked at the end: that the
    // screen was opened and that it was given a file.
    std::optional<std::shared_ptr<WorkFile>> opened;
    standIn(QZGetTextAndFileAndPhotoViewController::kFileDisplayViewController, opened);
    screen->setSelectedFileRecords({ OAFileCenterFile::instanceFromDict({ { "id", "f1" }, { "name", "计划.pdf" }, { "length", "10" } }) });
    screen->didTapFileAtIndex(*screen->fileAndPhotoListView(), 0);
    // One file is attached, so index 3 is past the end. Had this tap opened a preview with a null
    // file, it would have overwritten the first request and failed the check below.
    screen->didTapFileAtIndex(*screen->fileAndPhotoListView(), 3);
    driver->settle();
    ASSERT_TRUE(opened && *opened);
}

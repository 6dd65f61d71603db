#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "CommentFixture.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/OAFileCenterFile.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "work/comment/QRBCommentManager.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

std::shared_ptr<platform::Image> picture(int width, int height, platform::Color colour = platform::Color::rgb(90, 160, 220))
{
    return platform::Image::solid({ double(width), double(height) }, colour);
}

// The id follows from the number, so file(2) is "f2", and the tests compare these ids rather than
// file objects. Two calls with the same number give separate objects that share an id.
std::shared_ptr<OAFileCenterFile> file(int n)
{
    return OAFileCenterFile::instanceFromDict(
        { { "id", "f" + std::to_string(n) }, { "name", "文档" + std::to_string(n) + ".pdf" }, { "length", 2048 } });
}

// The comment composer on a navigation stack, with stand-ins for the net
// disk's file picker and the contact picker that keep what they were asked.
class QZGetTextAndFileAndPhotoViewControllerTest : public CommentFixture {
protected:
    // The picker factories and the server replies are in place before the composer is made and
    // pushed, because its first layout and any later tap may already rely on them.
    void SetUp() override
    {
        CommentFixture::SetUp();
        ScreenFactoryRegistry::registerFactory<NetDiskFilePickerRequest>(
            QZGetTextAndFileAndPhotoViewController::kNetDiskFilePicker, [this](const NetDiskFilePickerRequest& request) {
                // Keeping a copy of the request also keeps its callback, so a test can answer
                // later through done, as if the user had finished picking. The blank controller
                // only gives the stack something to push and pop.
                filePicks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
        ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(
            QZGetTextAndFileAndPhotoViewController::kContactPicker, [this](const ContactPickerRequest& request) {
                contactPicks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
        service.on("POST", "/api/files/uploader", [this](const FakeRestRequest& request) {
            const auto* part = request.part("image");
            auto image = part ? platform::Image::fromData(part->content) : nullptr;
            // Held until the reply is built, so recording the size and deriving the id from the
            // count are one step. Two uploads at once can't end up with the same id.
            std::lock_guard lock(uploadsLock);
            // The decoded pixel size is recorded, not the size the test asked for, which makes
            // scaling before the upload visible. A missing or undecodable part is logged as "none"
            // instead of ending the handler.
            uploadedSizes.push_back(image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) : "none");
            // Checked after the size is recorded, so a refused upload still counts in uploads()
            // and still uses up a number.
            if (failUploads)
                return FakeRestReply::json({ { "status", "50001" }, { "message", "文件太大" } });
            // The count already includes this upload: the first one gives size 1 and id "P1", the
            // second "P2".
            const std::string id = "P" + std::to_string(uploadedSizes.size());
            return FakeRestReply::json({ { "status", "0" }, { "data", { { "id", id }, { "imageUrl", "http://img/" + id } } } });
        });
        service.on("POST", "/api/comments", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "new" } } } }));
        composer = QRBCommentManager::commentToReport("p1", "105", 7, nullptr, nullptr);
        ASSERT_TRUE(composer);
        navigation->pushViewController(composer, false);
        driver->settle();
    }
    // Both factory lambdas capture this fixture, while the registry is reached through static
    // calls and isn't owned by it. They must be taken out before the fixture goes, or a later
    // lookup would call into a destroyed object.
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(QZGetTextAndFileAndPhotoViewController::kNetDiskFilePicker);
        ScreenFactoryRegistry::unregisterFactory(QZGetTextAndFileAndPhotoViewController::kContactPicker);
        CommentFixture::TearDown();
    }
    // The bar a user sees: the keyboard's strip while it is up.
    std::shared_ptr<CustomInputAccessoryView> shownToolbar()
    {
        // Asked again for each tap, since the two bars are separate views and the right one
        // depends on the keyboard at that moment.
        return window->isKeyboardShown() ? composer->customInputAccessoryView() : composer->bottomToolbar();
    }
    bool tapToolbar(const std::shared_ptr<platform::Button>& button)
    {
        // A null button gives false rather than a crash, so the ASSERT_TRUE around the call
        // reports it. The settle runs either way.
        const bool tapped = button && driver->tap(button);
        driver->settle();
        return tapped;
    }
    std::vector<std::string> uploads()
    {
        // Returns a copy made under the lock, so the caller can compare it while the upload
        // handler goes on adding.
        std::lock_guard lock(uploadsLock);
        return uploadedSizes;
    }

    std::shared_ptr<QZGetTextAndFileAndPhotoViewController> composer;
    std::vector<NetDiskFilePickerRequest> filePicks;
    std::vector<ContactPickerRequest> contactPicks;
    std::mutex uploadsLock;
    std::vector<std::string> uploadedSizes;
    // Atomic because the tests set it without taking uploadsLock, while the upload handler reads
    // it.
    std::atomic<bool> failUploads = false;
};

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, PicturesGoUpScaledAndTheCommentNamesThem)
{
    composer->setImageList({ picture(3000, 2000), picture(2000, 1000) });
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "两张图"));
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/comments") == 1; }));
    // The 3000x2000 picture arrives at half its size, 1500x1000, while 2000x1000 goes up
    // unchanged. The comparison is ordered, so the pictures must also be uploaded in list order;
    // otherwise P1 would name the wrong one.
    EXPECT_EQ(uploads(), (std::vector<std::string> { "1500x1000", "2000x1000" }));
    EXPECT_EQ(composer->imageIDList(), (std::vector<std::string> { "P1", "P2" }));
    EXPECT_EQ(composer->imageUrlList(), (std::vector<std::string> { "http://img/P1", "http://img/P2" }));
    EXPECT_EQ(lastBodyTo("/api/comments")->at("attachments"), Json::array({ "P1", "P2" }));
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, AFailedUploadKeepsEverythingAndSendsAgainLater)
{
    failUploads = true;
    composer->setImageList({ picture(100, 100) });
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "图"));
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.1);
    // The condition settles the driver on each try, because the notice can only be found once the
    // failed reply has been handled and the screen updated.
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return driver->isShown("发送失败");
    }));
    // A comment posted without its picture would be wrong, so the failed upload has to stop the
    // send before this request. The checks below make sure that text, picture and button are still
    // there for another try.
    EXPECT_EQ(requestsTo("/api/comments"), 0u);
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    EXPECT_EQ(composer->imageList().size(), 1u);
    EXPECT_EQ(composer->myTextView()->text(), "图");
    clock.advance(2.5);
    driver->settle();
    EXPECT_FALSE(driver->isShown("发送失败"));
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, TwoAtPicksKeepOnlyTheSecondsContactsAndBothNames)
{
    // The asserts in here leave only the lambda, not the test. A failed pick is still reported,
    // but the lines after the call run on.
    auto pick = [&](const char* id, const char* name) {
        ASSERT_TRUE(tapToolbar(shownToolbar()->atBtn()));
        ASSERT_FALSE(contactPicks.empty());
        EXPECT_EQ(contactPicks.back().title, "@范围");
        auto contact = Contact::fromDict(user(id, name));
        contact->setContactType(Contact::kTypeUser);
        // Answers the recorded request in place of the user, with one contact in the first list
        // and the other two empty.
        contactPicks.back().selectContactMetaBlock({ contact }, {}, {});
        driver->settle();
    };
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "请看"));
    pick("u2", "李四");
    pick("u3", "王五");
    // Each pick inserts a space, the name and another space. After "请看" the first adds " @李四 " and
    // the second " @王五 ", which is why two spaces stand between the names.
    EXPECT_EQ(composer->myTextView()->text(), "请看 @李四  @王五 ");
    // The second pick replaces the contacts of the first instead of adding to them, although the
    // text keeps both names. Only u3 is therefore sent as atUser below.
    ASSERT_EQ(composer->atUsersAndGroups().size(), 1u);
    EXPECT_EQ(composer->atUsers().front()->cid(), "u3");
    EXPECT_EQ(navigation->topViewController(), composer);

    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/comments") == 1; }));
    EXPECT_EQ(lastBodyTo("/api/comments")->at("atUser"), Json::array({ "u3" }));
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, FilesGoThroughTheNetDiskPickerUpToEight)
{
    composer->setFileList({ file(1), file(2) });
    ASSERT_TRUE(tapToolbar(shownToolbar()->selectFileBtn()));
    ASSERT_EQ(filePicks.size(), 1u);
    // The maximum is the limit for the whole list, not the room left: two files are already
    // chosen, yet the picker is told 8 and not 6.
    EXPECT_EQ(filePicks[0].maximum, 8u);
    ASSERT_EQ(filePicks[0].selected.size(), 2u);
    EXPECT_EQ(std::get<std::shared_ptr<OAFileCenterFile>>(filePicks[0].selected[1])->fileID(), "f2");
    // The picker hands back the full selection, old files included. The result replaces the list,
    // so f1 and f2 must not appear twice.
    filePicks[0].done({ file(1), file(2), file(3) });
    driver->settle();
    EXPECT_EQ(composer->fileIDList(), Json::array({ { { "id", "f1" } }, { { "id", "f2" } }, { { "id", "f3" } } }));
    EXPECT_EQ(navigation->topViewController(), composer);

    std::vector<FileItem> eight;
    for (int n = 1; n <= 8; ++n)
        eight.emplace_back(file(n));
    composer->setFileList(eight);
    ASSERT_TRUE(tapToolbar(shownToolbar()->selectFileBtn()));
    EXPECT_TRUE(driver->isShown("最多只能添加8个文档"));
    EXPECT_EQ(filePicks.size(), 1u) << "the picker does not open for a ninth";

    // A picker that hands back more than it was allowed: the first eight.
    composer->setFileList({ file(1) });
    ASSERT_TRUE(tapToolbar(shownToolbar()->selectFileBtn()));
    ASSERT_EQ(filePicks.size(), 2u);
    std::vector<NetDiskFilePickerRequest::Item> nine;
    for (int n = 1; n <= 9; ++n)
        nine.emplace_back(file(n));
    // Nine files come back against a maximum of 8. The list is cut at the end, so f1 to f8 stay in
    // order and f9 is dropped.
    filePicks[1].done(nine);
    driver->settle();
    ASSERT_EQ(composer->fileList().size(), 8u);
    EXPECT_EQ(composer->fileIDList().back(), (Json { { "id", "f8" } }));
    EXPECT_EQ(navigation->topViewController(), composer);
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, ADeletedFileLeavesTheGridAfterAPause)
{
    composer->setFileList({ file(1) });
    composer->layoutUI();
    clock.advance(0.2);
    driver->settle();
    auto grid = composer->fileAndPhotoListView();
    ASSERT_GT(grid->frame().size.height, 0);
    EXPECT_TRUE(composer->didDeleteFileAtIndex(*grid, 0));
    EXPECT_TRUE(composer->fileList().empty());
    // The list is emptied at once but the grid follows later: 0.15 after the deletion it still has
    // its height, and at 0.35 in total it has collapsed to 0. The first settle since the deletion
    // comes after the second advance.
    clock.advance(0.15);
    EXPECT_GT(grid->frame().size.height, 0) << "still laid out as before";
    clock.advance(0.2);
    driver->settle();
    EXPECT_EQ(grid->frame().size.height, 0);
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, OnlyAttachmentsUnderTheHintSendNoHintAsContent)
{
    composer->setFileList({ file(4) });
    // Puts the hint's wording into the field as if it were its text. The composer has to recognise
    // it and post an empty content, while the file alone is enough for the send to go through.
    composer->myTextView()->setText("请输入评论内容");
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/comments") == 1; }));
    EXPECT_EQ(lastBodyTo("/api/comments")->at("content"), "");
    EXPECT_EQ(lastBodyTo("/api/comments")->at("newAttachments"), Json::array({ { { "id", "f4" } } }));
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, ALayoutAskedForFromAnotherThreadIsPostedNotAwaited)
{
    composer->setFileList({ file(1), file(2) });
    // The main thread runs nothing while the other thread asks: waiting for
    // it would never end.
    std::thread([this] { composer->layoutUI(); }).join();
    // The posted layout can only run now that the main thread turns again, and the clock has to
    // pass its delay first.
    clock.advance(0.2);
    driver->settle();
    EXPECT_GT(composer->fileAndPhotoListView()->frame().size.height, 0);
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, TheKeyboardMovesTheScrollViewsBottomEdge)
{
    // The editor opens with its field focused: the keyboard is up.
    auto scroll = composer->scrollView();
    ASSERT_TRUE(window->isKeyboardShown());
    EXPECT_GT(composer->currentkeyboardHeight(), 47);
    // With the keyboard up the bottom inset equals the keyboard height, and with it down it falls
    // back to 47. That is why the height is first checked to be above 47: otherwise the two states
    // could not be told apart.
    EXPECT_EQ(scroll->contentInset().bottom, composer->currentkeyboardHeight());
    EXPECT_TRUE(composer->myTextView()->resignFirstResponder());
    driver->settle();
    EXPECT_FALSE(window->isKeyboardShown());
    EXPECT_EQ(scroll->contentInset().bottom, 47);
    // Typing focuses the field again, which brings the keyboard back and with it the larger inset.
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "字"));
    driver->settle();
    EXPECT_EQ(scroll->contentInset().bottom, composer->currentkeyboardHeight());
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, OneToolbarShowsAboveTheKeyboardOrAtTheBottom)
{
    // Searches the whole window by type and keeps only bars that can be seen, so a hidden bar left
    // in the view tree doesn't count.
    auto visibleBars = [this] {
        return driver->findAll([this](const platform::View& view) {
            return dynamic_cast<const CustomInputAccessoryView*>(&view) && driver->isVisible(view);
        });
    };
    const double height = window->bounds().size.height;
    // Opened with the keyboard up: only the strip on the keyboard.
    ASSERT_TRUE(window->isKeyboardShown());
    auto bars = visibleBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0], composer->customInputAccessoryView());
    EXPECT_EQ(bars[0]->frame().origin.y, window->keyboardFrame().origin.y);
    // Keyboard down: only the bar at the bottom, and its buttons answer.
    EXPECT_TRUE(composer->myTextView()->resignFirstResponder());
    driver->settle();
    bars = visibleBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0], composer->bottomToolbar());
    // The bar's frame is relative to its parent, so its bounds are converted to window coordinates
    // before its lower edge is compared with the window's height.
    EXPECT_EQ(bars[0]->convertRect(bars[0]->bounds(), nullptr).maxY(), height);
    EXPECT_TRUE(driver->isReachable(bars[0]));
    // Up again, and after another screen came and went over it.
    ASSERT_TRUE(composer->myTextView()->becomeFirstResponder());
    driver->settle();
    bars = visibleBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0], composer->customInputAccessoryView());
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver->settle();
    navigation->popViewController(false);
    driver->settle();
    // Only the number is checked here, not which bar it is, since coming back from another screen
    // must not leave both bars showing.
    ASSERT_EQ(visibleBars().size(), 1u);
}

// A follow-up composer that lays its text view out itself: it replaces the
// keyboard hooks, and the composer's own handling still reaches them.
class FollowUpComposer : public QZGetTextAndFileAndPhotoViewController {
public:
    std::vector<bool> moves;
    int shows = 0;

protected:
    void keyboardWillShow(const platform::Notification& notice) override
    {
        ++shows;
        QZGetTextAndFileAndPhotoViewController::keyboardWillShow(notice);
    }
    // Records the direction without calling the base, unlike keyboardWillShow above. The inset
    // checks in the test therefore show that the scroll view is adjusted without the base version
    // of this hook.
    void moveTextView(bool up) override { moves.push_back(up); }
};

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, SubclassesReplaceTheKeyboardHooks)
{
    auto followUp = std::make_shared<FollowUpComposer>();
    navigation->pushViewController(followUp, false);
    driver->settle();
    // It opens with its field focused, the keyboard up.
    ASSERT_TRUE(window->isKeyboardShown());
    EXPECT_EQ(followUp->scrollView()->contentInset().bottom, followUp->currentkeyboardHeight());
    // Opening with the keyboard up has already gone through the hooks, so both records are cleared
    // to count only what follows: one move down, then one show and one move up.
    followUp->moves.clear();
    followUp->shows = 0;
    EXPECT_TRUE(followUp->myTextView()->resignFirstResponder());
    driver->settle();
    EXPECT_EQ(followUp->moves, std::vector<bool> { false });
    EXPECT_EQ(followUp->scrollView()->contentInset().bottom, 47);
    ASSERT_TRUE(followUp->myTextView()->becomeFirstResponder());
    driver->settle();
    EXPECT_EQ(followUp->shows, 1);
    EXPECT_EQ(followUp->moves, (std::vector<bool> { false, true }));
    EXPECT_GT(followUp->currentkeyboardHeight(), 47);
    EXPECT_EQ(followUp->scrollView()->contentInset().bottom, followUp->currentkeyboardHeight());
}

TEST_F(QZGetTextAndFileAndPhotoViewControllerTest, DrawsWithPicturesAndFiles)
{
    composer->setImageList({ picture(600, 400), picture(400, 400, platform::Color::rgb(230, 160, 60)),
        picture(300, 500, platform::Color::rgb(110, 190, 130)) });
    composer->setFileList({ file(1), file(2) });
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "周报已更新，@李四 请看附件"));
    composer->layoutUI();
    clock.advance(0.2);
    driver->settle();
    // Writes the picture into the working directory and checks only that this succeeded. The
    // drawing isn't compared with anything here, so a changed look has to be judged by eye.
    EXPECT_TRUE(driver->screenshot((std::filesystem::current_path() / "work-comment-composer.png").string()));
}

} // namespace

/*
 * Tests the note cell of the event form and the list of invitees on a navigation stack, with the
 * pickers and detail screens replaced by factories that record what they are asked for. A test
 * calls the cell, reads the captured request, runs its callback as the picker would, and checks
 * the cell's lists and the number of changes its host was told of. Removals are reported after a
 * delay, so the virtual clock has to be advanced before that count is read.
 */
#include "app/work/calendar/OAEventScreenFixture.h"

#include "chat/NetDiskFilePickerRequest.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmScreenRequests.h"
#include "files/OAFileCenterFile.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "support/FakeRestService.h"
#include "work/calendar/OAEventNoteCell.h"
#include "work/calendar/QRBInviteesViewController.h"
#include "work/calendar/QRBInviteesViewControllerCell.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Stands for the event screen: its mode, and how often the cell reported.
class NoteCellHost : public OAEventCellDelegate {
public:
    explicit NoteCellHost(int mode) : mode(mode) { }
    void eventCellDidChangeValue(OAEventTableViewCell&) override { ++changes; }
    std::optional<int> eventDisplayMode() const override { return mode; }
    // 0 is view mode; the tests use 1 for a form that can be edited.
    int mode;
    int changes = 0;
};

// The number goes into both the id and the name, so 3 gives "f3", and files built from different
// numbers stay distinct.
std::shared_ptr<OAFileCenterFile> noteCellFile(int n)
{
    return OAFileCenterFile::instanceFromDict(
        Json { { "id", "f" + std::to_string(n) }, { "name", "纪要" + std::to_string(n) + ".docx" }, { "length", 1024 } });
}

class OAEventNoteCellTest : public OAEventScreenFixture {
protected:
    // The cell on a screen of the stack, as the event form holds it.
    std::shared_ptr<OAEventNoteCell> cellOnScreen(int mode)
    {
        // Each call replaces host and screen, so after a second call the members refer to the new
        // cell and its change count starts again from 0.
        host = std::make_shared<NoteCellHost>(mode);
        auto cell = OAEventNoteCell::create(mode != 0);
        cell->setDelegate(host);
        screen = std::make_shared<platform::ViewController>();
        navigation->pushViewController(screen, false);
        // The screen is laid out before its width is read for the cell's frame.
        driver.settle();
        // Below the navigation bar, which covers the screen's top.
        cell->setFrame({ 0, 100, screen->view()->bounds().width(), 200 });
        screen->view()->addSubview(cell);
        driver.settle();
        return cell;
    }

    std::shared_ptr<NoteCellHost> host;
    std::shared_ptr<platform::ViewController> screen;
};

TEST_F(OAEventNoteCellTest, FilesUpToEightGoThroughThePickerAndARemovalIsToldAfterIt)
{
    std::vector<NetDiskFilePickerRequest> pickers;
    // The factory keeps the request and returns a blank screen; the test then plays the user's
    // choice by calling done itself.
    ScreenFactoryRegistry::registerFactory<NetDiskFilePickerRequest>("netDiskFilePicker",
        [&](const NetDiskFilePickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            pickers.push_back(request);
            return std::make_shared<platform::ViewController>();
        });
    auto cell = cellOnScreen(1);
    std::vector<FileItem> files;
    for (int n = 0; n < 8; ++n)
        files.emplace_back(noteCellFile(n));
    cell->setSelectedFiles(files);
    cell->SelectFile();
    EXPECT_TRUE(toastShows("最多只能添加8个文档"));
    EXPECT_TRUE(pickers.empty()) << "the ninth file is refused before any picker";
    AlertBox::removeBoxes();

    // Seven files leave one free place, so this time the picker opens.
    files.pop_back();
    cell->setSelectedFiles(files);
    cell->SelectFile();
    driver.settle();
    ASSERT_EQ(pickers.size(), 1u);
    // The maximum is the whole limit and not the one place left, because the seven files already
    // chosen are passed along and count towards it.
    EXPECT_EQ(pickers[0].maximum, 8u);
    EXPECT_EQ(pickers[0].selected.size(), 7u) << "the picker starts from the files already there";
    EXPECT_NE(navigation->topViewController(), screen);
    auto picked = pickers[0].selected;
    picked.emplace_back(noteCellFile(8));
    // done receives the full list and replaces the old one: the cell ends with 8 files, not 7 plus
    // 8.
    pickers[0].done(picked);
    driver.settle();
    EXPECT_EQ(cell->selectedFiles().size(), 8u);
    // Setting the files from code, done twice above, reported nothing; the picker's result is the
    // one change counted.
    EXPECT_EQ(host->changes, 1);
    EXPECT_EQ(navigation->topViewController(), screen) << "the picker goes back to the form";

    // Removing a file empties the list at once; the screen hears of it once
    // the grid has let go of the row.
    ASSERT_TRUE(cell->didDeleteFileAtIndex(*cell->fileAndPhotoListView(), 0));
    EXPECT_EQ(cell->selectedFiles().size(), 7u);
    // The list is already shorter, but the host is not told until the delay has passed.
    EXPECT_EQ(host->changes, 1);
    clock.advance(OAEventNoteCell::kRemovalReportDelay);
    driver.settle();
    EXPECT_EQ(host->changes, 2);
}

// Eight pictures are the limit, so the call to add another shows the message and leaves the list
// as it was.
TEST_F(OAEventNoteCellTest, PicturesStopAtEightAndTypingDoesNotReloadTheScreen)
{
    auto cell = cellOnScreen(1);
    std::vector<PostImageItem> pictures;
    for (int n = 0; n < 8; ++n)
        pictures.emplace_back("http://pics/p-" + std::to_string(n));
    cell->setSelectedImages(pictures);
    cell->addImage();
    EXPECT_TRUE(toastShows("图片最多只能添加8张"));
    EXPECT_EQ(cell->selectedImages().size(), 8u);
    EXPECT_EQ(cell->fileAndPhotoListView()->numberRowsInSection(kAttachmentSectionPhoto), 8);
    EXPECT_EQ(cell->imageUrlAtIndex(*cell->fileAndPhotoListView(), 2), "http://pics/p-2");

    AlertBox::removeBoxes();
    driver.settle();
    const bool typed = driver.typeInto(cell->contentTextView(), "记得带样机");
    ASSERT_TRUE(typed) << driver.dump();
    EXPECT_EQ(cell->content(), "记得带样机");
    // Only some report is required, since the number may depend on how the text is delivered.
    EXPECT_GT(host->changes, 0);
    EXPECT_TRUE(cell->forbitReloadTableView()) << "typing asks the screen not to reload its table";
    EXPECT_TRUE(cell->hintTextLabel()->isHidden());
}

TEST_F(OAEventNoteCellTest, ACustomerIsLinkedRemovedAndOpenedInViewMode)
{
    // Holds the last request for a customer picker, while details collects every detail screen
    // opened, so that an extra one would show.
    CrmChooseCustomerRequest picker;
    std::vector<CrmCustomerDetailRequest> details;
    ScreenFactoryRegistry::registerFactory<CrmChooseCustomerRequest>("CrmChooseCustomerController",
        [&](const CrmChooseCustomerRequest& request) -> std::shared_ptr<platform::ViewController> {
            picker = request;
            return std::make_shared<platform::ViewController>();
        });
    ScreenFactoryRegistry::registerFactory<CrmCustomerDetailRequest>("CrmCustomerDetailController",
        [&](const CrmCustomerDetailRequest& request) -> std::shared_ptr<platform::ViewController> {
            details.push_back(request);
            return std::make_shared<platform::ViewController>();
        });
    auto cell = cellOnScreen(1);
    cell->ConnectCRMCustom();
    driver.settle();
    // The callback is empty until the factory has run, so this proves that the picker was opened
    // and guards the call below.
    ASSERT_TRUE(picker.chosen);
    EXPECT_EQ(picker.searchMode, 1);
    EXPECT_FALSE(picker.selected);
    picker.chosen({ std::make_shared<CrmCustomer>(Json { { "id", 88 }, { "name", "华为" } }) });
    ASSERT_TRUE(cell->selectedCustomer());
    EXPECT_EQ(cell->numberOfRowsInSection(*cell->fileAndPhotoListView(), kAttachmentSectionCustomer), 1);
    EXPECT_EQ(host->changes, 1);
    // As with files, the customer is gone at once and the host hears of it only after the delay.
    ASSERT_TRUE(cell->didDeleteCustomAtIndex(*cell->fileAndPhotoListView(), 0));
    EXPECT_FALSE(cell->selectedCustomer());
    clock.advance(OAEventNoteCell::kRemovalReportDelay);
    driver.settle();
    EXPECT_EQ(host->changes, 2);

    // View mode: a tap reads the customer, then opens it as read.
    service.on("GET", "/api/customer/88",
        FakeRestReply::json(ok({ { "id", 88 }, { "name", "华为技术" }, { "operations", { "CUSTOMER_ACCESS" } } })));
    auto shown = cellOnScreen(0);
    shown->setContent("");
    shown->setSelectedImages({ std::string("http://pics/p-1") });
    shown->setSelectedCustomer(std::make_shared<CrmCustomer>(Json { { "id", 88 }, { "name", "华为" } }));
    EXPECT_FALSE(shown->isEditableForListView(*shown->fileAndPhotoListView()));
    // Called for its effect on the layout: the top of the attachment list is read right after it.
    shown->eventCellHeight();
    EXPECT_EQ(shown->fileAndPhotoListViewTop(), 12) << "an empty note leaves only the attachments";
    // View mode refuses the removal, so the customer is still there for the tap that follows.
    EXPECT_FALSE(shown->didDeleteCustomAtIndex(*shown->fileAndPhotoListView(), 0));
    shown->didTapCustomAtIndex(*shown->fileAndPhotoListView(), 0);
    // Settling inside the condition lets the reply be handled and the screen be pushed between
    // checks.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return !details.empty();
    }));
    ASSERT_TRUE(details[0].customer);
    EXPECT_EQ(details[0].customer->name(), "华为技术");
    EXPECT_FALSE(details[0].needReloadCustomer);

    // A customer without an id asks nothing.
    forgetRequests();
    shown->setSelectedCustomer(std::make_shared<CrmCustomer>());
    shown->didTapCustomAtIndex(*shown->fileAndPhotoListView(), 0);
    // Gives a delayed request the time to go out before the test concludes that there was none.
    clock.advance(1);
    driver.settle();
    EXPECT_TRUE(sent().empty());
    // The one entry is the detail screen opened earlier.
    EXPECT_EQ(details.size(), 1u);
}

// The title carries the user id, so a profile on the stack can be told from another.
class PlInviteeProfile : public platform::ViewController {
public:
    explicit PlInviteeProfile(const std::string& id) { setTitle("profile:" + id); }
};

TEST_F(OAEventNoteCellTest, InviteesByAnswerWithoutTheCreatorAndOneProfilePerDoubleTap)
{
    auto stored = OAEvent::eventWithDictionary(serverEvent("ev-7", "周会", person("1001", "王小明")));
    ASSERT_TRUE(cache.insertEvent(*stored));
    // The answers mix numbers and a string, and "1" must count like 1. User 1001 created the event
    // and is left out, so the accepted section holds one person and not two.
    service.on("GET", "/api/schedule/ev-7/invite",
        FakeRestReply::json(ok({ { "singleInvited", { { { "userId", "1001" }, { "inviteStatus", 1 } },
                                                       { { "userId", "1002" }, { "inviteStatus", "1" } },
                                                       { { "userId", "1003" }, { "inviteStatus", 3 } } } } })));
    std::vector<std::string> opened;
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [&](const std::shared_ptr<QPAddressBookUser>& user) -> std::shared_ptr<platform::ViewController> {
            opened.push_back(user ? user->userID() : "?");
            return std::make_shared<PlInviteeProfile>(user ? user->userID() : "?");
        });
    // The memory of the last tap is shared by the cells, so one left by an earlier test could
    // swallow the first tap here.
    QRBInviteesViewControllerCell::resetTapForTesting();
    auto invitees = QRBInviteesViewController::create();
    invitees->setEvent(stored);
    navigation->pushViewController(invitees, false);
    driver.settle();
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return !invitees->titlesAndIds().empty();
    }));
    std::vector<std::string> titles;
    for (const auto& section : invitees->titlesAndIds())
        titles.push_back(section.title);
    // Status 3 lands in the unhandled section, which comes first, and status 1 in the accepted
    // one. Index 1 below therefore means accepted.
    EXPECT_EQ(titles, (std::vector<std::string> { "未处理(1)", "已接受(1)" }));
    EXPECT_EQ(invitees->userIdsForSection(1), (std::vector<std::string> { "1002" }));
    EXPECT_EQ(invitees->userForSeciont(1, 0)->fullName(), "李雷");
    EXPECT_EQ(invitees->collectionView()->numberOfSections(), 2);
    EXPECT_TRUE(driver.isShown("已接受(1)"));
    EXPECT_TRUE(driver.isShown("韩梅梅"));

    auto first = std::dynamic_pointer_cast<QRBInviteesViewControllerCell>(invitees->collectionView()->cellForItem({ 0, 0 }));
    auto second = std::dynamic_pointer_cast<QRBInviteesViewControllerCell>(invitees->collectionView()->cellForItem({ 1, 0 }));
    ASSERT_TRUE(first && second);
    // Taps come at 0, 0.3 and 0.6 s. The second opens a profile although it is as close to the
    // first as the third is to it, because it hits another invitee; the third repeats the same one
    // and is dropped.
    first->avatarTapped();
    clock.advance(0.3);
    second->avatarTapped();
    clock.advance(0.3);
    second->avatarTapped();
    driver.settle();
    EXPECT_EQ(opened, (std::vector<std::string> { "1003", "1002" }));

    // Nobody invited: no section at all.
    service.on("GET", "/api/schedule/ev-7/invite", FakeRestReply::json(ok({ { "singleInvited", Json::array() } })));
    // Passes the answer in directly, so the sections can be checked without waiting for a reply.
    invitees->setTitlesAndIdsWithDict({ { "singleInvited", Json::array() } }, "ev-7");
    EXPECT_EQ(invitees->collectionView()->numberOfSections(), 0);
}

} // namespace

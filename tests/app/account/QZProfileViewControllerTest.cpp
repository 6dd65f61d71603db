/*
 * Tests the profile screen against a fake server: its rows, the editing of single fields, the
 * birthday picker, the avatar upload and the remind button. open() pushes the screen and waits
 * until the served profile has reached QZUser::currentUser(). Tests then address rows by their Row
 * value through cellOf(), shownValue() and tapRow(), and text fields are changed in the editor
 * that a tapped row pushes. An accepted edit goes out as a PUT with one key, and the screen then
 * asks for the profile again, so new values are awaited rather than read at once. Request counts
 * run on through a test, which is why loops raise the expected number in each round.
 */
#include "account/QZProfileViewController.h"

#include "SDK/categories/CalendarAdditions.h"
#include "app/account/MePagesFixture.h"
#include "account/QZProfileHeadTableViewCell.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

#include <filesystem>

namespace {

using accounttest::MePagesFixture;
using accounttest::okReply;
using Row = QZProfileViewController::Row;

class QZProfileViewControllerTest : public MePagesFixture {
protected:
    void SetUp() override
    {
        MePagesFixture::SetUp();
        auto& user = QZUser::currentUser();
        user.setFullname("孙悦");
        user.setCellPhoneNum("13700137000");
    }
    // Waits in two steps: the request shows that the screen has asked, and the matching QQ shows
    // that the answer has been taken into the current user. Reading rows after the first step
    // alone could still find the old values.
    void open()
    {
        push(screen);
        ASSERT_TRUE(waitForRequests("GET", "/api/profile", 1));
        ASSERT_TRUE(testsupport::runUntil([&] { return QZUser::currentUser().QQ() == jsonQQ(); }));
        driver.settle();
    }
    // Reads the served profile under its lock and returns a copy, so the caller can compare it
    // after the lock is released.
    std::string jsonQQ()
    {
        std::lock_guard<std::mutex> lock(profileLock);
        return profile["qq"].get<std::string>();
    }
    // Looks the row up in the screen's own sections, so tests need no index paths: Row::QQ, for
    // example, is found at { 2, 4 }. The table is scrolled there before the cell is asked for,
    // which means that each call may move the table. Null if no section has the row.
    std::shared_ptr<platform::TableViewCell> cellOf(Row row)
    {
        const auto& sections = screen->sections();
        for (int s = 0; s < static_cast<int>(sections.size()); ++s)
            for (int r = 0; r < static_cast<int>(sections[s].size()); ++r)
                if (sections[s][r] == row) {
                    driver.scrollTableToRow(*screen->tableView, { s, r });
                    return screen->tableView->cellForRow({ s, r });
                }
        return nullptr;
    }
    // Empty for an empty text, but also when the row has no cell or the cell has no detail label.
    std::string shownValue(Row row)
    {
        auto cell = cellOf(row);
        return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : std::string();
    }
    void tapRow(Row row)
    {
        auto cell = cellOf(row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(cell)));
        driver.settle();
    }
    // On the row's title: the open row's lower part is the picker.
    void tapBirthday()
    {
        // Called for its scrolling: the title has to be in view before it can be tapped by its
        // text.
        ASSERT_TRUE(cellOf(Row::Birthday));
        ASSERT_TRUE(driver.tap("生日"));
        driver.settle();
    }
    // Null while another screen is on top, so tests assert it after tapping a row.
    std::shared_ptr<QZGetTextViewController> editor() const
    {
        return std::dynamic_pointer_cast<QZGetTextViewController>(navigation->topViewController());
    }
    // Replaces the editor's text and taps send. The field is cleared first so that only the given
    // text goes out.
    void sendText(const std::string& text)
    {
        auto field = editor()->myTextView();
        field->setText("");
        ASSERT_TRUE(driver.typeInto(field, text));
        driver.wait(1);
        ASSERT_TRUE(driver.tap(QZGetTextViewController::kDefaultSendTitle));
    }

    std::shared_ptr<QZProfileViewController> screen = std::make_shared<QZProfileViewController>();
};

TEST_F(QZProfileViewControllerTest, ShowsTheServersProfileInItsRows)
{
    open();
    EXPECT_TRUE(driver.isShown(QZProfileViewController::kTitle));
    // One inner list per table section, in the order shown.
    const std::vector<std::vector<Row>> rows { { Row::Avatar, Row::Name }, { Row::Mobile, Row::Tel },
        { Row::Company, Row::Department, Row::JobTitle, Row::JoinAt, Row::QQ, Row::Birthday, Row::Introduction } };
    EXPECT_EQ(screen->sections(), rows);
    EXPECT_EQ(shownValue(Row::Name), "孙悦");
    EXPECT_EQ(shownValue(Row::Mobile), "13700137000");
    EXPECT_EQ(shownValue(Row::Tel), "010-6666");
    EXPECT_EQ(shownValue(Row::Company), "青禾科技");
    EXPECT_EQ(shownValue(Row::JobTitle), "销售经理");
    EXPECT_EQ(shownValue(Row::QQ), "10001");
    EXPECT_EQ(shownValue(Row::Introduction), "负责华东区销售");
    auto head = std::dynamic_pointer_cast<QZProfileHeadTableViewCell>(cellOf(Row::Avatar));
    ASSERT_TRUE(head);
    EXPECT_FALSE(head->noImagePrompt->isHidden()) << "still the default avatar";
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "account-profile.png").string()));
}

TEST_F(QZProfileViewControllerTest, TheDepartmentRowNamesTheUsersDepartments)
{
    // Names are given for the id 1001 alone, so the row can show them only if it asks with the
    // current user's id.
    ContactLookup::installDepartmentNames([](const std::string& id) { return id == "1001" ? "研发部、移动小组" : ""; });
    open();
    EXPECT_EQ(shownValue(Row::Department), "研发部、移动小组");
    // The installed function is shared beyond this test and has to be removed again. The check
    // above is an EXPECT, so this line is reached even when it fails.
    ContactLookup::uninstall();
}

TEST_F(QZProfileViewControllerTest, ShortensLongIntroductions)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // The limit is ten UTF-16 units. Nine characters stay whole, while ten already get the dots,
    // though nothing is cut off. In the last case a, b and the two units of the emoji make four,
    // so six more letters fit, c to h.
    const Case cases[] = {
        { "", "" },
        { "一二三四五六七八九", "一二三四五六七八九" },
        { "一二三四五六七八九十", "一二三四五六七八九十..." },
        { "ab😀cdefghijk", "ab😀cdefgh..." },  // the emoji is two units
    };
    for (const auto& c : cases)
        EXPECT_EQ(QZProfileViewController::shortIntroduction(c.text), c.shown) << c.text;
}

TEST_F(QZProfileViewControllerTest, AFieldEditGoesToTheServerAndComesBackThroughTheRefresh)
{
    struct Case {
        Row row;
        const char* editTitle;
        const char* key;
        const char* text;
        const char* shown;
    };
    // Each case runs from the row to the editor's title, the key sent, the text typed and the text
    // shown afterwards. The phone may be emptied, unlike mobile and QQ. The introduction has
    // twelve characters and comes back cut to ten plus dots, though it is sent whole.
    const Case cases[] = {
        { Row::Mobile, "修改手机号", "mobile", "13900139000", "13900139000" },
        { Row::Tel, "修改电话", "phone", "", "" },
        { Row::QQ, "修改QQ号", "qq", "20002", "20002" },
        { Row::Introduction, "修改介绍", "introduction", "负责华南区销售和渠道建设", "负责华南区销售和渠道..." },
    };
    open();
    std::size_t puts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Counted before the edit, so that the refresh it causes can be told from those of earlier
        // rounds.
        const std::size_t refreshes = requestsTo("GET", "/api/profile").size();
        tapRow(c.row);
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->title(), c.editTitle);
        // The key is made a std::string because comparing two char pointers would compare
        // addresses, not texts.
        EXPECT_EQ(editor()->maxLength(), std::string(c.key) == "introduction" ? 600 : 32);
        sendText(c.text);
        ASSERT_TRUE(waitForRequests("PUT", "/api/profile", ++puts));
        // The body holds the edited key and nothing else.
        EXPECT_EQ(requestsTo("PUT", "/api/profile").back().json().value_or(Json()), (Json { { c.key, c.text } }));
        ASSERT_TRUE(testsupport::runUntil([&] { return navigation->topViewController() == screen; }));
        EXPECT_TRUE(driver.isShown(QZProfileViewController::kSavedMessage));
        driver.wait(0.5);
        // Popping the editor brings the screen back, which asks again.
        ASSERT_TRUE(waitForRequests("GET", "/api/profile", refreshes + 1));
        // The request has been seen, but its answer may still be on the way, so the row is read
        // again until it shows the new value.
        ASSERT_TRUE(testsupport::runUntil([&] { driver.settle(); return shownValue(c.row) == c.shown; }));
        // The saved message is the same in each round. A box left standing would satisfy the next
        // round's check too early.
        AlertBox::removeBoxes();
    }
}

TEST_F(QZProfileViewControllerTest, MobileAndQQCannotBeEmptied)
{
    open();
    for (const Row row : { Row::Mobile, Row::QQ }) {
        tapRow(row);
        ASSERT_TRUE(editor());
        sendText("");
        EXPECT_TRUE(driver.isShown(QZGetTextViewController::kBlankMessage));
        // A blank text leaves the editor open, so the test goes back itself before it taps the
        // next row.
        ASSERT_TRUE(driver.goBack());
        driver.settle();
        AlertBox::removeBoxes();
    }
    idle();
    EXPECT_TRUE(requestsTo("PUT", "/api/profile").empty());
}

TEST_F(QZProfileViewControllerTest, ARefusedEditLeavesTheShownProfileAsItWas)
{
    refuse("qq");
    open();
    tapRow(Row::QQ);
    sendText("30003");
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("资料不正确"); }));
    EXPECT_EQ(navigation->topViewController(), editor()) << "the editor stays open with its text";
    EXPECT_EQ(editor()->myTextView()->text(), "30003");
    EXPECT_TRUE(editor()->sendButton()->isEnabled()) << "and can send again";
    ASSERT_TRUE(driver.goBack());
    driver.settle();
    // One request came from opening the screen, the second from returning to it.
    ASSERT_TRUE(waitForRequests("GET", "/api/profile", 2));
    idle();
    driver.settle();
    // Checked after the refresh, so both the row and the current user hold what the server still
    // has, not the refused 30003.
    EXPECT_EQ(shownValue(Row::QQ), "10001");
    EXPECT_EQ(QZUser::currentUser().QQ(), "10001");
}

TEST_F(QZProfileViewControllerTest, ARefusedBirthdayGoesBackToTheStoredDay)
{
    auto& calendar = Calendar::defaultCalendar();
    const double stored = calendar.dateFromComponents(1990, 5, 20);
    const double picked = calendar.dateFromComponents(1991, 6, 21);
    refuse("birthday");
    open();
    // The record the screen works on. The stored day is set here, in the picker and in the label
    // alike, so that all three start from 1990-05-20.
    auto own = screen->record();
    ASSERT_TRUE(own);
    // Dates are seconds in a double, while the birthday is kept and sent as a text of
    // milliseconds. The cast drops any fraction before the multiplication.
    own->setBirthday(std::to_string(static_cast<long long>(stored) * 1000));
    screen->birthDayTimeDatePicker->setDate(stored);
    screen->birthDayTimeLabel->setText("1990-05-20");

    // The first tap opens the row with its picker. Picking changes just the label, and the tap
    // that closes the row sends the day.
    tapBirthday();
    driver.wait(0.1);
    EXPECT_TRUE(screen->isBirthdayCellExpanded());
    EXPECT_EQ(screen->tableView->rectForRow(*screen->tableView->indexPathForCell(*screen->birthdayCell)).size.height,
        QZProfileViewController::kOpenBirthdayRowHeight);
    screen->birthDayTimeDatePicker->setDate(picked);
    screen->birthDayTimeDatePicker->onValueChanged(*screen->birthDayTimeDatePicker);
    EXPECT_EQ(screen->birthDayTimeLabel->text(), "1991-06-21");
    tapBirthday();
    ASSERT_TRUE(waitForRequests("PUT", "/api/profile", 1));
    EXPECT_EQ(requestsTo("PUT", "/api/profile")[0].json().value_or(Json()),
        (Json { { "birthday", std::to_string(static_cast<long long>(picked) * 1000) } }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("资料不正确"); }));
    // After the refusal the record and the label are both back at the stored day, although the
    // label had already shown 1991-06-21.
    EXPECT_EQ(own->birthday(), std::to_string(static_cast<long long>(stored) * 1000));
    EXPECT_EQ(screen->birthDayTimeLabel->text(), "1990-05-20");
    EXPECT_EQ(navigation->topViewController(), screen);

    // The same day again sends nothing.
    tapBirthday();
    tapBirthday();
    idle();
    EXPECT_EQ(requestsTo("PUT", "/api/profile").size(), 1u);
}

TEST_F(QZProfileViewControllerTest, ANewAvatarGoesUpAndIntoTheProfile)
{
    // Wider than high, so that the 200 by 200 pixels checked below prove that the picture was made
    // square before the upload.
    platform::Canvas canvas({ 300, 200 }, 1);
    canvas.fillRect({ 0, 0, 300, 200 }, platform::Color::rgb(60, 120, 200));
    platform::MediaPicker::setLibraryPicture(canvas.makeImage());
    service.on("POST", "/api/files/uploader", okReply({ { "id", "F7" }, { "imageUrl", service.url("/files/F7") } }));
    open();
    tapRow(Row::Avatar);
    // The picker appears after a delay on the test's clock, which is moved forward by hand.
    clock.advance(QZProfileViewController::kPickerDelay);
    driver.settle();
    ASSERT_TRUE(driver.tap(platform::MediaPicker::kPickTitle));
    ASSERT_TRUE(waitForRequests("PUT", "/api/profile", 1));
    // The avatar is saved as the id from the upload's reply, F7, not as its imageUrl. The upload
    // therefore has to be answered before this PUT can go out.
    EXPECT_EQ(requestsTo("PUT", "/api/profile")[0].json().value_or(Json()), (Json { { "avatar", "F7" } }));
    const auto upload = requestsTo("POST", "/api/files/uploader");
    ASSERT_EQ(upload.size(), 1u);
    std::shared_ptr<platform::Image> sent;
    // The upload has several kinds of parts to choose from, and the picture is known by its
    // content type. If none is a JPEG, sent stays null and the assertion below ends the test.
    for (const auto& part : upload[0].parts)
        if (part.contentType == "image/jpeg")
            sent = platform::Image::fromData(part.content);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 200);
    EXPECT_EQ(sent->pixelHeight(), 200);
    // The refresh after the change reads the profile again.
    ASSERT_TRUE(waitForRequests("GET", "/api/profile", 2));
}

} // namespace

TEST_F(QZProfileViewControllerTest, TheRemindButtonAsksTheServerAndShowsItsAnswer)
{
    struct Case {
        const char* name;
        Json reply;
        const char* shown;
    };
    // Status "0" leads to the screen's own message, while "1" shows the message that came with the
    // reply.
    const Case cases[] = {
        { "taken", { { "status", "0" }, { "data", Json::object() } }, QZProfileViewController::kRemindedMessage },
        { "refused", { { "status", "1" }, { "message", "今天已经提醒过了" } }, "今天已经提醒过了" },
    };
    open();
    auto button = screen->notifyButton;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->cornerRadius(), 5);
    EXPECT_EQ(button->borderWidth(), 1);
    EXPECT_EQ(button->borderColor(), platform::Color::rgb(0, 145, 234));
    EXPECT_EQ(button->titleColor(platform::ControlState::Highlighted), platform::Color::whiteColor());
    EXPECT_TRUE(button->backgroundImage(platform::ControlState::Highlighted));
    // Goes to the last row of the last section, { 2, 6 } with its seven rows, and then on to the
    // end of the content, so that the button is in view for the screenshot and the taps.
    driver.scrollTableToRow(*screen->tableView, { 2, static_cast<int>(screen->sections()[2].size()) - 1 });
    screen->tableView->setContentOffset(screen->tableView->maximumContentOffset());
    driver.settle();
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "account-profile-remind.png").string()));

    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = testsupport::FakeRestReply::json(c.reply);
        // Holds the answer back long enough for the loading indicator to be seen. With an
        // immediate reply it could be gone before the check.
        reply.delaySeconds = 0.3;
        service.on("GET", "/api/assistant/remind/complete/1001", reply);
        ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(button)));
        // The whole app waits under the loading indicator for the answer.
        ASSERT_TRUE(testsupport::runUntil([&] { return platform::ProgressHUD::HUDForView(window.get()) != nullptr; }));
        ASSERT_TRUE(waitForRequests("GET", "/api/assistant/remind/complete/1001", ++sent));
        ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown(c.shown); }));
        driver.settle();
        EXPECT_EQ(platform::ProgressHUD::HUDForView(window.get()), nullptr);
        EXPECT_EQ(navigation->topViewController(), screen);
        // Clears the answer shown in this round, so that the next one starts without a box.
        AlertBox::removeBoxes();
    }
}

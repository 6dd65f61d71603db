/*
 * Drives the profile form at the end of registration against the fake service: its texts, the
 * checks before saving, the avatar upload, and what the form does after a failed or a successful
 * save. The screen is presented over a bare splash controller, so closing the registration shows
 * as the splash having nothing presented. The last two tests look at the verification failure page
 * on two screen heights and at finding both screens through the factory registry by name.
 */
#include "account/ContactInitVC.h"
#include "account/QRBApplySMSVerifyFailVC.h"

#include "AppLifecycleHooks.h"
#include "account/AccountSetupScreens.h"
#include "account/ResetPasswordVC.h"
#include "account/SetPasswordVC.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "shell/QZPlaceholderViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "app/account/AccountSetupFixture.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <filesystem>

namespace {

using accounttest::AccountSetupFixture;
using accounttest::failReply;
using accounttest::okReply;

class ContactInitVCTest : public AccountSetupFixture {
protected:
    void SetUp() override
    {
        AccountSetupFixture::SetUp();
        auto& user = QZUser::currentUser();
        // The full name starts as the mobile number, which the form refuses as a real name.
        user.setFullname("13700137000");
        user.setCellPhoneNum("13700137000");
        user.setActivedCount("2");
        window->setRootViewController(splash);
        driver.settle();
    }
    void TearDown() override
    {
        // The hotline test shrinks the process-wide screen, so its size from before the test is
        // put back.
        platform::Screen::main().setSize(screenSize.width, screenSize.height);
        AccountSetupFixture::TearDown();
    }

    // Presented over the splash as the registration road does.
    void open()
    {
        presentOnTop(screen);
        driver.settle();
    }
    std::shared_ptr<platform::TextField> nameField() const { return screen->nameTextField.lock(); }
    void typeName(const std::string& name)
    {
        // The field opens with the user's full name in it, so it is emptied first. The ASSERT
        // below leaves this helper only, not the test that called it.
        nameField()->setText("");
        ASSERT_TRUE(driver.typeInto(nameField(), name));
    }

    const platform::Size screenSize = platform::MainScreen::bounds().size;
    std::shared_ptr<platform::ViewController> splash = std::make_shared<platform::ViewController>();
    std::shared_ptr<ContactInitVC> screen = std::make_shared<ContactInitVC>();
};

TEST_F(ContactInitVCTest, TellsTheMemberWhichMemberTheyAre)
{
    // A count of "1" adds the sentence about becoming the administrator; "2" gets the plain text.
    EXPECT_EQ(ContactInitVC::memberCountText("青禾科技", "1"), "您是青禾科技公司第1个Quorbel用户!您将成为自动成为公司的管理员");
    EXPECT_EQ(ContactInitVC::memberCountText("青禾科技", "2"), "您是青禾科技公司第2个Quorbel用户");
    open();
    EXPECT_TRUE(driver.isShown("设置个人信息"));
    EXPECT_EQ(screen->detailLabel.lock()->text(), "您是青禾科技公司第2个Quorbel用户");
    EXPECT_EQ(nameField()->text(), "13700137000");
}

TEST_F(ContactInitVCTest, FinishingNeedsAnAvatarAndARealName)
{
    service.on("PUT", "/api/profile", okReply());
    open();
    struct Case {
        const char* what;
        const char* thumbnail;
        const char* name;
        const char* refusal;  // nullptr: sent
    };
    const Case cases[] = {
        { "no avatar yet, though named", "", "孙悦", "请设置头像" },
        { "the mobile number as name", "http://files.example.com/a1", "13700137000", "请输入姓名" },
        { "no name", "http://files.example.com/a1", "", "请输入姓名" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set after the form is open, so the refusal must come from the thumbnail as it stands at
        // the tap. The first case has a good name, which leaves the avatar as the reason.
        QZUser::currentUser().setThumbnail(std::string(c.thumbnail));
        typeName(c.name);
        ASSERT_TRUE(driver.tap(ContactInitVC::kFinishTitle));
        EXPECT_TRUE(driver.isShown(c.refusal));
        // Two cases expect the same text, so a box left from the second would let the third pass
        // without a refusal.
        AlertBox::removeBoxes();
    }
    // Gives a request sent by mistake time to reach the service before the record is checked for
    // none.
    idle();
    EXPECT_TRUE(requestsTo("PUT", "/api/profile").empty());

    // Spaces are a name as far as this screen goes.
    typeName("  ");
    // The thumbnail of the last case is still set, so the name alone decides here.
    ASSERT_TRUE(driver.tap(ContactInitVC::kFinishTitle));
    ASSERT_TRUE(waitForRequests("PUT", "/api/profile", 1));
    EXPECT_EQ(requestsTo("PUT", "/api/profile")[0].json().value_or(Json()), (Json { { "fullname", "  " } }));
}

TEST_F(ContactInitVCTest, APickedSquarePictureBecomesTheAvatar)
{
    // At scale 1 the picture is 300 by 200 pixels, so its middle square has the shorter side, 200,
    // both ways.
    platform::Canvas canvas({ 300, 200 }, 1);
    canvas.fillRect({ 0, 0, 300, 200 }, platform::Color::rgb(200, 60, 60));
    platform::MediaPicker::setLibraryPicture(canvas.makeImage());
    service.on("POST", "/api/files/uploader", okReply({ { "id", "F42" }, { "imageUrl", "http://files.example.com/F42" } }));
    service.on("PUT", "/api/profile", okReply());
    open();
    auto avatar = screen->btnHeaderImage.lock();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->imageURL(), "") << "no avatar of the member's own yet";
    ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(avatar->button())));
    EXPECT_FALSE(driver.isShown(platform::MediaPicker::kPickTitle)) << "the picker comes a moment later";
    // The delay is on the virtual clock, so the picker cannot appear until the test moves it on.
    clock.advance(ContactInitVC::kPickerDelay);
    driver.settle();
    EXPECT_FALSE(driver.isShown(platform::MediaPicker::kCancelTitle)) << "no way out but a picture";
    ASSERT_TRUE(driver.tap(platform::MediaPicker::kPickTitle));

    // The save carries the id the upload returned, so once it is recorded the upload is over and
    // can be counted.
    ASSERT_TRUE(waitForRequests("PUT", "/api/profile", 1));
    const auto upload = requestsTo("POST", "/api/files/uploader");
    ASSERT_EQ(upload.size(), 1u);
    // The picture's middle square went up as a JPEG.
    std::shared_ptr<platform::Image> sent;
    for (const auto& part : upload[0].parts)
        if (part.contentType == "image/jpeg")
            sent = platform::Image::fromData(part.content);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 200);
    EXPECT_EQ(sent->pixelHeight(), 200);
    EXPECT_EQ(requestsTo("PUT", "/api/profile")[0].json().value_or(Json()), (Json { { "avatar", "F42" } }));
    // The request being recorded does not mean its reply has been handled; the user gets the new
    // address on a later turn of the loop. The view then asks for it with "/small" added.
    ASSERT_TRUE(testsupport::runUntil([&] { return QZUser::currentUser().thumbnail() == "http://files.example.com/F42"; }));
    driver.settle();
    EXPECT_EQ(avatar->imageURL(), "http://files.example.com/F42/small");
    EXPECT_EQ(driver.topController(), screen);
}

TEST_F(ContactInitVCTest, AFailedSaveKeepsTheForm)
{
    // With an avatar in place and a real name typed, the form's own checks pass and the refusal is
    // the service's.
    QZUser::currentUser().setThumbnail(std::string("http://files.example.com/a1"));
    service.on("PUT", "/api/profile", failReply("姓名含有敏感词"));
    open();
    typeName("孙悦");
    ASSERT_TRUE(driver.tap(ContactInitVC::kFinishTitle));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("姓名含有敏感词"); }));
    EXPECT_EQ(driver.topController(), screen);
    EXPECT_EQ(nameField()->text(), "孙悦");
}

TEST_F(ContactInitVCTest, ASavedNameClosesTheRegistration)
{
    QZUser::currentUser().setThumbnail(std::string("http://files.example.com/a1"));
    service.on("PUT", "/api/profile", okReply());
    open();
    typeName("孙悦");
    ASSERT_TRUE(driver.tap(ContactInitVC::kFinishTitle));
    ASSERT_TRUE(testsupport::runUntil([&] { return splash->presentedViewController() == nullptr; }));
    EXPECT_EQ(driver.topController(), splash);
}

TEST_F(ContactInitVCTest, TheVerificationFailurePagePointsToTheHotline)
{
    for (const double height : { 568.0, 480.0 }) {
        SCOPED_TRACE(height);
        // The size is set before the page is made, so that the layout is the one for this height:
        // at 480 the text breaks after "联系我们" and the image's top distance is 53 instead of 80.
        platform::Screen::main().setSize(320, height);
        auto page = QRBApplySMSVerifyFailVC::initWithErrMessage("验证码错误次数过多");
        window->setRootViewController(page);
        driver.settle();
        EXPECT_TRUE(driver.isShown("验证码错误次数过多"));
        const auto text = page->detaiLable.lock()->attributedText();
        ASSERT_TRUE(text);
        const std::string hotline = QRBApplySMSVerifyFailVC::kServiceHotline;
        const std::string expected = std::string("你也可以拨打") + hotline + (height == 480 ? "联系我们\n帮助你解决问题"
                                                                                        : "联系我们帮助你解决问题");
        EXPECT_EQ(text->text(), expected);
        const std::size_t hotlineAt = 6;  // after "你也可以拨打", in UTF-16 units
        EXPECT_EQ(text->attributesAt(0).color, platform::Color::hex(0x9B9B9B));
        EXPECT_EQ(text->attributesAt(hotlineAt).color, platform::Color::hex(0x309CEA));
        // The last character is checked as well, so the hotline's colour must end before the text
        // does.
        EXPECT_EQ(text->attributesAt(text->length() - 1).color, platform::Color::hex(0x9B9B9B));
        EXPECT_EQ(page->imageFromTop.lock()->constant(), height == 480 ? 53 : 80);
    }
}

} // namespace

namespace {

TEST_F(ContactInitVCTest, TheRegistrationRoadFindsBothScreensByName)
{
    registerAccountSetupScreens();
    auto profile = QZPlaceholderViewController::screenOrPlaceholder(
        SetPasswordVC::kContactInitScreen, Json { { "token", "t" } });
    // Anything but the real screen, such as a placeholder, makes the cast null.
    auto setup = std::dynamic_pointer_cast<ContactInitVC>(profile);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->response(), (Json { { "token", "t" } }));
    auto failure = std::dynamic_pointer_cast<QRBApplySMSVerifyFailVC>(
        QZPlaceholderViewController::screenOrPlaceholder(ResetPasswordVC::kSMSVerifyFailScreen, std::string("验证码错误")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorMSG(), "验证码错误");
    // The registry and the hook are shared by the process, so they are emptied for the tests that
    // follow.
    for (const char* name : { SetPasswordVC::kContactInitScreen, ResetPasswordVC::kSMSVerifyFailScreen })
        ScreenFactoryRegistry::unregisterFactory(name);
    AppLifecycleHooks::shared().showLoginLoadingView = nullptr;
}

} // namespace

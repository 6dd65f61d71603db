/*
 * Renders base screens in a navigation stack and checks them by the pixels of a screenshot or by
 * the geometry and state of their views. Each test shows a detail screen, changes its bar, title
 * or HUD, settles the driver and then saves a picture under the screens folder of the working
 * directory. Two of the tests load that picture again and compare colours at given points; the
 * other two measure views and look up texts.
 */
#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

class BaseScreenRenderTest : public BaseScreenFixture { };

namespace {

// A detail screen as the app shows them: grouped rows of label and value.
class BsrDetailScreen : public QZViewController {
public:
    void viewDidLoad() override
    {
        QZViewController::viewDidLoad();
        setTitle("报销详情");
        view()->setBackgroundColor(platform::Color::hex(0xF2F2F2));
        const std::pair<const char*, const char*> rows[] {
            { "申请人", "张三" }, { "部门", "研发部" }, { "事由", "出差北京参加客户会议" }, { "金额", "¥3,200.00" } };
        // The group is four rows of 44 points, 176 in all, and starts 12 points below the top of
        // the content. That leaves a strip of plain background which a colour check samples.
        auto group = std::make_shared<platform::View>(platform::Rect(0, 12, 375, 44 * 4));
        group->setBackgroundColor(platform::Color::whiteColor());
        group->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        double y = 0;
        for (auto [name, value] : rows) {
            auto left = std::make_shared<platform::Label>(platform::Rect(15, y, 80, 44));
            left->setText(name);
            left->setFont(platform::Font::systemFont(15));
            left->setTextColor(platform::Color::hex(0x999999));
            auto right = std::make_shared<platform::Label>(platform::Rect(100, y, 260, 44));
            right->setText(value);
            right->setFont(platform::Font::systemFont(15));
            right->setTextColor(platform::Color::hex(0x333333));
            group->addSubview(left);
            group->addSubview(right);
            y += 44;
            // Here y is already the top of the next row: after the first row it is 44 and a
            // separator goes in at 43.5, after the fourth it is 176 and the bottom edge gets none.
            if (y < 44 * 4) {
                auto line = std::make_shared<platform::View>(platform::Rect(15, y - 0.5, 360, 0.5));
                line->setBackgroundColor(platform::Color::hex(0xE0E0E0));
                group->addSubview(line);
            }
        }
        view()->addSubview(group);
    }
};

bool bsrNear(platform::Color a, platform::Color b)
{
    // Each channel may differ by less than 0.02, about five steps of 255, so small rounding in the
    // drawn or saved colours does not fail a check.
    return std::fabs(a.r - b.r) < 0.02 && std::fabs(a.g - b.g) < 0.02 && std::fabs(a.b - b.b) < 0.02;
}

} // namespace

TEST_F(BaseScreenRenderTest, StyledStackShowsAColouredBarWithWhiteTitleAndButtons)
{
    auto screen = std::make_shared<BsrDetailScreen>();
    auto nav = wrapInNavigationController(screen);
    show(nav);
    attachBackButtonTitleForce(*screen, "返回");
    screen->navigationItem().setRightBarButtonItem(barButtonWithTitle("编辑", nullptr));
    driver.settle();

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "base-screen.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    auto image = platform::Image::fromFile(path);
    ASSERT_TRUE(image);
    // The picture has two pixels to a point, so the point (187, 60) is read at pixel (374, 120);
    // the cast drops any fraction.
    auto at = [&](double x, double y) { return image->colorAt(int(x * 2), int(y * 2)); };

    // The status strip and the bar are one colour; the content is below.
    for (auto [x, y] : { std::pair { 5.0, 5.0 }, { 5.0, 30.0 }, { 187.0, 60.0 }, { 370.0, 22.0 } })
        EXPECT_TRUE(bsrNear(at(x, y), kNavigationBarColor)) << x << "," << y;
    // The content begins at 64 and the group at 76, so y 70 falls in the gap between them, while
    // (300, 100) lies in the first row, to the right of its short value.
    EXPECT_TRUE(bsrNear(at(5, 70), platform::Color::hex(0xF2F2F2)));
    EXPECT_TRUE(bsrNear(at(300, 100), platform::Color::whiteColor()));

    // White ink where the title and the two buttons are.
    auto whiteInk = [&](const char* text) {
        auto view = driver.findText(text);
        if (!view)
            return false;
        // Converting to a null view gives window coordinates, which the picture shares. Steps of
        // half a point then move one pixel at a time through the frame, and a single white pixel
        // is enough.
        auto frame = view->convertRect(view->bounds(), nullptr);
        for (double x = frame.x(); x < frame.x() + frame.width(); x += 0.5)
            for (double y = frame.y(); y < frame.y() + frame.height(); y += 0.5)
                if (bsrNear(at(x, y), platform::Color::whiteColor()))
                    return true;
        return false;
    };
    for (const char* text : { "报销详情", "返回", "编辑" })
        EXPECT_TRUE(whiteInk(text)) << text;
}

TEST_F(BaseScreenRenderTest, LongAndLogoTitlesFitTheBar)
{
    auto first = std::make_shared<BsrDetailScreen>();
    show(wrapInNavigationController(first));
    auto second = std::make_shared<BsrDetailScreen>();
    openViewController(second);
    driver.settle();
    setLongNavigationTitle(*second, "关于二〇二六年第一季度华东区域销售目标的说明");
    second->navigationItem().setRightBarButtonItem(barButtonWithTitle("分享", nullptr));
    driver.settle();

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "base-screen-long-title.png").string()));
    auto title = std::dynamic_pointer_cast<platform::Label>(second->navigationItem().titleView());
    ASSERT_TRUE(title);
    // Both lines fit the label, and the label fits the bar between its buttons.
    EXPECT_LE(title->sizeThatFits({ title->frame().width(), 0 }).height, 44);
    auto frame = title->convertRect(title->bounds(), nullptr);
    // In window coordinates the bar spans y 20 to 64, below the status strip, and the title has to
    // stay inside it.
    EXPECT_GE(frame.y(), 20);
    EXPECT_LE(frame.y() + frame.height(), 64);

    // The first screen is still covered by the second at this point; its new title comes into view
    // once the second is popped, before the picture is taken.
    attachTitleLogoStyle(*first, "审批提醒", 0);
    popOrDismissTop(false);
    driver.settle();
    ASSERT_TRUE(driver.screenshot((dir / "base-screen-logo-title.png").string()));
    EXPECT_TRUE(driver.isShown("审批提醒"));
}

TEST_F(BaseScreenRenderTest, GradientBarRunsFromItsFirstColourToItsLast)
{
    const auto top = platform::Color::hex(0xE04040), bottom = platform::Color::hex(0x4040E0);
    auto screen = std::make_shared<BsrDetailScreen>();
    auto nav = wrapInNavigationController(screen);
    show(nav);
    nav->navigationBar()->setGradientColors({ top, bottom });
    nav->view()->setNeedsLayout();
    driver.settle();
    const auto path = (std::filesystem::current_path() / "screens" / "gradient-bar.png").string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(driver.screenshot(path));
    auto image = platform::Image::fromFile(path);
    ASSERT_TRUE(image);
    auto at = [&](double x, double y) { return image->colorAt(int(x * 2), int(y * 2)); };
    EXPECT_TRUE(bsrNear(at(5, 5), top)) << "the status strip continues the bar's top";
    // Sampled just below the bar's top, at its middle and in its last pixel row: red has to fall
    // and blue to rise on the way down.
    const auto upper = at(5, 21), middle = at(5, 42), lower = at(5, 63.5);
    EXPECT_GT(upper.r, middle.r);
    EXPECT_GT(middle.r, lower.r);
    EXPECT_LT(upper.b, middle.b);
    EXPECT_LT(middle.b, lower.b);
    // Halfway between 20 and 64 each channel is the mean of the two ends: red is (E0 + 40) / 2 =
    // 90 in hexadecimal, blue the same, and green stays at 40.
    EXPECT_TRUE(bsrNear(at(5, 42), platform::Color::hex(0x904090)));
}

TEST_F(BaseScreenRenderTest, BusyBaseScreenShowsItsHudBelowTheBar)
{
    auto screen = std::make_shared<BsrDetailScreen>();
    show(wrapInNavigationController(screen));
    attachBackButtonTitleForce(*screen, "返回");
    screen->navigationItem().setRightBarButtonItem(barButtonWithTitle("提交", nullptr));
    auto note = std::make_shared<MZEmojiLabel>(platform::Rect(15, 196, 345, 50));
    note->setNumberOfLines(0);
    note->setFont(platform::Font::systemFont(15));
    note->setText(std::string("[微笑]行程单见 http://oa.example.com/trip/42 ，有问题请联系 @李四 或拨打 13812345678"));
    note->setDelegate(screen);
    screen->view()->addSubview(note);
    // The right button has to be in place before this call, which is given just the view and still
    // disables the button of that view's screen.
    showHudBlockingRightButton(screen->view(), "正在提交...");
    driver.settle();

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "base-screen-hud.png").string()));
    auto hud = driver.find<platform::ProgressHUD>();
    ASSERT_TRUE(hud);
    EXPECT_TRUE(driver.isShown("正在提交..."));
    // The web address, the mention and the phone number make three links; the bracketed emoticon
    // is not counted as one.
    EXPECT_EQ(note->links().size(), 3u);
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    // The bar stays above the HUD and readable.
    auto frame = hud->convertRect(hud->bounds(), nullptr);
    EXPECT_GE(frame.y(), 64);

    hideHudUnblockingRightButton(screen->view());
    driver.settle();
    EXPECT_FALSE(driver.find<platform::ProgressHUD>());
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
}

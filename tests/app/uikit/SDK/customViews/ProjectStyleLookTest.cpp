/*
 * Puts a small list of task cards on a navigation stack and checks the look of its parts: a label
 * that follows the tint, a success HUD, filled colour images and the rounded ground behind a cell.
 * The list is built on the project screens' own base controller, so the green comes from that
 * controller and not from the tests. Some checks read properties and others read single pixels,
 * which is why the screen scale is fixed at 2. The scale and the system version are shared by the
 * whole process and are put back after each test.
 */
#include "SDK/categories/views/KVDRoundCorner.h"
#include "SDK/categories/views/KVDRoundImage.h"
#include "SDK/categories/views/ProgressHUDOkHud.h"
#include "SDK/customViews/CBNavigationController.h"
#include "SDK/customViews/KVDTintLabel.h"
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/KVDViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

// The pressed colour a card gets when kvd_addCornerRadiusOf is called with a radius alone, as
// CardList does.
const Color kPressedCard = Color::rgb(229, 229, 229);

// The tolerance of 0.01 lets through the rounding of a colour that was drawn and read back; one
// step of an 8-bit channel is about 0.004. The text in `where` names the pixel in a failure
// message.
void expectColourNear(Color actual, Color expected, const std::string& where)
{
    EXPECT_NEAR(actual.r, expected.r, 0.01) << where;
    EXPECT_NEAR(actual.g, expected.g, 0.01) << where;
    EXPECT_NEAR(actual.b, expected.b, 0.01) << where;
    EXPECT_NEAR(actual.a, expected.a, 0.01) << where;
}

// A task card: its content inset from the row so that cards stand apart.
class CardCell : public platform::TableViewCell {
public:
    void layoutSubviews() override
    {
        // The base class lays out first. In the other order its own layout could set the content
        // view's frame again and undo the inset.
        platform::TableViewCell::layoutSubviews();
        // A row of 375 by 80 leaves a card of 355 by 70, the same size that cellForRow gives to
        // the shadow.
        contentView()->setFrame(Rect(10, 5, bounds().width() - 20, bounds().height() - 10));
    }
};

// A project screen: task cards on rounded grounds with the card shadow, and a
// tint label over them.
class CardList : public KVDViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    void viewDidLoad() override
    {
        setTitle("项目任务");
        view()->setBackgroundColor(Color::rgb(240, 240, 240));
        heading = std::make_shared<KVDTintLabel>(Rect(15, 74, 345, 24));
        heading->setText("进行中 · 3");
        view()->addSubview(heading);
        table = std::make_shared<platform::TableView>(Rect(0, 104, 375, 563));
        table->setBackgroundColor(Color::clear());
        table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
        table->registerCell("card", [] { return std::make_shared<CardCell>(); });
        view()->addSubview(table);
        // shared_from_this needs a shared_ptr that already owns the screen, so a CardList must be
        // made with make_shared, as showCards does.
        auto self = std::static_pointer_cast<CardList>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
    }
    int numberOfRows(platform::TableView&, int) override { return int(titles.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& t, const platform::IndexPath& path) override
    {
        auto cell = t.dequeueReusableCell("card", path);
        // With a clear cell the margins around the content view show the grey of the screen, which
        // is what sets the cards apart.
        cell->setBackgroundColor(Color::clear());
        // This runs for reused cells as well, so it relies on the call adding no second ground to
        // a cell that has one.
        kvd_addCornerRadiusOf(*cell, 4);
        // The size is written out because a new cell has not been through CardCell's layout yet,
        // so its content view can't be asked for the final size.
        KVDUI::shadowIt(*cell->contentView(), 0, { 355, 70 });
        cell->textLabel()->setText(titles[std::size_t(path.row)]);
        return cell;
    }
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 80; }

    std::vector<std::string> titles { "整理需求文档", "评审交互稿", "发布测试版本" };
    std::shared_ptr<KVDTintLabel> heading;
    std::shared_ptr<platform::TableView> table;
};

class ProjectStyleLookTest : public apptest::AppTest {
protected:
    ProjectStyleLookTest() : savedScale_(platform::Screen::main().scale())
    {
        // At scale 2 an image that takes the screen's scale can be told from one that is made at
        // scale 1.
        platform::Screen::main().setScale(2);
        window->makeKeyAndVisible();
    }
    ~ProjectStyleLookTest() override
    {
        platform::Screen::main().setScale(savedScale_);
        // One test lowers the version to 6.1. Putting it back here works even when a failed
        // assertion ends that test early.
        platform::Device::current().setSystemVersion("10.3.3");
    }

    // The plain root screen is shown and settled first, and the bar gets its gradient before the
    // cards are pushed. The cards then appear on a bar that already has a gradient, which is the
    // case they have to paint over. The push is not animated, so one settle is enough.
    std::shared_ptr<CardList> showCards()
    {
        auto home = std::make_shared<platform::ViewController>();
        navigation = CBNavigationController::create(home);
        // The app's bar is the gradient one, which the project screens paint flat.
        navigation->navigationBar()->setGradientColors({ Color::hex(0x3A9BFF), QRBBlue() });
        window->setRootViewController(navigation);
        driver.settle();
        auto cards = std::make_shared<CardList>();
        navigation->pushViewController(cards, false);
        driver.settle();
        return cards;
    }

    static std::string shot(const char* name) { return (std::filesystem::current_path() / name).string(); }

    // Members are built in this order and destroyed in reverse: the clock is in place before the
    // window and the driver exist and outlasts them, and the driver needs the window.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    platform::testing::ScreenDriver driver { window };

private:
    double savedScale_;
};

} // namespace

TEST_F(ProjectStyleLookTest, TintLabelTakesTheScreensColour)
{
    auto cards = showCards();
    // No colour was ever set on the heading, so the green can only have come from the tint above
    // it.
    EXPECT_EQ(cards->heading->textColor(), KVDGreen());
    // Two equal stops make the gradient look flat while the bar remains a gradient bar.
    EXPECT_EQ(navigation->navigationBar()->gradientColors(), (std::vector<Color> { KVDGreen(), KVDGreen() }));
    ASSERT_TRUE(driver.screenshot(shot("uikit-project-tint-label.png")));

    // Painted blue as the screen leaves; a label moved under another tint
    // follows it at once.
    KVDUI::blueIt(*cards);
    EXPECT_EQ(cards->heading->textColor(), QRBBlue());
    auto elsewhere = std::make_shared<platform::View>(Rect(0, 0, 100, 40));
    elsewhere->setTintColor(Color::rgb(255, 0, 0));
    elsewhere->addSubview(cards->heading);
    EXPECT_EQ(cards->heading->textColor(), Color::rgb(255, 0, 0));
    // A tint of its own wins over what its ancestors get later.
    cards->heading->setTintColor(Color::black());
    elsewhere->setTintColor(KVDGreen());
    EXPECT_EQ(cards->heading->textColor(), Color::black());

    // Before system 7 there were no tint colours: the text keeps its colour.
    platform::Device::current().setSystemVersion("6.1");
    // The label is made after the version changes, and the tint is set after the label has a
    // parent. Neither joining the view nor a later tint may touch its colour.
    auto old = std::make_shared<KVDTintLabel>(Rect(0, 0, 100, 20));
    old->setTextColor(Color::rgb(51, 51, 51));
    auto tinted = std::make_shared<platform::View>();
    tinted->addSubview(old);
    tinted->setTintColor(KVDGreen());
    EXPECT_EQ(old->textColor(), Color::rgb(51, 51, 51));
}

TEST_F(ProjectStyleLookTest, OkHudShowsTheSuccessIconForOneSecond)
{
    auto cards = showCards();
    // The empty title checks that the icon shows alone with the label hidden. Each round ends with
    // the HUD gone, so the lookup in the next round can't find the old one.
    for (const std::string title : { "修改成功", "" }) {
        auto hud = showOkHud(title);
        ASSERT_TRUE(hud);
        driver.settle();
        EXPECT_EQ(platform::ProgressHUD::HUDForView(window.get()), hud);
        auto icon = std::dynamic_pointer_cast<platform::ImageView>(hud->customView());
        ASSERT_TRUE(icon);
        ASSERT_TRUE(icon->image());
        EXPECT_EQ(icon->frame().size, (Size { 37, 37 }));
        // The intersection equals the icon's own frame only when the icon lies wholly inside the
        // box.
        EXPECT_EQ(hud->boxFrame().intersection(icon->frame()), icon->frame());
        EXPECT_EQ(hud->labelText(), title);
        EXPECT_EQ(hud->label()->isHidden(), title.empty());
        if (!title.empty()) {
            EXPECT_TRUE(driver.isShown(title));
            ASSERT_TRUE(driver.screenshot(shot("uikit-project-ok-hud.png")));
        }

        // After 0.9 seconds the HUD must still be up. The second wait brings the total to one
        // second plus the closing animation, and by then it must have left the window.
        driver.wait(0.9);
        EXPECT_EQ(hud->superview(), window) << title;
        driver.wait(0.1 + platform::ProgressHUD::kAnimationDuration);
        EXPECT_FALSE(hud->superview()) << title;
        EXPECT_FALSE(platform::ProgressHUD::HUDForView(window.get()));
    }
}

TEST_F(ProjectStyleLookTest, OkHudWithoutAWindowShowsNothing)
{
    // This must release the last owner of the window. The assertion after it makes sure of that,
    // because with a key window left the test would prove nothing.
    window.reset();
    ASSERT_FALSE(platform::Window::keyWindow());
    EXPECT_FALSE(showOkHud("修改成功"));
}

TEST_F(ProjectStyleLookTest, ColourImagesRefuseWhatCannotBeDrawn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<Color> colour;
        Size size;
    };
    // The rows are a zero side, a negative side, no colour, a side that is not a number, and a
    // size far too large to hold in memory. NaN needs its own row because a check such as width <=
    // 0 is false for it.
    const Case refused[] = {
        { Color::whiteColor(), { 0, 10 } },
        { Color::whiteColor(), { 10, -1 } },
        { std::nullopt, { 10, 10 } },
        { Color::whiteColor(), { nan, 10 } },
        { Color::whiteColor(), { 1e9, 1e9 } },
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(kvd_imageWithColor(c.colour, c.size)) << c.size.width << "x" << c.size.height;
        // The rounded form has to refuse the same input, so each row is tried with a radius too.
        EXPECT_FALSE(kvd_imageWithColor(c.colour, c.size, 4)) << c.size.width << "x" << c.size.height;
    }
    EXPECT_FALSE(kvd_cornerImageWithColor(std::nullopt, 4));
    EXPECT_FALSE(kvd_cornerImageWithColor(Color::whiteColor(), 0));

    // A plain fill at the screen's scale.
    auto plain = kvd_imageWithColor(KVDGreen(), { 20, 10 });
    ASSERT_TRUE(plain);
    // The size stays 20 by 10 although the scale is 2: it is not multiplied by the scale.
    EXPECT_EQ(plain->size(), (Size { 20, 10 }));
    EXPECT_EQ(plain->scale(), 2);
    expectColourNear(plain->colorAt(0, 0), KVDGreen(), "plain corner");

    // A rounded fill at scale 1: the corners outside the radius stay clear.
    auto rounded = kvd_imageWithColor(KVDGreen(), { 40, 20 }, 8);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->scale(), 1);
    // At scale 1 the far corner of a 40 by 20 image is 39, 19. With a radius of 8 the left edge is
    // straight from y 8 to y 12, so the pixel at 0, 10 checked below must be filled.
    EXPECT_EQ(rounded->colorAt(0, 0).a, 0);
    EXPECT_EQ(rounded->colorAt(39, 19).a, 0);
    expectColourNear(rounded->colorAt(20, 10), KVDGreen(), "rounded middle");
    expectColourNear(rounded->colorAt(0, 10), KVDGreen(), "rounded left edge");
}

TEST_F(ProjectStyleLookTest, CornerImageKeepsItsCornersWhenStretched)
{
    auto corner = kvd_cornerImageWithColor(Color::whiteColor(), 4);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->size(), (Size { 12, 12 }));
    // Insets of 4 on each side of 12 leave a middle of 4 by 4, and that middle is the part that
    // stretches.
    EXPECT_EQ(corner->capInsets(), (platform::EdgeInsets { 4, 4, 4, 4 }));

    platform::Canvas canvas({ 300, 80 }, 1);
    // Scale 1 makes canvas points and pixels the same, so the coordinates below can be read
    // directly as points.
    canvas.drawImage(*corner, Rect(0, 0, 300, 80));
    auto stretched = canvas.makeImage();
    // The limit is half and not zero, which leaves room for smoothing along the curve.
    for (auto [x, y] : { std::pair { 0, 0 }, { 299, 0 }, { 0, 79 }, { 299, 79 } })
        EXPECT_LT(stretched->colorAt(x, y).a, 0.5) << x << "," << y;
    // Just past the 4 point corner the edge is filled: the round stayed
    // 4 points wide instead of growing with the stretch.
    for (auto [x, y] : { std::pair { 10, 0 }, { 0, 10 }, { 289, 79 }, { 150, 40 } })
        expectColourNear(stretched->colorAt(x, y), Color::whiteColor(), std::to_string(x) + "," + std::to_string(y));
}

TEST_F(ProjectStyleLookTest, RoundedCellBackgroundIsMadeOnceAndDarkensWhenPressed)
{
    auto cards = showCards();
    auto cell = cards->table->cellForRow({ 0, 0 });
    ASSERT_TRUE(cell);
    auto corner = kvd_cornerImageView(*cell);
    ASSERT_TRUE(corner);
    // The ground has to be the first subview, because later ones are drawn over it. Anywhere else
    // it would cover the card's text.
    EXPECT_EQ(cell->contentView()->subviews().front(), corner);
    EXPECT_EQ(corner->frame(), cell->contentView()->bounds());
    // The pixel at 6, 6 lies clear of the rounded corners, so it shows the plain fill colour.
    expectColourNear(corner->image()->colorAt(6, 6), Color::whiteColor(), "normal");
    expectColourNear(corner->highlightedImage()->colorAt(6, 6), kPressedCard, "pressed");

    // Again, with other colours and another radius: nothing changes.
    const auto count = cell->contentView()->subviews().size();
    kvd_addCornerRadiusOf(*cell, 10, Color::black(), Color::black());
    EXPECT_EQ(cell->contentView()->subviews().size(), count);
    EXPECT_EQ(kvd_cornerImageView(*cell), corner);
    // A new image placed in the same view would pass the two checks above, so the pixel is read
    // again.
    expectColourNear(corner->image()->colorAt(6, 6), Color::whiteColor(), "kept");

    // Pressing the card shows the pressed ground.
    cell->setHighlighted(true);
    // The test touches only the cell. The image view has to follow the cell's state by itself to
    // switch to its highlighted image.
    EXPECT_TRUE(corner->isHighlighted());
    cell->setHighlighted(false);
    EXPECT_FALSE(corner->isHighlighted());

    // Reused cells keep their one ground.
    cards->titles.assign(30, "任务");
    // Thirty rows of 80 points are 2400 points in a table 563 high. The reload sends the visible
    // rows through cellForRow again, and with them through kvd_addCornerRadiusOf.
    cards->table->reloadData();
    driver.settle();
    for (auto& shown : cards->table->visibleCells()) {
        auto ground = kvd_cornerImageView(*shown);
        ASSERT_TRUE(ground);
        EXPECT_EQ(std::count(shown->contentView()->subviews().begin(), shown->contentView()->subviews().end(), ground), 1);
        EXPECT_EQ(shown->contentView()->subviews().front(), ground);
    }
}

/*
 * Exercises the CRM widgets in a navigation controller on a virtual clock: base cell, image
 * buttons, option picker, search and order toolbars, settings, tab switcher and search bar. Layout
 * tests set a frame, run layoutSubviews and compare the result with computed positions. Behaviour
 * tests send taps through the driver or touch events straight to a button, while small recording
 * delegates collect what is reported and in which order. Delayed effects such as animations,
 * deferred closing and the refresh limit become visible after the clock is advanced.
 */
#include "crm/foundation/views/CrmBaseTableViewCell.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "crm/foundation/views/CrmOrderToolbar.h"
#include "crm/foundation/views/CrmSearchBar.h"
#include "crm/foundation/views/CrmSearchToolbar.h"
#include "crm/foundation/views/CrmSettingViewController.h"
#include "crm/foundation/views/CrmSlideSwitchView.h"

#include <cmath>

#include "../../AppTest.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/SlideSwitchView.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomerDic.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

namespace {

// Puts a navigation controller with an empty root screen in the window; tests push the screen they
// need on top of it.
class CrmWidgetsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        navigation->setNavigationBarHidden(true);
        driver.settle();
    }
    // Alert boxes are not held by the fixture, so one left open would otherwise meet the next
    // test.
    void TearDown() override { AlertBox::removeBoxes(); }
    // Pushes a fresh screen on each call and returns its view. The local pointer ends here; the
    // navigation stack is what keeps the screen.
    std::shared_ptr<platform::View> hostView()
    {
        auto screen = std::make_shared<platform::ViewController>();
        navigation->pushViewController(screen, false);
        driver.settle();
        return screen->view();
    }

    // The clock comes first so that the widgets below are built under it and destroyed before it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// --- Base cell and image buttons ---

TEST_F(CrmWidgetsTest, ADisclosureRowShowsItsOwnArrowCentredSixteenPointsFromTheRightAfterAResize)
{
    auto cell = std::make_shared<CrmBaseTableViewCell>();
    cell->setFrame(platform::Rect(0, 0, 320, 50));
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutSubviews();
    ASSERT_TRUE(cell->arrowView());
    // The arrow is 18 points square: 320 - 16 - 18 = 286 across and (50 - 18) / 2 = 16 down.
    EXPECT_EQ(cell->arrowView()->frame(), platform::Rect(286, 16, 18, 18));
    EXPECT_EQ(cell->accessoryView(), cell->arrowView());
    EXPECT_FALSE(cell->arrowView()->isHidden());
    cell->setFrame(platform::Rect(0, 0, 375, 80));
    cell->layoutSubviews();
    // The same sums after the resize give 375 - 16 - 18 = 341 and (80 - 18) / 2 = 31, so the place
    // is worked out again at each layout.
    EXPECT_EQ(cell->arrowView()->frame(), platform::Rect(341, 31, 18, 18));

    auto plain = std::make_shared<CrmBaseTableViewCell>();
    plain->setFrame(platform::Rect(0, 0, 320, 50));
    plain->layoutSubviews();
    // A row without the disclosure type does not create an arrow at all.
    EXPECT_FALSE(plain->arrowView());
}

TEST_F(CrmWidgetsTest, OnThisSystemTheSwipeIconLeavesTheDeleteButtonAlone)
{
    auto cell = std::make_shared<CrmBaseTableViewCell>();
    cell->willTransitionToState(true);
    cell->setSwipeIcon(platform::Image::create(10, 10));
    cell->willTransitionToState(true);
    // Gives any work the transition may have put off the time to run, so that zero walks means
    // none was started.
    clock.advance(0.1);
    EXPECT_EQ(cell->swipeWalks(), 0);
}

TEST_F(CrmWidgetsTest, ARightImageButtonPutsItsPictureAfterTheTitleAndShortensATitleThatDoesNotFit)
{
    struct Case {
        double width;
        const char* title;
        bool disabled;
        bool insets = false;
    };
    // The four cases are a title that fits, one too long for 90 points, the special layout
    // switched off, and edge insets set on the button.
    for (const Case c : { Case { 200, "客户", false }, Case { 90, "一个很长很长很长的标题", false }, Case { 200, "客户", true },
             // The filter toolbar's insets, set for the phone's layout.
             Case { 187, "城市", false, true } }) {
        SCOPED_TRACE(c.title);
        auto button = std::make_shared<CrmImageRightButton>(platform::Rect(0, 0, c.width, 44));
        button->setTitle(c.title);
        button->setImage(platform::Image::create(10, 6));
        if (c.insets) {
            button->setTitleEdgeInsets({ 0, 0, 0, 15 });
            button->setImageEdgeInsets({ 0, 90, 0, 0 });
        }
        button->setDisabledImageRight(c.disabled);
        button->layoutSubviews();
        const auto title = button->titleLabel()->frame();
        const auto image = button->imageView()->frame();
        // Switched off, the button falls back to the usual order with the picture before the
        // title, so the distances below do not apply.
        if (c.disabled) {
            EXPECT_LT(image.x(), title.x());
            continue;
        }
        EXPECT_EQ(image.x(), title.maxX() + 6);
        EXPECT_EQ(image.width(), 10);
        EXPECT_GE(title.x(), 6);
        // The small allowance absorbs rounding in the floating-point sums.
        EXPECT_LE(image.maxX(), c.width - 6 + 0.001);
        if (c.width == 90) {
            // With a margin of 6 on either side, 78 of the 90 points remain. The gap takes 6 and
            // the picture 10, which leaves 62 for the shortened title.
            EXPECT_EQ(title.width() + 6 + image.width(), c.width - 12);
        }
        // The insets must not squeeze anything: the title keeps its natural width and the picture
        // its height of 6.
        if (c.insets) {
            EXPECT_EQ(title.width(), button->titleLabel()->sizeThatFits({ 0, 0 }).width);
            EXPECT_EQ(image.height(), 6);
        }
    }
}

TEST_F(CrmWidgetsTest, AnUpImageButtonStacksItsPictureAboveTheTitleEightPointsApart)
{
    auto button = std::make_shared<CrmImageUpButton>(platform::Rect(0, 0, 80, 80));
    button->setTitle("拍照");
    button->setImage(platform::Image::create(30, 30));
    button->layoutSubviews();
    const auto title = button->titleLabel()->frame();
    const auto image = button->imageView()->frame();
    // The picture is centred across the button, (80 - 30) / 2 = 25.
    EXPECT_EQ(image.x(), 25);
    // The title's top is cut to a whole point, so the expected value is truncated as well.
    EXPECT_EQ(title.y(), std::trunc(image.maxY() + 8));
    EXPECT_NEAR(title.midX(), 40, 1);
}

// --- Option picker ---

struct PickerReports : CrmOptionSelectDelegate {
    // One inner list is added per report, so the outer size tells how often the picker reported.
    // Values and texts at the same position belong together.
    std::vector<std::vector<std::string>> values;
    std::vector<std::vector<std::string>> texts;
    void optionSelectViewController(CrmOptionSelectViewController&, const std::vector<std::string>& v,
        const std::vector<std::string>& t) override
    {
        values.push_back(v);
        texts.push_back(t);
    }
};

// Without option values, an option's index serves as its value. The empty second option is shown
// as 无 and is reported with value "1" and that shown text, not the empty one.
TEST_F(CrmWidgetsTest, ThePickerNamesEmptyOptionsAndReportsIndexesAsValues)
{
    auto reports = std::make_shared<PickerReports>();
    auto picker = std::make_shared<CrmOptionSelectViewController>();
    picker->setOptions({ "本地识别", "", "总是询问" });
    picker->setSelectedOptions({ "7" });  // not a value: nothing selected, no failure
    picker->setDelegate(reports);
    navigation->pushViewController(picker, false);
    driver.settle();
    EXPECT_TRUE(driver.isShown("无"));
    EXPECT_TRUE(picker->tableView()->indexPathsForSelectedRows().empty());
    EXPECT_EQ(picker->titleFontSize(), 14);
    ASSERT_TRUE(driver.tap("无"));
    EXPECT_TRUE(reports->values.empty()) << "without noOkBtn the choice waits for the OK button";
    // The OK button is what sends the report; the tap before it only marked the row.
    ASSERT_TRUE(driver.tap("确定"));
    ASSERT_EQ(reports->values.size(), 1u);
    EXPECT_EQ(reports->values[0], std::vector<std::string>({ "1" }));
    EXPECT_EQ(reports->texts[0], std::vector<std::string>({ "无" }));
}

TEST_F(CrmWidgetsTest, TheOkButtonCountsAMultipleChoiceAndNoOkBtnReportsATapAtOnce)
{
    auto reports = std::make_shared<PickerReports>();
    auto many = std::make_shared<CrmOptionSelectViewController>();
    many->setOptions({ "A", "B", "C" });
    many->setOptionValues({ "a", "b", "c" });
    many->setAllowMultipleSelection(true);
    // The preselection is matched by value, not by title: "a" and "c" mark A and C, hence the
    // count of 2.
    many->setSelectedOptions({ "a", "c" });
    navigation->pushViewController(many, false);
    driver.settle();
    EXPECT_EQ(many->okBtn()->title(), "确定(2)");
    // Tapping a marked row unmarks it. When none is left the count disappears from the button
    // instead of showing 0.
    ASSERT_TRUE(driver.tap("A"));
    ASSERT_TRUE(driver.tap("C"));
    EXPECT_EQ(many->okBtn()->title(), "确定");

    auto single = std::make_shared<CrmOptionSelectViewController>();
    single->setOptions({ "O", "P" });
    single->setNoOkBtn(true);
    single->setDelegate(reports);
    navigation->pushViewController(single, false);
    driver.settle();
    // It is the view around the OK button that is hidden, not the button itself.
    EXPECT_TRUE(single->okBtn()->superview()->isHidden());
    ASSERT_TRUE(driver.tap("P"));
    ASSERT_EQ(reports->values.size(), 1u);
    EXPECT_EQ(reports->values[0], std::vector<std::string>({ "1" }));
    EXPECT_EQ(reports->texts[0], std::vector<std::string>({ "P" }));
}

// --- Search toolbar ---

struct ToolbarEvents : CrmSearchToolbarDelegate {
    // Each report carries the selection of the whole toolbar, one pair per header button, not just
    // the pair that changed.
    std::vector<CrmSearchToolbarSelection> choices;
    std::vector<bool> opened;
    void didSelectRow(const CrmSearchToolbarSelection& s) override { choices.push_back(s); }
    void toolbarOpened(CrmSearchToolbar&, bool open) override { opened.push_back(open); }
};

// Builds one item with a single level and one with two. Labels carry their indexes, so 市12 is
// entry 2 under 省1, which makes the expected pairs easy to read.
std::vector<CrmSearchToolbarItem> twoItems()
{
    CrmSearchToolbarItem flat { "industry", "行业", {} };
    for (int i = 0; i < 6; ++i)
        flat.menuItems.push_back(CrmSearchToolbarMenuItem::make(std::to_string(i), "行业" + std::to_string(i)));
    CrmSearchToolbarItem nested { "city", "地区", {} };
    for (int i = 0; i < 3; ++i) {
        auto province = CrmSearchToolbarMenuItem::make(std::to_string(i), "省" + std::to_string(i));
        // subItems is optional, and filling it is what gives an entry a second level. The flat
        // item's entries leave it unset.
        province->subItems.emplace();
        for (int j = 0; j < 4; ++j)
            province->subItems->push_back(CrmSearchToolbarMenuItem::make("", "市" + std::to_string(i) + std::to_string(j)));
        nested.menuItems.push_back(province);
    }
    return { flat, nested };
}

TEST_F(CrmWidgetsTest, ASecondLevelChoiceIsReportedClosesThePanelAndTitlesTheButton)
{
    auto host = hostView();
    auto events = std::make_shared<ToolbarEvents>();
    auto toolbar = CrmSearchToolbar::create(host, twoItems(), events);
    ASSERT_EQ(toolbar->headerButtons().size(), 2u);
    // One pair per header button holds the first-level and second-level choice; -1 means nothing
    // chosen on that level.
    EXPECT_EQ(toolbar->selectedIndex(), CrmSearchToolbarSelection({ { -1, -1 }, { -1, -1 } }));

    ASSERT_TRUE(driver.tap("地区"));
    ASSERT_TRUE(toolbar->isOpen());
    EXPECT_EQ(toolbar->showingIndex(), 1);
    EXPECT_EQ(events->opened, std::vector<bool>({ true }));
    // No left choice yet: the right table lists the entries of the first.
    EXPECT_TRUE(toolbar->leftTable()->indexPathsForSelectedRows().empty());
    // The right table already has content, yet the left table marks no row: showing the first
    // entry's list is not a choice.
    EXPECT_FALSE(toolbar->rightTable()->isHidden());
    EXPECT_TRUE(driver.isShown("市00"));
    EXPECT_EQ(toolbar->frame().y(), CrmSearchToolbar::kHeaderHeight);
    EXPECT_DOUBLE_EQ(toolbar->mask()->alpha(), 0.3);

    ASSERT_TRUE(driver.tap("省1"));
    EXPECT_TRUE(events->choices.empty()) << "a first-level entry with a second level only shows it";
    ASSERT_TRUE(driver.tap("市12"));
    ASSERT_EQ(events->choices.size(), 1u);
    // The pair of the other item stays at -1, -1.
    EXPECT_EQ(events->choices[0], CrmSearchToolbarSelection({ { -1, -1 }, { 1, 2 } }));
    EXPECT_FALSE(toolbar->isOpen());
    EXPECT_EQ(events->opened, std::vector<bool>({ true, false }));
    EXPECT_EQ(toolbar->headerButtons()[1]->title(), "市12");
    // isOpen turns false at once, but the panel is hidden only when its closing animation has run.
    clock.advance(CrmSearchToolbar::kAnimationDuration);
    EXPECT_TRUE(toolbar->isHidden());

    // Opened again, the choice is shown selected.
    ASSERT_TRUE(driver.tap("市12"));
    // The header button now bears the chosen title, which is why the tap above looks for 市12.
    EXPECT_EQ(toolbar->leftTable()->indexPathForSelectedRow(), platform::IndexPath::forRow(1, 0));
    EXPECT_EQ(toolbar->rightTable()->indexPathForSelectedRow(), platform::IndexPath::forRow(2, 0));
}

// With a single level the left table takes the full width. A choice sets the first number and
// leaves the second at -1; it neither closes the panel, nor changes the button's title, nor counts
// as selected for menuItemSelectedForIndex.
TEST_F(CrmWidgetsTest, AOneLevelChoiceIsReportedAndThePanelStaysOpen)
{
    auto host = hostView();
    auto events = std::make_shared<ToolbarEvents>();
    auto toolbar = CrmSearchToolbar::create(host, twoItems(), events);
    ASSERT_TRUE(driver.tap("行业"));
    EXPECT_TRUE(toolbar->rightTable()->isHidden());
    EXPECT_EQ(toolbar->leftTable()->frame().width(), host->bounds().width());
    ASSERT_TRUE(driver.tap("行业4"));
    ASSERT_EQ(events->choices.size(), 1u);
    EXPECT_EQ(events->choices[0], CrmSearchToolbarSelection({ { 4, -1 }, { -1, -1 } }));
    EXPECT_TRUE(toolbar->isOpen());
    EXPECT_FALSE(toolbar->menuItemSelectedForIndex(0));
    EXPECT_EQ(toolbar->headerButtons()[0]->title(), "行业");
}

TEST_F(CrmWidgetsTest, HeaderButtonsToggleOrSwitchAndTheMaskCloses)
{
    auto host = hostView();
    auto events = std::make_shared<ToolbarEvents>();
    auto toolbar = CrmSearchToolbar::create(host, twoItems(), events);
    auto industry = toolbar->headerButtons()[0];
    auto city = toolbar->headerButtons()[1];
    // The event is sent straight to the button, without going through a tap on the screen.
    industry->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(toolbar->showingIndex(), 0);
    // Another header button while the panel is open switches its content; the panel stays open.
    city->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_TRUE(toolbar->isOpen());
    EXPECT_EQ(toolbar->showingIndex(), 1);
    city->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_FALSE(toolbar->isOpen());
    // Closing sets the showing index back to -1, while the same button opened it at 1.
    EXPECT_EQ(toolbar->showingIndex(), -1);
    toolbar->maskTapped();  // closed: opens
    EXPECT_TRUE(toolbar->isOpen());
    toolbar->maskTapped();
    EXPECT_FALSE(toolbar->isOpen());
    // The switch from one item to the other reports a second true with no false between, so a
    // delegate cannot count on strict alternation.
    EXPECT_EQ(events->opened, std::vector<bool>({ true, true, false, true, false }));
}

TEST_F(CrmWidgetsTest, OpeningOneToolbarClosesItsSiblingWhoseDelegateHearsNoEvenWhenClosed)
{
    // A scroll view is used as the host because an open toolbar also stops its host from
    // scrolling.
    auto host = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, 320, 480));
    hostView()->addSubview(host);
    auto first = std::make_shared<ToolbarEvents>();
    auto second = std::make_shared<ToolbarEvents>();
    auto a = CrmSearchToolbar::create(host, twoItems(), first);
    auto b = CrmSearchToolbar::create(host, twoItems(), second);
    a->headerButtons()[0]->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    // Opening the first toolbar tells its sibling to close, and the sibling's delegate gets a
    // false although it had not been opened.
    EXPECT_EQ(second->opened, std::vector<bool>({ false }));
    EXPECT_FALSE(host->isScrollEnabled());
    b->headerButtons()[1]->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_FALSE(a->isOpen());
    EXPECT_TRUE(b->isOpen());
    EXPECT_EQ(first->opened, std::vector<bool>({ true, false }));
    // Closed this way, the panel is hidden at once; no clock step is needed before the check
    // below.
    b->closeSearchToolbar(false);
    EXPECT_TRUE(host->isScrollEnabled());
    EXPECT_TRUE(b->isHidden());
}

TEST_F(CrmWidgetsTest, IndexReadsOutsideTheShowingItemGiveZeroOrNothing)
{
    auto host = hostView();
    auto toolbar = CrmSearchToolbar::create(host, twoItems(), {});
    // With no item showing the read gives 0, not the -1 that is stored for no choice, so 0 here
    // does not mean that the first row was chosen.
    EXPECT_EQ(toolbar->leftTableSelectedIndex(), 0);
    toolbar->setLeftTableSelectedIndex(3);  // nothing showing: ignored
    EXPECT_EQ(toolbar->selectedIndex(), CrmSearchToolbarSelection({ { -1, -1 }, { -1, -1 } }));
    EXPECT_FALSE(toolbar->toolbarItemSelected());
    EXPECT_FALSE(toolbar->hasRightTable());
    // Negative and too large indexes read as not selected.
    EXPECT_FALSE(toolbar->menuItemSelectedForIndex(-1));
    EXPECT_FALSE(toolbar->menuItemSelectedForIndex(5));
    auto empty = CrmSearchToolbar::create(host, {}, {});
    EXPECT_TRUE(empty->headerButtons().empty());
}

TEST_F(CrmWidgetsTest, AnOptionsPanelOfFiveIs235PointsAndReportsATapAtOnce)
{
    auto host = hostView();
    auto reports = std::make_shared<PickerReports>();
    auto panel = std::make_shared<CrmSearchToolbarOptionsViewController>();
    panel->setOptions({ "更新时间", "创建时间", "客户名称", "最后跟进", "负责人" });
    panel->setDelegate(reports);
    auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, 60, 44));
    // The toolbar is opened by a button the caller supplies and shows the controller's view
    // instead of its own tables.
    auto toolbar = CrmSearchToolbar::createWithViewController(host, panel, button);
    button->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_TRUE(toolbar->isOpen());
    EXPECT_EQ(toolbar->frame().height(), 235);
    ASSERT_TRUE(driver.tap("客户名称"));
    ASSERT_EQ(reports->values.size(), 1u);
    // The options have no values of their own, so the third one is reported by its index, 2.
    EXPECT_EQ(reports->values[0], std::vector<std::string>({ "2" }));
    // The panel asks to close; it happens on the next turn.
    panel->onClose()();
    EXPECT_TRUE(toolbar->isOpen());
    // Moves the clock just far enough for the deferred close to run.
    clock.advance(0.01);
    EXPECT_FALSE(toolbar->isOpen());
    // In this mode any tap of the button toggles.
    button->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    button->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    // The first of the two taps opened the panel and the second closed it.
    EXPECT_FALSE(toolbar->isOpen());
}

// --- Order toolbar ---

struct OrderEvents : CrmOrderToolbarDelegate {
    // Pairs of button tag and sort direction in the order they arrive.
    std::vector<std::pair<int, int>> taps;
    void didSelectButton(int tag, int orderBy) override { taps.emplace_back(tag, orderBy); }
};

// A button's tag goes with its field, not its position: 更新时间 is 2, 客户名称 is 3 and 创建时间 is 1. The
// first tap on either date field reports direction 2, on the name field 1; a repeated tap flips
// it.
TEST_F(CrmWidgetsTest, TheSortBarFlipsTheTappedFieldAndResetsTheOthers)
{
    auto host = hostView();
    auto events = std::make_shared<OrderEvents>();
    auto bar = CrmOrderToolbar::create(host, { { "", "更新时间", {} }, { "", "客户名称", {} }, { "", "创建时间", {} } }, events);
    ASSERT_EQ(bar->headerButtons().size(), 3u);
    EXPECT_EQ(bar->showingIndex(), 2) << "the update-time button is marked";
    const auto tap = [&](int position) {
        bar->headerButtons()[static_cast<std::size_t>(position)]->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    };
    tap(0);
    tap(0);
    tap(1);
    // The name field was tapped in between, so this starts over with 2 instead of continuing from
    // the 1 of the second tap.
    tap(0);
    tap(2);
    tap(2);
    EXPECT_EQ(events->taps, (std::vector<std::pair<int, int>> { { 2, 2 }, { 2, 1 }, { 3, 1 }, { 2, 2 }, { 1, 2 }, { 1, 1 } }));
    // showingIndex gives the tag of the marked button, here 1 for the third button.
    EXPECT_EQ(bar->showingIndex(), 1);
    EXPECT_TRUE(bar->isHidden());
}

} // namespace

namespace {

// The first mode is stored as the capital letter O. The digit "0", a small "o" and an empty text
// match no stored mode and fall to option 2, so mapping such a text to an index and back gives
// "2". An index beyond the options gives an empty text.
TEST(CrmSettingModes, StoredTextsMapToOptionsAndBack)
{
    struct Case {
        const char* stored;
        int index;
    };
    for (const Case c : { Case { "O", 0 }, Case { "1", 1 }, Case { "2", 2 }, Case { "0", 2 }, Case { "", 2 }, Case { "o", 2 } }) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CrmSettingViewController::indexForShootingMode(c.stored), c.index);
    }
    EXPECT_EQ(CrmSettingViewController::shootingModeForIndex(0), "O");
    EXPECT_EQ(CrmSettingViewController::shootingModeForIndex(1), "1");
    EXPECT_EQ(CrmSettingViewController::shootingModeForIndex(2), "2");
    EXPECT_EQ(CrmSettingViewController::shootingModeForIndex(3), "");
}

TEST_F(CrmWidgetsTest, TheSettingsShowAlwaysAskByDefaultAndTheRefreshEndsAtItsNoticeOrAfterFifteenSeconds)
{
    auto settings = std::make_shared<CrmSettingViewController>();
    navigation->pushViewController(settings, false);
    driver.settle();
    EXPECT_TRUE(driver.isShown("总是询问"));
    ASSERT_TRUE(driver.tap("拍名片设置"));
    driver.settle();
    auto picker = std::dynamic_pointer_cast<CrmOptionSelectViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    // Row 2 is the always-ask option, the one used when no mode has been stored.
    EXPECT_EQ(picker->tableView()->indexPathForSelectedRow(), platform::IndexPath::forRow(2, 0));
    EXPECT_TRUE(driver.isShown("需要安装第三方APP(未安装)"));
    navigation->popViewController(false);
    driver.settle();

    ASSERT_TRUE(driver.tap("同步客户管理数据"));
    // The refresh starts after the alert has been confirmed, not with the tap on the row.
    ASSERT_TRUE(driver.answerAlert("确定"));
    EXPECT_TRUE(settings->isRefreshing());
    // Posting the customer dictionary's change notice by hand ends the refresh at once, long
    // before the time limit.
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDic::kCrmCustomerDicChange);
    EXPECT_FALSE(settings->isRefreshing());
    EXPECT_EQ(driver.toastText(), "同步完成");
    // Clears what the first round left on screen before the second one starts.
    AlertBox::removeBoxes();

    ASSERT_TRUE(driver.tap("同步客户管理数据"));
    ASSERT_TRUE(driver.answerAlert("确定"));
    // No notice is posted this time. One second before the limit the refresh still runs; 1.5
    // seconds later the limit has passed by half a second and it has ended.
    clock.advance(CrmSettingViewController::kRefreshLimit - 1);
    EXPECT_TRUE(settings->isRefreshing());
    clock.advance(1.5);
    EXPECT_FALSE(settings->isRefreshing());
}

} // namespace

namespace {

// Records both callbacks in one list, 'w' for will and 'd' for did, so that their order can be
// checked and not just their number.
struct TabEvents : platform::SlideSwitchViewDelegate {
    std::vector<std::pair<char, int>> calls;
    void slideSwitchViewWillSelectTab(platform::SlideSwitchView&, int index) override { calls.emplace_back('w', index); }
    void slideSwitchViewDidSelectTab(platform::SlideSwitchView&, int index) override { calls.emplace_back('d', index); }
};

// Builds a switcher the size of the screen with one empty page per title. The pages carry the
// titles and are set before buildUI makes the tabs.
std::shared_ptr<CrmSlideSwitchView> slideSwitch(const std::vector<std::string>& titles)
{
    auto view = std::make_shared<CrmSlideSwitchView>(platform::MainScreen::bounds());
    std::vector<std::shared_ptr<platform::ViewController>> pages;
    for (const auto& title : titles) {
        auto page = std::make_shared<platform::ViewController>();
        page->setTitle(title);
        pages.push_back(page);
    }
    view->setViewArray(pages);
    view->buildUI();
    return view;
}

TEST_F(CrmWidgetsTest, SlideSwitchTabsTakeAShareOfTheScreenUpToFourAndTheirTitlesBeyond)
{
    const double width = platform::MainScreen::bounds().width();
    auto three = slideSwitch({ "概况", "联系人", "跟进" });
    // Three tabs each get at least a third of the screen, rounded down to a whole point, so the
    // strip has no need to scroll.
    EXPECT_EQ(three->defaultTopButtonWidth(), static_cast<int>(std::floor(width / 3)));
    for (const auto& tab : three->tabButtons())
        EXPECT_GE(tab->frame().width(), std::floor(width / 3));
    EXPECT_FALSE(three->topScrollView()->isScrollEnabled());
    EXPECT_TRUE(three->tabButtons()[0]->isSelected());

    auto five = slideSwitch({ "概况", "联系人", "销售机会", "合同", "很长很长很长的跟进记录标题" });
    // Zero means there is no common width: with five tabs each one is as wide as its title plus 16
    // points.
    EXPECT_EQ(five->defaultTopButtonWidth(), 0);
    double x = 0;
    for (const auto& tab : five->tabButtons()) {
        EXPECT_EQ(tab->frame().width(), five->titleWidth(tab->title()) + 16);
        // Adding up the widths shows that the tabs follow each other without gap or overlap, and
        // the final sum must equal the width of the scrolling content.
        EXPECT_EQ(tab->frame().x(), x);
        x += tab->frame().width();
    }
    EXPECT_EQ(five->topScrollView()->contentSize().width, x);
}

TEST_F(CrmWidgetsTest, ChoosingATabMovesTheIndicatorThenTheContentAndTellsTheDelegate)
{
    auto view = slideSwitch({ "一", "二", "三" });
    auto events = std::make_shared<TabEvents>();
    view->setDelegate(events);
    view->selectTab(2);
    // The will callback comes at once; the did callback waits until the indicator's animation has
    // ended.
    EXPECT_EQ(events->calls, (std::vector<std::pair<char, int>> { { 'w', 2 } }));
    clock.advance(CrmSlideSwitchView::kIndicatorAnimation);
    EXPECT_EQ(events->calls, (std::vector<std::pair<char, int>> { { 'w', 2 }, { 'd', 2 } }));
    EXPECT_EQ(view->rootScrollView()->contentOffset().x, 2 * view->bounds().width());
    const double w = view->defaultTopButtonWidth();
    const double text = view->titleWidth("三");
    // The indicator is as wide as the text needs and is centred in the third tab. With a tab of
    // 106 and a text of 14 it would start at 212 + 46 = 258.
    EXPECT_DOUBLE_EQ(view->shadowImageView()->frame().x(), 2 * w + (w - text) / 2);
    EXPECT_FALSE(view->tabButtons()[0]->isSelected());
    view->selectTab(2);  // already chosen: nothing more
    clock.advance(1);
    // Choosing the current tab again sends neither callback, even after a further second.
    EXPECT_EQ(events->calls.size(), 2u);
}

} // namespace

namespace {

TEST_F(CrmWidgetsTest, TheFilterButtonShowsWhileIdleAndGivesWayToTheCancelButton)
{
    auto host = hostView();
    auto bar = std::make_shared<CrmSearchBar>(platform::Rect(0, 0, host->bounds().width(), 44));
    // The button is asked for before the layout pass below, which has to leave room for it beside
    // the search field.
    bar->setIsNeedFilterButton(true);
    host->addSubview(bar);
    bar->layoutSubviews();
    ASSERT_TRUE(bar->filterButton());
    EXPECT_EQ(bar->filterButton()->title(), "高级筛选");
    EXPECT_FALSE(bar->filterButton()->isHidden());
    // The search field ends before the filter button begins, so the two do not overlap.
    EXPECT_LE(bar->searchField()->frame().maxX(), bar->filterButton()->frame().x());
    EXPECT_EQ(bar->searchField()->cornerRadius(), 5.5);
    bar->setShowsCancelButton(true);
    bar->layoutSubviews();
    // The filter button is hidden rather than removed while the cancel button shows.
    EXPECT_TRUE(bar->filterButton()->isHidden());
    EXPECT_TRUE(bar->backgroundImage());

    auto plain = std::make_shared<CrmSearchBar>(platform::Rect(0, 0, 320, 44));
    plain->layoutSubviews();
    // A bar that was not asked for a filter button has none at all, not a hidden one.
    EXPECT_FALSE(plain->filterButton());
    EXPECT_EQ(plain->backgroundImage(), bar->backgroundImage()) << "one picture for every bar";
}

} // namespace

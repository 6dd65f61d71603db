/*
 * Puts controls on a test screen, works them with simulated touches or with text commands, and
 * checks the resulting state, the callbacks sent and the text printed. The first tests go through
 * the fixture's driver directly; the later ones hand lines to a ConsoleDriver built on that same
 * driver, so both act on one screen and one main run loop. Views are usually hung on the root
 * controller made in SetUp, then the driver settles before positions are read or touches sent.
 * Counters and delegate logs grow through a test, so the rows of a case table are steps of one
 * session and depend on their order. Timing checks compare the fixture's clock before and after a
 * command.
 */
#include "ScreenFixture.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ValueControls.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/graphics/Image.h"

#include <map>
#include <sstream>

using namespace platform;

// Gives the tests here a fresh, empty root controller that is already showing. A test that needs a
// navigation bar calls show() again with its own controller and leaves root unused.
class Controls : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
    }
    std::shared_ptr<ViewController> root;
};

TEST_F(Controls, TapsChangeValuesAndSendValueChanged)
{
    auto toggle = std::make_shared<Switch>(Rect(20, 100, 0, 0));
    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string> { "待办", "已办", "抄送" }, Rect(20, 160, 300, 29));
    auto slider = std::make_shared<Slider>(Rect(20, 220, 200, 31));
    auto pages = std::make_shared<PageControl>(Rect(20, 280, 200, 37));
    pages->setNumberOfPages(3);
    // A continuous slider would report while the finger moves. Switched off, the whole drag adds
    // exactly one change, which the step from 3 to 4 in the table relies on.
    slider->setContinuous(false);
    for (auto& v : std::vector<std::shared_ptr<View>> { toggle, segments, slider, pages })
        root->view()->addSubview(v);
    // One counter is shared by the four controls, so a stray event from any of them upsets the
    // expected total of the step that caused it.
    int changes = 0;
    for (auto* c : std::vector<Control*> { toggle.get(), segments.get(), slider.get(), pages.get() })
        c->addTarget(ControlEvent::ValueChanged, [&](Control&) { ++changes; });

    // One step: act performs it, holds checks the state of the control, and changes is the running
    // total since the start of the test, not the number this step adds.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> holds;
        int changes;
    };
    // The slider spans x 20 to 220, so letting go at 170 gives (170 - 20) / 200 = 0.75. The page
    // control covers the same span with its middle at 120; a tap at 200 is in the right half and
    // moves from page 0 to page 1. Picking the selected segment again and setting values from code
    // both leave the total as it was.
    std::vector<Case> cases {
        { "switch on", [&] { driver.tap(toggle); }, [&] { return toggle->isOn(); }, 1 },
        { "switch off", [&] { driver.tap(toggle); }, [&] { return !toggle->isOn(); }, 2 },
        { "segment picked", [&] { driver.tap("已办"); }, [&] { return segments->selectedSegmentIndex() == 1; }, 3 },
        { "same segment again", [&] { driver.tap("已办"); }, [&] { return segments->selectedSegmentIndex() == 1; }, 3 },
        { "slider dragged to three quarters", [&] { driver.drag({ 40, 235 }, { 170, 235 }); },
            [&] { return std::fabs(slider->value() - 0.75f) < 0.01f; }, 4 },
        { "next page", [&] { driver.tapAt({ 200, 298 }); }, [&] { return pages->currentPage() == 1; }, 5 },
        { "programmatic set is silent", [&] { segments->setSelectedSegmentIndex(2); toggle->setOn(true); },
            [&] { return segments->selectedSegmentIndex() == 2 && toggle->isOn(); }, 5 },
    };
    for (auto& k : cases) {
        // The action has to run before either check, and its effects stay for the next step:
        // "switch off" works only because "switch on" came first.
        k.act();
        EXPECT_TRUE(k.holds()) << k.name;
        EXPECT_EQ(changes, k.changes) << k.name;
    }
}

TEST_F(Controls, PagedScrollViewSnapsAndReportsDragAndDecelerationEnd)
{
    // Writes the delegate calls down as short words so that their order can be compared in one go.
    // "end+" means the finger lifted with deceleration still to come, a plain "end" that the view
    // stopped there.
    struct Log : ScrollViewDelegate {
        std::vector<std::string> calls;
        void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
        void scrollViewDidEndDragging(ScrollView&, bool decelerate) override { calls.push_back(decelerate ? "end+" : "end"); }
        void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("stop"); }
    };
    auto log = std::make_shared<Log>();
    auto pager = std::make_shared<ScrollView>(Rect(0, 0, 375, 300));
    // Three pages of 375 points make 1125 in all, so the largest offset is 1125 - 375 = 750.
    pager->setContentSize({ 375 * 3, 300 });
    pager->setPagingEnabled(true);
    pager->setDelegate(log);
    root->view()->addSubview(pager);
    // The finger travels 150 points, less than half of the 375-point page, and the view must still
    // land on page 1 and not fall back to 0.
    driver.drag({ 300, 150 }, { 150, 150 });
    EXPECT_EQ(pager->contentOffset().x, 375);
    // Compared before the next drags, because those add their own calls to the same log. The final
    // "stop" also shows that drag() returns only once the deceleration is over.
    EXPECT_EQ(log->calls, (std::vector<std::string> { "begin", "end+", "stop" }));
    // The first of these two drags goes from 375 to 750. The second starts on the last page and
    // has nowhere further to go.
    driver.drag({ 300, 150 }, { 50, 150 });
    driver.drag({ 300, 150 }, { 50, 150 });
    EXPECT_EQ(pager->contentOffset().x, 750);  // never past the last page
}

TEST_F(Controls, FlowLayoutWrapsItemsAndTapSelects)
{
    // Serves as both data source and delegate: it supplies seven cells in the section and records
    // the index paths that taps select.
    struct Grid : CollectionViewDataSource, CollectionViewDelegate {
        std::vector<IndexPath> selected;
        int numberOfItems(CollectionView&, int) override { return 7; }
        std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, const IndexPath& ip) override
        {
            auto cell = c.dequeueReusableCell("photo", ip);
            // Set on every request, since a dequeued cell may have served another item and would
            // keep that item's name. The tap on "photo5" further down finds its cell by this
            // identifier.
            cell->setAccessibilityIdentifier("photo" + std::to_string(ip.item()));
            return cell;
        }
        void didSelectItem(CollectionView&, const IndexPath& ip) override { selected.push_back(ip); }
    };
    auto grid = std::make_shared<Grid>();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->itemSize = { 80, 80 };
    layout->minimumInteritemSpacing = 5;
    layout->minimumLineSpacing = 5;
    // The insets take 10 points from either side of the 355-point width and leave the 335 that the
    // row is fitted into.
    layout->sectionInset = { 10, 10, 10, 10 };
    auto collection = std::make_shared<CollectionView>(Rect(0, 0, 355, 400), layout);
    collection->registerCell("photo", [] { return std::make_shared<CollectionViewCell>(); });
    collection->setDataSource(grid);
    collection->setDelegate(grid);
    root->view()->addSubview(collection);
    // Lets the layout pass run, so that frames, content size and cells exist before they are read
    // or tapped.
    driver.settle();
    // Four fit a 335-point row: 4 * 80 + 3 * 5 = 335.
    struct Case {
        int item;
        Rect frame;
    };
    // Columns step by 80 + 5 = 85: item 3 sits at 10 + 3 * 85 = 265. Item 4 wraps to the second
    // row at y = 10 + 85 = 95, and item 6 is third in that row, at x = 10 + 2 * 85 = 180.
    for (auto k : { Case { 0, Rect(10, 10, 80, 80) }, Case { 3, Rect(265, 10, 80, 80) }, Case { 4, Rect(10, 95, 80, 80) },
             Case { 6, Rect(180, 95, 80, 80) } })
        EXPECT_EQ(collection->layoutAttributesForItem({ 0, k.item })->frame, k.frame) << k.item;
    // Seven items fill two rows: 10 + 80 + 5 + 80 + 10 = 185, with the line spacing counted once
    // between the rows and not after the last.
    EXPECT_EQ(collection->contentSize().height, 185);
    EXPECT_TRUE(driver.tap("photo5"));
    // Stops the test here if nothing was selected, because the next line reads element 0.
    ASSERT_EQ(grid->selected.size(), 1u);
    EXPECT_EQ(grid->selected[0], (IndexPath { 0, 5 }));
}

TEST_F(Controls, PickerReportsOnlyUserPicks)
{
    // Feeds a single wheel of three cities and logs the rows reported to the delegate.
    struct Cities : PickerViewDataSource, PickerViewDelegate {
        std::vector<std::string> names { "北京", "上海", "广州" };
        std::vector<int> picked;
        int numberOfComponents(PickerView&) override { return 1; }
        int numberOfRows(PickerView&, int) override { return int(names.size()); }
        std::string titleForRow(PickerView&, int row, int) override { return names[std::size_t(row)]; }
        void didSelectRow(PickerView&, int row, int) override { picked.push_back(row); }
    };
    auto cities = std::make_shared<Cities>();
    auto picker = std::make_shared<PickerView>(Rect(0, 400, 375, 216));
    picker->setDataSource(cities);
    picker->setDelegate(cities);
    root->view()->addSubview(picker);
    // selectRow is the programmatic way and must stay silent; pickRow stands for a user's turn and
    // reports. Row 9 lies outside 0 to 2, so that pick returns false and reports nothing, which
    // leaves row 1 as the only entry in the log.
    picker->selectRow(2, 0);
    EXPECT_TRUE(picker->pickRow(1, 0));
    EXPECT_FALSE(picker->pickRow(9, 0));
    EXPECT_EQ(cities->picked, (std::vector<int> { 1 }));
    EXPECT_TRUE(driver.isShown("上海"));

    auto date = std::make_shared<DatePicker>();
    date->setMinimumDate(1772442000.0);
    // The pick may not take the date below the minimum, so the result is exactly the minimum set
    // above.
    date->pick(0);
    EXPECT_EQ(date->date(), 1772442000.0);
}

namespace {
// Big categories on the first wheel, the small ones of the chosen big one on
// the second, as an expense category picker shows them: turning the first
// wheel reloads the second.
struct CategoryWheels : PickerViewDataSource, PickerViewDelegate {
    std::vector<std::pair<std::string, std::vector<std::string>>> tree { { "交通", { "打车", "火车" } }, { "餐饮", { "工作餐", "宴请" } } };
    // Index into tree of the chosen big category. The second wheel's row count and titles are both
    // read through it, so it must stay a valid index.
    int big = 0;
    std::vector<std::pair<int, int>> picked;  // (component, row)
    int numberOfComponents(PickerView&) override { return 2; }
    int numberOfRows(PickerView&, int component) override
    {
        return int(component == 0 ? tree.size() : tree[std::size_t(big)].second.size());
    }
    std::string titleForRow(PickerView&, int row, int component) override
    {
        return component == 0 ? tree[std::size_t(row)].first : tree[std::size_t(big)].second[std::size_t(row)];
    }
    void didSelectRow(PickerView& picker, int row, int component) override
    {
        // Turns of either wheel are logged, but only wheel 0 changes what the other one shows.
        picked.emplace_back(component, row);
        if (component == 0) {
            // Must be set before the reload, which asks this object for the second wheel's rows
            // again and would otherwise get those of the old category.
            big = row;
            picker.reloadComponent(1);
        }
    }
};
}

TEST_F(Controls, ConsolePicksAWheelRowByItsTitleAsAUserTurn)
{
    // No picker has been added yet, so the command has to answer with an error and not fail on an
    // empty list.
    auto noWheel = std::make_shared<std::ostringstream>();
    platform::testing::ConsoleDriver console(driver);
    console.execute("pick 0 0 餐饮", *noWheel);
    EXPECT_NE(noWheel->str().find("error: no picker wheel shows"), std::string::npos) << noWheel->str();

    auto categories = std::make_shared<CategoryWheels>();
    auto first = std::make_shared<PickerView>(Rect(0, 60, 375, 216));
    first->setAccessibilityIdentifier("类别");
    first->setDataSource(categories);
    first->setDelegate(categories);
    root->view()->addSubview(first);
    // A separate data source, so that the two pickers do not share a chosen category or a log and
    // a turn of the wrong picker shows up.
    auto seconds = std::make_shared<CategoryWheels>();
    auto second = std::make_shared<PickerView>(Rect(0, 400, 375, 216));
    second->setDataSource(seconds);
    second->setDelegate(seconds);
    root->view()->addSubview(second);
    auto date = std::make_shared<DatePicker>(Rect(0, 300, 375, 100));
    // While hidden, the date picker must take no number: the "pick 2" case below expects the
    // console to count just 2 pickers.
    date->setHidden(true);
    root->view()->addSubview(date);
    driver.settle();

    // For a failing command, picked repeats the log as it stood before, which proves that the
    // error came without a turn of the wheel.
    struct Case {
        const char* command;
        const char* error;  // nullptr: it turns
        CategoryWheels* wheels;
        std::vector<std::pair<int, int>> picked;  // all the delegate heard so far
    };
    // "pick 0 0 餐饮" turns wheel 0 to row 1, which reloads wheel 1 with 工作餐 and 宴请; 宴请 is then row
    // 1 there, logged as {1, 1}. In the same way 打车 is refused later because it belongs to 交通
    // while 餐饮 is chosen. Component 2 is a well-formed number beyond the wheels, so it gets its
    // own message, whereas -1 and a missing component get the usage text.
    const Case cases[] = {
        // Pickers are numbered topmost first: the one added last is 0.
        { "pick 0 0 餐饮", nullptr, seconds.get(), { { 0, 1 } } },
        { "pick 0 1 宴请", nullptr, seconds.get(), { { 0, 1 }, { 1, 1 } } },
        { "pick 类别 0 餐饮", nullptr, categories.get(), { { 0, 1 } } },
        { "pick 1 1 工作餐", nullptr, categories.get(), { { 0, 1 }, { 1, 0 } } },
        { "pick 类别 1 打车", "wheel 1 of the picker \"类别\" has no row \"打车\" (rows: 工作餐, 宴请)", categories.get(), { { 0, 1 }, { 1, 0 } } },
        { "pick 0 2 餐饮", "the picker \"0\" has 2 wheel(s)", seconds.get(), { { 0, 1 }, { 1, 1 } } },
        { "pick 2 0 餐饮", "no picker 2: 2 shown", seconds.get(), { { 0, 1 }, { 1, 1 } } },
        { "pick 城市 0 餐饮", "no picker shown is named \"城市\"", seconds.get(), { { 0, 1 }, { 1, 1 } } },
        { "pick 0 餐饮", "pick takes WHEEL COMPONENT TITLE", seconds.get(), { { 0, 1 }, { 1, 1 } } },
        { "pick 0 -1 餐饮", "pick takes WHEEL COMPONENT TITLE", seconds.get(), { { 0, 1 }, { 1, 1 } } },
    };
    // The pickers keep their positions from case to case, so a case cannot be moved or left out
    // without changing the logs expected after it.
    for (const auto& c : cases) {
        std::ostringstream out;
        console.execute(c.command, out);
        const std::string text = out.str();
        if (c.error)
            EXPECT_NE(text.find(std::string("error: ") + c.error), std::string::npos) << c.command << "\n" << text;
        else
            EXPECT_EQ(text.find("error:"), std::string::npos) << c.command << "\n" << text;
        EXPECT_EQ(c.wheels->picked, c.picked) << c.command;
    }
    EXPECT_EQ(second->selectedRow(0), 1);
    EXPECT_EQ(second->selectedRow(1), 1);
    EXPECT_TRUE(driver.isShown("宴请"));

    // A date picker's name reaches its wheels, and the turn sets its date.
    date->setHidden(false);
    date->setAccessibilityLabel("日期");
    date->setMode(DatePickerMode::Time);
    date->setTimeZone("Asia/Shanghai");
    date->setDate(1772442000.0);  // 17:00 in Shanghai
    int changes = 0;
    date->onValueChanged = [&](DatePicker&) { ++changes; };
    std::ostringstream timeOut;
    // The row is asked for by its title as shown, with the leading zero, not by the number 9.
    console.execute("pick 日期 0 09", timeOut);
    EXPECT_EQ(timeOut.str().find("error:"), std::string::npos) << timeOut.str();
    EXPECT_EQ(changes, 1);
    // Going from 17:00 to 09:00 takes off 8 hours, 28800 seconds. The day and the minutes stay as
    // they were.
    EXPECT_DOUBLE_EQ(date->date(), 1772442000.0 - 8 * 3600);

    // Under a cover no finger reaches the wheel.
    root->view()->addSubview(std::make_shared<View>(Rect(0, 0, 375, 667)));
    // The picker still exists under the cover and can be named, so the error must say that it is
    // covered. Its log keeps the two turns made earlier.
    std::ostringstream covered;
    console.execute("pick 类别 0 交通", covered);
    EXPECT_NE(covered.str().find("error: the picker \"类别\" is covered"), std::string::npos) << covered.str();
    EXPECT_EQ(categories->picked.size(), 2u);
}

TEST_F(Controls, ConsoleCommandsActAndPrintTheScreen)
{
    auto label = std::make_shared<Label>(Rect(20, 100, 200, 30));
    label->setText("未读消息");
    root->view()->addSubview(label);
    int taps = 0;
    auto button = std::make_shared<Button>(Rect(20, 200, 100, 44));
    button->setTitle("刷新");
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    root->view()->addSubview(button);
    // A label that shows up a while after the script asked for it, under a
    // cover that goes a little later: `until` waits for what a tap reaches.
    auto cover = std::make_shared<View>(Rect(0, 0, 375, 667));
    // Both delays count from here, before the script starts. The cover is added after the label
    // and so lies over it from second 5 to second 8.
    platform::RunLoop::main().schedule("later", 5, [&] {
        label->setText("已读");
        root->view()->addSubview(cover);
    });
    platform::RunLoop::main().schedule("uncover", 8, [&] { cover->removeFromSuperview(); });
    // The bad lines in between check that an error does not end the script. The last tap comes
    // after quit and must not run.
    std::istringstream in("dump\ntap 刷新\ntap 没有\nfly away\nwait x\nwait 2\nuntil 已读\nuntil 从未出现\nshot " + home.path()
        + "/s.png\nquit\ntap 刷新\n");
    std::ostringstream out;
    platform::testing::ConsoleDriver console(driver);
    // Taken just before the script runs, so the difference covers only the commands.
    double before = clock.now();
    console.run(in, out);
    std::string text = out.str();
    EXPECT_EQ(taps, 1);  // nothing runs after quit
    // Two seconds of waiting, then the label's cover gone six seconds on,
    // then a whole limit for the text that never came.
    // (The limit stretches with the time factor of a loaded machine.)
    const double limit = platform::testing::ConsoleDriver::untilLimitSeconds();
    EXPECT_GE(limit, platform::testing::ConsoleDriver::kUntilLimitSeconds);
    // "wait 2" ends at second 2, and "until 已读" then holds on until the cover goes at second 8,
    // which is 6 more. The second until uses up its whole limit. Had the first one settled for
    // text under a cover, it would have ended at second 5 and the sum would be 3 short.
    EXPECT_NEAR(clock.now() - before, 2 + 6 + limit, 0.2);
    const std::string never = "error: nothing showed \"从未出现\" within " + std::to_string(int(limit)) + " seconds";
    // The old text comes from the dump at the start and the new one from the until that found it,
    // so the output holds both although the label shows one at a time.
    for (const char* expected : { "> tap 刷新\n", "text=\"未读消息\"", "error: nothing to tap shows \"没有\"", "error: unknown command \"fly\"",
             "error: wait takes a number of seconds", "text=\"已读\"", never.c_str(), "wrote " })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// A growing chart changes no text on the screen; idle still waits for it,
// so a picture taken next shows the whole chart.
TEST_F(Controls, ConsoleShotShowsWhatCameInSinceTheLastCommand)
{
    auto patch = std::make_shared<View>(Rect(0, 100, 100, 100));
    patch->setBackgroundColor(Color::whiteColor());
    root->view()->addSubview(patch);
    driver.settle();
    platform::testing::ConsoleDriver console(driver);
    std::ostringstream out;
    // Leaves the console with a screen it has already printed while the patch is still white. The
    // red set after this must come from the loop turning within the shot command.
    console.execute("dump", out);
    // A reply that came in while the console waited for its next line: the
    // loop runs it at its next turn.
    platform::RunLoop::main().post([patch] { patch->setBackgroundColor(Color::rgb(255, 0, 0)); });
    const std::string path = home.path() + "/after-reply.png";
    console.execute("shot " + path, out);
    // Without a written file there is nothing to load, so the test ends here with the console's
    // output as the reason.
    ASSERT_NE(out.str().find("wrote " + path), std::string::npos) << out.str();
    auto shot = Image::fromFile(path);
    ASSERT_TRUE(shot);
    // The picture is in pixels and the views are in points. The sampled point (50, 150) is the
    // middle of the patch; at a scale of 2 it is read at pixel (100, 300).
    const double scale = double(shot->pixelWidth()) / window->bounds().width();
    EXPECT_EQ(shot->colorAt(int(50 * scale), int(150 * scale)), Color::rgb(255, 0, 0))
        << "the picture is the screen as it was before the reply";
}

TEST_F(Controls, ConsoleIdleWaitsForChartsToFinishGrowing)
{
    platform::ChartAnimation grow;
    int frames = 0;
    // Runs from 0 to 1 over 3 seconds and counts its frames. Nothing is put on the screen, so idle
    // can know of it only through the count of running animations.
    grow.start(0, 1, 3, [&frames] { ++frames; });
    ASSERT_TRUE(grow.isRunning());
    // The count is shared by all chart animations in the process, so an exact 1 also requires that
    // nothing started earlier is still running.
    EXPECT_EQ(platform::ChartAnimation::runningCount(), 1u);
    platform::testing::ConsoleDriver console(driver);
    std::ostringstream out;
    const double before = clock.now();
    console.execute("idle", out);
    EXPECT_EQ(out.str().find("error:"), std::string::npos) << out.str();
    EXPECT_FALSE(grow.isRunning());
    EXPECT_EQ(grow.presentationValue(), 1);
    // More than one frame shows that the animation was played through and did not jump straight to
    // its end value.
    EXPECT_GT(frames, 1);
    EXPECT_GE(clock.now() - before, 3);
    EXPECT_EQ(platform::ChartAnimation::runningCount(), 0u);

    // An animation dropped half-way or started again counts once, or not at all.
    {
        // The second start comes while the first is still running and must not be counted twice.
        // Leaving the block destroys the animation half-way, which has to take it out of the count
        // again; otherwise a later idle would wait for something that can never finish.
        platform::ChartAnimation dropped;
        dropped.start(0, 1, 3);
        dropped.start(1, 2, 3);
        EXPECT_EQ(platform::ChartAnimation::runningCount(), 1u);
    }
    EXPECT_EQ(platform::ChartAnimation::runningCount(), 0u);
}

TEST_F(Controls, ConsoleIdleWaitsUntilTheScreenStaysTheSame)
{
    auto label = std::make_shared<Label>(Rect(20, 100, 200, 30));
    label->setText("0");
    root->view()->addSubview(label);
    // The screen changes every tenth of a second for a second (replies
    // landing one after another), then rests.
    int changes = 0;
    // After the tenth change the timer goes on firing without touching the label. Idle must
    // therefore judge by what the screen shows and not by whether timers are pending.
    const auto timer = platform::RunLoop::main().scheduleRepeating(0.1, [&] {
        if (changes < 10)
            label->setText(std::to_string(++changes));
    });
    platform::testing::ConsoleDriver console(driver);
    std::ostringstream out;
    const double before = clock.now();
    console.execute("idle", out);
    EXPECT_EQ(out.str().find("error:"), std::string::npos) << out.str();
    EXPECT_EQ(changes, 10) << "idle returned while the screen still changed";
    // The last change lands at about 1 second, and the quiet time starts from there. The small
    // margins allow for the steps in which the clock and the checks advance.
    EXPECT_GE(clock.now() - before, 1 + platform::testing::ConsoleDriver::kQuietSeconds - 0.05);
    EXPECT_LT(clock.now() - before, 1 + platform::testing::ConsoleDriver::kQuietSeconds + 0.5);

    // A screen that never rests is said so, after the until limit.
    changes = -1000000;
    // Counting up from -1000000 gives the label a new text on each tick for about 100000 seconds,
    // far beyond the limit, so the screen never rests during this command.
    std::ostringstream never;
    console.execute("idle", never);
    EXPECT_NE(never.str().find("error: the app did not rest within"), std::string::npos) << never.str();
    std::ostringstream extra;
    console.execute("idle now", extra);
    EXPECT_NE(extra.str().find("error: idle takes nothing after it"), std::string::npos) << extra.str();
    // The callback holds references to locals of this test, while the main run loop outlives it.
    // Left in place, the timer would fire into variables that are gone.
    platform::RunLoop::main().cancel(timer);
}

TEST_F(Controls, ConsoleDragsAFingerBetweenTwoPoints)
{
    auto scroll = std::make_shared<ScrollView>(Rect(0, 100, 320, 200));
    scroll->setContentSize({ 320, 1000 });
    root->view()->addSubview(scroll);
    driver.settle();
    // The finger moves up 150 points, from y 280 to 130, inside the view's 100 to 300. The other
    // two lines are malformed in different ways, one number short and not numbers at all, and get
    // the same usage error.
    std::istringstream in("drag 160 280 160 130\ndrag 1 2 3\ndrag a b c d\n");
    std::ostringstream out;
    platform::testing::ConsoleDriver(driver).run(in, out);
    // A lower bound is enough: the exact offset depends on how the gesture starts and how the view
    // slows down after it.
    EXPECT_GT(scroll->contentOffset().y, 100) << "the content followed the finger up";
    const std::string text = out.str();
    EXPECT_NE(text.find("> drag 1 2 3\nerror: drag takes X1 Y1 X2 Y2"), std::string::npos) << text;
    EXPECT_NE(text.find("> drag a b c d\nerror: drag takes X1 Y1 X2 Y2"), std::string::npos) << text;
}

namespace {
// Records where its one finger is and whether it is down.
struct HeldFingerView : platform::View {
    using View::View;
    // Tells a finger still pressing from one already lifted; lifts then counts how many touches
    // have ended in total.
    bool down = false;
    int lifts = 0;
    // In window coordinates, the same ones the drag command takes, so the two compare directly
    // although the view itself starts at y 100. A lift leaves it at the last point reached.
    platform::Point at;
    void touchesBegan(const std::vector<platform::Touch>& t) override { down = true; at = t.front().windowLocation; }
    void touchesMoved(const std::vector<platform::Touch>& t) override { at = t.front().windowLocation; }
    void touchesEnded(const std::vector<platform::Touch>&) override { down = false; ++lifts; }
};
} // namespace

// "hold" leaves the finger down for a picture of a drag under way; the next
// command that acts lifts it first.
TEST_F(Controls, ConsoleHoldsADragUntilTheNextCommand)
{
    auto pad = std::make_shared<HeldFingerView>(Rect(0, 100, 320, 300));
    root->view()->addSubview(pad);
    driver.settle();
    platform::testing::ConsoleDriver console(driver);
    std::ostringstream out;
    // The hold variant has to press for at least a second, so the time is taken before the
    // command.
    const double before = clock.now();
    ASSERT_TRUE(console.execute("drag 50 150 200 250 hold", out));
    EXPECT_TRUE(pad->down);
    EXPECT_EQ(pad->at, Point(200, 250));
    EXPECT_GE(clock.now() - before, 1.0) << "pressed long enough to pick something up";
    // Commands that merely pass time or print must not disturb the held finger, or a picture of
    // the drag could not be prepared.
    ASSERT_TRUE(console.execute("wait 0.5", out));
    ASSERT_TRUE(console.execute("dump", out));
    EXPECT_TRUE(pad->down) << "still down through wait and dump";
    // The new drag has to end the old touch before it starts its own. Being without "hold", it
    // also lifts at its end, which makes two lifts in total.
    ASSERT_TRUE(console.execute("drag 50 150 60 150", out));
    EXPECT_FALSE(pad->down);
    EXPECT_EQ(pad->lifts, 2) << "the held finger lifted, then the new drag's";
    // A fifth word other than "hold" is refused. execute still returns true for the bad command,
    // so the error can be seen only in the output.
    ASSERT_TRUE(console.execute("drag 1 2 3 4 stay", out));
    EXPECT_NE(out.str().find("error: drag takes X1 Y1 X2 Y2"), std::string::npos) << out.str();
}

namespace {
// Accepts the Return key and counts how often the field asked.
struct ReturnCounter : platform::TextFieldDelegate {
    int returns = 0;
    bool textFieldShouldReturn(platform::TextField&) override
    {
        ++returns;
        return true;
    }
};
}

TEST_F(Controls, ConsoleReachesIconButtonsEditsTheFocusedFieldAndPressesKeys)
{
    auto first = std::make_shared<ViewController>();
    auto navigation = platform::NavigationController::create(first);
    show(navigation);
    int settingsTaps = 0;
    // The item has an image and no title, so the accessibility label set below is the only text by
    // which a command can find it.
    auto settings = std::make_shared<platform::BarButtonItem>(platform::Image::solid({ 22, 22 }, Color::whiteColor()),
        platform::BarButtonItemStyle::Plain, [&](platform::BarButtonItem&) { ++settingsTaps; });
    settings->setAccessibilityLabel("设置");
    first->navigationItem().setRightBarButtonItem(settings);
    auto second = std::make_shared<ViewController>();
    auto field = std::make_shared<platform::TextField>(Rect(20, 100, 300, 40));
    field->setPlaceholder("名字");
    auto returns = std::make_shared<ReturnCounter>();
    field->setDelegate(returns);
    second->view()->addSubview(field);
    // Pushed without animation. This gives the first Escape a screen to leave, and hides the
    // settings button's screen until then.
    navigation->pushViewController(second, false);
    driver.settle();

    // The first clear finds no focus; the tap on the placeholder gives it. Backspace shortens 张三丰
    // to 张三, Return is counted once and the focus stays, so clear and type leave just 李四. Tab is
    // refused. The first Escape goes back to the first screen, where 设置 can be tapped, and the
    // second has nowhere to go.
    std::istringstream in("help\nclear\ntap 名字\ntype 张三丰\nkey Backspace\nkey Return\nclear\ntype 李四\nkey Tab\n"
                          "key Escape\ntap 设置\nkey Escape\nquit\n");
    std::ostringstream out;
    platform::testing::ConsoleDriver console(driver);
    console.run(in, out);
    const std::string text = out.str();
    // Still readable after the screen was popped, since the test holds its own pointer to the
    // field.
    EXPECT_EQ(field->text(), "李四");
    EXPECT_EQ(returns->returns, 1);
    EXPECT_EQ(navigation->topViewController(), first) << "Escape went back";
    EXPECT_EQ(settingsTaps, 1) << "the icon button found by its label";
    for (const char* expected : { "clear           empty the focused field", "key NAME", "error: no field has the focus",
             "error: key takes Return, Backspace or Escape", "error: nothing to go back from" })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_NE(text.find("> clear\nerror"), std::string::npos) << "clear with no focus is an error";
}

// A text shown twice (the board's "添加任务" on the board in view and on the
// next one peeking in at the right edge): "tap" and "press" take the one a
// user would touch, not simply the topmost match.
TEST_F(Controls, ConsoleTapsTheMostVisibleOfSeveralMatches)
{
    // Where one of the equally titled buttons goes. The frame is in the coordinates of its parent,
    // so y 40 in the pager is y 140 on the screen.
    struct Place {
        bool inPager;  // else on the screen itself
        Rect frame;
        bool covered;
    };
    struct Case {
        const char* name;
        std::vector<Place> buttons;  // added in order: the last is topmost
        // Index into buttons of the one that both commands must choose.
        int tapped;
    };
    // The pager is 375 wide, so a button at x 355 shows only its first 20 points. In the second
    // case the cover spans y 340 to 404, below the pager's end at 300, and leaves the peeking
    // button free.
    const Case cases[] = {
        { "a whole one beats the next board's peeking in", { { true, Rect(20, 40, 300, 44), false }, { true, Rect(355, 40, 300, 44), false } }, 0 },
        { "a peeking one a tap reaches beats a covered whole one",
            { { false, Rect(20, 350, 300, 44), true }, { true, Rect(355, 40, 300, 44), false } }, 1 },
        { "of two whole ones, the topmost", { { false, Rect(20, 350, 300, 44), false }, { false, Rect(20, 450, 300, 44), false } }, 1 },
    };
    for (const auto& c : cases) {
        auto screen = std::make_shared<View>(root->view()->bounds());
        root->view()->addSubview(screen);
        auto pager = std::make_shared<ScrollView>(Rect(0, 100, 375, 200));
        pager->setClipsToBounds(true);
        pager->setContentSize({ 750, 200 });
        screen->addSubview(pager);
        std::vector<int> taps(c.buttons.size(), 0);
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            auto button = std::make_shared<Button>(c.buttons[i].frame);
            button->setTitle("添加任务", ControlState::Normal);
            // The index is copied because i changes as the loop goes on; taps is taken by
            // reference and lives as long as this case's screen is in use.
            button->addTarget(ControlEvent::TouchUpInside, [&taps, i](Control&) { ++taps[i]; });
            (c.buttons[i].inPager ? std::static_pointer_cast<View>(pager) : screen)->addSubview(button);
            if (c.buttons[i].covered) {
                // Ten points larger than the button on each side, so no edge of it is left to
                // touch. It goes on the screen itself, above what has been added so far.
                auto cover = std::make_shared<View>(c.buttons[i].frame.insetBy(-10, -10));
                cover->setBackgroundColor(Color::whiteColor());
                screen->addSubview(cover);
            }
        }
        driver.settle();

        platform::testing::ConsoleDriver console(driver);
        std::ostringstream out;
        ASSERT_TRUE(console.execute("tap 添加任务", out)) << c.name;
        ASSERT_TRUE(console.execute("press 添加任务", out)) << c.name;
        std::vector<int> expected(c.buttons.size(), 0);
        // One for tap and one for press. The other buttons must stay at 0, so a command that hits
        // the wrong one fails in two places.
        expected[std::size_t(c.tapped)] = 2;
        EXPECT_EQ(taps, expected) << c.name << "\n" << out.str();
        // The next case uses the same title, so buttons left over from this one would be matched
        // as well.
        screen->removeFromSuperview();
    }

    // A titled button is found by its accessibility label too.
    auto plus = std::make_shared<Button>(Rect(300, 20, 40, 40));
    plus->setTitle("+", ControlState::Normal);
    plus->setAccessibilityLabel("添加");
    int plusTaps = 0;
    plus->addTarget(ControlEvent::TouchUpInside, [&plusTaps](Control&) { ++plusTaps; });
    root->view()->addSubview(plus);
    driver.settle();
    EXPECT_TRUE(driver.tap("添加"));
    EXPECT_TRUE(driver.tap("+"));
    EXPECT_EQ(plusTaps, 2);
}

// A screen titled as its own button (the login screen's "登录"): "tap" takes
// the button, not the navigation bar's title, which answers no tap.
TEST_F(Controls, ConsoleTapsTheButtonNotTheBarTitleShowingItsText)
{
    auto login = std::make_shared<ViewController>();
    login->setTitle("登录");
    auto signIn = std::make_shared<Button>(Rect(30, 280, 315, 45));
    signIn->setTitle("登录", ControlState::Normal);
    int signIns = 0;
    signIn->addTarget(ControlEvent::TouchUpInside, [&signIns](Control&) { ++signIns; });
    login->view()->addSubview(signIn);
    show(platform::NavigationController::create(login));
    driver.settle();
    // Makes sure the text is on the screen at all. The count after the tap then tells whether the
    // button was chosen over the title.
    ASSERT_TRUE(driver.findText("登录"));
    EXPECT_TRUE(driver.tap("登录"));
    EXPECT_EQ(signIns, 1);
}

// "tap" as a user taps: a row lying under the tab bar at the foot of its
// list is scrolled up first (the tap went to the bar's tab under it); while
// an alert is up nothing under it is tapped (the tap was lost, or opened
// the alert's own button that lay over the target), and once the alert is
// answered the next tap reaches its target.
TEST_F(Controls, ConsoleTapsReachTheirTargetPastBarsAndAlerts)
{
    auto list = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
    list->setContentSize({ 375, 1500 });
    root->view()->addSubview(list);
    std::map<std::string, int> taps;
    // Counts taps by title in one map. A title appears there only once its button has been tapped,
    // which lets a whole map be compared with the expected one.
    auto addButton = [&](View& into, const std::string& title, Rect frame) {
        auto b = std::make_shared<Button>(frame);
        b->setTitle(title, ControlState::Normal);
        b->addTarget(ControlEvent::TouchUpInside, [&taps, title](Control&) { ++taps[title]; });
        into.addSubview(b);
    };
    // This row spans y 610 to 654 and the bar starts at 618, so only its top 8 points are free and
    // its middle lies under the bar. The row at 900 starts out below the screen.
    addButton(*list, "待审批", Rect(0, 610, 375, 44));
    addButton(*list, "下一行", Rect(0, 900, 375, 44));
    // The tab bar lies over the list's foot, as the tab bar controller lays it.
    auto bar = std::make_shared<View>(Rect(0, 618, 375, 49));
    root->view()->addSubview(bar);
    addButton(*bar, "企信", Rect(0, 0, 375, 49));
    driver.settle();

    platform::testing::ConsoleDriver console(driver);
    // Uses a new stream for each line, so an error printed by an earlier command cannot be taken
    // for this one's.
    auto run = [&](const std::string& line) {
        std::ostringstream out;
        console.execute(line, out);
        return out.str();
    };
    // One line to run, with the totals per title after it. A button not yet tapped is left out of
    // the map and not listed as 0.
    struct Step {
        const char* line;
        std::map<std::string, int> taps;
        const char* error;  // nullptr: none
    };
    auto alert = AlertController::create("提醒演示", "今天 10:00 - 10:30", AlertControllerStyle::Alert);
    alert->addAction(AlertAction::create("了解详情", AlertActionStyle::Default, [&taps](AlertAction&) { ++taps["了解详情"]; }));
    alert->addAction(AlertAction::create("我知道了", AlertActionStyle::Default, [&taps](AlertAction&) { ++taps["我知道了"]; }));
    // "alert" is no console command but a mark for the loop below, which presents the alert at
    // that point; its empty map is not compared. The refused tap must leave the totals unchanged,
    // and answering the alert counts under the title of its button.
    const Step steps[] = {
        { "tap 待审批", { { "待审批", 1 } }, nullptr },
        { "tap 待审批", { { "待审批", 2 } }, nullptr },
        // Scrolled down now: the next row peeps out above the bar.
        { "tap 下一行", { { "待审批", 2 }, { "下一行", 1 } }, nullptr },
        { "alert", {}, nullptr },
        { "tap 下一行", { { "待审批", 2 }, { "下一行", 1 } }, "error: an alert lies over \"下一行\": answer it first" },
        { "tap 我知道了", { { "待审批", 2 }, { "下一行", 1 }, { "我知道了", 1 } }, nullptr },
        { "tap 下一行", { { "待审批", 2 }, { "下一行", 2 }, { "我知道了", 1 } }, nullptr },
    };
    for (const auto& step : steps) {
        if (std::string(step.line) == "alert") {
            // Presented from code and without animation, then checked with an assert, because the
            // following steps mean nothing unless the alert is up.
            root->presentViewController(alert, false);
            driver.settle();
            ASSERT_TRUE(driver.visibleAlert());
            continue;
        }
        const std::string out = run(step.line);
        std::map<std::string, int> expected = step.taps;
        // Compared before the bar's entry is looked at, since that lookup changes the map.
        EXPECT_EQ(taps, expected) << step.line << "\n" << out;
        EXPECT_EQ(taps["企信"], 0) << step.line;
        // Reading a missing key with [] has just added it with the value 0. Left there, it would
        // make the map differ from the expected one in the next step.
        taps.erase("企信");
        if (step.error)
            EXPECT_NE(out.find(step.error), std::string::npos) << step.line << "\n" << out;
        else
            EXPECT_EQ(out.find("error:"), std::string::npos) << step.line << "\n" << out;
    }
}

// Scrolling the two-card paged list through 5,000 rows, each with a round
// avatar from the image cache, a title and a line under it: what one frame
// costs to lay out and draw while a finger drags the list two rows a frame.
// Goal: under 8 ms a frame at the median. The same rows as a plain table of
// texts (no avatars, no paging) give the ratio of what the list adds.
//
// The avatars are in the cache's memory layer, as after the first screen of
// a list: a cell finds its picture at once, nothing is downloaded.
#include "BenchGoal.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/Avatars/QRBCircleImageView.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "baseViewController/TwoCardTableViewController.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::IndexPath;
using platform::Rect;

// The cells below take their row count and height from these constants, so both tables get the
// same rows at the same height. A step of 120 points moves two 60-point rows; 5,000 rows make
// 300,000 points, or about 2,500 frames a pass.
constexpr int kListRows = 5000;
constexpr double kListRowHeight = 60;
constexpr double kListStep = 2 * kListRowHeight;
constexpr double kListFrameLimitMs = 8;
constexpr const char* kListGoal = "two-card list, 5,000 rows with cached avatars: layout + draw per frame, median";
constexpr const char* kListAvatarBase = "http://files.quorbel.bench/avatars/";

// The lengths of these arrays, 8 and 6, are written as literals in listTitle's remainders. Change
// both together: a shorter array would be read past its end, and added entries would never show.
const char* const kListNames[] = { "王小明", "李娜", "张伟", "刘洋", "陈静", "杨帆", "赵磊", "黄敏" };
const char* const kListKinds[] = { "请假申请 · 3天", "报销申请 · ¥1,280.00", "出差申请 · 上海", "采购申请 · 显示器 2 台",
                                   "加班申请 · 周六", "用章申请 · 合同" };

// Name and kind step separately, so the pairs repeat every 24 rows: row 8 takes name 0 again but
// kind 2.
std::string listTitle(int i) { return std::string(kListNames[i % 8]) + " · " + kListKinds[i % 6]; }
// The day runs from 1 to 28 and the minute from 10 to 59, so the minute has two digits without
// padding. Row 30 gives day 3 and 09:40.
std::string listDetail(int i) { return "12月" + std::to_string(1 + i % 28) + "日 09:" + std::to_string(10 + i % 50) + " 提交"; }

class ListBenchRow : public platform::TableViewCell {
public:
    // The identifier must match the one cellForObject dequeues with, or no row finds a cell to
    // reuse and each one builds its views anew.
    ListBenchRow() : TableViewCell(platform::TableViewCellStyle::Default, "ListBenchRow")
    {
        avatar = std::make_shared<QRBCircleImageView>(Rect(15, 10, 40, 40));
        title = std::make_shared<platform::Label>();
        title->setFont(platform::Font::systemFont(16));
        detail = std::make_shared<platform::Label>();
        detail->setFont(platform::Font::systemFont(13));
        detail->setTextColor(Color::hex(0x999999));
        contentView()->addSubview(avatar);
        contentView()->addSubview(title);
        contentView()->addSubview(detail);
    }
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        // The labels depend on the cell's width, so they are placed here and not in the
        // constructor. The 80 taken off is 66 on the left and 14 on the right: a 375-point cell
        // gives 295-point labels.
        title->setFrame(Rect(66, 10, bounds().width() - 80, 22));
        detail->setFrame(Rect(66, 33, bounds().width() - 80, 18));
    }
    std::shared_ptr<QRBCircleImageView> avatar;
    std::shared_ptr<platform::Label> title;
    std::shared_ptr<platform::Label> detail;
};

class ListBenchScreen : public TwoCardTableViewController {
public:
    std::string firstRequestAPI() const override { return "approval/bench"; }
    std::string secondRequestAPI() const override { return "approval/bench/done"; }
    std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) override
    {
        // The cast yields null both for an empty queue and for a cell of another class; either way
        // a new row is made.
        auto cell = std::dynamic_pointer_cast<ListBenchRow>(table.dequeueReusableCell("ListBenchRow"));
        if (!cell)
            cell = std::make_shared<ListBenchRow>();
        // A reused cell still holds its former row's contents, so all three parts are set on each
        // call, with an empty string for a missing key.
        cell->title->setText(item.value("title", ""));
        cell->detail->setText(item.value("detail", ""));
        // The scale must stay the one prepareListStore passes to urlForScale when it stores the
        // pictures.
        qrb::setImageWithURL(cell->avatar, item.value("avatar", ""), ImageScaleSmall);
        return cell;
    }
    void didTapCellForObject(const Json&) override { }
    double firstCellHeight(const IndexPath&) override { return kListRowHeight; }
};

// The baseline builds its texts from the row number with the same functions that fill the Json
// items, so both tables show the same strings.
class PlainRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRows(platform::TableView&, int) override { return kListRows; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const IndexPath& ip) override
    {
        auto cell = table.dequeueReusableCell("plain");
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, "plain");
        cell->textLabel()->setText(listTitle(ip.row));
        cell->detailTextLabel()->setText(listDetail(ip.row));
        return cell;
    }
    std::optional<double> heightForRow(platform::TableView&, const IndexPath&) override { return kListRowHeight; }
};

// The value below which the fraction of the values lies.
double listPercentile(std::vector<double> values, double fraction)
{
    // An empty list arises when the content is shorter than the table and scrollThrough records no
    // frame.
    if (values.empty())
        return 0;
    // The vector came by value, so sorting leaves the caller's frames in scroll order.
    std::sort(values.begin(), values.end());
    // The index is rounded down and held to the last element: of 10 values, 0.5 picks the sixth
    // smallest, and 1.0 would pick the tenth instead of running past the end.
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * fraction))];
}

// Milliseconds per frame: the table moved, the window laid out and drawn.
std::vector<double> scrollThrough(platform::Window& window, platform::TableView& table)
{
    std::vector<double> frames;
    // One canvas serves the whole pass, so its creation is in no frame's time.
    platform::Canvas canvas(window.bounds().size, 2);
    // The last offset at which the table is still filled to its bottom edge.
    const double end = table.contentSize().height - table.bounds().height();
    for (double y = 0; y <= end; y += kListStep) {
        const auto start = std::chrono::steady_clock::now();
        table.setContentOffset({ 0, y });
        window.layoutIfNeeded();
        platform::ViewRenderer::draw(window, canvas);
        // The clock is read before push_back runs, so growth of the vector is not counted in the
        // frame.
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return frames;
}

void prepareListStore(Json& items)
{
    ServerEnvironment::instance().setEnviroment(0);
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2002");
    if (!LocalCache::instance().openCommonDB())
        benchFailed(kListGoal, "cannot open the store");
    auto cache = std::make_shared<ImageCache>();
    cache->setDisableImageCache(false);
    cache->setMaxPixelCount(0);
    ImageCache::setSharedCache(cache);
    const Color colours[] = { Color::hex(0x2888E5), Color::hex(0xF5A623), Color::hex(0x7ED321), Color::hex(0xD0021B) };
    // The count of 40 must match the remainder used for the rows' avatars below; row 83, for
    // example, asks for avatar 3.
    for (int a = 0; a < 40; ++a) {
        const std::string url = qrb::urlForScale(kListAvatarBase + std::to_string(a), ImageScaleSmall);
        auto image = platform::Image::solid({ 80, 80 }, colours[a % 4], 1);
        cache->storeImageForURL(image, url);
    }
    items = Json::array();
    for (int i = 0; i < kListRows; ++i)
        items.push_back({ { "id", "b" + std::to_string(i) },
                          { "title", listTitle(i) },
                          { "detail", listDetail(i) },
                          { "avatar", kListAvatarBase + std::to_string(i % 40) } });
}

void BM_TwoCardListScroll(benchmark::State& state)
{
    Json items;
    prepareListStore(items);
    for (auto _ : state) {
        auto screen = std::make_shared<ListBenchScreen>();
        auto window = std::make_shared<platform::Window>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // The rows are handed over directly, so the list does not depend on a reply from the
        // request paths above. The layout after it comes before the table is checked and timed.
        screen->handleWithArray(items, 0);
        window->layoutIfNeeded();
        auto table = screen->firstTableView();
        // A list that lost rows would scroll a shorter way and still give a plausible median, so
        // the count is checked first.
        if (table->numberOfRows(0) != kListRows)
            benchFailed(kListGoal, "the list holds " + std::to_string(table->numberOfRows(0)) + " rows");
        const std::vector<double> list = scrollThrough(*window, *table);
        if (qrb::pendingImageLoads() != 0)
            benchFailed(kListGoal, "avatars were not all in the cache");

        auto plainWindow = std::make_shared<platform::Window>();
        auto plainScreen = std::make_shared<platform::ViewController>();
        auto rows = std::make_shared<PlainRows>();
        // Taking the list's frame gives the plain table the same height and width, so its scroll
        // covers the same rows per frame.
        auto plain = std::make_shared<platform::TableView>(table->frame());
        plain->setDataSource(rows);
        plain->setDelegate(rows);
        plainScreen->view()->addSubview(plain);
        plainWindow->setRootViewController(plainScreen);
        plainWindow->makeKeyAndVisible();
        plainWindow->layoutIfNeeded();
        const std::vector<double> plainFrames = scrollThrough(*plainWindow, *plain);

        const double median = listPercentile(list, 0.5);
        const double plainMedian = listPercentile(plainFrames, 0.5);
        // The library expects seconds, hence the division. The time it reports is one median
        // frame, not the whole scroll.
        state.SetIterationTime(median / 1000);
        state.counters["frames"] = double(list.size());
        state.counters["plain_ms"] = plainMedian;
        state.counters["ratio"] = plainMedian > 0 ? median / plainMedian : 0;
        std::printf("two-card list: %zu frames, median %.2f ms, p90 %.2f ms; plain table median %.2f ms; ratio %.2f\n",
                    list.size(), median, listPercentile(list, 0.9),
                    plainMedian, plainMedian > 0 ? median / plainMedian : 0.0);
        reportGoal(kListGoal, median, kListFrameLimitMs, "ms");
    }
}
// Manual time makes the library use the value from SetIterationTime. One iteration is enough,
// since it already holds thousands of frames, and it keeps the goal reported once per run.
BENCHMARK(BM_TwoCardListScroll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

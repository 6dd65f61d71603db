/*
 * Follow-ups are built from JSON through commentOf, handed to the row or grid under test, and the
 * heights, labels and frames that come out are compared with figures worked out here. The row
 * class is picked by the follow-up's type, then made by name. Measured text depends on the main
 * screen's width, so the fixture sets that width before each test. The two loading tests also
 * install a fake server and an empty shared image cache before any row exists, then wait for the
 * pictures to arrive. The time zone test changes the default zone and puts it back at the end.
 */
#include <cmath>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "platform/graphics/Image.h"
#include "store/ImageCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentCell.h"
#include "crm/sales/CrmOtherCommentCell.h"
#include "crm/sales/ShowImageView.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace crmcommentcellstest {

std::shared_ptr<CrmComment> commentOf(const Json& dict)
{
    return CrmBaseModel::createWithDictionary<CrmComment>(dict);
}

// The text's height as the ordinary row measures it: 15 pt, four lines at
// most, the screen width less 90.
double textHeight(const std::string& text)
{
    platform::Label label;
    label.setFont(platform::Font::systemFont(15));
    label.setNumberOfLines(4);
    label.setText(text);
    // The height bound of 1e9 is far beyond four lines, so the line limit alone caps the result.
    // On the fixture's 375 wide screen the text wraps at 375 - 90 = 285.
    return label.sizeThatFits(platform::Size(platform::Screen::main().width() - 90, 1e9)).height;
}

// Holds the main screen at 375 by 667, so the heights that textHeight and the rows derive from the
// screen width agree from run to run.
class CrmCommentCellsTest : public apptest::AppTest {
protected:
    void SetUp() override { platform::Screen::main().setSize(375, 667); }
};

TEST_F(CrmCommentCellsTest, TheCustomerTimelineChoosesTheRowByType)
{
    // A follow-up with no type counts as an ordinary one, and a type sent as text, "10", is read
    // as the number 10. Types without a row of their own, here 5 and 14, fall back to
    // CrmCommentCell.
    struct Case {
        const char* json;
        const char* row;
    } cases[] = {
        { R"({})", "CrmCommentCell" },
        { R"({"type":0})", "CrmCommentCell" },
        { R"({"type":1})", "CrmCommentCell" },
        { R"({"type":5})", "CrmCommentCell" },
        { R"({"type":"10"})", "CrmOutDoorCommentCell" },
        { R"({"type":11})", "CrmReportCommentCell" },
        { R"({"type":12})", "CrmTaskCommentCell" },
        { R"({"type":13})", "CrmEventCommentCell" },
        { R"({"type":14})", "CrmCommentCell" },
    };
    for (const auto& c : cases) {
        const std::string name = crmCommentCellClassForType(commentOf(Json::parse(c.json))->type());
        EXPECT_EQ(name, c.row) << c.json;
        // The chooser and the factory share nothing but the class name, so a name that one returns
        // and the other does not know would give a null row.
        EXPECT_TRUE(makeCrmCommentCell(name)) << c.json;
    }
}

TEST_F(CrmCommentCellsTest, OrdinaryRowsShowTextPicturesOrTheFilesLine)
{
    const std::string text = "上门拜访，演示了移动审批和考勤，客户希望下月初给出报价，并安排技术交流。";
    const Json file1 = { { "name", "纪要.txt" } }, file2 = { { "name", "报价.pdf" } };
    // Text wins over the files line: the first case has both and stays at 49 + 32 = 81 plus its
    // text. Pictures add 85 and a taller bottom, 49 + 85 + 42 = 176 plus the text. Files without
    // text take 49 + 50 = 99, name the first file and give the total only when there is more than
    // one.
    struct Case {
        Json json;
        double extra;         // 49 + pictures + bottom
        bool filesLine;
        const char* fileName;
        const char* fileCount;
    } cases[] = {
        { { { "content", text }, { "newAttachments", { file1, file2 } } }, 49 + 32, false, "", "" },
        { { { "content", text }, { "attachment", "http://a/1,http://a/2" } }, 49 + 85 + 42, false, "", "" },
        { { { "content", "" }, { "newAttachments", { file1, file2, file1 } } }, 49 + 50, true, "纪要.txt", "...等3个文件" },
        { { { "newAttachments", { file2 } } }, 49 + 50, true, "报价.pdf", "" },
        { { { "content", "" } }, 49 + 32, false, "", "" },
    };
    for (const auto& c : cases) {
        auto comment = commentOf(c.json);
        // A follow-up without text adds nothing for it, not even the height of one empty line.
        const double h = comment->content().empty() ? 0 : textHeight(comment->content());
        // The sum is rounded up to a whole point. A text 71.6 high with 81 extra would give 152.6
        // and so a row of 153.
        EXPECT_EQ(CrmCommentCell::heightFor(*comment), std::ceil(h + c.extra)) << c.json.dump();
        CrmCommentCell row;
        row.setFrame(platform::Rect(0, 0, 375, CrmCommentCell::heightFor(*comment)));
        row.setComment(comment);
        EXPECT_EQ(row.filesLabel()->isHidden(), !c.filesLine) << c.json.dump();
        if (c.filesLine) {
            EXPECT_EQ(row.filesLabel()->text(), c.fileName);
            EXPECT_EQ(row.filesCountLabel()->text(), c.fileCount);
        }
        // The bottom is 50 under a files line, 32 under plain text and 42 under pictures. The
        // picture list comes from splitting the attachment text at its comma.
        EXPECT_EQ(row.bottomHeight(), c.filesLine ? 50 : comment->imageUrls().empty() ? 32 : 42);
    }
}

TEST_F(CrmCommentCellsTest, LinkedObjectRowsAre153HighAndShowTheirObject)
{
    // Far longer than a row can show, to prove that the height of 153 does not grow with the
    // object's text.
    const std::string longText(600, 'x');
    // A null title means the title is not compared, as for the long texts. An absent due date and
    // a null one both read as unlimited, an owner the directory does not know appears by id, and a
    // task without owners keeps its caption with nothing after the tab.
    struct Case {
        std::int64_t type;
        Json object;
        const char* title;
        std::vector<std::pair<const char*, std::string>> details;
    } cases[] = {
        { 12, { { "title", "报价" } }, "报价", { { "crmTaskOwners", "负责人 \t" }, { "crmTaskDueDate", "截止时间\t未限制" } } },
        { 12, { { "title", longText }, { "principalIds", { "no-such-user" } }, { "dueDate", nullptr } }, nullptr,
            { { "crmTaskOwners", "负责人 \tno-such-user" }, { "crmTaskDueDate", "截止时间\t未限制" } } },
        { 10, { { "title", "拜访" }, { "poi", "总部" }, { "place", "星湖街 328 号" } }, "标题：拜访",
            { { "crmOutdoorPlace", "总部" }, { "crmOutdoorAddress", "星湖街 328 号" } } },
        { 13, { { "content", longText } }, nullptr, {} },
    };
    for (const auto& c : cases) {
        // The linked object travels as JSON text inside the content field, which is why it is
        // dumped to a string here and not nested as an object.
        auto comment = commentOf({ { "type", c.type }, { "content", c.object.dump() }, { "likeCount", 4 },
            { "replyCount", 2 } });
        const std::string name = crmCommentCellClassForType(c.type);
        EXPECT_EQ(crmCommentCellHeight(name, *comment), 153) << name;
        // The cast checks the family of the row as well as its existence: a type that fell back to
        // the ordinary row would end the test here.
        auto row = std::dynamic_pointer_cast<CrmOtherCommentCell>(makeCrmCommentCell(name));
        ASSERT_TRUE(row);
        row->setFrame(platform::Rect(0, 0, 375, 153));
        row->setComment(comment);
        if (c.title) {
            EXPECT_EQ(row->titleLabel()->text(), c.title);
        }
        for (const auto& [id, text] : c.details) {
            std::shared_ptr<platform::Label> label;
            // The detail labels are found by accessibility identifier among the direct children of
            // the content view, so moving them into a nested view would make this search come back
            // empty.
            for (const auto& v : row->contentView()->subviews())
                if (v->accessibilityIdentifier() == id)
                    label = std::dynamic_pointer_cast<platform::Label>(v);
            ASSERT_TRUE(label) << id;
            EXPECT_EQ(label->text(), text) << id;
        }
        // An event shows its replies but no likes.
        EXPECT_EQ(row->likeButton()->isHidden(), c.type == 13);
        EXPECT_EQ(row->replyButton()->title(), "2");
    }
}

TEST_F(CrmCommentCellsTest, TheGridPlacesOneRowOfPicturesAndMarksTheRest)
{
    for (double screen : { 320.0, 375.0, 414.0 }) {
        const double width = screen - 90;
        // One picture takes 85: 75 for itself and 10 for the gap. The three screens leave 230, 285
        // and 324, which hold 2, 3 and 3 columns.
        const auto columns = static_cast<std::size_t>(std::floor(width / 85));
        for (std::size_t n = 0; n <= 9; ++n) {
            auto container = std::make_shared<platform::View>(platform::Rect(0, 0, width, 10));
            auto grid = ShowImageView::initShowImageView(container);
            for (std::size_t i = 0; i < n; ++i)
                grid->imageUrls.push_back("http://pictures/" + std::to_string(i));
            grid->updateImageView();
            EXPECT_EQ(container->isHidden(), n == 0);
            // The height is that of a single row however many pictures there are, since those past
            // the last column are not wrapped onto a second one.
            EXPECT_EQ(grid->getImageViewHeight(), n ? 75 : 0) << screen << " " << n;
            std::size_t shown = 0;
            for (const auto& v : container->subviews()) {
                auto picture = std::dynamic_pointer_cast<platform::ImageView>(v);
                // The marker is skipped because it would otherwise be counted as one more picture,
                // and hidden views because the grid may hold more views than it shows.
                if (!picture || picture == grid->moreMarker() || picture->isHidden())
                    continue;
                // The count so far doubles as the column number, so the visible pictures must
                // stand among the subviews from left to right: x is 0, then 85, then 170.
                EXPECT_EQ(picture->frame(), platform::Rect(85.0 * double(shown), 0, 75, 75)) << screen << " " << n;
                ++shown;
            }
            EXPECT_EQ(shown, std::min(n, columns)) << screen << " " << n;
            // A row that is exactly full has nothing more to show: on the 375 screen three
            // pictures leave the flag false and a fourth sets it.
            EXPECT_EQ(grid->hasMoreImages, n > columns);
            if (n > columns) {
                ASSERT_TRUE(grid->moreMarker());
                // The marker takes the strip to the right of the last full column. On the 375
                // screen that is x = 255 and a width of 285 - 255 = 30.
                EXPECT_EQ(grid->moreMarker()->frame(),
                    platform::Rect(85.0 * double(columns), 0, width - 85.0 * double(columns), 75));
            }
        }
    }
    // Narrower than one pitch: nothing is laid out.
    auto narrow = std::make_shared<platform::View>(platform::Rect(0, 0, 80, 10));
    auto grid = ShowImageView::initShowImageView(narrow);
    grid->imageUrls = { "http://pictures/0" };
    grid->updateImageView();
    // This accepts a grid that made no views at all as well as one that made them and keeps them
    // hidden.
    for (const auto& v : narrow->subviews()) {
        EXPECT_TRUE(v->isHidden());
    }
}

// A row's pictures and its author's avatar load the small picture the
// server keeps at "<address>/small", and show it.
TEST_F(CrmCommentCellsTest, PicturesAndTheAvatarLoadTheirSmallSize)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    // A new, empty cache forces both pictures to come from the fake server. With entries left by
    // another test the list of requested paths could come out short.
    ImageCache::setSharedCache(std::make_shared<ImageCache>());
    // One plain colour for each picture, so a single pixel tells which of them a view has
    // received.
    const auto red = platform::Color::rgb(255, 0, 0), blue = platform::Color::rgb(0, 0, 255);
    service.on("GET", "/p/1/small",
        testsupport::FakeRestReply::text(platform::Image::solid({ 8, 8 }, red)->pngData(), 200, "image/png"));
    service.on("GET", "/a/7/small",
        testsupport::FakeRestReply::text(platform::Image::solid({ 8, 8 }, blue)->pngData(), 200, "image/png"));
    auto comment = commentOf({ { "content", "看图" }, { "attachment", service.url("/p/1") },
        { "createdByIdInfo", { { "fullname", "王小明" }, { "avatar", service.url("/a/7") } } } });
    auto row = std::make_shared<CrmCommentCell>();
    row->setFrame(platform::Rect(0, 0, 375, CrmCommentCell::heightFor(*comment)));
    row->setComment(comment);
    row->layoutIfNeeded();
    // Searches the row depth first for the view with this identifier and compares its top left
    // pixel. A picture in the grid is identified by its address without "/small". The search
    // function is a std::function because it calls itself.
    const auto shows = [&](const std::string& identifier, platform::Color colour) {
        std::function<std::shared_ptr<platform::ImageView>(const platform::View&)> find =
            [&](const platform::View& parent) -> std::shared_ptr<platform::ImageView> {
            for (const auto& sub : parent.subviews()) {
                if (auto picture = std::dynamic_pointer_cast<platform::ImageView>(sub);
                    picture && picture->accessibilityIdentifier() == identifier)
                    return picture;
                if (auto found = find(*sub))
                    return found;
            }
            return nullptr;
        };
        auto view = find(*row);
        return view && view->image() && view->image()->colorAt(0, 0) == colour;
    };
    // The downloads finish some time after layout, so both conditions are polled together until
    // they hold.
    EXPECT_TRUE(testsupport::runUntil([&] { return shows("crmCommentAvatar", blue) && shows(service.url("/p/1"), red); }));
    // A set ignores repeated requests. What matters is that the full-size addresses, "/p/1" and
    // "/a/7", are not among the paths.
    std::set<std::string> paths;
    for (const auto& request : service.requests())
        paths.insert(request.path);
    EXPECT_EQ(paths, (std::set<std::string> { "/p/1/small", "/a/7/small" }));
}

// The picture view of the row whose identifier is `identifier`, anywhere
// below `parent`.
std::shared_ptr<platform::ImageView> pictureIn(const platform::View& parent, const std::string& identifier)
{
    // Each child is tested before its own children, and the first match ends the search. The
    // parent itself is not tested, and null means that nothing matched.
    for (const auto& sub : parent.subviews()) {
        if (auto picture = std::dynamic_pointer_cast<platform::ImageView>(sub);
            picture && picture->accessibilityIdentifier() == identifier)
            return picture;
        if (auto found = pictureIn(*sub, identifier))
            return found;
    }
    return nullptr;
}

// The row lays its grid out again whenever it moves or resizes: a picture
// already shown stays, with no placeholder and no second download, while a
// grid given other pictures loads those.
TEST_F(CrmCommentCellsTest, ARowLaidOutAgainKeepsItsPicturesAndLoadsNewOnes)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    ImageCache::setSharedCache(std::make_shared<ImageCache>());
    const auto red = platform::Color::rgb(255, 0, 0), green = platform::Color::rgb(0, 255, 0);
    service.on("GET", "/p/1/small",
        testsupport::FakeRestReply::text(platform::Image::solid({ 8, 8 }, red)->pngData(), 200, "image/png"));
    service.on("GET", "/p/2/small",
        testsupport::FakeRestReply::text(platform::Image::solid({ 8, 8 }, green)->pngData(), 200, "image/png"));
    const auto shows = [](const std::shared_ptr<platform::ImageView>& view, platform::Color colour) {
        return view && view->image() && view->image()->colorAt(0, 0) == colour;
    };
    auto comment = commentOf({ { "content", "看图" }, { "attachment", service.url("/p/1") } });
    auto row = std::make_shared<CrmCommentCell>();
    row->setFrame(platform::Rect(0, 0, 375, CrmCommentCell::heightFor(*comment)));
    row->setComment(comment);
    row->layoutIfNeeded();
    ASSERT_TRUE(testsupport::runUntil([&] { return shows(pictureIn(*row, service.url("/p/1")), red); }));

    // The first pass keeps the size and relies on setNeedsLayout to force the work, the second
    // also widens the row. The picture is checked at once, without waiting, so a placeholder shown
    // even briefly would fail.
    for (double width : { 375.0, 414.0 }) {
        row->setFrame(platform::Rect(0, 0, width, CrmCommentCell::heightFor(*comment)));
        row->setNeedsLayout();
        row->layoutIfNeeded();
        EXPECT_TRUE(shows(pictureIn(*row, service.url("/p/1")), red)) << width;
    }
    std::size_t first = 0;
    // The comparison adds 1 or 0. One request must have served the first layout and both repeats.
    for (const auto& request : service.requests())
        first += request.path == "/p/1/small";
    EXPECT_EQ(first, 1u);

    // The same row now gets another follow-up, so its grid has to let go of the red picture and
    // fetch the green one.
    auto other = commentOf({ { "content", "换图" }, { "attachment", service.url("/p/2") } });
    row->setComment(other);
    row->layoutIfNeeded();
    EXPECT_TRUE(testsupport::runUntil([&] { return shows(pictureIn(*row, service.url("/p/2")), green); }));

    // A grid kept across follow-ups (the customer page's row keeps one).
    auto container = std::make_shared<platform::View>(platform::Rect(0, 0, 285, 10));
    auto grid = ShowImageView::initShowImageView(container);
    grid->imageUrls = { service.url("/p/1") };
    grid->updateImageView();
    ASSERT_TRUE(testsupport::runUntil([&] { return shows(pictureIn(*container, service.url("/p/1")), red); }));
    // Changing the address list does nothing by itself here; updateImageView applies it. The view
    // is then looked up by the new address, so its identifier must change together with its
    // picture.
    grid->imageUrls = { service.url("/p/2") };
    grid->updateImageView();
    EXPECT_TRUE(testsupport::runUntil([&] { return shows(pictureIn(*container, service.url("/p/2")), green); }));
}

TEST_F(CrmCommentCellsTest, TheDateColumnShowsMonthAndDayOnTwoLines)
{
    // No zone is set here, so the checks cover only the form, which is the same whether the local
    // day is the 14th or the 15th. Positions and sizes are in bytes: two digits, three bytes for
    // the month sign, a line break and two digits make 8.
    const double date = 1700000000;  // 2023-11-14 22:13:20 UTC
    const std::string text = CrmBaseCommentCell::dateText(date);
    EXPECT_EQ(text.find("月\n"), 2u);
    EXPECT_EQ(text.size(), std::string("11月\n14").size());
    EXPECT_EQ(CrmBaseCommentCell::timeText(date).size(), 5u);
}

// The column and the bubble show the follow-up's local date and time, in
// the zone the app's calendar has when the row fills.
TEST_F(CrmCommentCellsTest, ARowShowsItsLocalDateAndTime)
{
    // The same instant falls on the 15th in Shanghai, where 22:13 UTC plus eight hours is 06:13,
    // and on the 14th in the other two zones. The last two cases are one second apart and cross
    // both midnight and the year; the month keeps its leading zero.
    struct Case {
        const char* zone;
        std::int64_t createdAt;  // milliseconds
        const char* date;
        const char* time;
    } cases[] = {
        { "Asia/Shanghai", 1700000000000, "11月\n15", "06:13" },    // 2023-11-14 22:13:20 UTC
        { "Europe/Berlin", 1700000000000, "11月\n14", "23:13" },
        { "America/New_York", 1700000000000, "11月\n14", "17:13" },
        { "Asia/Shanghai", 1704038399000, "12月\n31", "23:59" },    // 2023-12-31 15:59:59 UTC
        { "Asia/Shanghai", 1704038400000, "01月\n01", "00:00" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::TimeZone::setDefault(c.zone));
        auto comment = commentOf({ { "content", "拜访" }, { "createdAt", c.createdAt } });
        // An ordinary row and a linked-object row are both tried, as they share these labels. The
        // content is plain text and no JSON object, and the task row must still fill its date and
        // time.
        for (const char* className : { CrmCommentCell::kClassName, CrmTaskCommentCell::kClassName }) {
            auto row = makeCrmCommentCell(className);
            row->setComment(comment);
            EXPECT_EQ(row->dateLabel()->text(), c.date) << c.zone << " " << c.createdAt << " " << className;
            EXPECT_EQ(row->timeLabel()->text(), c.time) << c.zone << " " << c.createdAt << " " << className;
            // createDate gives seconds, the unit dateText and timeText take, while createdAt is in
            // milliseconds.
            EXPECT_EQ(CrmBaseCommentCell::dateText(comment->createDate()), c.date);
            EXPECT_EQ(CrmBaseCommentCell::timeText(comment->createDate()), c.time);
        }
    }
    // The default zone belongs to the whole process, so leaving it set would shift the dates of
    // tests that run later.
    platform::TimeZone::resetDefault();
}

} // namespace crmcommentcellstest

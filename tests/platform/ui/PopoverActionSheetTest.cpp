/*
 * Checks how an action sheet sizes and places itself and its entry buttons, by showing sheets over
 * a root controller in the fixture's window and reading frames back. The fixture's constructor
 * shows that controller first, because each test anchors its sheet in the controller's view.
 * Entries, size and picture order are set before showAtPoint, and frames are read after it. One
 * test leaves the width to the sheet; the other two fix it with setSize.
 */
#include "ScreenFixture.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverActionSheet.h"

#include <gtest/gtest.h>

using platform::PopoverActionSheet;

namespace {

class PopoverActionSheetTest : public ScreenFixture {
protected:
    PopoverActionSheetTest() { show(std::make_shared<platform::ViewController>()); }

    // Casts the sheet's direct subviews and keeps the buttons in subview order; a button nested
    // deeper would be missed. The last test indexes the result, so it relies on that order being
    // the order in which entries were added.
    std::vector<std::shared_ptr<platform::Button>> buttonsOf(const PopoverActionSheet& sheet) const
    {
        std::vector<std::shared_ptr<platform::Button>> buttons;
        for (const auto& view : sheet.sheetView()->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::Button>(view))
                buttons.push_back(button);
        return buttons;
    }
};

} // namespace

TEST_F(PopoverActionSheetTest, GrowsToItsLongestEntrySoNoTitleIsCut)
{
    const auto icon = platform::Image::solid({ 20, 20 }, platform::Color::rgb(255, 255, 255));
    struct Case {
        const char* what;
        std::vector<std::string> titles;
        bool withImage;
    };
    const Case cases[] = {
        { "two short Chinese titles with pictures", { "发起聊天", "发起群聊" }, true },
        { "a short title keeps the narrowest width", { "删除" }, false },
        { "Latin text", { "Start a new conversation" }, true },
        { "a URL", { "http://www.quorbel.com/help" }, false },
        { "an e-mail", { "zhangsan@quorbel.com" }, true },
        { "longer than the window", { std::string(60, 'W') }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = PopoverActionSheet::create("");
        for (const auto& title : c.titles) {
            if (c.withImage)
                sheet->addEntryWithImage(title, icon, nullptr);
            else
                sheet->addEntry(title, nullptr);
        }
        // The anchor lies 30 points from the window's right edge, so a wide sheet has to move left
        // to stay inside; the checks on x and maxX catch one that does not.
        sheet->showAtPoint({ window->bounds().width() - 30, 64 }, window->rootViewController()->view());
        driver.settle();
        const auto frame = sheet->sheetView()->frame();
        EXPECT_GE(frame.width(), PopoverActionSheet::kEntryWidth);
        EXPECT_LE(frame.width(), window->bounds().width());
        EXPECT_GE(frame.x(), 0);
        EXPECT_LE(frame.maxX(), window->bounds().width());
        EXPECT_GE(frame.y(), 64) << "opens below the point, not over it";
        // size() counts bytes: a four-character Chinese title is 12, while the row of W's is 60
        // and so skips the fit checks, since no sheet within the window could hold it.
        const bool fitsTheWindow = c.titles[0].size() < 60;
        for (const auto& button : buttonsOf(*sheet)) {
            auto label = button->titleLabel();
            SCOPED_TRACE(label->text());
            const double needed = label->sizeThatFits({ 0, 0 }).width;
            if (fitsTheWindow) {
                // Half a point of slack absorbs rounding of the label's frame.
                EXPECT_GE(label->frame().width() + 0.5, needed) << "the title is cut";
                EXPECT_GE(label->frame().x(), 0);
                EXPECT_LE(label->frame().maxX(), button->bounds().width());
            }
            if (c.withImage) {
                EXPECT_GE(label->frame().x(), button->imageView()->frame().maxX() + PopoverActionSheet::kImageTitleGap - 0.5);
            }
        }
        sheet->dismiss();
    }
}

TEST_F(PopoverActionSheetTest, ASizeGivenByTheCallerIsKept)
{
    auto sheet = PopoverActionSheet::create("");
    sheet->addEntry("全部类型的工作", nullptr);
    sheet->setSize({ 80, 150 });
    sheet->showAtPoint({ 100, 100 }, window->rootViewController()->view());
    // Read straight after showAtPoint without settling, so the width must already be final there.
    EXPECT_EQ(sheet->sheetView()->frame().width(), 80);
}

TEST_F(PopoverActionSheetTest, ASetWidthShrinksLongTitlesSoTitleAndPictureAfterItFitWithTheirPadding)
{
    const auto arrow = platform::Image::solid({ 10, 12 }, platform::Color::rgb(255, 255, 255));
    auto sheet = PopoverActionSheet::create("");
    for (const char* title : { "按更新时间排序", "按客户名称排序", "删除" })
        sheet->addEntryWithImage(title, arrow, nullptr);
    // Turns the row around, so the checks below run padding, title, gap, picture, padding from
    // left to right.
    sheet->setImagesAfterTitles(true);
    sheet->setSize({ 150, 300 });
    sheet->showAtPoint({ window->bounds().width() - 30, 64 }, window->rootViewController()->view());
    driver.settle();
    EXPECT_EQ(sheet->sheetView()->frame().width(), 150);
    for (const auto& button : buttonsOf(*sheet)) {
        auto label = button->titleLabel();
        SCOPED_TRACE(label->text());
        // Measures with the font the label has after shrinking, so this holds when the reduced
        // title fits its label.
        EXPECT_GE(label->frame().width() + 0.5, label->sizeThatFits({ 0, 0 }).width) << "the title is cut";
        EXPECT_GE(label->frame().x(), PopoverActionSheet::kEntryPadding - 0.5);
        const auto image = button->imageView()->frame();
        EXPECT_GE(image.x(), label->frame().maxX() + PopoverActionSheet::kImageTitleGap - 0.5);
        EXPECT_LE(image.maxX(), button->bounds().width() - PopoverActionSheet::kEntryPadding + 0.5);
    }
    const auto buttons = buttonsOf(*sheet);
    ASSERT_EQ(buttons.size(), 3u);
    // The first title has seven characters and the third two, so at 150 points wide the first must
    // lose size while the third keeps its own.
    EXPECT_LT(buttons[0]->titleLabel()->font().pointSize(), buttons[2]->titleLabel()->font().pointSize())
        << "only a title that does not fit shrinks";
    sheet->dismiss();
}

/*
 * Checks three ways of placing views in sequence: a helper that lines up existing siblings, a
 * scroll view that appends below what it already holds, and a collection layout that packs each
 * row to the left. In each, a position follows from the end of the one before plus a gap, so the
 * expected numbers can be worked out by hand. The cases aim at what breaks that chain: hidden or
 * empty views, mixed parents, fractions of a point, and new rows or sections.
 */
#include "SDK/customViews/LeftAlignedCollectionViewFlowLayout.h"
#include "SDK/customViews/LinearScrollView.h"
#include "SDK/customViews/QZLinearLayoutHelper.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/CollectionView.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::View;

namespace {

// Gives the view a parent, because the helper arranges just views that share one.
std::shared_ptr<View> linearChild(const std::shared_ptr<View>& parent, Rect frame)
{
    auto v = std::make_shared<View>(frame);
    parent->addSubview(v);
    return v;
}

} // namespace

TEST(QZLinearLayoutHelperTest, PlacesShownViewsOneAfterAnother)
{
    // The three lists run in parallel and are read by the same index, so each needs as many
    // entries as the others.
    struct Case {
        const char* name;
        int axis;
        double spacing;
        std::vector<Rect> frames;
        std::vector<bool> hidden;
        std::vector<Rect> expected;
    };
    // In the first case the top view ends at 7 + 20 = 27; with a gap of 14 the next starts at 41,
    // and the last at 41 + 30 + 14 = 85. A skipped view adds neither its size nor its gap: 20 + 14
    // = 34 in the next two cases. When the first view is hidden, the second is the anchor at 40
    // and the third goes to 40 + 10 + 4 = 54. Across, 10 + 30 + 8 = 48, passing over the view of
    // no width.
    const Case cases[] = {
        { "vertical, default spacing", QZLinearLayoutHelper::kVertical, QZLinearLayoutHelper::kDefaultSpacing,
            { { 5, 7, 100, 20 }, { 0, 0, 80, 30 }, { 9, 0, 60, 10 } }, { false, false, false },
            { { 5, 7, 100, 20 }, { 0, 41, 80, 30 }, { 9, 85, 60, 10 } } },
        { "a hidden view closes its gap", QZLinearLayoutHelper::kVertical, 14,
            { { 0, 0, 100, 20 }, { 0, 500, 80, 30 }, { 0, 0, 60, 10 } }, { false, true, false },
            { { 0, 0, 100, 20 }, { 0, 500, 80, 30 }, { 0, 34, 60, 10 } } },
        { "a view of no height takes no place", QZLinearLayoutHelper::kVertical, 14,
            { { 0, 0, 100, 20 }, { 0, 3, 80, 0 }, { 0, 0, 60, 10 } }, { false, false, false },
            { { 0, 0, 100, 20 }, { 0, 3, 80, 0 }, { 0, 34, 60, 10 } } },
        { "the first shown view stays", QZLinearLayoutHelper::kVertical, 4,
            { { 0, 90, 10, 10 }, { 0, 40, 10, 10 }, { 0, 0, 10, 10 } }, { true, false, false },
            { { 0, 90, 10, 10 }, { 0, 40, 10, 10 }, { 0, 54, 10, 10 } } },
        { "horizontal", QZLinearLayoutHelper::kHorizontal, 8,
            { { 10, 5, 30, 20 }, { 0, 6, 0, 20 }, { 0, 7, 40, 20 } }, { false, false, false },
            { { 10, 5, 30, 20 }, { 0, 6, 0, 20 }, { 48, 7, 40, 20 } } },
        { "any axis but 0 is vertical", 7, 0,
            { { 0, 0, 10, 10 }, { 0, 0, 10, 10 } }, { false, false },
            { { 0, 0, 10, 10 }, { 0, 10, 10, 10 } } },
    };
    for (auto& c : cases) {
        // A new parent for each case, so no views are left over from the one before.
        auto parent = std::make_shared<View>();
        std::vector<std::shared_ptr<View>> views;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            views.push_back(linearChild(parent, c.frames[i]));
            views.back()->setHidden(c.hidden[i]);
        }
        QZLinearLayoutHelper::layoutViews(views, c.axis, c.spacing);
        // Skipped views are compared too: they must keep the frame they came with.
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->frame(), c.expected[i]) << c.name << " #" << i;
    }
}

TEST(QZLinearLayoutHelperTest, ViewsOfDifferentSuperviewsStayPut)
{
    // The first two views share a parent and could be lined up, which would put the second at 24.
    // One view from elsewhere makes the helper leave the whole list alone.
    auto one = std::make_shared<View>(), two = std::make_shared<View>();
    auto a = linearChild(one, { 0, 0, 10, 10 });
    auto b = linearChild(one, { 0, 0, 10, 10 });
    auto c = linearChild(two, { 0, 0, 10, 10 });
    QZLinearLayoutHelper::layoutViews({ a, b, c }, QZLinearLayoutHelper::kVertical);
    EXPECT_EQ(b->frame().y(), 0);
    EXPECT_EQ(c->frame().y(), 0);
}

TEST(LinearScrollViewTest, AppendsViewsDownwardsAndGrowsTheContent)
{
    // The scroll view's own y of 20 plays no part, as its children are placed from 0.
    auto scroll = std::make_shared<LinearScrollView>(Rect(0, 20, 320, 400));
    auto header = std::make_shared<View>(Rect(0, 0, 10, 44));
    scroll->addView(header, 0, 0);
    scroll->addSep(1, platform::Color::rgb(237, 237, 237));
    auto body = std::make_shared<View>(Rect(3, 99, 10, 100));
    body->setHidden(true);
    // Width and position come from the insets: 320 - 15 - 15 = 290 wide, at x 15 and y 44 + 1 =
    // 45. Of the view's own frame just the height of 100 is kept, so the content ends at 145.
    scroll->addView(body, 15, 15);
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 44));
    EXPECT_EQ(scroll->views()[1]->frame(), Rect(0, 44, 320, 1));
    EXPECT_EQ(body->frame(), Rect(15, 45, 290, 100));
    EXPECT_FALSE(body->isHidden()) << "an appended view is shown";
    EXPECT_EQ(scroll->contentSize(), (platform::Size { 320, 145 }));
    EXPECT_EQ(body->autoresizingMask(), platform::Autoresizing::FlexibleWidth);

    // Lines and strips between insets, whole points; a line is one pixel.
    platform::Screen::main().setScale(2);
    // Fractions of the insets are cut off: 15.7 becomes 15 and 0.4 becomes 0, leaving 305 of the
    // 320 points.
    scroll->addGreyLineLeft(15.7, 0.4);
    // 20.9 and 20.2 both become 20, so the strip is 280 wide.
    scroll->addSep(10, 20.9, 20.2, platform::Color::whiteColor());
    // Index 3, after the header, the first separator and the body.
    auto line = scroll->views()[3];
    EXPECT_EQ(line->frame(), Rect(15, 145, 305, 0.5));
    EXPECT_EQ(line->backgroundColor(), platform::Color::black().withAlpha(0.1));
    // The next view starts at the whole point below the half-point line.
    EXPECT_EQ(scroll->views()[4]->frame(), Rect(20, 145, 280, 10));
    // The line ends at 145.5, which is cut to 145 for the strip; with its 10 points the content
    // ends at 155.
    EXPECT_EQ(scroll->contentSize().height, 155);
}

TEST(LinearScrollViewTest, StartsAgainAtTheTopAfterRemovingAll)
{
    auto scroll = std::make_shared<LinearScrollView>(Rect(0, 0, 320, 400));
    auto a = std::make_shared<View>(Rect(0, 0, 10, 50));
    scroll->addView(a, 0, 0);
    scroll->addGreyLine();
    // Must also forget where the next view goes, or the new one below would land under views that
    // are gone. The content keeps its width and loses its height.
    scroll->removeAllSubView();
    EXPECT_TRUE(scroll->views().empty());
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(scroll->contentSize(), (platform::Size { 320, 0 }));
    auto b = std::make_shared<View>(Rect(0, 0, 10, 30));
    scroll->addView(b, 0, 0);
    EXPECT_EQ(b->frame().y(), 0);
}

namespace {

class LeftAlignedItems : public platform::CollectionViewDataSource, public platform::CollectionViewDelegate {
public:
    // One inner list for each section, holding the widths of its items; the counts below come from
    // it, so data and sizes cannot disagree.
    std::vector<std::vector<double>> widths;

    int numberOfSections(platform::CollectionView&) override { return int(widths.size()); }
    int numberOfItems(platform::CollectionView&, int section) override { return int(widths[std::size_t(section)].size()); }
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
        const platform::IndexPath& indexPath) override
    {
        return view.dequeueReusableCell("tag", indexPath);
    }
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath& indexPath) override
    {
        // The height is the same for all items, so a row's position does not depend on which items
        // fall in it.
        return platform::Size { widths[std::size_t(indexPath.section)][std::size_t(indexPath.item())], 30 };
    }
};

} // namespace

TEST(LeftAlignedCollectionViewFlowLayoutTest, PacksEachRowFromTheLeft)
{
    auto layout = std::make_shared<LeftAlignedCollectionViewFlowLayout>();
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 8;
    // Gives the layout headers to place, which the rectangle query below must leave alone.
    layout->headerReferenceSize = { 320, 20 };
    auto items = std::make_shared<LeftAlignedItems>();
    items->widths = { { 100, 60, 120, 200, 50 }, { 80 } };
    auto view = std::make_shared<platform::CollectionView>(Rect(0, 0, 320, 480), layout);
    // Registered before the view is laid out, because the data source takes its cells by this
    // name.
    view->registerCell("tag", [] { return std::make_shared<platform::CollectionViewCell>(); });
    view->setDataSource(items);
    view->setDelegate(items);
    view->layoutIfNeeded();

    // The expected left edge and width of one item. A row starts at 15 and each item follows the
    // last by 10: 15 + 100 + 10 = 125, then 125 + 60 + 10 = 195, ending at 315. The item of 200 no
    // longer fits and starts a row at 15, with the next at 15 + 200 + 10 = 225. The second section
    // starts afresh at 15.
    struct Case {
        int section, item;
        double x, width;
    };
    // Rows of 100+60+120 (the flow spreads them), then 200+50, then 80.
    const Case cases[] = {
        { 0, 0, 15, 100 }, { 0, 1, 125, 60 }, { 0, 2, 195, 120 },
        { 0, 3, 15, 200 }, { 0, 4, 225, 50 },
        { 1, 0, 15, 80 },
    };
    for (auto& c : cases) {
        auto attributes = view->layoutAttributesForItem(platform::IndexPath::forItem(c.item, c.section));
        ASSERT_TRUE(attributes) << c.section << "/" << c.item;
        EXPECT_EQ(attributes->frame.x(), c.x) << c.section << "/" << c.item;
        EXPECT_EQ(attributes->frame.width(), c.width) << c.section << "/" << c.item;
    }
    // The rectangle query gives the same frames for cells and leaves the
    // headers where the flow put them.
    for (auto& a : layout->attributesInRect(Rect(0, 0, 320, 480))) {
        // Cells have an empty element kind, so a filled one marks a header. It still begins at 0,
        // not at the 15 where rows of cells start.
        if (!a.elementKind.empty()) {
            EXPECT_EQ(a.frame.x(), 0);
            continue;
        }
        // Both queries must agree, whether a cell is asked for by its index or found by area.
        EXPECT_EQ(a.frame, layout->attributesForItem(a.indexPath)->frame);
    }
    // Looks at the real cell as well, to show that the packed frame reaches the view and is not
    // just reported by the layout.
    EXPECT_EQ(view->cellForItem(platform::IndexPath::forItem(1, 0))->frame().x(), 125);
}

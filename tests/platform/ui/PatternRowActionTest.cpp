/*
 * Checks a view that fills itself with a repeated picture, first alone and then as the background
 * of a table row's swipe button. The first test draws the view straight into a canvas and reads
 * single points back. The second goes the whole way: the table asks its delegate for the row's
 * action, builds a button from it, and a tap on that button must reach the action's handler.
 */
#include "ScreenFixture.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PatternView.h"
#include "platform/ui/TableView.h"

using namespace platform;

namespace {

// The drawing a window does, reachable from the test.
class DrawnPattern : public PatternView {
public:
    using PatternView::PatternView;
    using PatternView::drawContent;
};

// A picture of 4 x 4 points: red, with its top-left point blue.
std::shared_ptr<Image> markedTile()
{
    Canvas canvas({ 4, 4 }, 1);
    canvas.clear(Color::rgb(255, 0, 0));
    canvas.fillRect(Rect(0, 0, 1, 1), Color::rgb(0, 0, 255));
    return canvas.makeImage();
}

// Serves as both data source and delegate of the table. The action's title is nothing but spaces,
// so the test finds the button through its pattern view and not by text.
class OneRowWithPattern : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return 1; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) override
    {
        auto cell = std::make_shared<TableViewCell>();
        cell->textLabel()->setText("草稿");
        return cell;
    }
    std::vector<std::shared_ptr<TableViewRowAction>> editActionsForRow(TableView&, const IndexPath&) override
    {
        // The handler keeps a plain pointer to this object, which must therefore outlive the
        // action; the test holds it by shared pointer until its end.
        auto action = TableViewRowAction::create(TableViewRowActionStyle::Default, "          ",
            [this](TableViewRowAction&, const IndexPath&) { ++tapped; });
        action->setBackgroundColor(Color::rgb(243, 49, 49));
        action->setBackgroundPattern(pattern);
        return { action };
    }
    // Read each time the actions are asked for, so it has to be set before the swipe.
    std::shared_ptr<Image> pattern;
    int tapped = 0;
};

} // namespace

class PatternRowAction : public ScreenFixture { };

// The view is 10 x 6 on a canvas of 12 x 8, which leaves a green border to show overdrawing. Tiles
// start at x 0, 4, 8 and y 0, 4. Point (8, 4) begins a tile of which 2 x 2 points fit; uncut, that
// row of tiles would reach x 11 and turn (10, 0) red.
TEST_F(PatternRowAction, ThePictureRepeatsFromTheCornerAndIsCutAtTheEdges)
{
    DrawnPattern view(Rect(0, 0, 10, 6));
    view.setPattern(markedTile());
    Canvas canvas({ 12, 8 }, 1);
    canvas.clear(Color::rgb(0, 255, 0));
    view.drawContent(canvas);
    const auto drawn = canvas.makeImage();
    struct Case {
        int x, y;
        Color color;
    } cases[] = {
        { 0, 0, Color::rgb(0, 0, 255) },   // the first tile's mark
        { 4, 0, Color::rgb(0, 0, 255) },   // the second across
        { 8, 4, Color::rgb(0, 0, 255) },   // a cut tile still starts with its mark
        { 5, 1, Color::rgb(255, 0, 0) },
        { 10, 0, Color::rgb(0, 255, 0) },  // outside the view's bounds: untouched
        { 0, 6, Color::rgb(0, 255, 0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawn->colorAt(c.x, c.y), c.color) << c.x << "," << c.y;

    // Without a picture nothing is drawn.
    DrawnPattern empty(Rect(0, 0, 10, 6));
    Canvas blank({ 12, 8 }, 1);
    blank.clear(Color::rgb(0, 255, 0));
    empty.drawContent(blank);
    EXPECT_EQ(blank.makeImage()->colorAt(1, 1), Color::rgb(0, 255, 0));
}

TEST_F(PatternRowAction, TheSwipedButtonShowsThePatternUnderItsTitleAndStillActs)
{
    auto source = std::make_shared<OneRowWithPattern>();
    source->pattern = markedTile();
    auto screen = std::make_shared<ViewController>();
    show(screen);
    auto table = std::make_shared<TableView>(screen->view()->bounds(), TableViewStyle::Plain);
    table->setDataSource(source);
    table->setDelegate(source);
    screen->view()->addSubview(table);
    // The row has to be loaded and laid out before its actions can be opened.
    table->reloadData();
    driver.settle();
    ASSERT_TRUE(table->showSwipeActions({ 0, 0 }));
    driver.settle();
    auto tiles = std::dynamic_pointer_cast<PatternView>(driver.findIf([](const View& v) {
        return dynamic_cast<const PatternView*>(&v) != nullptr;
    }));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->pattern(), source->pattern);
    auto button = std::dynamic_pointer_cast<Button>(tiles->superview());
    ASSERT_TRUE(button);
    EXPECT_EQ(tiles->frame(), button->bounds()) << "it covers the whole button";
    // Subviews are drawn from first to last, so the front one lies beneath the others.
    EXPECT_EQ(button->subviews().front(), tiles) << "under the title";
    // The pattern covers the whole button, so it must not take touches itself if the button is to
    // get them.
    EXPECT_FALSE(tiles->isUserInteractionEnabled());
    ASSERT_TRUE(driver.tap(button));
    EXPECT_EQ(source->tapped, 1);
}

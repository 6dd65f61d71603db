/*
 * Checks what views pass on to the views and objects they hold: tints going down the tree, objects
 * kept under a key, a cell's highlight, and the parts inside a progress indicator and a search
 * bar. The first two tests use loose views, the others a fixture that shows an empty root
 * controller. For the tints, watcher views write their names into one log owned by the test, which
 * is cleared before each change and so holds just the views told of that change.
 */
#include "ScreenFixture.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Writes each tint it is told of into a shared log.
class TintWatcher : public View {
public:
    TintWatcher(std::string name, std::vector<std::string>& log)
        : name_(std::move(name))
        , log_(log)
    {
    }
    void tintColorDidChange() override { log_.push_back(name_); }

private:
    std::string name_;
    // Refers to the test's log, which has to outlive the watcher; the test declares it ahead of
    // the views.
    std::vector<std::string>& log_;
};

// Takes its tint while it is being made.
class SelfTinted : public View {
public:
    // No shared_ptr owns the view while its constructor runs, so a setTintColor that relied on
    // shared_from_this would throw here.
    SelfTinted() { setTintColor(Color::rgb(26, 179, 148)); }
};

} // namespace

TEST(ViewHooksTest, TintChangesReachTheViewsThatShowThem)
{
    testsupport::TempHome home;
    std::vector<std::string> log;
    auto top = std::make_shared<TintWatcher>("top", log);
    auto middle = std::make_shared<TintWatcher>("middle", log);
    auto inner = std::make_shared<TintWatcher>("inner", log);
    auto own = std::make_shared<TintWatcher>("own", log);
    top->addSubview(middle);
    middle->addSubview(inner);
    middle->addSubview(own);
    own->setTintColor(Color::black());
    // Two parents of equal tint, so that a move from one to the other changes nothing for the
    // views moved.
    auto red = std::make_shared<View>();
    auto alsoRed = std::make_shared<View>();
    red->setTintColor(Color::rgb(255, 0, 0));
    alsoRed->setTintColor(Color::rgb(255, 0, 0));
    log.clear();

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> told;
    };
    // The rows run in order on one tree and build on each other: the second repeats the tint of
    // the first, and the last two move middle with its children to red and on to alsoRed. Names
    // are expected in the order told, a parent before its child.
    const Case cases[] = {
        // A view with a tint of its own is not told of its ancestors' tints.
        { "top set", [&] { top->setTintColor(Color::rgb(26, 179, 148)); }, { "top", "middle", "inner" } },
        { "same again", [&] { top->setTintColor(Color::rgb(26, 179, 148)); }, {} },
        { "own set", [&] { own->setTintColor(Color::whiteColor()); }, { "own" } },
        { "moved under another tint", [&] { red->addSubview(middle); }, { "middle", "inner" } },
        { "moved under the same tint", [&] { alsoRed->addSubview(middle); }, {} },
    };
    for (const auto& c : cases) {
        log.clear();
        c.change();
        EXPECT_EQ(log, c.told) << c.what;
    }
    std::shared_ptr<SelfTinted> made;
    EXPECT_NO_THROW(made = std::make_shared<SelfTinted>());
    EXPECT_EQ(made->tintColor(), Color::rgb(26, 179, 148));
}

TEST(ViewHooksTest, AssociatedObjectsLiveWithTheView)
{
    testsupport::TempHome home;
    auto kept = std::make_shared<int>(7);
    std::weak_ptr<int> watch = kept;
    {
        auto view = std::make_shared<View>();
        view->setAssociatedObject("key", kept);
        // Leaves the view as the sole owner, so watch shows when the view lets go.
        kept.reset();
        EXPECT_EQ(*std::static_pointer_cast<int>(view->associatedObject("key")), 7);
        EXPECT_FALSE(view->associatedObject("other"));
        // Setting another object under the same key releases the old one at once.
        view->setAssociatedObject("key", std::make_shared<int>(8));
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(*std::static_pointer_cast<int>(view->associatedObject("key")), 8);
        // A null object empties the key, which then reads like one that was never set.
        view->setAssociatedObject("key", nullptr);
        EXPECT_FALSE(view->associatedObject("key"));
        // This object stays attached until the block ends, to show that the view's own end
        // releases it too.
        kept = std::make_shared<int>(9);
        watch = kept;
        view->setAssociatedObject("key", kept);
        kept.reset();
    }
    EXPECT_TRUE(watch.expired());
}

class ViewHooksScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
    }
    std::shared_ptr<ViewController> root;
};

TEST_F(ViewHooksScreen, IndicatorShowsItsIconInPlaceOfTheSpinner)
{
    auto hud = ProgressHUD::showHUDAddedTo(root->view(), false);
    // The box without icon or label, kept for the comparison at the end.
    const Rect spinnerBox = hud->boxFrame();
    auto icon = std::make_shared<ImageView>(Image::solid({ 37, 37 }, Color::whiteColor()));
    hud->setCustomView(icon);
    hud->setLabelText("完成");
    driver.settle();
    // The icon is a direct child of the indicator, so its frame and the box frame can be compared
    // without converting coordinates.
    EXPECT_EQ(icon->superview(), hud);
    EXPECT_EQ(icon->frame().size, (Size { 37, 37 }));
    EXPECT_EQ(icon->frame().y(), hud->boxFrame().y() + ProgressHUD::kMargin);
    EXPECT_NEAR(icon->frame().center().x, hud->boxFrame().center().x, 0.5);
    EXPECT_GE(hud->label()->frame().y(), icon->frame().maxY());
    EXPECT_NE(hud->dump().find("hud custom"), std::string::npos);

    // Both changes are undone before the boxes are compared, since the first box was measured
    // without either.
    hud->setCustomView(nullptr);
    hud->setLabelText("");
    driver.settle();
    EXPECT_FALSE(icon->superview());
    EXPECT_EQ(hud->boxFrame(), spinnerBox);
}

TEST_F(ViewHooksScreen, PressedCellHighlightsTheImagesOfItsContent)
{
    for (auto style : { TableViewCellSelectionStyle::Default, TableViewCellSelectionStyle::None }) {
        auto cell = std::make_shared<TableViewCell>();
        cell->setSelectionStyle(style);
        auto holder = std::make_shared<View>();
        auto picture = std::make_shared<ImageView>();
        // The image sits two levels down, so the highlight has to pass through a plain view to
        // reach it.
        holder->addSubview(picture);
        cell->contentView()->addSubview(holder);
        const bool follows = style != TableViewCellSelectionStyle::None;
        cell->setHighlighted(true);
        EXPECT_EQ(picture->isHighlighted(), follows);
        cell->setHighlighted(false);
        EXPECT_FALSE(picture->isHighlighted());
        cell->setSelected(true);
        EXPECT_EQ(picture->isHighlighted(), follows);
        // The cell is still selected, so the end of a press must not clear the image; that waits
        // for the deselection below.
        cell->setHighlighted(false);
        EXPECT_EQ(picture->isHighlighted(), follows);
        cell->setSelected(false);
        EXPECT_FALSE(picture->isHighlighted());
    }
}

TEST_F(ViewHooksScreen, SearchBarKeepsItsPartsInOneContentView)
{
    auto bar = std::make_shared<SearchBar>(Rect(0, 64, 375, 44));
    root->view()->addSubview(bar);
    bar->setShowsCancelButton(true);
    bar->setPlaceholder("搜索");
    driver.settle();
    // Asserted because front() on an empty list is undefined.
    ASSERT_EQ(bar->subviews().size(), 1u);
    auto content = bar->subviews().front();
    // In the bar's own coordinates, hence an origin of 0, 0 although the bar stands at y 64.
    EXPECT_EQ(content->frame(), Rect(0, 0, 375, 44));
    ASSERT_EQ(content->subviews().size(), 3u);
    EXPECT_EQ(content->subviews()[0]->className(), "SearchBarBackground");
    EXPECT_EQ(content->subviews()[1], bar->searchField());
    EXPECT_EQ(content->subviews()[2], bar->cancelButton());
    // Set after the parts exist, so the tint has to reach the background view already in place.
    bar->setBarTintColor(Color::rgb(26, 179, 148));
    EXPECT_EQ(content->subviews()[0]->backgroundColor(), Color::rgb(26, 179, 148));
    EXPECT_TRUE(driver.isShown("搜索"));
    // The test sets no title for the button; this one comes from the bar itself.
    EXPECT_TRUE(driver.isShown("取消"));
    ASSERT_TRUE(driver.typeInto(bar->searchField(), "周报"));
    EXPECT_EQ(bar->text(), "周报");
}

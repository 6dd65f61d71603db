/*
 * Tests the search bar on its own, without the filter model behind it. The bar's button switches
 * between the project title and the tag field, where a space turns the typed text into a tag. One
 * block records each switch in flags, and another on the tag field counts changes, so the tests
 * can compare what is seen with what is reported.
 */
#include "KanbanBoardScreenFixture.h"

#include "SDK/customViews/OASeparatorView.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/UITextFieldEx.h"
#include "projects/ZTTagsControl.h"

namespace projectclienttest {

// The board's title view in a screen's navigation bar area, searching.
class FilterSearchViewTest : public KanbanBoardScreenTest {
public:
    void SetUp() override
    {
        KanbanBoardScreenTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        push(screen);
        bar = KVDProjectFilterSearchView::viewFromNib({ 0, 64, 375, KVDProjectFilterSearchView::kHeight });
        bar->setBackgroundColor(platform::Color::hex(0x1AB394));
        bar->setSearchBeginOrEndBlock([this](bool on) { flags.push_back(on); });
        bar->searchTC()->setBlock([this] { ++changes; });
        screen->view()->addSubview(bar);
        driver->settle();
    }
    void TearDown() override
    {
        // Released before the base fixture is taken down.
        bar.reset();
        KanbanBoardScreenTest::TearDown();
    }
    UITextFieldEx& field() const { return *bar->searchTC()->tagInputField(); }
    // Marks typed tags with "(typed)", so that a typed tag and a chosen one with the same title
    // can be told apart.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& tag : bar->searchTC()->tags())
            out.push_back(tag.tagTitle + (tag.tagType == tagCustom::kTypeText ? "(typed)" : ""));
        return out;
    }
    // The button toggles, so the bar must not be searching already. Starting also puts the focus
    // in the tag field, which the typing in the tests relies on.
    void startSearching()
    {
        ASSERT_TRUE(driver->tap(bar->closeBtn()));
        ASSERT_TRUE(field().isFirstResponder());
    }

    std::shared_ptr<KVDProjectFilterSearchView> bar;
    std::vector<bool> flags;
    int changes = 0;
};

TEST_F(FilterSearchViewTest, TheSearchButtonSwitchesBetweenTitleAndTagField)
{
    bar->projectName()->setText("官网改版");
    // An empty team name leaves the project name alone in the title, which gives it the 17 point
    // font.
    bar->teamName()->setText("");
    driver->settle();
    EXPECT_EQ(bar->projectName()->font().pointSize(), 17) << "alone, the name is larger";
    EXPECT_FALSE(bar->projectTitle()->isHidden());
    EXPECT_TRUE(bar->searchTC()->isHidden());
    EXPECT_EQ(bar->closeBtn()->title(), "");
    startSearching();
    EXPECT_TRUE(bar->projectTitle()->isHidden());
    EXPECT_FALSE(bar->searchTC()->isHidden());
    EXPECT_EQ(bar->closeBtn()->title(), "关闭");
    EXPECT_EQ(field().placeholder(), " 搜索任务");
    EXPECT_FALSE(bar->baseLine()->isHidden());
    EXPECT_EQ(bar->baseLine()->seperatorColor(), platform::Color::whiteColor()) << "a white line on the green bar";
    ASSERT_TRUE(driver->tap(bar->closeBtn()));
    EXPECT_FALSE(field().isFirstResponder());
    // One call for each switch, in order: on, then off.
    EXPECT_EQ(flags, (std::vector<bool> { true, false }));
}

TEST_F(FilterSearchViewTest, TypingTurnsTextIntoTags)
{
    struct Case {
        const char* name;
        std::function<void(FilterSearchViewTest&)> act;
        std::vector<std::string> tags;
        std::string text;
        std::string keyword;
    };
    // In "ab ab " the second ab equals an existing typed tag, so no tag is added, but the field is
    // emptied all the same. A hyphen typed as a lone key is refused, while insertText() hands over
    // "a-b" in one piece and it stays as text. The keyword is the text not yet made into a tag.
    const std::vector<Case> cases {
        { "a b space", [](auto& t) { ASSERT_TRUE(t.driver->type("ab ")); }, { "ab(typed)" }, "", "" },
        { "a lone hyphen is refused", [](auto& t) { ASSERT_TRUE(t.driver->type("-")); }, {}, "", "" },
        { "a pasted text with a hyphen is taken", [](auto& t) { t.field().insertText("a-b"); }, {}, "a-b", "a-b" },
        { "CJK letters count", [](auto& t) { ASSERT_TRUE(t.driver->type("设计 ")); }, { "设计(typed)" }, "", "" },
        { "the same typed text once", [](auto& t) { ASSERT_TRUE(t.driver->type("ab ab ")); }, { "ab(typed)" }, "", "" },
        { "backspace with three tags takes the third",
            [](auto& t) {
                ASSERT_TRUE(t.driver->type("a b c "));
                t.field().deleteBackward();
            },
            { "a(typed)", "b(typed)" }, "", "" },
        { "backspace after the last character keeps the tags",
            [](auto& t) {
                // The a is already a tag and x is still text, so the backspace takes x and stops
                // there, although the field is then empty.
                ASSERT_TRUE(t.driver->type("a x"));
                t.field().deleteBackward();
            },
            { "a(typed)" }, "", "" },
        { "backspace with no tags does nothing", [](auto& t) { t.field().deleteBackward(); }, {}, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one bar, so tags, text and mode are reset first. If the bar were still
        // searching, the tap in startSearching() would close it.
        bar->searchTC()->setTags({});
        field().setText({});
        bar->setSearching(false);
        startSearching();
        c.act(*this);
        driver->settle();
        EXPECT_EQ(titles(), c.tags);
        EXPECT_EQ(field().text(), c.text);
        EXPECT_EQ(bar->searchTC()->keyword(), c.keyword);
    }
}

TEST_F(FilterSearchViewTest, TagsShowTheirTitleWithRoomAndGoWhenTapped)
{
    startSearching();
    // Added twice on purpose: the second equal tag is not taken, so with the typed one there are
    // two tags and not three.
    bar->searchTC()->addTag({ tagCustom::kTypePriority, 1, "紧急" });
    bar->searchTC()->addTag({ tagCustom::kTypePriority, 1, "紧急" });
    ASSERT_TRUE(driver->type("紧急 "));
    EXPECT_EQ(titles(), (std::vector<std::string> { "紧急", "紧急(typed)" })) << "a typed tag is another kind";
    const auto& views = bar->searchTC()->tagSubviews();
    ASSERT_EQ(views.size(), 2u);
    // Measured with the field's own font on one line. A tag is 12 points wider than its title, and
    // the next one starts 4 points after it.
    const double text = platform::measureText("紧急", field().font(), 3000, 1).width;
    EXPECT_EQ(views[0]->frame().width(), text + 12);
    EXPECT_EQ(views[1]->frame().x(), views[0]->frame().maxX() + 4);
    EXPECT_EQ(views[0]->backgroundColor(), platform::Color::whiteColor());
    // A typed tag has the green of the bar, a chosen one is white.
    EXPECT_EQ(views[1]->backgroundColor(), platform::Color::hex(0x1AB394));
    EXPECT_GE(field().frame().x(), views[1]->frame().maxX());
    // Adding the tags may have counted as changes too, so just the difference made by the tap is
    // checked.
    const int before = changes;
    ASSERT_TRUE(driver->tap(views[0]));
    EXPECT_EQ(titles(), (std::vector<std::string> { "紧急(typed)" }));
    EXPECT_EQ(changes, before + 1);
}

} // namespace projectclienttest

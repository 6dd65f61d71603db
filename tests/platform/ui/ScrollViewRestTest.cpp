#include "ScreenFixture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

// Opens a top inset when the content is let go pulled past -65, as a
// pull-to-refresh list does.
struct ScrollReleaseInsetOpener : ScrollViewDelegate {
    double inset = 60;
    void scrollViewDidEndDragging(ScrollView& view, bool) override
    {
        if (view.contentOffset().y <= -65)
            view.setContentInset({ inset, 0, 0, 0 });
    }
};

class ScrollViewRest : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 600));
        scroll->setContentSize({ 375, 1200 });
        scroll->setDelegate(opener);
        root->view()->addSubview(scroll);
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<ScrollReleaseInsetOpener> opener = std::make_shared<ScrollReleaseInsetOpener>();
};

} // namespace

TEST_F(ScrollViewRest, ContentPulledPastTheTopRestsAgainstAnInsetOpenedOnRelease)
{
    struct Case {
        double finger;  // the content follows at half speed past the top
        double rest;
    };
    const Case cases[] = {
        { 100, 0 },    // -50: no inset, back to the top
        { 200, -60 },  // -100: rests on the new edge, not on the old one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finger);
        scroll->setContentInset({});
        scroll->setContentOffset({ 0, 0 });
        driver.drag({ 180, 100 }, { 180, 100 + c.finger }, 20);
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.rest);
    }

    // An inset that opens less than the pull still leaves the content on it.
    opener->inset = 30;
    scroll->setContentInset({});
    scroll->setContentOffset({ 0, 0 });
    driver.drag({ 180, 100 }, { 180, 300 }, 20);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -30);
}

TEST_F(ScrollViewRest, ATextViewOnScreenLetsTheLoopComeToRest)
{
    // A text view sets its content size each time it lays out; the same
    // size asks for no further pass, so nothing is left to run.
    auto text = std::make_shared<TextView>(Rect(15, 100, 345, 80));
    text->setText("http://oa.example.com/");
    root->view()->addSubview(text);
    driver.settle();
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
    EXPECT_GT(text->contentSize().height, 0);

    const auto before = text->contentSize();
    text->setText(std::string(400, 'x'));
    driver.settle();
    EXPECT_GT(text->contentSize().height, before.height) << "a real change still lays out";
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

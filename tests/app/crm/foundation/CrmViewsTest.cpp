/*
 * Checks the views and shared resources that CRM screens draw on: the loading overlay, the empty
 * state, cached pictures, storyboards and the registration of screens. Much of it concerns
 * lifetime, such as which objects are shared between callers, what a simulated memory warning
 * releases and what is loaded again afterwards. Values in the cache have a memory part and a file,
 * and the tests tell them apart by emptying the first or editing the second. Caches, factories and
 * hooks are process-wide, so tests that change them clear or restore them.
 */
#include "crm/foundation/views/CrmLoadingView.h"

#include "../../AppTest.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmFoundationScreens.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace {

class CrmViewsTest : public apptest::AppTest {
};

// Counts loading views and covers among the direct subviews; deeper levels are not searched. The
// cover count is reset on entry, so one variable can serve several calls.
int countLoading(const platform::View& view, int* covers)
{
    int loading = 0;
    *covers = 0;
    for (const auto& sub : view.subviews()) {
        if (std::dynamic_pointer_cast<CrmLoadingView>(sub))
            ++loading;
        if (sub->tag() == kCrmLoadingCoverTag)
            ++*covers;
    }
    return loading;
}

// Each show adds one cover and one animation, and each hide takes one pair away, so two shows and
// one hide leave a single pair.
TEST_F(CrmViewsTest, TheLoadingOverlayStacksAndComesOffOneAtATime)
{
    auto owner = std::make_shared<platform::View>(platform::Rect(0, 0, 300, 200));
    auto& card = *owner;
    showCrmLoadingInView(card);
    showCrmLoadingInView(card);
    hideCrmLoadingInView(card);
    int covers = 0;
    EXPECT_EQ(countLoading(card, &covers), 1);
    EXPECT_EQ(covers, 1);
    // The cover lies invisible over the whole view; the animation is centred.
    auto cover = card.viewWithTag(kCrmLoadingCoverTag);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->alpha(), 0);
    EXPECT_EQ(cover->frame(), platform::Rect(0, 0, 300, 200));
    // The animation is the last subview, above the cover. Its place is (300 - 20) / 2 = 140 and
    // (200 - 20) / 2 = 90.
    const auto loading = card.subviews().back();
    EXPECT_EQ(loading->frame(), platform::Rect(140, 90, 20, 20));
    // It recentres itself when its parent changes size.
    card.setFrame(platform::Rect(0, 0, 100, 60));
    // The view is in no window here, so the layout pass is called by hand; the new place is (100 -
    // 20) / 2 = 40 and (60 - 20) / 2 = 20.
    loading->layoutSubviews();
    EXPECT_EQ(loading->frame(), platform::Rect(40, 20, 20, 20));
    hideCrmLoadingInView(card);
    EXPECT_EQ(countLoading(card, &covers), 0);
    EXPECT_EQ(covers, 0);
    hideCrmLoadingInView(card);  // nothing left: nothing happens
}

TEST_F(CrmViewsTest, TheSharedAnimationIsGivenBackAtAMemoryWarning)
{
    auto first = CrmLoadingView::create(platform::Rect(0, 0, 20, 20));
    // Creating the first view has loaded the picture; later views reuse the same object.
    auto shared = CrmLoadingView::sharedLoadingImage();
    ASSERT_TRUE(shared) << "the bundle has the GIF crm_chart_loading";
    EXPECT_GT(shared->frames().size(), 1u);
    EXPECT_TRUE(first->isAnimating());
    auto second = CrmLoadingView::create(platform::Rect(0, 0, 20, 20));
    EXPECT_EQ(CrmLoadingView::sharedLoadingImage(), shared);

    platform::MemoryWarning::simulate();
    // The shared picture is dropped even though two loading views still exist. Asking for it does
    // not load it again; creating a view does.
    EXPECT_FALSE(CrmLoadingView::sharedLoadingImage());
    auto third = CrmLoadingView::create(platform::Rect(0, 0, 20, 20));
    EXPECT_TRUE(CrmLoadingView::sharedLoadingImage());

    // A loading view that went away no longer listens.
    first.reset();
    second.reset();
    third.reset();
    platform::MemoryWarning::simulate();
    // With the three views gone, nobody reacts to the warning, so the picture stays. An observer
    // that outlived its view would have cleared it.
    EXPECT_TRUE(CrmLoadingView::sharedLoadingImage());
}

TEST_F(CrmViewsTest, TheEmptyStateLaysOutPictureTitleAndText)
{
    auto picture = platform::Image::solid({ 60, 40 }, platform::Color::black());
    for (bool titled : { true, false }) {
        // An empty title adds no label, so there are two subviews instead of three and the text
        // takes the title's place.
        auto view = CrmUtil::blankBackgroundViewWithTitle(titled ? "暂无客户" : "", "点击右上角新建客户", picture, 100,
                                                          { 320, 480 });
        EXPECT_EQ(view->backgroundColor(), platform::Color::rgb(244, 246, 248));
        const auto& subviews = view->subviews();
        ASSERT_EQ(subviews.size(), titled ? 3u : 2u);
        // The picture is centred, (320 - 60) / 2 = 130, and starts at the given top of 100.
        EXPECT_EQ(subviews[0]->frame(), platform::Rect(130, 100, 60, 40));
        auto text = std::dynamic_pointer_cast<platform::Label>(subviews.back());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), "点击右上角新建客户");
        EXPECT_EQ(text->frame().x(), 160 - 145);
        if (titled) {
            auto title = std::dynamic_pointer_cast<platform::Label>(subviews[1]);
            ASSERT_TRUE(title);
            // The picture ends at 140 and the title follows 30 points below. It is 22 high, so it
            // ends at 192 and the text starts 5 points further down, at 197.
            EXPECT_EQ(title->frame(), platform::Rect(10, 170, 300, 22));
            EXPECT_EQ(text->frame().y(), 197);
        } else {
            EXPECT_EQ(text->frame().y(), 170);
        }
        EXPECT_GT(text->frame().height(), 0);
        EXPECT_LE(text->frame().height(), 100);
    }
    platform::TableView table(platform::Rect(0, 0, 320, 480));
    CrmUtil::addBlankBackgroundView(table, "", "无", picture, 10);
    EXPECT_TRUE(table.backgroundView());
}

TEST_F(CrmViewsTest, SharedPicturesTextsAndShadow)
{
    EXPECT_EQ(CrmUtil::moreThan100PercentString()->text(), "超100%");
    // Two calls return the same object, so a change made to it by one caller is seen by the
    // others.
    EXPECT_EQ(CrmUtil::moreThan100PercentString(), CrmUtil::moreThan100PercentString());
    auto icon = CrmUtil::cellDeleteImageForSize({ 70, 60 });
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size().width, 70);
    EXPECT_EQ(icon->size().height, 60);
    auto background = CrmUtil::crmDefaultCellBackground();
    ASSERT_TRUE(background);
    // A template picture is drawn in the tint colour, not in its own colours.
    EXPECT_TRUE(background->isTemplate());
    EXPECT_EQ(CrmUtil::crmDefaultCellBackground(), background);

    platform::View card(platform::Rect(0, 0, 100, 50));
    CrmUtil::addShadowToView(card);
    EXPECT_EQ(card.shadowOpacity(), 0.1);
    EXPECT_EQ(card.shadowRadius(), 2);
    EXPECT_EQ(card.shadowOffset().height, 3);
}

TEST_F(CrmViewsTest, StoryboardsAreKeptPerUserAndEnvironment)
{
    CrmCache::shared().removeAllMemoryObjects();
    // A name without a registered factory gives null.
    EXPECT_FALSE(crmStoryboardNamed("CrmNoSuchController"));
    // The registry is shared by the process, so the probe is unregistered at the end of the test.
    ScreenFactoryRegistry::registerFactory<std::string>("CrmStoryboardProbeController",
        [](const std::string&) { return std::make_shared<platform::ViewController>(); });
    auto storyboard = crmStoryboardNamed("CrmStoryboardProbeController");
    ASSERT_TRUE(storyboard);
    EXPECT_EQ(crmStoryboardNamed("CrmStoryboardProbeController"), storyboard);
    EXPECT_TRUE(storyboard->instantiateInitialViewController());
    QZUser::currentUser().setUserId(std::string("another"));
    // The first storyboard is still held here, so a new one cannot reuse its address and the
    // pointer comparison is reliable.
    EXPECT_NE(crmStoryboardNamed("CrmStoryboardProbeController"), storyboard);
    ScreenFactoryRegistry::unregisterFactory("CrmStoryboardProbeController");
    CrmCache::shared().removeAllMemoryObjects();
}

TEST_F(CrmViewsTest, AMemoryWarningEmptiesTheCacheInMemoryButNotOnDisk)
{
    CrmCache::shared().removeAllMemoryObjects();
    QZUser::currentUser().setUserId(std::string("31"));
    auto object = std::make_shared<int>(5);
    CrmCache::shared().setMemoryObject(crmUserScopedKey("CrmProbe"), object);
    CrmUtil::storeValue({ { "version", 3 } }, "cusDicKey");
    const std::string path = CrmCache::shared().diskPathForKey(crmUserScopedKey("cusDicKey"));

    platform::MemoryWarning::simulate();

    EXPECT_FALSE(CrmCache::shared().memoryObject(crmUserScopedKey("CrmProbe")));
    // The cache held the second reference; a count of 1 shows that it released the object and did
    // not merely stop finding it.
    EXPECT_EQ(object.use_count(), 1);
    // The value comes back from its file, and only from there: a changed
    // file is what is read.
    Json entry = Json::parse(platform::AtomicFile::read(path).value_or("{}"));
    // The file wraps the stored value in an entry under "value". Memory last knew version 3, so
    // reading 4 below can come from the file alone.
    entry["value"]["version"] = 4;
    ASSERT_TRUE(platform::AtomicFile::write(path, entry.dump()));
    EXPECT_EQ(CrmUtil::getValueforKey("cusDicKey")["version"], 4);
    CrmCache::shared().removeAllMemoryObjects();
}

TEST_F(CrmViewsTest, RegisteringTheScreensInstallsTheNamesAndTheMessage)
{
    registerCrmFoundationScreens();
    EXPECT_TRUE(ScreenFactoryRegistry::hasFactory("CrmFoundationPreviewController"));
    EXPECT_TRUE(CrmCustomField::messageHook());
    // The resolver and the message hook are global; clearing them keeps later tests from running
    // with the ones installed here.
    GNFormClasses::setViewResolver({});
    CrmCustomField::messageHook() = nullptr;
}

} // namespace

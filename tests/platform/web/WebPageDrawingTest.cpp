#include "WebEngineFixture.h"

using namespace platform;

using WebPageDrawing = WebEngineFixture;

TEST_F(WebPageDrawing, ALoadedPagesTextShowsInTheViewsPicture)
{
    auto view = showWebView();
    ASSERT_TRUE(view->usesEngine() || (view->loadHTMLString("<p></p>"), view->usesEngine()));
    const int blank = inkedPixels(*view);
    view->loadHTMLString("<html><head><title>注册</title></head><body style='margin:24px;font:32px sans-serif'>"
                         "<h1>欢迎使用 Quorbel</h1><form><input name='mobile' placeholder='手机号'></form></body></html>",
        "https://demo.quorbel.test/");
    ASSERT_TRUE(waitForPage(*view));
    ASSERT_TRUE(testsupport::runUntil([&] { return inkedPixels(*view) > blank + 2000; }, testsupport::scaled(10)))
        << "blank " << blank << ", drawn " << inkedPixels(*view);
    EXPECT_EQ(view->title(), "注册");
    EXPECT_EQ(view->currentURL(), "https://demo.quorbel.test/");
    ViewRenderer::writePng(*view, ::testing::TempDir() + "/web-page-drawing.png");
}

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

// A view made larger lays its page out again at the new size.
TEST_F(WebPageDrawing, AResizedViewLaysThePageOutAtItsNewSize)
{
    auto view = showWebView();
    view->loadHTMLString("<html><body style='margin:0'><div id='w' style='width:100%;height:10px'></div></body></html>");
    ASSERT_TRUE(waitForPage(*view));
    auto width = [&] { return view->stringByEvaluatingJavaScriptFromString("String(window.innerWidth)"); };
    // Each question is bounded by the view's own wait for an answer, which a
    // busy machine can outlast: asked again until it answers.
    const std::string wide = std::to_string(int(view->bounds().width()));
    EXPECT_TRUE(testsupport::runUntil([&] { return width() == wide; }, testsupport::scaled(10))) << width();
    view->setFrame(Rect(0, 0, 300, 400));
    ASSERT_TRUE(testsupport::runUntil([&] { return width() == "300"; }, testsupport::scaled(10))) << width();
    ASSERT_TRUE(testsupport::runUntil([&] { return view->pageImage() && view->pageImage()->size().width == 300; }, testsupport::scaled(10)));
}

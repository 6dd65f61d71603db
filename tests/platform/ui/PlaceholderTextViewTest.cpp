/*
 * Walks one text view through setting a hint, typing, deleting and replacing text, checking after
 * each step that the hint shows exactly while a hint is set and the text is empty.
 */
#include <gtest/gtest.h>

#include "platform/ui/PlaceholderTextView.h"

namespace {

TEST(PlaceholderTextViewTest, ShowsTheHintOnlyWhileEmpty)
{
    auto view = std::make_shared<platform::PlaceholderTextView>(platform::Rect { { 0, 0 }, { 200, 80 } });
    EXPECT_FALSE(view->isPlaceholderShown()) << "no hint set";
    view->setPlaceholder("请输入批准原因");
    view->setPlaceholderColor(platform::Color::rgb(150, 154, 161));
    view->layoutSubviews();
    EXPECT_TRUE(view->isPlaceholderShown());
    EXPECT_EQ(view->placeholderColor(), platform::Color::rgb(150, 154, 161));

    view->insertText("好");
    EXPECT_FALSE(view->isPlaceholderShown());
    view->deleteBackward();
    EXPECT_TRUE(view->isPlaceholderShown());
    view->setText("同意");
    EXPECT_FALSE(view->isPlaceholderShown());
    // Clearing through setText has to bring the hint back just as deleting the last character did.
    view->setText("");
    view->layoutSubviews();
    EXPECT_TRUE(view->isPlaceholderShown());
}

} // namespace

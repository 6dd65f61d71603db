/*
 * Compares measured text heights with the font's line height, including wrapped text and an older
 * system version.
 */
#include "SDK/categories/StringAdditions.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Font.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(StringHeight, TextHeightIsRoundedUpPlusEightAndCountsATrailingNewline)
{
    platform::Font font = platform::Font::systemFont(17);
    double one = qrb_heightWithWidth("一行", 300, font);
    EXPECT_EQ(one, std::ceil(font.lineHeight()) + 8);
    EXPECT_GT(qrb_heightWithWidth("一行\n", 300, font), one);
    EXPECT_GT(qrb_heightWithWidth(std::string(200, 'w') + " wrap", 100, font), one);

    // This comes last because the changed version switches the same call to the bare line height,
    // without rounding or the extra 8.
    platform::Device::current().setSystemVersion("6.1");
    EXPECT_EQ(qrb_heightWithWidth("一行", 300, font), font.lineHeight());
}

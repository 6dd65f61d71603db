/*
 * Draws a label's text many times in faint copies around the shadow offset, then lets the base
 * label draw the real text on top.
 */
#include "QRBShadowLabel.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

void QRBShadowLabel::drawContent(platform::Canvas& canvas) const
{
    if (!text().empty() && !shadowColor_.isClear()) {
        const platform::Rect r = textRect().offsetBy(shadowOffset_.width, shadowOffset_.height);
        // Copies in rings around the offset, each faint, add up to a blur
        // that is darkest in the middle.
        const int rings = std::max(1, int(std::ceil(shadowBlur_)));
        const int perRing = 8;
        // Each copy takes twice an even share of the shadow's alpha: a blur of 2 makes 2 rings of
        // 8, so an alpha of 0.4 becomes 0.4 / 16 * 2 = 0.05.
        const double alpha = shadowColor_.a / (rings * perRing) * 2;
        for (int ring = 1; ring <= rings; ++ring) {
            const double distance = shadowBlur_ * ring / rings;
            for (int i = 0; i < perRing; ++i) {
                const double angle = i * 2 * M_PI / perRing;
                canvas.drawText(text(), r.offsetBy(distance * std::cos(angle), distance * std::sin(angle)), font(),
                                shadowColor_.withAlpha(std::min(1.0, alpha)), textAlignment(), numberOfLines(),
                                lineBreakMode());
            }
        }
    }
    Label::drawContent(canvas);
}

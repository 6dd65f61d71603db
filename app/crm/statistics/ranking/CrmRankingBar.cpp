#include "crm/statistics/ranking/CrmRankingBar.h"

#include <cmath>

#include "platform/graphics/Canvas.h"

CrmRankingBar::CrmRankingBar(platform::Rect frame)
    : platform::View(frame)
{
    setOpaque(false);
    setBackgroundColor(platform::Color::clear());
}

void CrmRankingBar::setGrade(double grade)
{
    grade_ = std::isfinite(grade) && grade > 0 ? grade : 0;
}

void CrmRankingBar::redisplay()
{
    if (grade_ > 1)
        grade_ = 1;
    if (grade_ == 0) {
        mask_.finish();
        return;
    }
    mask_.start(0, 1, kGrowDuration);
}

platform::Rect CrmRankingBar::fillRect() const
{
    const auto b = bounds();
    return { 0, 0, b.width() * std::min(grade_, 1.0), b.height() };
}

void CrmRankingBar::drawContent(platform::Canvas& canvas) const
{
    View::drawContent(canvas);
    const auto fill = fillRect();
    if (grade_ == 0 || fill.width() <= 0)
        return;
    canvas.save();
    // The mask: a stroke as tall as the bar drawn from the left to the
    // share of the width uncovered so far.
    canvas.clipRect({ 0, 0, fill.width() * shownShare(), fill.height() });
    canvas.fillRoundedRect(fill, cornerRadius_, barColor_);
    canvas.restore();
}

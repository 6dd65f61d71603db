/*
 * Lays out two labels, an arrow and a spinner near the bottom edge of a list header, then switches
 * straight to the loading look. The last-update text comes from the user defaults, or is made and
 * stored when there is none. startLoading works on the subviews, so the constructor calls it after
 * creating them all, and the state remains Loading from then on because setState ignores its
 * argument.
 */
#include "SDK/customViews/RefreshTableHeaderView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

#include <nlohmann/json.hpp>

namespace {

const platform::Color kRefreshHeaderTextColor = platform::Color::rgb(87, 108, 137);

std::shared_ptr<platform::Label> refreshHeaderLabel(platform::Rect frame, platform::Font font)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    label->setFont(std::move(font));
    label->setTextColor(kRefreshHeaderTextColor);
    label->setTextShadowColor(platform::Color::white(0.9));
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(platform::TextAlignment::Left);
    return label;
}

} // namespace

RefreshTableHeaderView::RefreshTableHeaderView(platform::Rect frame)
    : View(frame)
{
    // Vertical positions count up from the bottom edge, the part next to the rows. In a header 400
    // high the labels start at 350 and 370, the arrow spans 335 to 390 and the spinner starts at
    // 362.
    const double w = frame.width(), h = frame.height();
    setAutoresizingMask(platform::Autoresizing::FlexibleWidth);

    lastUpdatedLabel_ = refreshHeaderLabel({ 80, h - 50, w - 80, 20 }, platform::Font::systemFont(12));
    addSubview(lastUpdatedLabel_);
    // The stored string already includes its prefix, so it is shown as it is. Otherwise
    // setCurrentDate writes into lastUpdatedLabel_, which must exist by now.
    if (auto stored = platform::UserDefaults::standard().stringForKey(kLastRefreshKey))
        lastUpdatedLabel_->setText(*stored);
    else
        setCurrentDate();

    statusLabel_ = refreshHeaderLabel({ 80, h - 30, w - 80, 20 }, platform::Font::boldSystemFont(13));
    addSubview(statusLabel_);

    arrowImage_ = std::make_shared<platform::ImageView>(platform::Rect(25, h - 65, 30, 55));
    arrowImage_->setContentMode(platform::ContentMode::ScaleAspectFit);
    arrowImage_->setImage(bundleImage("iPad-nudge-arrow.png"));
    addSubview(arrowImage_);

    activityView_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
    activityView_->setFrame({ 25, h - 38, 20, 20 });
    addSubview(activityView_);

    setBackgroundColor(platform::Color::whiteColor());
    state_ = Normal;
    startLoading();
}

RefreshTableHeaderView::~RefreshTableHeaderView() = default;

void RefreshTableHeaderView::setCurrentDate()
{
    KRDateFormatter formatter;
    // Latin AM/PM whatever the locale's own names for them.
    formatter.setLocale("en_US_POSIX");
    // The time zone is the default calendar's, set before formatting because it decides the hour
    // and possibly the day.
    formatter.setTimeZone(Calendar::defaultCalendar().timeZoneId());
    formatter.setDateFormat("MM/dd/yyyy hh:mm:a");
    const std::string text = kLastRefreshFormat + formatter.stringFromDate(platform::RunLoop::main().now());
    lastUpdatedLabel_->setText(text);
    auto& defaults = platform::UserDefaults::standard();
    // The finished text is stored, not the moment, so a later header shows it unchanged even if
    // the time zone is different by then.
    defaults.setObject(text, kLastRefreshKey);
    defaults.synchronize();
}

void RefreshTableHeaderView::startLoading()
{
    lastUpdatedLabel_->setHidden(true);
    statusLabel_->setHidden(true);
    // Centred on half the screen's width, not this view's, which matches the middle of a header
    // that starts at the left edge and spans the screen. The height set by the constructor is
    // kept.
    activityView_->setCenter({ platform::Screen::main().width() / 2, activityView_->center().y });
    // No strings table translates it: the key is the text.
    statusLabel_->setText(kLoadingText);
    activityView_->startAnimating();
    arrowImage_->setHidden(true);
    state_ = Loading;
}

void RefreshTableHeaderView::setState(int)
{
    // The drag asks for "pull" and "normal"; the header was made to show
    // only the spinner, so it stays as it is.
}

/*
 * Lets the event list's own pan begin only in week mode and only for a mostly vertical drag, by
 * way of a delegate the table owns.
 */
#include "work/calendar/KRCalendar/KRCalendarEventListTableView.h"

#include <cmath>

#include "platform/ui/GestureRecognizer.h"
#include "work/calendar/KRCalendar/KRCalendar.h"

struct KRCalendarEventListTableView::PanGate : platform::GestureRecognizerDelegate {
    // Weak, because the table owns the gate and a strong pointer back would keep both alive.
    std::weak_ptr<platform::Responder> table;
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override
    {
        auto self = std::static_pointer_cast<KRCalendarEventListTableView>(table.lock());
        if (!self || !self->panMayBegin())
            return false;
        // Up and down only: a sideways drag belongs to the day pager around
        // the list.
        auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
        if (!pan)
            return true;
        const auto moved = pan->translationInView(nullptr);
        // Strictly greater: a drag of (3, -8) begins, while (5, 5) is refused.
        return std::fabs(moved.y) > std::fabs(moved.x);
    }
};

std::shared_ptr<KRCalendarEventListTableView> KRCalendarEventListTableView::create(platform::Rect frame)
{
    auto table = std::shared_ptr<KRCalendarEventListTableView>(new KRCalendarEventListTableView(frame));
    table->panGate_ = std::make_shared<PanGate>();
    // Needs the finished shared_ptr, so it cannot move into the constructor.
    table->panGate_->table = table;
    if (auto pan = table->panGestureRecognizer())
        pan->setDelegate(table->panGate_);
    return table;
}

KRCalendarEventListTableView::KRCalendarEventListTableView(platform::Rect frame)
    : PullRefreshTableView(frame)
{
}

KRCalendarEventListTableView::~KRCalendarEventListTableView() = default;

bool KRCalendarEventListTableView::panMayBegin() const
{
    auto calendar = calendarManager_.lock();
    // Read whenever a gesture asks, so a mode change needs no call here. Without a widget the
    // answer is no.
    return calendar && calendar->calendarAppearance().isWeekMode;
}

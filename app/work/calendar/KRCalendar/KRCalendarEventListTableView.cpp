#include "work/calendar/KRCalendar/KRCalendarEventListTableView.h"

#include "platform/ui/GestureRecognizer.h"
#include "work/calendar/KRCalendar/KRCalendar.h"

struct KRCalendarEventListTableView::PanGate : platform::GestureRecognizerDelegate {
    std::weak_ptr<platform::Responder> table;
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer&) override
    {
        auto self = std::static_pointer_cast<KRCalendarEventListTableView>(table.lock());
        return self && self->panMayBegin();
    }
};

std::shared_ptr<KRCalendarEventListTableView> KRCalendarEventListTableView::create(platform::Rect frame)
{
    auto table = std::shared_ptr<KRCalendarEventListTableView>(new KRCalendarEventListTableView(frame));
    table->panGate_ = std::make_shared<PanGate>();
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
    return calendar && calendar->calendarAppearance().isWeekMode;
}

#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
}
class Calendar;
class KRCalendar;
class OAEvent;

// One event of a day: its two time texts ("全天" for a day it covers, "结束"
// for one that began before), title, place and invitation state. Also the
// workbench calendar card's row, where it has no widget: it knows nothing of
// the calendar screen. Main thread.
class KRCalendarEventCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KRCalendarEventCell";
    static constexpr double kHeight = 44;

    static std::shared_ptr<KRCalendarEventCell> create();
    ~KRCalendarEventCell() override;

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar) { calendarManager_ = std::move(calendar); }
    const std::shared_ptr<OAEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<OAEvent> event) { event_ = std::move(event); }
    std::optional<double> date() const { return date_; }
    void setDate(std::optional<double> date) { date_ = date; }
    bool shouldHideBottomSeparator() const { return shouldHideBottomSeparator_; }
    void setShouldHideBottomSeparator(bool hide);

    void reloadData();
    void updateStatusLabel();
    // The local midnight that starts the date's day, and the one that ends it.
    std::pair<double, double> dayBounds(double date) const;

    const std::shared_ptr<platform::Label>& label1() const { return label1_; }
    const std::shared_ptr<platform::Label>& label2() const { return label2_; }
    const std::shared_ptr<platform::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<platform::Label>& eventTitleLabel() const { return eventTitleLabel_; }
    const std::shared_ptr<platform::Label>& eventLocationLabel() const { return eventLocationLabel_; }
    const std::shared_ptr<platform::View>& leftVerticalBarView() const { return leftVerticalBarView_; }
    const std::shared_ptr<platform::View>& bottomSeparatorView() const { return bottomSeparatorView_; }

    void layoutSubviews() override;

private:
    KRCalendarEventCell();
    const Calendar& cellCalendar() const;
    std::pair<double, double> dayBoundsInZone(double date, std::string zone) const;

    bool shouldHideBottomSeparator_ = false;
    std::weak_ptr<KRCalendar> calendarManager_;
    std::shared_ptr<OAEvent> event_;
    std::optional<double> date_;
    // The last day's bounds, which every row of one list shares.
    struct DayBoundsMemo {
        double date = 0;
        std::string zone;
        std::pair<double, double> bounds;
    };
    mutable std::optional<DayBoundsMemo> dayBoundsMemo_;
    // The invitation state, invitees and acceptances the status label shows.
    struct StatusKey {
        int status = -1;
        std::int64_t people = 0;
        std::int64_t accepted = 0;
        bool operator==(const StatusKey&) const = default;
    };
    std::optional<StatusKey> shownStatus_;
    std::shared_ptr<platform::Label> label1_;
    std::shared_ptr<platform::Label> label2_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::Label> eventTitleLabel_;
    std::shared_ptr<platform::Label> eventLocationLabel_;
    std::shared_ptr<platform::View> leftVerticalBarView_;
    std::shared_ptr<platform::View> bottomSeparatorView_;
};

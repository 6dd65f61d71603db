#pragma once
#include <memory>
#include <optional>

#include "baseViewController/QZViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"

namespace platform {
class Label;
class NavigationController;
class PanGestureRecognizer;
class ScrollView;
}
class KRCalendar;
class KRCalendarContentView;
class KRCalendarEventContentView;
class KRCalendarMenuView;
class KRCalendarYearContentView;

// "我的日程": the month title, the month grid (collapsible to the selected
// week by a vertical drag) and the selected day's events below. It answers
// the widget's day queries from the event store and opens the event screen
// for a tapped event and for a new one. Main thread.
class OACalendarViewController : public QZViewController,
                                 public KRCalendarDataSource,
                                 public platform::GestureRecognizerDelegate {
public:
    static constexpr const char* kInterfaceName = "OACalendarViewController";
    static constexpr const char* kEventScreenName = "OAEventViewController";
    static constexpr double kMenuHeight = 40;
    static constexpr double kRelayoutDelay = 0.1;

    static std::shared_ptr<OACalendarViewController> create();
    // The workbench card's one instance, kept for the life of the process.
    static std::shared_ptr<OACalendarViewController> defaultCalendar();
    OACalendarViewController();
    ~OACalendarViewController() override;

    // Month mode on today, whatever the shared instance was left in.
    void resetContent();
    void reloadData();
    void goToToday();
    // A one-hour event from the present hour and minute of the selected day.
    void addEvent();
    void relayoutSubviewFrame();
    void relayoutKRCalendarFrame();
    void relayoutCalendarContentView();
    void relayoutEventListContentOrigY(double y);
    double monthViewWeekRowHeight();
    double monthViewContainerRealHeight();
    long long numberOfWeeksInMonth(double date) const;

    // --- Widget data source ---
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar& calendar, double date) override;
    void calendarDidSelected(KRCalendar& calendar, const std::shared_ptr<OAEvent>& event) override;
    void calendarDidDateSelected(KRCalendar&, double) override { }
    void calendarMenuDidDateSelected(KRCalendar& calendar, double date) override;
    void calendarDidDateSelectedMonthOfYear(KRCalendar& calendar, long month, long year) override;

    // --- Gesture delegate ---
    bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(platform::GestureRecognizer& first, platform::GestureRecognizer& other) override;
    void recognizerDidPan(platform::GestureRecognizer& recognizer);

    const std::shared_ptr<KRCalendar>& calendar() const { return calendar_; }
    const std::shared_ptr<KRCalendarMenuView>& calendarMenuView() const { return calendarMenuView_; }
    const std::shared_ptr<KRCalendarContentView>& calendarContentView() const { return calendarContentView_; }
    const std::shared_ptr<KRCalendarEventContentView>& calendarEventContentView() const { return calendarEventContentView_; }
    // Made on the first entry to year mode.
    const std::shared_ptr<KRCalendarYearContentView>& calendarYearContentView() const { return calendarYearContentView_; }
    const std::shared_ptr<platform::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    std::shared_ptr<platform::View> gotoTodayActionArea() const { return gotoTodayActionArea_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void initCalendar();
    void initNonYearModeResource();
    void initYearModeResource();
    void showYearModeView(bool yearMode);
    void popWaitsForPanOf(const std::shared_ptr<platform::ScrollView>& scroll);
    void selectedDateChanged();

    std::shared_ptr<KRCalendarMenuView> calendarMenuView_;
    std::shared_ptr<KRCalendarContentView> calendarContentView_;
    std::shared_ptr<KRCalendarEventContentView> calendarEventContentView_;
    std::shared_ptr<KRCalendarYearContentView> calendarYearContentView_;
    std::shared_ptr<KRCalendar> calendar_;
    std::shared_ptr<platform::PanGestureRecognizer> panGesture_;
    std::shared_ptr<platform::View> gotoTodayLabelView_;
    std::shared_ptr<platform::View> gotoTodayActionArea_;
    std::weak_ptr<platform::NavigationController> popWaitsFor_;
    int selectedDateObserver_ = 0;
    bool observingStore_ = false;
    // The drag's translation at its last step, and whether it began in week
    // mode.
    double lastTranslation_ = 0;
    bool dragBeganInWeekMode_ = false;
};

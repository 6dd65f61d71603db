#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace platform {
class TableViewCell;
}
class KRCalendar;
class KRCalendarEventListTableView;
class OAEvent;

// One day of the day pager: that day's events, unanswered invitations
// first, or one empty row. In week mode it scrolls, a pull reloads the day
// from the server and a pull past the end shows a second spinner. Main
// thread.
class KRCalendarEventListView : public platform::View {
public:
    static constexpr double kEmptyRowHeight = 200;
    static constexpr double kFooterHeight = 57;
    static constexpr double kPullUpDelay = 0.3;
    static constexpr double kBottomInset = 52;

    static std::shared_ptr<KRCalendarEventListView> create(platform::Rect frame = {});
    ~KRCalendarEventListView() override;

    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar);
    bool isVisible() const { return isVisible_; }
    void setIsVisible(bool visible) { isVisible_ = visible; }
    std::optional<double> date() const { return date_; }
    // Another day ends a pull in progress at once: its reply, when it comes,
    // only settles the store.
    void setDate(std::optional<double> date);
    void reloadData();
    void reloadAppearance() { }
    const std::vector<std::shared_ptr<OAEvent>>& events() const { return events_; }
    // Unanswered, then accepted, each in the default order; refused ones
    // are left out.
    void setEvents(const std::vector<std::shared_ptr<OAEvent>>& events);

    // Asks the server for the day, from its local midnight to the next.
    void requestDataFromServer();
    void pullDownToRefresh() { requestDataFromServer(); }
    void pullUpToRefresh() { requestDataFromServer(); }
    void doneLoadingTableViewData();

    const std::shared_ptr<KRCalendarEventListTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::TableViewCell>& emptyCell() const { return emptyCell_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarEventListView(platform::Rect frame);
    void setUp();
    class Source;
    friend class Source;

    bool isVisible_ = false;
    std::shared_ptr<KRCalendar> calendarManager_;
    std::optional<double> date_;
    std::shared_ptr<platform::TableViewCell> emptyCell_;
    std::shared_ptr<KRCalendarEventListTableView> tableView_;
    std::shared_ptr<Source> source_;
    std::vector<std::shared_ptr<OAEvent>> events_;
    // Which request the table's spinner waits for; an older reply leaves the
    // table alone.
    unsigned requestGeneration_ = 0;
};

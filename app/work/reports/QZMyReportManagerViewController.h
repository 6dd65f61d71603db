/*
 * Holds one period's report standing as lists of contacts plus a list of reports, and shows it in
 * a two-section table whose data source and delegate are the screen itself. The period is a mode
 * together with a date. A load goes out through loadDataForcely, its reply comes in through
 * updateUIWithStatistics, and the getters expose the state that results. The views and the two
 * fold flags are kept as members, so the tap handlers, the layout and the table callbacks work on
 * shared state from the main thread.
 */
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

// Named without their definitions because the header uses them only through pointers and
// references. A source file that calls into one of them has to include its header itself.
class Contact;
class KRDateFormatter;
class QZReport;
class QZReportSubordinatesListView;
class QZYearAndMonthPickerView;
class ReportStatisticsLoader;
struct ReportStatistics;
namespace platform {
class Button;
class DatePicker;
class Label;
class View;
}

// 汇报管理: how the day, week or month reports of one period stand among the
// manager's report subordinates — who submitted (late ones marked), who did
// not, and the reports themselves — with one reminder to all who did not.
// Reloads on every appearance and on every change of mode or date; only the
// reply to the latest request is shown. Main thread.
class QZMyReportManagerViewController : public QZViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
public:
    using Contacts = std::vector<std::shared_ptr<Contact>>;

    // Fixed heights: the mode, date and list bars come to 44 + 44 + 40 = 128, and the picker's 163
    // on top of that makes 291.
    static constexpr double kModeBarHeight = 44;
    static constexpr double kDateBarHeight = 44;
    static constexpr double kPickerHeight = 163;
    static constexpr double kListBarHeight = 40;
    // The same figure as QZReceiveReportTableViewCell::kRowHeight but a separate constant, so a
    // change to one does not carry over to the other.
    static constexpr double kReportRowHeight = 112;
    static constexpr double kSameDateTolerance = 0.1;
    static constexpr const char* kRemindTitle = "发企信给所有未提交的人";

    QZMyReportManagerViewController();
    // Has to be defined in a source file that sees the whole of ReportStatisticsLoader, since the
    // unique_ptr member cannot delete a type that is only declared.
    ~QZMyReportManagerViewController() override;

    // The setter below just stores the number: it moves no view and starts no load, which is why
    // it belongs before the screen shows. Callers keep the mode to 0, 1 or 2, as the label and
    // view arrays have three entries.
    int displayMode() const { return displayMode_; }
    // Before the screen shows: 0 day, 1 week, 2 month reports.
    void setDisplayMode(int mode) { displayMode_ = mode; }
    double selectedDate() const { return selectedDate_; }

    // The date bar's text for a mode and moment.
    static std::string dateBarText(int mode, double date);

    void showDisplayMode(int mode, double date, bool animated);
    void setSelectedDate(double date);
    void loadDataForcely(bool forcely);
    // The lists of a reply (empty ones for a failure).
    void updateUIWithStatistics(const ReportStatistics& statistics);
    void didSelectDate(double date);
    void didTapDisplayMode(int mode);
    void didTapDateContainer();
    void didPressCollapseButton();
    void didPressRemindAllButton();
    void manageSubordinates();

    // These return the members themselves, not copies. A caller that needs a list to outlast the
    // next reply should copy it.
    const Contacts& reportedSubordinates() const { return reportedSubordinates_; }
    const Contacts& unreportedSubordinates() const { return unreportedSubordinates_; }
    const Contacts& delayedReportedSubordinates() const { return delayedReportedSubordinates_; }
    // No value and an empty vector are two different states, so test for a value before reading
    // the list.
    const std::optional<std::vector<std::shared_ptr<QZReport>>>& reports() const { return reports_; }
    bool showDatePicker() const { return showDatePicker_; }
    bool hideSubordinatesListView() const { return hideSubordinatesListView_; }

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }
    const std::array<std::shared_ptr<platform::Label>, 3>& displayModeLabels() const { return displayModeLabels_; }
    std::shared_ptr<platform::Button> remindAllButton() const { return remindAllButton_; }
    std::shared_ptr<platform::Button> collapseButton() const { return collapseButton_; }
    std::shared_ptr<QZReportSubordinatesListView> subordinatesListView() const { return subordinatesListView_; }
    std::shared_ptr<platform::DatePicker> datePicker() const { return datePicker_; }
    std::shared_ptr<QZYearAndMonthPickerView> monthPicker() const { return monthPicker_; }
    double summaryRowHeight() const;
    // A statistics request is still out (a stale one included).
    bool isLoading() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::shared_ptr<QZMyReportManagerViewController> self();
    void buildSummary();
    void layoutSummary();
    void setListFolded(bool folded, bool inert);

    int displayMode_ = 0;
    double selectedDate_ = 0;
    Contacts reportedSubordinates_;
    Contacts delayedReportedSubordinates_;
    Contacts unreportedSubordinates_;
    std::optional<std::vector<std::shared_ptr<QZReport>>> reports_;
    bool showDatePicker_ = false;
    bool hideSubordinatesListView_ = true;
    // Sole owner of the loader, which is therefore destroyed together with the screen.
    std::unique_ptr<ReportStatisticsLoader> loader_;

    std::shared_ptr<platform::TableView> tableView_;
    // Holding these two cells here keeps them alive even when the table has let go of them.
    std::shared_ptr<platform::TableViewCell> reportSummaryCell_;
    std::shared_ptr<platform::TableViewCell> emptyListCell_;
    std::array<std::shared_ptr<platform::Label>, 3> displayModeLabels_;
    std::array<std::shared_ptr<platform::View>, 3> displayModeViews_;
    std::shared_ptr<platform::View> slider_;
    std::shared_ptr<platform::View> dateContainerView_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::View> datePickerContainerView_;
    std::shared_ptr<platform::View> listBar_;
    std::shared_ptr<QZReportSubordinatesListView> subordinatesListView_;
    std::shared_ptr<platform::Button> remindAllButton_;
    std::shared_ptr<platform::Button> collapseButton_;
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::shared_ptr<QZYearAndMonthPickerView> monthPicker_;
    // Typed as a plain View, so picker calls have to go through datePicker_ or monthPicker_.
    std::shared_ptr<platform::View> placedPicker_;
};

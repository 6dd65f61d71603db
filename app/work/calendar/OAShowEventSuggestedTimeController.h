#pragma once
#include <memory>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

namespace platform {
class Button;
class Label;
}
class Calendar;
class Contact;
class OASuggestedTimeDataSource;
class PullRefreshTableView;

// "日程建议时间": when the invitees of an event being set up are busy, 30 days
// around the event's start as a list of hours in quarter boxes. It asks the
// server once and only shows; nothing goes back to the event. Main thread.
class OAShowEventSuggestedTimeController : public QZViewController,
                                           public platform::TableViewDataSource,
                                           public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "OAShowEventSuggestedTimeController";
    static constexpr int kReferenceDateIndex = 15;
    static constexpr int kDayCount = 30;
    static constexpr double kRowHeight = 44;
    static constexpr double kDayHeight = 24 * kRowHeight;
    static constexpr double kHeaderHeight = 44;

    using ContactList = std::vector<std::shared_ptr<Contact>>;
    static std::shared_ptr<OAShowEventSuggestedTimeController> initWithUsersDepartmentsQunsAndDefaultDate(
        ContactList users, ContactList departs, ContactList quns, double defaultDate);
    OAShowEventSuggestedTimeController();

    double referenceDate() const { return referenceDate_; }
    double currentDate() const { return currentDate_; }
    // Nothing within the same local day; otherwise the header follows.
    void setCurrentDate(double date);
    // The local day section s shows: whole calendar days from the
    // reference's day.
    double dayOfSection(int section) const;
    void go2PreviousDate();
    void go2NextDate();
    void showEmptyView();

    const std::shared_ptr<OASuggestedTimeDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<platform::Label>& currentDateLabel() const { return currentDateLabel_; }
    const std::shared_ptr<PullRefreshTableView>& timeListContainer() const { return timeListContainer_; }
    const std::shared_ptr<platform::View>& emtpyView() const { return emtpyView_; }

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return kDayCount; }
    int numberOfRows(platform::TableView&, int) override { return 24; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.0; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.0; }
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    const Calendar& calendar() const;

    std::shared_ptr<OASuggestedTimeDataSource> dataSource_;
    std::shared_ptr<platform::Label> currentDateLabel_;
    std::shared_ptr<platform::Button> previousButton_;
    std::shared_ptr<platform::Button> nextButton_;
    std::shared_ptr<PullRefreshTableView> timeListContainer_;
    std::shared_ptr<platform::View> emtpyView_;
    double currentDate_ = 0;
    bool hasCurrentDate_ = false;
    double referenceDate_ = 0;
};

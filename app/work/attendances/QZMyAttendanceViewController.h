#pragma once
#include <memory>
#include <string>

#include "baseViewController/TwoCardTableViewController.h"

class QZAttendance;

// The user's field-work records, filtered by the title's drop-down (all, sent,
// received, copied to me), paged from "outdoor/my". A new record starts in
// the location picker; a record opens its detail, and a record deleted there
// leaves the list and its stored copy.
class QZMyAttendanceViewController : public TwoCardTableViewController {
public:
    static constexpr const char* kListApi = "outdoor/my";
    static constexpr const char* kTitle = "我的外勤";
    static constexpr const char* kDetailScreen = "OutDoorDetailVC";
    // How long a deleted record's row stays before it goes.
    static constexpr double kDeleteDelay = 0.3;

    static std::shared_ptr<QZMyAttendanceViewController> create();

    // The chosen filter's place in the list of filters (0 to 3).
    int type() const;

    std::string firstRequestAPI() const override { return kListApi; }
    std::string secondRequestAPI() const override { return "NOTDEFINED"; }
    Json firstRequestParam() const override;
    Json parseArrayOfDictionary(Json array) override;
    std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) override;
    void didTapCellForObject(const Json& item) override;
    double firstCellHeight(const platform::IndexPath&) override;
    void searchClick() override;
    void showCompose() override;

    void tapReport();
    void back();
    // Removes the row's record; a row outside the list does nothing.
    void deleteCell(const platform::IndexPath& indexPath);
    // The detail deleted the record: it leaves the stored list, and its row
    // goes a moment later.
    void onRecordDeleted(const std::string& recordId);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // One list without card headers: the base's "进行中 / 已结束" cards mean
    // nothing for field work; the list starts under the search bar.
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

protected:
    QZMyAttendanceViewController();

private:
    std::shared_ptr<QZMyAttendanceViewController> self();
    void showOneList();
};

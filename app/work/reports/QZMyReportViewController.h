#pragma once
#include <memory>
#include <string>

#include "baseViewController/TwoCardTableViewController.h"

// 我的汇报: the user's work reports in pages of 25, filtered in the title by
// relation (all, sent, received, copied to me). A tap opens the report; a
// report deleted there leaves the list 0.6 s later and takes this filter's
// stored first page with it. Managers get the report management button.
// Main thread.
class QZMyReportViewController : public TwoCardTableViewController {
public:
    static constexpr const char* kListApi = "reports";
    static constexpr double kDeleteDelay = 0.6;
    static constexpr const char* kFeatureCardKey = "showReportFeatureCard";

    QZMyReportViewController();

    std::string firstRequestAPI() const override { return kListApi; }
    std::string secondRequestAPI() const override { return "NOTDEFINED"; }
    Json firstRequestParam() const override;
    Json parseArrayOfDictionary(Json array) override;
    std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) override;
    double firstCellHeight(const platform::IndexPath&) override;
    void didTapCellForObject(const Json& item) override;
    void searchClick() override;
    void showHistory() override;
    void showCompose() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    void tapReport();
    // Takes the report of the id out of the list (and the stored first page
    // of this filter) 0.6 s later, wherever its row stands then.
    void onReportDeleted(const std::string& reportId);
    void deleteCell(const platform::IndexPath& indexPath);
    void back();

private:
    std::shared_ptr<QZMyReportViewController> self();
    void showOneList();
};

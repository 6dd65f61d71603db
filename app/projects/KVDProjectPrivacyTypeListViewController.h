/*
 * Feeds a single-choice list of visibility codes to a table. The caller hands in the offered
 * codes, the current code and a block that takes a code; the setters only store them, and the
 * table later pulls its row count from the stored list. The controller is data source and delegate
 * of its own table, so content, heights and taps all come back to it.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"

// Chooses a project's visibility among the offered codes.
class KVDProjectPrivacyTypeListViewController : public KVDViewController,
                                                public platform::TableViewDataSource,
                                                public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "可见性";
    static constexpr const char* kHeader = "选择该项目的任务、文件、分享的可见范围和编辑权限";

    void setFinishBlock(std::function<void(std::int64_t)> block) { finishBlock_ = std::move(block); }
    // Replaces the whole list without reloading the table, so codes set once rows are on screen
    // need a reload to keep the row count in step.
    void setPrivacyArray(std::vector<std::int64_t> codes) { privacyArray_ = std::move(codes); }
    const std::vector<std::int64_t>& privacyArray() const { return privacyArray_; }
    void setPrivacyType(std::int64_t code) { privacyType_ = code; }
    std::int64_t privacyType() const { return privacyType_; }
    const std::shared_ptr<platform::TableView>& tableview() const { return tableView_; }

    void viewDidLoad() override;

    // The section is ignored; an empty list gives no rows.
    int numberOfRows(platform::TableView&, int) override { return int(privacyArray_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 33; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.1; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::function<void(std::int64_t)> finishBlock_;
    std::vector<std::int64_t> privacyArray_;
    std::int64_t privacyType_ = 0;
    std::shared_ptr<platform::TableView> tableView_;
};


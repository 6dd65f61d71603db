#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "search/SubSearchViewController.h"

class OAFileCenterRecord;

// The search by type used to pick files: each file hit shows a checkbox,
// fixed records cannot change, and at most `maxSelected` may be ticked.
// Main thread.
class SelectSearchViewController : public SubSearchViewController {
public:
    static constexpr const char* kClassName = "SelectSearchViewController";

    SelectSearchViewController(std::set<std::int64_t> selectedIds, std::int64_t maxSelected, std::set<std::int64_t> constIds);

    const std::set<std::int64_t>& selectedSet() const { return selectedSet_; }
    const std::set<std::int64_t>& constSet() const { return constSet_; }
    std::int64_t maxSelected() const { return maxSelected_; }
    void setSetSelected(std::function<void(const std::shared_ptr<OAFileCenterRecord>&)> block) { setSelected_ = std::move(block); }

    std::shared_ptr<platform::TableViewCell> configureDocCellForIndex(int row, platform::TableView& table) override;
    // A checkbox turned on or off; false when the tick was refused.
    bool toggleRecord(const std::shared_ptr<OAFileCenterRecord>& record, bool selected);

private:
    std::set<std::int64_t> selectedSet_;
    std::set<std::int64_t> constSet_;
    std::int64_t maxSelected_ = 0;
    std::function<void(const std::shared_ptr<OAFileCenterRecord>&)> setSelected_;
};

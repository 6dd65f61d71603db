#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "files/NetDiskSearchViewController.h"

// The net-disk search of the file picker: every file found carries a tick
// box, the picks sit in the selection bar, and the picker's maximum holds
// whatever page or search a pick came from. Main thread.
class NetDiskSelectSearchViewController : public NetDiskSearchViewController {
public:
    static constexpr const char* kClassName = "NetDiskSelectSearchViewController";

    // The ids already picked, the maximum, and ids that cannot be unticked.
    NetDiskSelectSearchViewController(std::set<std::string> selectedIds, std::int64_t maxSelected,
        std::set<std::string> constIds);

    // Called with each file ticked or unticked.
    std::function<void(const File&)> setSelected;

    void changeSelectFile(const File& file) override;
    const std::set<std::string>& selectedSet() const { return selectedSet_; }
    std::int64_t maxSelected() const { return maxSelected_; }

protected:
    std::shared_ptr<platform::TableViewCell> configureDocCellForIndex(int row, platform::TableView& table) override;

private:
    void rebuildSelectedSet();

    std::set<std::string> selectedSet_;
    std::set<std::string> constSet_;
    std::int64_t maxSelected_ = 0;
};

#pragma once
#include <functional>
#include <string>
#include <vector>

#include "workbench/QZWorkConsoleCell.h"

// The "办公应用" card until the editable app grid arrives: the landed apps as
// plain rows, each opening its screen (or a stand-in naming it).
class QZWorkConsoleCell_apps : public QZWorkConsoleCell {
public:
    static constexpr const char* kClassName = "QZWorkConsoleCell_apps";
    static constexpr double kRowHeight = 48;

    struct App {
        std::string title;
        std::function<void()> open;
    };
    static const std::vector<App>& apps();

    void reloadData(bool force) override;
    double tableViewHeight() override { return kRowHeight * double(apps().size()); }
    double cellHeight() override { return tableViewHeight(); }

    int numberOfRows(platform::TableView&, int) override { return int(apps().size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void layoutSubviews() override;

protected:
    void internalInit() override;

private:
    bool shown_ = false;
};

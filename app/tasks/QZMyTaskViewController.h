#pragma once
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/TwoCardTableViewController.h"

class HLHorizontalSelectionList;
class QRBTask;
namespace platform {
class Button;
class View;
}

// The signed-in user's tasks, by status ("进行中", "已完成": two buttons in
// the navigation bar) and by filter (to-do, principal, creator, copied to
// me: a selection list under the search field). Every change starts again
// from page 0; the local store keeps pages per status and filter. Changes
// made in a task's detail come back through its blocks, without a request.
// Main thread.
class QZMyTaskViewController : public TwoCardTableViewController {
public:
    static constexpr const char* kClassName = "QZMyTaskViewController";
    // Below this screen width the status buttons sit in the navigation bar
    // itself rather than as its title view.
    static constexpr double kNarrowScreenWidth = 375;

    QZMyTaskViewController();
    // Under its class name, made with nothing.
    static void registerScreen();

    // --- Hooks of the base ---
    std::string firstRequestAPI() const override;
    std::string secondRequestAPI() const override { return {}; }
    Json firstRequestParam() const override;
    std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) override;
    void didTapCellForObject(const Json& item) override;
    double firstCellHeight(const platform::IndexPath&) override;
    double secondCellHeight(const platform::IndexPath&) override;
    void showCompose() override;
    void showHistory() override;
    // Opens the task search with the keyboard up.
    void searchClick() override;

    // --- Status and filter ---
    // The status button's tap: nothing when it is the active one.
    void titleSegmentControlValueChanged(const std::shared_ptr<platform::Button>& button);
    void selectFilter(std::size_t index);
    const std::string& taskType() const { return taskType_; }

    // --- Rows changed in the detail ---
    void updateTaskListWithNewTask(const std::shared_ptr<QRBTask>& task);
    bool delTableRows(int row, const std::shared_ptr<platform::TableView>& table);

    // --- Views (read by tests) ---
    std::shared_ptr<platform::View> titleSegmentControl() const { return titleSegmentControl_; }
    std::shared_ptr<platform::Button> titleSegmentControlLeft() const { return left_; }
    std::shared_ptr<platform::Button> titleSegmentControlRight() const { return right_; }
    std::shared_ptr<HLHorizontalSelectionList> selectionList() const { return selectionList_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Shows the one-time feature card of tasks.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<QZMyTaskViewController> self();
    void buildTableHeader();
    void buildStatusButtons();
    void placeStatusButtons();
    void paintStatusButtons();
    int rowOfTask(const std::string& taskId) const;

    std::string taskType_ = "4";
    std::shared_ptr<platform::View> titleSegmentControl_;
    std::shared_ptr<platform::Button> left_;
    std::shared_ptr<platform::Button> right_;
    std::shared_ptr<platform::Button> active_;
    std::shared_ptr<platform::View> bottomWhiteLineLeft_;
    std::shared_ptr<platform::View> bottomWhiteLineRight_;
    std::shared_ptr<platform::View> segmentParentView_;
    std::shared_ptr<HLHorizontalSelectionList> selectionList_;
};

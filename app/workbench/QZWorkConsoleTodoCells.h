/*
 * Each class here serves a list of model objects as the rows of a table inside its card. Row
 * counts, and for approvals and events the card's height, are computed from that list whenever
 * they are asked for, so no separate count can drift from it. reloadData() is the common entry,
 * while renderUIWithJsonDict(), onDataChange() and refreshUIWithData() take the results in three
 * different forms. The lists are private, and callers read them through const references.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "workbench/QZWorkConsoleCell.h"

// Forward declarations are enough: the classes below hold these types only through shared_ptr,
// which may name an incomplete type.
class OAEvent;
class QRBTask;
class QRBTaskCellStyle1;
class QZAllReviewModel;

// The to-do section's three titled cards: approvals waiting for the user,
// the user's open tasks and today's events. Each shows at most five rows,
// offers "查看全部" only when a sixth entry came back, shows itself when it
// gets rows and hides itself when they are gone. Main thread.

// Approvals: the cached list first, then GET "approval/inbox/uncomplete".
class QZWorkConsoleCell_review : public QZWorkConsoleCell {
public:
    // The workbench screen looks cards up by this text and spells it out again in its own section
    // list. If the two differ, the card is skipped and never made.
    static constexpr const char* kClassName = "QZWorkConsoleCell_review";
    static constexpr const char* kTitle = "待审批";
    static constexpr const char* kApi = "approval/inbox/uncomplete";
    static constexpr const char* kCacheKey = "approval/inbox/uncomplete_workconsole";
    static constexpr double kRowHeight = 66;

    ~QZWorkConsoleCell_review() override;

    void reloadData(bool force) override;
    void renderUIWithJsonDict(const Json& items);
    // The height follows the list directly: three approvals give 198, five give 330, and an empty
    // list gives 0.
    double tableViewHeight() override { return kRowHeight * double(reviewList_.size()); }
    void openDetailList() override;
    // This is the live list, not a copy. Take a copy to keep the rows across a reload.
    const std::vector<std::shared_ptr<QZAllReviewModel>>& reviewList() const { return reviewList_; }

    // The section argument is ignored, so these rows belong to a table with a single section.
    int numberOfRows(platform::TableView&, int) override { return int(reviewList_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    void internalInit() override;

private:
    std::vector<std::shared_ptr<QZAllReviewModel>> reviewList_;
};

// Tasks: GET "projects/user/tasks" 0.1 s after each reload.
class QZWorkConsoleCell_task : public QZWorkConsoleCell {
public:
    static constexpr const char* kClassName = "QZWorkConsoleCell_task";
    static constexpr const char* kTitle = "任务";
    static constexpr const char* kApi = "projects/user/tasks";

    ~QZWorkConsoleCell_task() override;

    void reloadData(bool force) override;
    void getTaskList();
    void onDataChange(std::vector<std::shared_ptr<QRBTask>> tasks, std::size_t total);
    // There is no fixed row height for tasks, unlike the other two cards, so the card's height
    // cannot be had from the row count alone.
    double tableViewHeight() override;
    void openDetailList() override;
    const std::vector<std::shared_ptr<QRBTask>>& taskList() const { return taskList_; }

    int numberOfRows(platform::TableView&, int) override { return int(taskList_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    void internalInit() override;

private:
    std::vector<std::shared_ptr<QRBTask>> taskList_;
    std::vector<std::shared_ptr<QRBTaskCellStyle1>> taskCells_;
};

// Today's events from the calendar's in-memory store.
class QZWorkConsoleCell_calendar : public QZWorkConsoleCell {
public:
    static constexpr const char* kClassName = "QZWorkConsoleCell_calendar";
    static constexpr const char* kTitle = "日程";
    static constexpr double kRowHeight = 44;

    ~QZWorkConsoleCell_calendar() override;

    void reloadData(bool force) override;
    void refreshUIWithData(const std::vector<std::shared_ptr<OAEvent>>& eventsOfDay);
    // Two events give 88 and five give 220. heightForRow() uses the same constant, so the card and
    // its rows stay in step.
    double tableViewHeight() override { return kRowHeight * double(events_.size()); }
    void openDetailList() override;
    const std::vector<std::shared_ptr<OAEvent>>& events() const { return events_; }

    int numberOfRows(platform::TableView&, int) override { return int(events_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    void internalInit() override;

private:
    std::vector<std::shared_ptr<OAEvent>> events_;
    double date_ = 0;
};

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "work/QZComposeBaseViewController.h"

class QZComposeTaskDatePickerCell;
namespace platform {
class Label;
class TextView;
class View;
}

// Writes a new task on the compose base: its title, description, principals,
// cc scope, priority and an optional due date, with the base's pictures,
// files, mentions and linked customer. Opened from the work menu, from My
// tasks and from a draft of work type 103. Main thread.
class QZComposeTaskViewController : public QZComposeBaseViewController {
public:
    static constexpr const char* kClassName = "QZComposeTaskViewController";
    static constexpr const char* kTitle = "新建任务";
    static constexpr const char* kSendTitle = "发布";
    // Pictures, files, @-mention and customer: no vote, no read receipt.
    static constexpr std::int64_t kInputMode = 15;
    static constexpr double kRowHeight = 44;
    static constexpr double kExpandAnimation = 0.5;

    // Under its class name, made with nothing or with a draft.
    static void registerScreen();

    QZComposeTaskViewController();

    std::uint64_t priority() const { return priority_; }
    void setPriority(std::uint64_t priority) { priority_ = priority; }

    // --- Rows ---
    void addPriority();
    void addPrincipals();
    void layoutPriority();
    std::optional<double> getDuetDate() const;
    void hidePicker();

    // --- Hooks of the base ---
    std::optional<std::string> checkContent() override;
    std::optional<std::string> getPostApi() override;
    void buildSpecificJson(Json& body) override;
    void buildWorkType(Json& body) override;
    void restoreDraft() override;
    bool checkNeedSaveDraft() override;
    void afterKeyBoardShow() override { hidePicker(); }
    void layoutReviewer() override;
    void layoutViewer() override;
    bool textViewShouldChangeText(platform::TextView& view, platform::TextRange range, const std::string& replacement) override;
    void textViewDidChange(platform::TextView& view) override;

    // --- Views (read by tests) ---
    const std::shared_ptr<platform::TextView>& titleTextView() const { return titleTextView_; }
    const std::shared_ptr<QZComposeTaskDatePickerCell>& datePickerCell() const { return datePickerCell_; }
    const std::shared_ptr<platform::Label>& priorityLabel() const { return priorityLabel_; }
    const std::shared_ptr<platform::Label>& principalsLabel() const { return principalsLabel_; }
    const std::shared_ptr<platform::Label>& scopeLabel() const { return scopeLabel_; }

    void viewDidLoad() override;

private:
    std::shared_ptr<QZComposeTaskViewController> selfTask();
    void buildRows();
    void initPicker();
    void placeContentBelowDueDate();
    std::shared_ptr<platform::Label> addRow(const std::string& caption, double y, const std::string& id,
                                            std::function<void()> action);
    void updatePlaceholders();

    std::shared_ptr<platform::TextView> titleTextView_;
    std::shared_ptr<platform::Label> titlePlaceholder_;
    std::shared_ptr<platform::Label> descriptionPlaceholder_;
    std::shared_ptr<QZComposeTaskDatePickerCell> datePickerCell_;
    std::shared_ptr<platform::Label> priorityLabel_;
    std::shared_ptr<platform::Label> principalsLabel_;
    std::shared_ptr<platform::Label> scopeLabel_;
    std::uint64_t priority_ = 0;
};

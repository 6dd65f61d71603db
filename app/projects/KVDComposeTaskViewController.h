#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TextField.h"
#include "projects/KVDTaskComposition.h"

namespace platform {
class Button;
class DatePicker;
class Label;
class ScrollView;
class View;
}
class KVDProject;
class QRBTask;

// The small form in which a new task is written inside a column (or the
// sub-task composer): a title, the people in charge, an optional due date
// and a priority. It sends the task itself and tells its owner the outcome.
class KVDComposeTaskViewController : public QZViewController, public platform::TextFieldDelegate {
public:
    // (sent, the task when sent)
    using Done = std::function<void(bool, std::shared_ptr<QRBTask>)>;

    static constexpr const char* kTitlePlaceholder = "任务名称";
    static constexpr const char* kPrincipalTitle = "负责人";
    static constexpr const char* kDueDateTitle = "截止时间";
    static constexpr const char* kDueDatePlaceholder = "设置截止时间";
    static constexpr const char* kPriorityTitles[3] = { "普通", "紧急", "非常紧急" };
    static constexpr const char* kSaveDateTitle = "完成";
    static constexpr const char* kDiscardDateTitle = "清除";
    static constexpr double kFormHeight = 236;

    KVDComposeTaskViewController();

    // The project's id decides where the task goes; its members are offered
    // as people in charge. A copy is kept.
    void setProject(const std::shared_ptr<KVDProject>& project);
    void setParentTaskId(std::string id) { parentTaskId_ = std::move(id); }
    void setParentBoardId(std::string id) { parentBoardId_ = std::move(id); }
    const std::string& parentTaskId() const { return parentTaskId_; }
    const std::string& parentBoardId() const { return parentBoardId_; }

    // Checks and sends; a refusal or failure shows its message for 1 s and
    // keeps everything entered.
    void sendIfPossibleAndDo(Done done);
    // Always agrees at once, with no task.
    void cancelIfPossibleAndDo(Done done);

    const std::shared_ptr<platform::TextField>& titleField() const { return titleField_; }
    const std::shared_ptr<platform::TextField>& dueDateTextField() const { return dueDateTextField_; }
    const std::shared_ptr<platform::DatePicker>& dueDatePicker() const { return dueDatePicker_; }
    const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<QRBTask>& taskComposing() const { return composition_.taskComposing(); }

    // --- Actions of the form ---
    void priorityLevelChangedWithButton(std::size_t code);
    void datePickerFieldTapped();
    void dueDatePickerPicked();
    void saveDatePicker();
    void discardDatePicker();
    void choosePrincipals();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Text field delegate: the due-date field takes no typing ---
    bool textFieldShouldBeginEditing(platform::TextField& field) override;
    bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const std::string& replacement) override;

private:
    void updateDueDateWithDate(double secondsSince1970);
    void showPrincipals();
    void layoutForm();

    std::shared_ptr<KVDProject> project_;
    std::string parentTaskId_;
    std::string parentBoardId_;
    KVDTaskComposition composition_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::TextField> titleField_;
    std::shared_ptr<platform::Label> principalsLabel_;
    std::shared_ptr<platform::TextField> dueDateTextField_;
    std::shared_ptr<platform::DatePicker> dueDatePicker_;
    std::shared_ptr<platform::View> dueDateInputView_;
    std::shared_ptr<platform::Button> addButton_;
    std::array<std::shared_ptr<platform::Button>, 3> priorityButtons_;
    bool sending_ = false;
};

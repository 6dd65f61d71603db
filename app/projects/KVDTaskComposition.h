#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QRBTask;

// The task the quick composer writes, and how it is checked and sent. The
// form's views fill it; the rules live here so that the board's composer and
// the sub-task composer send alike.
class KVDTaskComposition {
public:
    static constexpr std::size_t kMaxTitleLength = 500;
    static constexpr const char* kMaxLengthWarning = "最多输入%d个字";
    static constexpr const char* kTitleRequired = "任务名称是必填项";
    static constexpr const char* kSentText = "发送成功";
    static constexpr int kMinuteInterval = 15;

    // (message or none, the task on success)
    using Sent = std::function<void(const std::optional<std::string>& message, std::shared_ptr<QRBTask> task)>;

    KVDTaskComposition();

    const std::shared_ptr<QRBTask>& taskComposing() const { return task_; }

    // The title to send: the field's text without leading and trailing
    // blanks; none when nothing else is left.
    static std::optional<std::string> titleToSend(const std::string& fieldText);
    // What the due-date field shows for a picked moment: its minutes rounded
    // down to the picker's step, with the calendar year (never the
    // week-based one).
    static std::string dueDateFieldText(double secondsSince1970);

    // Stores the moment as picked (not rounded).
    void updateDueDateWithDate(double secondsSince1970);
    void discardDueDate();
    bool hasDueDate() const;
    // 0 normal, 1 urgent, 2 very urgent; other codes are ignored.
    void setPriority(std::uint64_t priority);

    // Refuses a blank title with kTitleRequired at once (nothing sent);
    // otherwise sends through the project client: with a project id to the
    // project's list (or as a sub-task without a list), else as a plain task.
    void send(const std::string& fieldText, const std::string& projectId, const std::string& parentBoardId,
              const std::string& parentTaskId, Sent completion);

private:
    std::shared_ptr<QRBTask> task_;
};

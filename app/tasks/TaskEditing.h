#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "contacts/Contact.h"
#include "platform/foundation/Json.h"

class QRBTask;
namespace platform {
class View;
}

// What the screens that change one property of a task share: each edits a
// copy of the task it was given and saves the whole copy, so the opener's
// task changes only through the task the service saved (which the project
// client announces). Main thread.
namespace taskediting {

constexpr double kFailureSeconds = 1.0;
constexpr std::size_t kMaxPictures = 8;
constexpr std::size_t kMaxFiles = 8;
constexpr int kDueDateMinuteInterval = 15;

using Saved = std::function<void(const std::shared_ptr<QRBTask>& saved)>;
using Failed = std::function<void(const std::string& message)>;

// Sends the copy with the project client behind an activity indicator on the
// view (the app window's counted one without a view). A failure shows its
// message for a second; without network the unreachable-network toast shows
// instead, since the message box keeps the offline text to itself.
void saveEditedTask(const std::shared_ptr<QRBTask>& copy, const std::shared_ptr<platform::View>& hudView, Saved onSaved,
                    Failed onFailed = nullptr);
// The failure's message as saveEditedTask shows it.
void showSaveFailure(const std::string& message);

// --- Due dates ---
// The moment with its minutes rounded down to the step in the shared
// calendar; seconds are kept.
double roundedToMinuteInterval(double secondsSince1970, int minuteInterval = kDueDateMinuteInterval);
// Whole seconds times 1000, as the service keeps due dates.
std::string dueDateValue(double secondsSince1970);
// "yyyy年M月d日 HH:mm" of the rounded moment.
std::string dueDateTitle(double secondsSince1970);
// The moment a millisecond text names, whole seconds; none for an empty or
// unreadable text.
std::optional<double> momentOfDueDate(const std::string& milliseconds);

// --- Mentions ---
// The editor's mentions first, then the earlier ones, each contact once.
Contact::List mentionsFirst(const Contact::List& editorMentions, const Contact::List& earlier);

// --- Pictures ---
struct PictureUploads {
    Json images = Json::array();  // the task's list with every uploaded "url" appended
    std::size_t failed = 0;       // pictures that did not go up
};
// The upload results appended to the task's pictures; results without a
// "url" and pictures never sent count as failed.
PictureUploads appendUploadedPictures(const Json& images, const Json& results, std::size_t notSent);
// "%zu张图片上传失败" for the count.
std::string picturesFailedText(std::size_t failed);

// --- Sub-tasks ---
struct SubtaskSummary {
    std::size_t count = 0;
    std::size_t completed = 0;
    double progress = 0;  // completed / count, 0 without sub-tasks
};
SubtaskSummary summaryOfSubtasks(const QRBTask& task);

} // namespace taskediting

/*
 * Holds the shared steps of editing a task: saving it behind an indicator, converting due dates
 * between seconds and millisecond text, merging mentioned contacts, collecting uploaded pictures
 * and summing up subtasks. Apart from the two functions that save and report a failure, these are
 * plain calculations that return a new value and leave their input unchanged.
 */
#include "tasks/TaskEditing.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/QRBTask.h"

namespace taskediting {

void showSaveFailure(const std::string& message)
{
    if (message == AlertBox::kOfflineText)
        AlertBox::showMessage(kNetworkPoorRetryLater, 1.5);
    else
        AlertBox::showMessage(message, kFailureSeconds);
}

void saveEditedTask(const std::shared_ptr<QRBTask>& copy, const std::shared_ptr<platform::View>& hudView, Saved onSaved,
                    Failed onFailed)
{
    if (hudView)
        showHudInView(hudView);
    else
        showGlobalLoading();
    // The closure holds the same hudView that chose the indicator above, so the matching one is
    // hidden on success and on failure. It is hidden before any message or callback.
    KVDProjectManager::sharedManager().editTask(copy,
        [hudView, onSaved = std::move(onSaved), onFailed = std::move(onFailed)](
            const std::shared_ptr<QRBTask>& saved, const KVDProjectManager::Message& message, StatusKind) {
            if (hudView)
                hideHudInView(hudView);
            else
                hideGlobalLoading();
            if (message) {
                showSaveFailure(*message);
                if (onFailed)
                    onFailed(*message);
                return;
            }
            if (onSaved)
                onSaved(saved);
        });
}

double roundedToMinuteInterval(double seconds, int interval)
{
    if (interval <= 0)
        return seconds;
    // Rounds down within the hour and keeps the seconds. At minute 47 with an interval of 30 this
    // adds (30 - 47) * 60 = -1020 seconds and lands on minute 30. The guard above also prevents a
    // division by zero.
    const int minute = Calendar::defaultCalendar().components(seconds).minute;
    return seconds + double((minute / interval) * interval - minute) * 60;
}

std::string dueDateValue(double seconds)
{
    char text[32];
    // The fraction is dropped before multiplying, so 1700000000.9 gives "1700000000000". No
    // rounding to the minute interval happens here; dueDateTitle does that for its text only.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::floor(seconds)) * 1000);
    return text;
}

std::string dueDateTitle(double seconds)
{
    return formatedDateStringStyle01(dueDateValue(roundedToMinuteInterval(seconds)));
}

std::optional<double> momentOfDueDate(const std::string& milliseconds)
{
    if (milliseconds.empty())
        return std::nullopt;
    long long value = 0;
    std::size_t used = 0;
    try {
        // stoll throws on text without a leading number and on values out of range, and both end
        // as no date.
        value = std::stoll(milliseconds, &used);
    } catch (...) {
        return std::nullopt;
    }
    if (used == 0)
        return std::nullopt;
    return double(value / 1000);
}

Contact::List mentionsFirst(const Contact::List& editorMentions, const Contact::List& earlier)
{
    Contact::List out;
    auto add = [&out](const std::shared_ptr<Contact>& contact) {
        if (!contact)
            return;
        // Contacts are compared by value and the first one wins. Editor mentions A, B and earlier
        // ones B, C give A, B, C, with the editor's own B kept.
        for (const auto& kept : out)
            if (*kept == *contact)
                return;
        out.push_back(contact);
    };
    for (const auto& contact : editorMentions)
        add(contact);
    for (const auto& contact : earlier)
        add(contact);
    return out;
}

PictureUploads appendUploadedPictures(const Json& images, const Json& results, std::size_t notSent)
{
    PictureUploads out;
    if (images.is_array())
        out.images = images;
    // Pictures that were never sent count as failed from the start. With 2 not sent and 3 results,
    // one of them lacking a usable url, two urls are appended and failed is 3.
    out.failed = notSent;
    if (!results.is_array())
        return out;
    for (const auto& item : results) {
        // The contains test must come first, because operator[] on a const JSON object requires
        // the key to exist.
        const auto* url = item.is_object() && item.contains("url") ? &item["url"] : nullptr;
        if (url && url->is_string() && !url->get<std::string>().empty())
            out.images.push_back(*url);
        else
            ++out.failed;
    }
    return out;
}

std::string picturesFailedText(std::size_t failed)
{
    return std::to_string(failed) + "张图片上传失败";
}

SubtaskSummary summaryOfSubtasks(const QRBTask& task)
{
    SubtaskSummary summary;
    if (!task.subTasks())
        return summary;
    for (const auto& sub : *task.subTasks()) {
        if (!sub)
            continue;
        ++summary.count;
        if (sub->status() == QRBTask::kStatusCompleted)
            ++summary.completed;
    }
    // Null entries are not counted, so one completed among three real subtasks gives 1/3. Without
    // subtasks the division is skipped and progress keeps its initial value.
    if (summary.count)
        summary.progress = double(summary.completed) / double(summary.count);
    return summary;
}

} // namespace taskediting

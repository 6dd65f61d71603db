/*
 * Converts an upload task to and from a JSON dictionary and works out its speed. Counts, sizes and
 * times travel as decimal text, while flags and the index are stored as plain JSON values. Dates
 * are seconds in memory and milliseconds in the dictionary, so fractions of a second do not
 * survive a round trip.
 */
#include "files/UploadTask.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"

namespace {

// Milliseconds as the stored form has always written them: whole seconds
// followed by "000".
std::string millisecondsText(double seconds)
{
    char text[48];
    // Rounds to whole seconds, then appends the zeros as text: 1700000000.6 becomes
    // "1700000001000".
    std::snprintf(text, sizeof text, "%.0f000", std::round(seconds));
    return text;
}

double secondsFromMillisecondsText(const std::string& text)
{
    // The division is done on integers, so leftover milliseconds are dropped: "1700000000999"
    // gives 1700000000.
    return static_cast<double>(longLongValue(text) / 1000);
}

} // namespace

UploadTask UploadTask::UploadTaskWithDic(const Json& dict)
{
    UploadTask task;
    task.sentCount_ = longLongValue(jsonStringAtPath(dict, "sendCount"));
    task.chunkSize_ = longLongValue(jsonStringAtPath(dict, "chunkSize"));
    task.fileSize_ = longLongValue(jsonStringAtPath(dict, "fileSize"));
    task.fileModifiedTime_ = longLongValue(jsonStringAtPath(dict, "fileModifiedAt"));
    task.isFinished_ = jsonIntegerAtPath(dict, "isFinished", 0) != 0;
    task.isRun_ = jsonIntegerAtPath(dict, "isRun", 0) != 0;
    // The fallback here is 1, unlike the two flags above, so a dictionary without this key yields
    // a paused task.
    task.isPause_ = jsonIntegerAtPath(dict, "isPause", 1) != 0;
    task.uploadDate_ = secondsFromMillisecondsText(jsonStringAtPath(dict, "uploadDate"));
    task.uploadCompleteDate_ = secondsFromMillisecondsText(jsonStringAtPath(dict, "completeDate"));
    task.fileLocalPath_ = jsonStringAtPath(dict, "fileLocalPath");
    task.fileRemotePath_ = jsonStringAtPath(dict, "fileRemotePath");
    task.fileName_ = jsonStringAtPath(dict, "fileName");
    task.fileId_ = jsonStringAtPath(dict, "fileId");
    task.index_ = jsonIntegerAtPath(dict, "index", 0);
    return task;
}

Json UploadTask::DicFromUploadTask(const UploadTask& task)
{
    Json dict = Json::object();
    dict["sendCount"] = std::to_string(task.sentCount_);
    dict["chunkSize"] = std::to_string(task.chunkSize_);
    // Derived on writing and not read back by UploadTaskWithDic, since speed() recomputes it from
    // the dates and chunk size.
    dict["speed"] = std::to_string(task.speed());
    dict["fileSize"] = std::to_string(task.fileSize_);
    dict["fileModifiedAt"] = std::to_string(task.fileModifiedTime_);
    dict["isFinished"] = task.isFinished_;
    dict["isRun"] = task.isRun_;
    dict["isPause"] = task.isPause_;
    // An unset date leaves its key out altogether.
    if (task.uploadDate_)
        dict["uploadDate"] = millisecondsText(*task.uploadDate_);
    if (task.uploadCompleteDate_)
        dict["completeDate"] = millisecondsText(*task.uploadCompleteDate_);
    dict["fileLocalPath"] = task.fileLocalPath_;
    dict["fileRemotePath"] = task.fileRemotePath_;
    dict["fileName"] = task.fileName_;
    dict["fileId"] = task.fileId_;
    dict["index"] = task.index_;
    return dict;
}

std::int64_t UploadTask::speed() const
{
    if (!uploadDate_ || !uploadCompleteDate_)
        return 0;
    const double seconds = *uploadCompleteDate_ - *uploadDate_;
    // Written as a negation so that NaN is rejected along with zero and negative spans, before the
    // division. A chunk of 1048576 over 4 seconds gives 262144 per second, with any fraction cut
    // off.
    if (!(seconds > 0))
        return 0;
    return static_cast<std::int64_t>(static_cast<double>(chunkSize_) / seconds);
}

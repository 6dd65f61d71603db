/*
 * Checks how the state of an upload is turned into stored JSON and read back, and how its speed is
 * derived. Dates are seconds in the task but strings of milliseconds in the store, and missing
 * values fall back to a state that lets the upload go on.
 */
#include "files/UploadTask.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(UploadTaskTest, MissingFlagsReadAsUnfinishedPausedAndNotRunning)
{
    const UploadTask task = UploadTask::UploadTaskWithDic(Json::object());
    EXPECT_FALSE(task.isFinished()) << "a state read as finished would end its upload silently";
    EXPECT_TRUE(task.isPause());
    EXPECT_FALSE(task.isRun());
    EXPECT_EQ(task.fileId(), "");
    EXPECT_EQ(task.sentCount(), 0);
    EXPECT_EQ(task.uploadDate(), 0.0);

    // A null value has to be accepted like an empty object and must not read as finished.
    const UploadTask fromNothing = UploadTask::UploadTaskWithDic(nullptr);
    EXPECT_FALSE(fromNothing.isFinished());

    const UploadTask fresh;
    EXPECT_FALSE(fresh.isFinished()) << "a new record has not been sent yet";
}

TEST(UploadTaskTest, ReadsTheStoredKeys)
{
    // The sent count comes from "sendCount", so 512000 wins over the 7 under "sentCount". The
    // string "0" must read as false although it is not empty.
    const UploadTask task = UploadTask::UploadTaskWithDic(
        { { "sendCount", "512000" }, { "sentCount", "7" }, { "isFinished", "0" }, { "index", 4 },
          { "uploadDate", "1500000000000" } });
    EXPECT_EQ(task.sentCount(), 512000);
    EXPECT_FALSE(task.isFinished());
    EXPECT_EQ(task.index(), 4);
    EXPECT_EQ(task.uploadDate(), 1500000000.0);
}

TEST(UploadTaskTest, SurvivesARoundTripToTheSecond)
{
    UploadTask task;
    task.setSentCount(102400);
    task.setIndex(1);
    task.setChunkSize(51200);
    task.setFileSize(300000);
    task.setFileModifiedTime(1234567);
    task.setFileLocalPath("/docs/报告.pdf");
    task.setFileRemotePath("http://f/1");
    task.setFileName("报告.pdf");
    task.setFileId("F9");
    task.setIsRun(true);
    // The fraction is lost on the way: 1700000000.4 is stored as 1700000000000 and comes back as
    // 1700000000.0.
    task.setUploadDate(1700000000.4);
    task.setUploadCompleteDate(1700000002.4);

    const Json stored = UploadTask::DicFromUploadTask(task);
    EXPECT_EQ(stored["sendCount"], "102400");
    EXPECT_EQ(stored["uploadDate"], "1700000000000");
    const UploadTask back = UploadTask::UploadTaskWithDic(stored);
    EXPECT_EQ(back.sentCount(), 102400);
    EXPECT_EQ(back.index(), 1);
    EXPECT_EQ(back.chunkSize(), 51200);
    EXPECT_EQ(back.fileSize(), 300000);
    EXPECT_EQ(back.fileModifiedTime(), 1234567);
    EXPECT_EQ(back.fileLocalPath(), "/docs/报告.pdf");
    EXPECT_EQ(back.fileRemotePath(), "http://f/1");
    EXPECT_EQ(back.fileName(), "报告.pdf");
    EXPECT_EQ(back.fileId(), "F9");
    EXPECT_FALSE(back.isFinished());
    EXPECT_TRUE(back.isRun());
    // A missing pause flag would read as paused, so this also shows that a running task does not
    // come back as paused.
    EXPECT_FALSE(back.isPause());
    EXPECT_EQ(back.uploadDate(), 1700000000.0);
    EXPECT_EQ(back.uploadCompleteDate(), 1700000002.0);
}

TEST(UploadTaskTest, SpeedIsTheChunkSizeOverTheChunkTime)
{
    struct Case {
        std::optional<double> start, end;
        // 51200 bytes in 2 seconds give 25600, and in half a second 102400. No time passed, an end
        // before the start and a missing start all give 0, which also avoids a division by zero.
        std::int64_t speed;
    } cases[] = { { 100, 102, 25600 }, { 100, 100, 0 }, { 100, 99, 0 }, { {}, 102, 0 }, { 100, 100.5, 102400 } };
    for (const auto& c : cases) {
        UploadTask task;
        task.setChunkSize(51200);
        task.setUploadDate(c.start);
        task.setUploadCompleteDate(c.end);
        EXPECT_EQ(task.speed(), c.speed);
    }
}

} // namespace

#pragma once
#include <atomic>
#include <memory>
#include <string>

class XWRecordBufferList;
class XWVolumeDelegate;

// Encodes one recording: takes its captured buffers in order, reports the
// volume of each, writes them to the MP3 file with an encoder of its own, and
// once the recording has stopped and every buffer is written reports the
// duration on the main thread.
class XWMp3EncodeOperation {
public:
    static constexpr double kSampleRate = 8000;

    XWMp3EncodeOperation() = default;
    XWMp3EncodeOperation(const XWMp3EncodeOperation&) = delete;
    XWMp3EncodeOperation& operator=(const XWMp3EncodeOperation&) = delete;

    // The encoding; returns when the recording is complete.
    void main();

    // Setting it also tells a waiting encoder that no more buffers will come.
    void setSetToStopped(bool stopped);
    bool setToStopped() const { return setToStopped_.load(); }
    void setRecordQueue(std::shared_ptr<XWRecordBufferList> list) { recordQueue_ = std::move(list); }
    const std::shared_ptr<XWRecordBufferList>& recordQueue() const { return recordQueue_; }
    void setCurrentMp3File(std::string path) { currentMp3File_ = std::move(path); }
    const std::string& currentMp3File() const { return currentMp3File_; }
    void setDelegate(std::weak_ptr<XWVolumeDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<XWVolumeDelegate> delegate() const { return delegate_; }
    bool isFinished() const { return finished_.load(); }

    // A file in Documents named after the current date ("2026-03-02 09:00:00
    // +0000.mp3").
    static std::string defaultMp3File();

private:
    std::atomic<bool> setToStopped_ { false };
    std::shared_ptr<XWRecordBufferList> recordQueue_;
    std::string currentMp3File_;
    std::weak_ptr<XWVolumeDelegate> delegate_;
    std::atomic<bool> finished_ { false };
};

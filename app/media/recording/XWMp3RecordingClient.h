#pragma once
#include <memory>
#include <string>

#include "media/recording/XWRecorder.h"

namespace platform {
class DispatchQueue;
}
class XWMp3EncodeOperation;
class XWRecordBufferList;
class XWVolumeDelegate;

// Records the microphone to an MP3 file while the user holds the record
// button: start, stop, then wait for the delegate's XWRecordDidFinish, after
// which the file is complete. Main thread.
class XWMp3RecordingClient {
public:
    static XWMp3RecordingClient& sharedClient();

    XWMp3RecordingClient();
    // Stops a recording under way and waits for its file.
    ~XWMp3RecordingClient();
    XWMp3RecordingClient(const XWMp3RecordingClient&) = delete;
    XWMp3RecordingClient& operator=(const XWMp3RecordingClient&) = delete;

    // Ignored while recording.
    void start();
    // Ignored when not recording.
    void stop();
    bool isRecording() const { return bRecording_; }

    // Where the next recording goes; empty for a file in Documents named
    // after the date.
    void setCurrentMp3File(std::string path) { currentMp3File_ = std::move(path); }
    const std::string& currentMp3File() const { return currentMp3File_; }
    // The file the current or last recording writes, the date-named one
    // included.
    const std::string& recordingMp3File() const { return recordingMp3File_; }
    void setDelegate(std::weak_ptr<XWVolumeDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<XWVolumeDelegate> delegate() const { return delegate_; }

    XWRecorder& recorder() { return recorder_; }
    // The buffers of the current or last recording.
    const std::shared_ptr<XWRecordBufferList>& recordingQueue() const { return recordingQueue_; }
    const std::shared_ptr<XWMp3EncodeOperation>& encodeOperation() const { return encodeOperation_; }

private:
    std::string freshDefaultFile() const;

    XWRecorder recorder_;
    std::shared_ptr<XWRecordBufferList> recordingQueue_;
    std::shared_ptr<XWMp3EncodeOperation> encodeOperation_;
    std::shared_ptr<platform::DispatchQueue> opetaionQueue_;
    bool bRecording_ = false;
    std::string currentMp3File_;
    std::string recordingMp3File_;
    std::weak_ptr<XWVolumeDelegate> delegate_;
};

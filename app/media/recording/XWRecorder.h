#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/devices/AudioInputQueue.h"
#include "platform/devices/AudioTypes.h"

class XWRecordBufferList;

// Captures the microphone as 16-bit mono linear PCM at 8000 samples a second
// in buffers of 0.1 s, appending each filled buffer to the record queue.
class XWRecorder {
public:
    static constexpr double kSampleRate = 8000;
    static constexpr std::uint32_t kBufferBytes = 1600;
    static constexpr int kBufferCount = 3;

    // Sets the audio session up.
    XWRecorder();
    ~XWRecorder();
    XWRecorder(const XWRecorder&) = delete;
    XWRecorder& operator=(const XWRecorder&) = delete;

    void setupAudioFormat(std::uint32_t formatId, double sampleRate);
    void startRecording();
    void stopRecording();

    bool isRecording() const { return isRecording_.load(); }
    void setIsRecording(bool recording) { isRecording_.store(recording); }
    // The list a recording appends to; taken when the recording starts.
    const std::shared_ptr<XWRecordBufferList>& recordQueue() const { return recordQueue_; }
    void setRecordQueue(std::shared_ptr<XWRecordBufferList> list) { recordQueue_ = std::move(list); }
    const platform::AudioStreamDescription& recordFormat() const { return recordFormat_; }

private:
    std::unique_ptr<platform::AudioInputQueue> audioQueue_;
    std::array<platform::AudioQueueBuffer*, kBufferCount> audioBuffers_ {};
    platform::AudioStreamDescription recordFormat_;
    std::atomic<bool> isRecording_ { false };
    std::shared_ptr<XWRecordBufferList> recordQueue_;
};

/*
 * Opens an input queue for each recording and copies what it delivers into that recording's buffer
 * list. startRecording sets up the session and format, hands the queue its buffers and starts it;
 * the callback then appends the samples and gives each buffer back for refilling. stopRecording
 * drops the queue, and a new start is ignored until it has.
 */
#include "media/recording/XWRecorder.h"

#include "media/recording/XWRecordBufferList.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/Log.h"

using namespace platform;

XWRecorder::XWRecorder()
{
    AudioSession::shared().initialize();
}

XWRecorder::~XWRecorder()
{
    stopRecording();
}

void XWRecorder::setupAudioFormat(std::uint32_t formatId, double sampleRate)
{
    recordFormat_ = AudioStreamDescription {};
    recordFormat_.sampleRate = sampleRate;
    recordFormat_.channelsPerFrame = AudioSession::shared().currentHardwareInputNumberChannels();
    recordFormat_.formatID = formatId;
    if (formatId == kAudioFormatLinearPCM) {
        recordFormat_.formatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
        recordFormat_.bytesPerPacket = 2;
        recordFormat_.framesPerPacket = 1;
        recordFormat_.bytesPerFrame = 2;
        // Replaces the hardware's channel count set above, which stays only for other formats. One
        // channel of 16 bits makes the 2 bytes per frame.
        recordFormat_.channelsPerFrame = 1;
        recordFormat_.bitsPerChannel = 16;
    }
}

void XWRecorder::startRecording()
{
    if (audioQueue_)
        return;
    auto& session = AudioSession::shared();
    session.setActive(true);
    session.setCategory(AudioSession::Category::PlayAndRecord);
    setupAudioFormat(kAudioFormatLinearPCM, kSampleRate);

    // The callback holds this recording's list, whatever list the next
    // recording brings.
    auto list = recordQueue_;
    AudioStatus status = AudioInputQueue::create(recordFormat_,
        [this, list](AudioInputQueue& queue, AudioQueueBuffer* buffer, std::uint32_t packets) {
            if (!isRecording_.load() || packets == 0 || !list)
                return;
            const auto* samples = reinterpret_cast<const std::int16_t*>(buffer->audioData.data());
            // Copies the samples, since the queue overwrites the buffer once it is enqueued again.
            // A full buffer of 1600 bytes gives 800 samples, 0.1 s at 8000 a second.
            list->append(XWRecordBufferList::Buffer(samples, samples + buffer->audioDataByteSize / 2));
            queue.enqueueBuffer(buffer);
        },
        audioQueue_);
    if (status != kAudioNoError) {
        Log::error("XWRecorder", "cannot open the microphone ({})", audioStatusText(status));
        return;
    }
    for (auto& buffer : audioBuffers_) {
        audioQueue_->allocateBuffer(kBufferBytes, buffer);
        audioQueue_->enqueueBuffer(buffer);
    }
    // Set before the queue starts, because the callback drops whatever arrives while this is
    // false.
    isRecording_.store(true);
    audioQueue_->start();
}

void XWRecorder::stopRecording()
{
    if (!audioQueue_)
        return;
    // The queue stops first, so that a buffer it is handing back still
    // reaches the list: once this returns, nothing more is appended.
    audioQueue_->stop(true);
    isRecording_.store(false);
    audioQueue_.reset();
    audioBuffers_.fill(nullptr);
}

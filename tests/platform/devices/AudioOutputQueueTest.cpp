/*
 * Plays filled buffers into a Speaker that records each played block with its bytes and volume. A
 * test creates a queue, allocates and fills buffers, enqueues and starts them; the queue hands
 * buffers back through a callback on its own thread and reports starting and stopping to a
 * listener. Both kinds of stop are tried, as are refused input and disposal from the callback. The
 * Speaker's record and speed are shared by the whole process, so the fixture sets them before each
 * test and restores them afterwards.
 */
#include "platform/devices/AudioOutputQueue.h"
#include "platform/devices/Speaker.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using namespace platform;

namespace {

class AudioOutputQueueTest : public ::testing::Test {
protected:
    AudioOutputQueueTest()
    {
        Speaker::clearPlayed();
        Speaker::setSpeed(0);
    }
    ~AudioOutputQueueTest() override
    {
        Speaker::setSpeed(1);
        Speaker::clearPlayed();
    }

    // The caller must keep samples * 2 within the size it allocated, since the copy does not
    // check. 800 samples need 1600 bytes, and audioDataByteSize then says how much of the buffer
    // holds sound.
    static void fill(AudioQueueBuffer* buffer, std::int16_t value, std::uint32_t samples)
    {
        std::vector<std::int16_t> s(samples, value);
        std::memcpy(buffer->audioData.data(), s.data(), samples * 2);
        buffer->audioDataByteSize = samples * 2;
    }

    // fill() gives a whole buffer one value, so the first sample is enough to tell which buffer a
    // block came from. A block must hold at least one sample, as the first is read unchecked.
    static std::vector<std::int16_t> firstSamples()
    {
        std::vector<std::int16_t> out;
        for (const auto& p : Speaker::played())
            out.push_back(reinterpret_cast<const std::int16_t*>(p.bytes.data())[0]);
        return out;
    }
};

TEST_F(AudioOutputQueueTest, PlaysBuffersInOrderThenStopsOnceDrained)
{
    struct Seen {
        std::mutex m;
        int handedBack = 0;
        bool onMain = false;
        // A history and not just the latest state, so the order of start and stop can be checked.
        std::vector<bool> running;
    };
    auto seen = std::make_shared<Seen>();
    std::unique_ptr<AudioOutputQueue> queue;
    ASSERT_EQ(AudioOutputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [seen](AudioOutputQueue&, AudioQueueBuffer*) {
                      std::lock_guard lock(seen->m);
                      ++seen->handedBack;
                      seen->onMain = seen->onMain || RunLoop::isMainThread();
                  },
                  queue),
        kAudioNoError);
    // Set before start(), so that the change to running is heard too. The listener gets no value
    // and has to ask the queue.
    queue->setRunningListener([seen](AudioOutputQueue& q) {
        std::lock_guard lock(seen->m);
        seen->running.push_back(q.isRunning());
    });
    queue->setVolume(0.25f);
    for (std::int16_t v : { 1, 2, 3 }) {
        AudioQueueBuffer* buffer = nullptr;
        ASSERT_EQ(queue->allocateBuffer(1600, buffer), kAudioNoError);
        fill(buffer, v, 800);
        ASSERT_EQ(queue->enqueueBuffer(buffer), kAudioNoError);
    }
    queue->start();
    // Called straight after start(), yet all three buffers are expected to play: false means stop
    // once what is enqueued has drained.
    queue->stop(false);
    ASSERT_TRUE(testsupport::runUntil([&] {
        std::lock_guard lock(seen->m);
        // One entry for the start and one for the stop after draining; waiting for fewer could end
        // before the last block is out.
        return seen->running.size() == 2;
    }));
    // Disposed of before the checks, which read the record without its lock.
    queue.reset();
    EXPECT_EQ(firstSamples(), (std::vector<std::int16_t> { 1, 2, 3 }));
    for (const auto& p : Speaker::played()) {
        EXPECT_EQ(p.bytes.size(), 1600u);
        EXPECT_FLOAT_EQ(p.volume, 0.25f);
    }
    EXPECT_EQ(seen->handedBack, 3);
    EXPECT_FALSE(seen->onMain);
    EXPECT_EQ(seen->running, (std::vector<bool> { true, false }));
}

TEST_F(AudioOutputQueueTest, ImmediateStopDropsWhatIsEnqueued)
{
    // Real time, so that most of the sound is still waiting when it stops.
    Speaker::setSpeed(1);
    std::atomic<int> handedBack { 0 };
    std::unique_ptr<AudioOutputQueue> queue;
    ASSERT_EQ(AudioOutputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [&](AudioOutputQueue&, AudioQueueBuffer*) { handedBack.fetch_add(1); }, queue),
        kAudioNoError);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        // 16000 bytes are 8000 samples, one second each, so three seconds of sound are waiting
        // when the immediate stop comes.
        queue->allocateBuffer(16000, buffer);
        fill(buffer, 9, 8000);
        queue->enqueueBuffer(buffer);
    }
    queue->start();
    queue->stop(true);
    EXPECT_FALSE(queue->isRunning());
    // A second run that stops only once drained shows that the queue was really emptied: buffers
    // left from the first run would play now and appear in the Speaker's record.
    queue->start();
    queue->stop(false);
    EXPECT_TRUE(testsupport::runUntil([&] { return !queue->isRunning(); }));
    queue.reset();
    EXPECT_TRUE(Speaker::played().empty());
    // Dropped buffers do not go through the callback, so code that counts on getting each buffer
    // back cannot rely on it after an immediate stop.
    EXPECT_EQ(handedBack.load(), 0);
}

TEST_F(AudioOutputQueueTest, RefusesBuffersItDidNotMakeAndFormatsItCannotPlay)
{
    std::unique_ptr<AudioOutputQueue> queue;
    AudioStreamDescription mp3;
    mp3.sampleRate = 8000;
    mp3.formatID = fourCharCode(".mp3");
    mp3.channelsPerFrame = 1;
    EXPECT_EQ(AudioOutputQueue::create(mp3, [](AudioOutputQueue&, AudioQueueBuffer*) { }, queue),
        kAudioFormatUnsupportedDataFormatError);
    ASSERT_EQ(AudioOutputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [](AudioOutputQueue&, AudioQueueBuffer*) { }, queue),
        kAudioNoError);
    // Built by the test and not by allocateBuffer, so the queue does not know it and answers with
    // an error.
    AudioQueueBuffer stranger;
    EXPECT_EQ(queue->enqueueBuffer(&stranger), kAudioQueueInvalidBufferError);
    EXPECT_EQ(queue->setVolume(1.5f), kAudioQueueInvalidParameterError);
    EXPECT_FLOAT_EQ(queue->volume(), 1.0f);
}

TEST_F(AudioOutputQueueTest, DisposalFromItsOwnCallbackIsReportedAndDoesNotHang)
{
    // Capturing starts before the queue exists, so the message written during disposal is caught.
    Log::Capture log;
    std::unique_ptr<AudioOutputQueue> queue;
    std::atomic<bool> disposed { false };
    ASSERT_EQ(AudioOutputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [&](AudioOutputQueue&, AudioQueueBuffer*) {
                      // The destructor runs on the callback thread here, and a thread cannot wait
                      // for its own end. The flag is set after the reset returns, so reaching it
                      // rules out a hang and means the disposal's message can be looked for.
                      queue.reset();
                      disposed.store(true);
                  },
                  queue),
        kAudioNoError);
    AudioQueueBuffer* buffer = nullptr;
    queue->allocateBuffer(160, buffer);
    fill(buffer, 1, 80);
    queue->enqueueBuffer(buffer);
    queue->start();
    ASSERT_TRUE(testsupport::runUntil([&] { return disposed.load(); }));
    EXPECT_NE(log.text().find("disposed of from its own callback thread"), std::string::npos);
}

} // namespace

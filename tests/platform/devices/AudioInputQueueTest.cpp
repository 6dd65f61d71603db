/*
 * Records from a simulated microphone whose source is a tape of known samples. A test creates a
 * queue with a callback, allocates and enqueues buffers, starts the queue and waits in runUntil
 * until the callback has seen enough. The callback runs on the queue's own thread, so what it
 * shares with the test sits behind a mutex or in atomics. Refused formats, stopping and disposal
 * from inside the callback are covered as well.
 */
#include "platform/devices/AudioInputQueue.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/PcmTape.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

using namespace platform;

namespace {

class AudioInputQueueTest : public ::testing::Test {
protected:
    // The source is set through a static call and would otherwise stay in place for the next test.
    ~AudioInputQueueTest() override { Microphone::setSource(nullptr); }

    // What the callback saw, in order.
    struct Heard {
        std::mutex m;
        std::vector<std::int16_t> samples;
        std::vector<std::uint32_t> packets;
        bool onMainThread = false;
    };

    static std::vector<std::int16_t> ramp(std::size_t n)
    {
        std::vector<std::int16_t> s(n);
        // Values climb by one from -1000, so 2500 samples end at 1499 without a repeat. A lost,
        // doubled or swapped block then breaks the comparison.
        std::iota(s.begin(), s.end(), std::int16_t { -1000 });
        return s;
    }
};

TEST_F(AudioInputQueueTest, FillsEnqueuedBuffersFromTheMicrophoneInOrderOnItsOwnThread)
{
    auto tape = PcmTape::create(ramp(2500));
    Microphone::setSource(tape->source());
    // The callback holds its own reference, so the record lives as long as the callback does, even
    // if an assertion leaves the test early.
    auto heard = std::make_shared<Heard>();
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [heard](AudioInputQueue& q, AudioQueueBuffer* buffer, std::uint32_t packets) {
                      std::lock_guard lock(heard->m);
                      // Once true it stays true, so a single call on the main thread is enough to
                      // fail the test.
                      heard->onMainThread = heard->onMainThread || RunLoop::isMainThread();
                      auto* s = reinterpret_cast<const std::int16_t*>(buffer->audioData.data());
                      heard->samples.insert(heard->samples.end(), s, s + buffer->audioDataByteSize / 2);
                      heard->packets.push_back(packets);
                      // An empty buffer means the tape has run out. Enqueuing it again would
                      // invite further empty hand-backs, and the exact list of seven below would
                      // no longer hold.
                      if (packets > 0)
                          q.enqueueBuffer(buffer);
                  },
                  queue),
        kAudioNoError);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        // 1600 bytes hold 800 samples, so the 2500 on the tape arrive as 800, 800, 800 and 100.
        ASSERT_EQ(queue->allocateBuffer(1600, buffer), kAudioNoError);
        ASSERT_EQ(queue->enqueueBuffer(buffer), kAudioNoError);
    }
    ASSERT_EQ(queue->start(), kAudioNoError);
    // Three full buffers, one of 100 samples, then one empty hand-back for
    // each of the three buffers, which are not enqueued again.
    ASSERT_TRUE(testsupport::runUntil([&] {
        std::lock_guard lock(heard->m);
        return heard->packets.size() >= 7;
    }));
    // Stopping and disposing come before the checks because those read the record without taking
    // its lock.
    queue->stop(true);
    queue.reset();
    EXPECT_EQ(heard->samples, ramp(2500));
    EXPECT_EQ(heard->packets, (std::vector<std::uint32_t> { 800, 800, 800, 100, 0, 0, 0 }));
    EXPECT_FALSE(heard->onMainThread);
}

TEST_F(AudioInputQueueTest, OffersOnlySixteenBitMonoLinearPcm)
{
    auto stereo = AudioStreamDescription::linearPcm16(8000, 2);
    auto eightBit = AudioStreamDescription::linearPcm16(8000, 1);
    eightBit.bitsPerChannel = 8;
    // The sizes are changed along with the bit depth, so the description agrees with itself and is
    // refused for being 8 bit, not for being contradictory.
    eightBit.bytesPerFrame = eightBit.bytesPerPacket = 1;
    auto floats = AudioStreamDescription::linearPcm16(8000, 1);
    floats.formatFlags = kAudioFormatFlagIsFloat;
    AudioStreamDescription empty;
    for (const auto& format : { stereo, eightBit, floats, empty }) {
        std::unique_ptr<AudioInputQueue> queue;
        EXPECT_EQ(AudioInputQueue::create(format, [](AudioInputQueue&, AudioQueueBuffer*, std::uint32_t) { }, queue),
            kAudioFormatUnsupportedDataFormatError);
        EXPECT_FALSE(queue);
    }
}

TEST_F(AudioInputQueueTest, NothingArrivesAfterStopReturns)
{
    // A long tape and buffers always enqueued again: the queue is busy when
    // it is stopped.
    Microphone::setSource(PcmTape::create(std::vector<std::int16_t>(80000, 7))->source());
    // These atomics are declared before the queue and so are destroyed after it, which keeps the
    // callback's references valid.
    std::atomic<bool> stopped { false };
    std::atomic<int> late { 0 };
    std::atomic<int> delivered { 0 };
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [&](AudioInputQueue& q, AudioQueueBuffer* buffer, std::uint32_t) {
                      if (stopped.load())
                          late.fetch_add(1);
                      delivered.fetch_add(1);
                      q.enqueueBuffer(buffer);
                  },
                  queue),
        kAudioNoError);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        queue->allocateBuffer(160, buffer);
        queue->enqueueBuffer(buffer);
    }
    queue->start();
    ASSERT_TRUE(testsupport::runUntil([&] { return delivered.load() >= 50; }));
    queue->stop(true);
    // Set only after stop() has returned, so a callback that was still finishing during the stop
    // is not counted as late.
    stopped.store(true);
    EXPECT_FALSE(queue->isRunning());
    queue.reset();
    EXPECT_EQ(late.load(), 0);
}

TEST_F(AudioInputQueueTest, CanBeDisposedOfFromItsOwnCallback)
{
    Microphone::setSource(PcmTape::create(std::vector<std::int16_t>(800, 1))->source());
    std::unique_ptr<AudioInputQueue> queue;
    std::atomic<bool> disposed { false };
    ASSERT_EQ(AudioInputQueue::create(AudioStreamDescription::linearPcm16(8000, 1),
                  [&](AudioInputQueue&, AudioQueueBuffer*, std::uint32_t) {
                      queue.reset();
                      // Reached only when the reset has returned, so seeing the flag shows that
                      // disposal did not wait for the very thread it was running on.
                      disposed.store(true);
                  },
                  queue),
        kAudioNoError);
    AudioQueueBuffer* buffer = nullptr;
    queue->allocateBuffer(1600, buffer);
    queue->enqueueBuffer(buffer);
    queue->start();
    EXPECT_TRUE(testsupport::runUntil([&] { return disposed.load(); }));
}

} // namespace

/*
 * Checks MP3 recording from end to end: known samples are played into the microphone, the client
 * encodes them to a file in the sandbox, and the file is decoded again to compare length and
 * pitch. The sound has 8000 samples a second and is reported in buffers of 800, so one buffer is a
 * tenth of a second. Encoding runs on its own thread, so a test lets its tape play out, stops the
 * client and then waits for the delegate's duration before it looks at the file. The last test
 * takes the buffer list between those threads by itself.
 */
#include "media/recording/XWMp3RecordingClient.h"
#include "media/recording/XWRecordBufferList.h"
#include "media/recording/XWVolumeDelegate.h"

#include "platform/devices/AudioFile.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/PcmTape.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <numbers>
#include <vector>

using platform::AudioFile;
using platform::Microphone;
using platform::PcmTape;
using testsupport::runUntil;

namespace {

// Keeps what the client reports. Volumes are written on the encoder's thread while a test may be
// reading them, hence the mutex; durations arrive on main, where the tests also wait for them, and
// go without a lock.
struct RecordingHeard : XWVolumeDelegate {
    std::mutex m;
    std::vector<std::int32_t> volumes;  // on the encoder's thread
    std::vector<double> durations;      // on main

    void XWVolumeChange(std::int32_t volume) override
    {
        std::lock_guard lock(m);
        volumes.push_back(volume);
    }
    void XWRecordDidFinish(double duration) override { durations.push_back(duration); }
    std::vector<std::int32_t> volumesHeard()
    {
        // The copy is made under the lock, so the caller can compare it while more volumes arrive.
        std::lock_guard lock(m);
        return volumes;
    }
};

// Sample i lies i / 8000 seconds in, so 800 samples at 440 Hz hold 44 whole waves. The amplitude
// must stay within 32767 for the cast to keep the value.
std::vector<std::int16_t> recordingTone(double hz, std::size_t samples, double amplitude = 12000)
{
    std::vector<std::int16_t> s(samples);
    for (std::size_t i = 0; i < samples; ++i)
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 8000));
    return s;
}

// The whole file decoded back, mono.
std::vector<std::int16_t> recordingDecoded(const std::string& path, double* rate = nullptr)
{
    std::unique_ptr<AudioFile> file;
    // A file that does not open gives an empty result, not a failure here; the caller's checks
    // have to notice it.
    if (AudioFile::open(path, file) != platform::kAudioNoError)
        return {};
    if (rate)
        *rate = file->dataFormat().sampleRate;
    std::vector<std::int16_t> all, piece(4096 * file->dataFormat().channelsPerFrame);
    for (std::int64_t at = 0;;) {
        // packets goes in as the room in piece and comes back as the number read, zero at the end
        // of the file. bytes / 2 is the count of 16-bit samples, while the position moves on in
        // packets.
        std::uint32_t packets = 4096, bytes = 0;
        file->readPackets(at, packets, piece.data(), bytes);
        if (packets == 0)
            break;
        all.insert(all.end(), piece.begin(), piece.begin() + bytes / 2);
        at += packets;
    }
    return all;
}

// Frequency from the zero crossings in the middle of the loud part, away
// from the encoder's ramps at either end.
double recordingPitch(const std::vector<std::int16_t>& samples, double rate)
{
    // The bounds start reversed, so when no sample exceeds 4000 they stay that way and the pitch
    // is given as 0.
    std::size_t loudFirst = samples.size(), loudLast = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 4000) {
            loudFirst = std::min(loudFirst, i);
            loudLast = i;
        }
    }
    if (loudLast <= loudFirst)
        return 0;
    std::size_t margin = (loudLast - loudFirst) / 5;
    std::size_t from = loudFirst + margin, to = loudLast - margin;
    std::size_t crossings = 0;
    for (std::size_t i = from + 1; i <= to; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    // A wave crosses zero twice: 880 crossings in 8000 samples at a rate of 8000 are 880 / 2 / 1 =
    // 440 Hz.
    return static_cast<double>(crossings) / 2 / (static_cast<double>(to - from) / rate);
}

class XWMp3RecordingClientTest : public apptest::AppTest {
protected:
    // The microphone's source is static and would outlast the test. The destructor body runs
    // before the members go, so the client still exists when its source is taken away.
    ~XWMp3RecordingClientTest() override { Microphone::setSource(nullptr); }

    // Plays the samples into the microphone through one recording; answers
    // once the file is complete.
    double record(const std::vector<std::int16_t>& samples)
    {
        auto tape = PcmTape::create(samples);
        Microphone::setSource(tape->source());
        // Counting from before the start lets a test record more than once without taking an
        // earlier duration for the new one.
        std::size_t before = heard->durations.size();
        client.start();
        EXPECT_TRUE(runUntil([&] { return tape->isFinished(); }));
        client.stop();
        EXPECT_TRUE(runUntil([&] { return heard->durations.size() > before; }));
        // -1 means that no duration came at all, which keeps it apart from the 0 of an empty
        // recording.
        return heard->durations.empty() ? -1 : heard->durations.back();
    }

    std::string inDocuments(const std::string& name) const { return platform::Sandbox::documents() + "/" + name; }

    std::shared_ptr<RecordingHeard> heard = std::make_shared<RecordingHeard>();
    XWMp3RecordingClient client;

    void SetUp() override { client.setDelegate(heard); }
};

TEST_F(XWMp3RecordingClientTest, TwentyFiveBuffersOfToneMakeTwoAndAHalfSecondsThatDecodeBackToTheTone)
{
    client.setCurrentMp3File(inDocuments("tone.mp3"));
    // 25 buffers of 800 are 20000 samples, and 20000 / 8000 = 2.5 seconds, with one volume
    // reported per buffer.
    EXPECT_DOUBLE_EQ(record(recordingTone(440, 25 * 800)), 2.5);
    EXPECT_EQ(heard->volumesHeard().size(), 25u);

    std::string bytes = testsupport::readFileBytes(inDocuments("tone.mp3"));
    ASSERT_GT(bytes.size(), 100u);
    // The file has to begin with an MP3 frame header straight away, with nothing written before
    // it.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xE3);
    // About 16 kbit/s.
    EXPECT_NEAR(static_cast<double>(bytes.size()), 2.5 * 2000, 1500);

    double rate = 0;
    auto decoded = recordingDecoded(inDocuments("tone.mp3"), &rate);
    ASSERT_EQ(rate, 8000);
    // The encoder's delay and its last frame's padding come back as a little
    // silence.
    EXPECT_NEAR(static_cast<double>(decoded.size()) / rate, 2.5, 0.25);
    EXPECT_NEAR(recordingPitch(decoded, rate), 440, 10);
}

TEST_F(XWMp3RecordingClientTest, ReportsTheMeanAbsoluteValueOfEachBuffer)
{
    struct Case {
        std::int16_t first;
        std::int16_t second;  // alternating with the first
        std::int32_t volume;
    };
    // Each case fills exactly one buffer. 100 and -100 give 100 because signs are dropped before
    // averaging; -32768 gives 32768, which needs more than 16 bits; 32767 with -32768 averages
    // 32767.5 and 3 with 0 averages 1.5, both cut down to the whole number.
    const std::vector<Case> cases = { { 0, 0, 0 }, { -32768, -32768, 32768 }, { 100, -100, 100 },
        { 32767, -32768, 32767 }, { 3, 0, 1 } };
    std::vector<std::int16_t> samples;
    for (const auto& c : cases)
        for (int i = 0; i < 800; ++i)
            samples.push_back(i % 2 ? c.second : c.first);
    client.setCurrentMp3File(inDocuments("levels.mp3"));
    record(samples);
    std::vector<std::int32_t> expected;
    for (const auto& c : cases)
        expected.push_back(c.volume);
    EXPECT_EQ(heard->volumesHeard(), expected);
}

TEST_F(XWMp3RecordingClientTest, BackToBackRecordingsKeepTheirOwnSound)
{
    client.setCurrentMp3File(inDocuments("first.mp3"));
    auto firstTape = PcmTape::create(recordingTone(440, 10 * 800));
    Microphone::setSource(firstTape->source());
    client.start();
    ASSERT_TRUE(runUntil([&] { return firstTape->isFinished(); }));
    client.stop();
    // Kept to show below that the second recording gets a buffer list of its own; with a shared
    // one, buffers of the first could end up in the second file.
    auto firstBuffers = client.recordingQueue();

    // The second starts at once, while the first may still be encoding.
    client.setCurrentMp3File(inDocuments("second.mp3"));
    auto secondTape = PcmTape::create(recordingTone(600, 5 * 800));
    Microphone::setSource(secondTape->source());
    client.start();
    EXPECT_NE(client.recordingQueue(), firstBuffers);
    ASSERT_TRUE(runUntil([&] { return secondTape->isFinished(); }));
    client.stop();
    ASSERT_TRUE(runUntil([&] { return heard->durations.size() == 2; }));

    // 8000 and 4000 samples, finished in the order they were started. The tones are 160 Hz apart
    // and the tolerance is 15, so mixed or swapped sound fails the pitch checks.
    EXPECT_EQ(heard->durations, (std::vector<double> { 1.0, 0.5 }));
    auto first = recordingDecoded(inDocuments("first.mp3"));
    auto second = recordingDecoded(inDocuments("second.mp3"));
    EXPECT_NEAR(static_cast<double>(first.size()) / 8000, 1.0, 0.25);
    EXPECT_NEAR(static_cast<double>(second.size()) / 8000, 0.5, 0.25);
    EXPECT_NEAR(recordingPitch(first, 8000), 440, 15);
    EXPECT_NEAR(recordingPitch(second, 8000), 600, 15);
}

TEST_F(XWMp3RecordingClientTest, StartAndStopAreIgnoredOutOfTurn)
{
    client.setCurrentMp3File(inDocuments("once.mp3"));
    // A stop before any start must leave the client idle and report no duration, or the single 0.3
    // expected at the end would have company.
    client.stop();
    EXPECT_FALSE(client.isRecording());

    auto tape = PcmTape::create(recordingTone(440, 3 * 800));
    Microphone::setSource(tape->source());
    client.start();
    // The second start must keep the running operation; a new one would cut the recording in two.
    auto operation = client.encodeOperation();
    client.start();
    EXPECT_EQ(client.encodeOperation(), operation);
    ASSERT_TRUE(runUntil([&] { return tape->isFinished(); }));
    client.stop();
    client.stop();
    ASSERT_TRUE(runUntil([&] { return !heard->durations.empty(); }));
    EXPECT_EQ(heard->durations, std::vector<double> { 0.3 });
}

TEST_F(XWMp3RecordingClientTest, ARecordingStoppedBeforeAnySoundLastsNothing)
{
    client.setCurrentMp3File(inDocuments("empty.mp3"));
    // The tape has no samples, yet the recording still finishes with a duration of 0 and leaves
    // its file behind.
    EXPECT_EQ(record({}), 0);
    EXPECT_TRUE(heard->volumesHeard().empty());
    EXPECT_TRUE(std::filesystem::exists(inDocuments("empty.mp3")));
}

TEST_F(XWMp3RecordingClientTest, AnEarlierLongerFileIsReplacedWhole)
{
    std::string path = inDocuments("reused.mp3");
    std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
    client.setCurrentMp3File(path);
    EXPECT_DOUBLE_EQ(record(recordingTone(440, 5 * 800)), 0.5);
    std::string bytes = testsupport::readFileBytes(path);
    // Half a second at about 2000 bytes a second is some 1000 bytes, so a size under 2000 shows
    // that the tail of the old 200000 bytes is gone.
    ASSERT_LT(bytes.size(), 2000u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_NEAR(static_cast<double>(recordingDecoded(path).size()) / 8000, 0.5, 0.25);
}

TEST_F(XWMp3RecordingClientTest, WithoutAPathRecordsToADateNamedFileInDocumentsAndSaysWhich)
{
    // The file name comes from the clock, and a virtual one that the test does not advance puts
    // both recordings in the same second.
    testsupport::VirtualClock clock;
    EXPECT_DOUBLE_EQ(record(recordingTone(440, 800)), 0.1);
    EXPECT_EQ(client.recordingMp3File(), inDocuments("2026-03-02 09:00:00 +0000.mp3"));
    // The chosen name belongs to that one recording. The path setting stays empty, so the next
    // recording picks a name again.
    EXPECT_TRUE(client.currentMp3File().empty());
    // A second recording in the same second does not overwrite the first.
    EXPECT_DOUBLE_EQ(record(recordingTone(440, 2 * 800)), 0.2);
    EXPECT_EQ(client.recordingMp3File(), inDocuments("2026-03-02 09:00:00 +0000 2.mp3"));
    EXPECT_NEAR(static_cast<double>(recordingDecoded(inDocuments("2026-03-02 09:00:00 +0000.mp3")).size()) / 8000, 0.1, 0.25);
    EXPECT_GT(recordingDecoded(client.recordingMp3File()).size(), 0u);
}

TEST(XWRecordBufferListTest, TheEncoderWaitsForTheNextBufferOrTheEnd)
{
    XWRecordBufferList list;
    // A thread of its own is forced because takeFirst blocks; a deferred call would not even begin
    // before get. Still waiting after 50 ms shows the block, and the 10 seconds further down are
    // just an upper bound.
    auto taken = std::async(std::launch::async, [&] { return list.takeFirst(); });
    EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    list.append({ 1, 2, 3 });
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(taken.get(), (XWRecordBufferList::Buffer { 1, 2, 3 }));

    // Closing lets what is left be taken, then ends the waiting.
    list.append({ 4 });
    list.close();
    EXPECT_EQ(list.takeFirst(), XWRecordBufferList::Buffer { 4 });
    // With the list closed and drained, takeFirst answers at once with no value, which is how the
    // encoder learns that the recording is over.
    auto end = std::async(std::launch::async, [&] { return list.takeFirst(); });
    ASSERT_EQ(end.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(end.get().has_value());
}

} // namespace

/*
 * Plays generated WAV files through AudioPlayer and judges the result by what Speaker recorded. A
 * file holds one sample value throughout, so the recorded buffers tell which items played, in
 * which order and how often. A typical test adds files to the chain, calls playQueue, waits until
 * the player has stopped and dropped its output queue, and then reads the record. Speaker's speed
 * and record are static, so the fixture sets them before a test and restores them afterwards.
 */
#include "media/sound/AudioPlayer.h"
#include "media/sound/AudioSound.h"

#include "platform/devices/Speaker.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

using platform::Speaker;
using testsupport::runUntil;

namespace {

class AudioPlayerTest : public apptest::AppTest {
protected:
    AudioPlayerTest()
    {
        Speaker::clearPlayed();
        Speaker::setSpeed(0);
    }
    ~AudioPlayerTest() override
    {
        // Members outlive the destructor's body, so the player is dropped by hand before the speed
        // changes and the record is emptied.
        player.reset();
        Speaker::setSpeed(1);
        Speaker::clearPlayed();
    }

    // A WAV of `frames` frames whose every sample is `value`, so that what
    // the speaker played tells which file it came from.
    std::string playerWav(const std::string& name, std::int16_t value, int channels = 1, int frames = 800)
    {
        std::string path = home.path() + "/" + name;
        SF_INFO info {};
        info.samplerate = 8000;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        // Channels are interleaved: 800 stereo frames need 1600 values, while sf_writef_short
        // below counts frames and is given 800.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels), value);
        sf_writef_short(f, samples.data(), frames);
        sf_close(f);
        return path;
    }

    // The first sample of each buffer played, and the samples in all.
    static std::vector<std::int16_t> playedValues(std::size_t* samples = nullptr)
    {
        std::vector<std::int16_t> values;
        std::size_t total = 0;
        for (const auto& p : Speaker::played()) {
            // Buffers are read as 16-bit samples, the format playerWav writes, and must not be
            // empty. Two bytes make a sample, so 1600 bytes add 800 to the total.
            values.push_back(reinterpret_cast<const std::int16_t*>(p.bytes.data())[0]);
            total += p.bytes.size() / 2;
        }
        if (samples)
            *samples = total;
        return values;
    }

    // Waits for both signs, since the playing flag and the output queue are separate state and the
    // next round should start with neither left.
    bool playsToTheEnd()
    {
        return runUntil([&] { return !player->isPlaying() && !player->hasOutputQueue(); });
    }

    std::shared_ptr<AudioPlayer> player = AudioPlayer::create();
};

TEST_F(AudioPlayerTest, AnItemPlaysOnceAndThenAsManyMoreTimesAsItsLoopSays)
{
    struct Case {
        std::int32_t loop;
        std::size_t times;
    };
    // The loop counts repeats after the first pass: 0 plays once and 2 plays 1 + 2 = 3 times. -5
    // plays once like 0, although -1 means endless.
    for (const Case& c : { Case { 0, 1 }, Case { 2, 3 }, Case { -5, 1 } }) {
        SCOPED_TRACE(c.loop);
        Speaker::clearPlayed();
        // The chain outlives its playing, so without this the second case would play the first
        // case's item too.
        player->clearQueue();
        ASSERT_TRUE(player->addSoundFromFile(playerWav("a.wav", 11), c.loop));
        player->playQueue();
        ASSERT_TRUE(playsToTheEnd());
        std::size_t samples = 0;
        // 800 frames fit in one buffer, so a pass leaves one entry: loop 2 gives 11, 11, 11 and
        // 2400 samples.
        EXPECT_EQ(playedValues(&samples), std::vector<std::int16_t>(c.times, 11));
        EXPECT_EQ(samples, 800 * c.times);
    }
}

TEST_F(AudioPlayerTest, PlaysTheChainInOrderAndCountsItsItems)
{
    struct Heard {
        std::mutex m;
        std::vector<std::int32_t> numbers;
        int done = 0;
    };
    // The observers share ownership of this, and the lock lets them run on a thread other than the
    // test's.
    auto heard = std::make_shared<Heard>();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(heard.get(), apeventMovingToNextSound, [this, heard](const platform::Notification&) {
        std::lock_guard lock(heard->m);
        heard->numbers.push_back(player->currentItemNumber());
    }, player.get());
    center.addObserver(heard.get(), apeventQueueDone, [heard](const platform::Notification&) {
        std::lock_guard lock(heard->m);
        ++heard->done;
    }, player.get());

    // Longer than the three buffers the player primes with, so that it moves
    // on while playing.
    for (std::int16_t v : { 100, 200, 300 })
        ASSERT_TRUE(player->addSoundFromFile(playerWav(std::to_string(v) + ".wav", v, 1, 20000)));
    // -1 stands for no current item, before the start as well as after the end; items count from
    // 0.
    EXPECT_EQ(player->currentItemNumber(), -1);
    platform::Log::Capture log;
    player->playQueue();
    ASSERT_TRUE(playsToTheEnd());
    // Taken off before the numbers are read without the lock, and before the second playing below,
    // which would add to them.
    center.removeObserver(heard.get());

    std::size_t samples = 0;
    auto values = playedValues(&samples);
    // 20000 frames spread over several buffers, so equal neighbours are folded into one: 100, 100,
    // 200, 300, 300 would become 100, 200, 300.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_EQ(values, (std::vector<std::int16_t> { 100, 200, 300 }));
    EXPECT_EQ(samples, 60000u);
    // Three items make two moves: starting item 0 is not one, and by the time of the notice the
    // number already names the new item.
    EXPECT_EQ(heard->numbers, (std::vector<std::int32_t> { 1, 2 }));
    EXPECT_EQ(heard->done, 1);
    EXPECT_EQ(player->currentItemNumber(), -1);
    // The queue was torn down from main, not from inside its own callback.
    EXPECT_EQ(log.text(), "");

    // The chain stays and plays again from the start.
    Speaker::clearPlayed();
    player->playQueue();
    ASSERT_TRUE(playsToTheEnd());
    playedValues(&samples);
    EXPECT_EQ(samples, 60000u);
}

TEST_F(AudioPlayerTest, PlaysNothingForAChainOfDifferentFormatsOrAnEmptyChain)
{
    player->playQueue();
    EXPECT_FALSE(player->hasOutputQueue());

    // Adding accepts either format. The mismatch counts when the queue is started, and then not
    // even the first item plays.
    ASSERT_TRUE(player->addSoundFromFile(playerWav("mono.wav", 1)));
    ASSERT_TRUE(player->addSoundFromFile(playerWav("stereo.wav", 2, 2)));
    player->playQueue();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasOutputQueue());
    EXPECT_TRUE(Speaker::played().empty());
}

TEST_F(AudioPlayerTest, AnEndlessItemRepeatsUntilItsLoopIsBroken)
{
    ASSERT_TRUE(player->addSoundFromFile(playerWav("endless.wav", 5), -1));
    ASSERT_TRUE(player->addSoundFromFile(playerWav("after.wav", 6)));
    player->playQueue();
    ASSERT_TRUE(runUntil([&] { return Speaker::played().size() >= 5; }));
    // Playing already: a second start changes nothing.
    player->playQueue();
    EXPECT_TRUE(player->isPlaying());
    // Ends the repeats but not the playing: the chain goes on to the next item, so the last buffer
    // heard holds 6.
    player->breakLoop();
    ASSERT_TRUE(playsToTheEnd());
    auto values = playedValues();
    // Five buffers of 5 were there before the break, and one of 6 follows. How many more 5s were
    // played depends on timing, so the exact count is left open.
    ASSERT_GE(values.size(), 6u);
    EXPECT_EQ(values.back(), 6);
    values.pop_back();
    EXPECT_EQ(values, std::vector<std::int16_t>(values.size(), 5));
}

TEST_F(AudioPlayerTest, ClearingTheChainWhilePlayingLetsThePlayedOutQueueIdle)
{
    // In real time, four times as fast, so that the clearing meets the queue
    // in the middle of its buffers.
    Speaker::setSpeed(4);
    auto own = std::make_shared<AudioSound>();
    ASSERT_TRUE(own->loadSoundByPath(playerWav("own.wav", 8)));
    player->addSound(own, -1);
    ASSERT_TRUE(player->addSoundFromFile(playerWav("kept.wav", 9)));
    // The chain has two items but one is counted: the sound passed to addSound is left out, the
    // one the player loaded from a file is not.
    EXPECT_EQ(player->soundCount(), 1u);
    player->playQueue();
    ASSERT_TRUE(runUntil([&] { return !Speaker::played().empty(); }));

    std::size_t before = Speaker::played().size();
    player->clearQueue();
    own.reset();
    EXPECT_EQ(player->soundCount(), 0u);
    // What was enqueued still plays and comes back to a chain that is gone.
    ASSERT_TRUE(runUntil([&] { return Speaker::played().size() >= before + 2; }));
    // Clearing the chain does not end the playing. stop does, and the output queue is gone when it
    // returns.
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasOutputQueue());
}

TEST_F(AudioPlayerTest, FadesFollowTheRunLoopsClock)
{
    testsupport::VirtualClock clock;
    struct Case {
        float start;
        float end;
        float seconds;
        double after;
        float volume;
    };
    // The volume moves in a straight line: from 0.8 to 0.4 over 2 seconds it is at 0.6 after 1.
    // Past the end it rests on the end value, and a fade of 0 seconds is there after the next
    // advance.
    for (const Case& c : { Case { 0, 1, 1, 0.5, 0.5f }, Case { 0, 1, 1, 1.2, 1 }, Case { 1, 0.2f, 0, 0.1, 0.2f },
             Case { 0.8f, 0.4f, 2, 1, 0.6f } }) {
        SCOPED_TRACE(c.seconds);
        player->setVolume(0.9f);
        player->fadeFrom(c.start, c.end, c.seconds);
        // Starting a fade leaves the volume alone until the clock moves.
        EXPECT_FLOAT_EQ(player->volume(), 0.9f);
        clock.advance(c.after);
        EXPECT_NEAR(player->volume(), c.volume, 1e-5);
    }
    // An ended fade changes nothing more.
    player->fadeTo(0.3f, 0.2f);
    // The last case left a two-second fade half done at 0.6. Reaching 0.3 shows that the new fade
    // took its place.
    clock.advance(0.3);
    EXPECT_FLOAT_EQ(player->volume(), 0.3f);
    player->setVolume(0.7f);
    clock.advance(5);
    EXPECT_FLOAT_EQ(player->volume(), 0.7f);
}

TEST_F(AudioPlayerTest, VolumeIsClampedAndTheQueuePlaysAtMasterTimesVolume)
{
    player->setVolume(1.5f);
    EXPECT_FLOAT_EQ(player->volume(), 1);
    player->setVolume(-0.2f);
    EXPECT_FLOAT_EQ(player->volume(), 0);

    Speaker::setSpeed(4);
    ASSERT_TRUE(player->addSoundFromFile(playerWav("loud.wav", 3), -1));
    player->setVolume(0.5f);
    player->playQueue();
    player->setMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(player->getMasterVolume(), 0.5f);
    ASSERT_TRUE(runUntil([&] {
        auto played = Speaker::played();
        // Earlier buffers may carry an older volume, so the newest is checked until 0.5 * 0.5 =
        // 0.25 shows up, and the endless item keeps new ones coming. These values are exact in
        // binary, so == works.
        return !played.empty() && played.back().volume == 0.25f;
    }));
    player->stop();
}

TEST_F(AudioPlayerTest, AFileThatCannotBeOpenedIsReportedAndNotAdded)
{
    platform::Log::Capture log;
    EXPECT_FALSE(player->addSoundFromFile(home.path() + "/missing.wav"));
    EXPECT_EQ(player->soundCount(), 0u);
    EXPECT_NE(log.text().find("Error: AudioFileOpenURL failed (-43)"), std::string::npos);
    // The failed add left the chain empty, so starting it creates no output queue.
    player->playQueue();
    EXPECT_FALSE(player->hasOutputQueue());
}

} // namespace

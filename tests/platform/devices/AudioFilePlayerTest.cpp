/*
 * Plays WAV files of silence against a virtual clock, so seconds of sound pass as clock.advance
 * calls instead of real time. A playback test writes a file into the test home, opens a player on
 * it, and follows it through isPlaying, currentTime and the number of ends its delegate has heard.
 * The last two tests share the fixture but use no player: they work on the shared proximity sensor
 * and audio session, and put that state back before they finish.
 */
#include "platform/devices/AudioFilePlayer.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/ProximitySensor.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Ends are counted rather than flagged, so a test can tell a second report from the first.
// lastSuccess means something only once finished is above zero.
class FilePlayerEnds : public AudioFilePlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(AudioFilePlayer&, bool successfully) override
    {
        ++finished;
        lastSuccess = successfully;
    }
    int finished = 0;
    bool lastSuccess = false;
};

class AudioFilePlayerTest : public testsupport::QuorbelTest {
protected:
    // Silence of the given length at 8 kHz, mono.
    std::string writeSeconds(const std::string& name, double seconds)
    {
        std::string path = home.path() + "/" + name;
        SF_INFO info {};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        // The vector's elements start at zero, which is the silence. Three seconds give 24000
        // samples, and with one channel a sample is also a frame, so the size can be passed as the
        // frame count.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000));
        sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
        // Closing completes the WAV header and flushes the data, so it must come before the path
        // is handed to a player that reads the length.
        sf_close(f);
        return path;
    }
    testsupport::VirtualClock clock;
};

TEST_F(AudioFilePlayerTest, ThePlaybackEndsAfterTheFilesDurationOnTheLoopsClock)
{
    auto player = AudioFilePlayer::createWithContentsOfFile(writeSeconds("three.wav", 3));
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 3);
    auto ends = std::make_shared<FilePlayerEnds>();
    player->setDelegate(ends);
    EXPECT_TRUE(player->prepareToPlay());
    EXPECT_TRUE(player->play());
    // 2.9 and then 0.2 more put the checks on either side of the 3 second end, clear of the exact
    // boundary.
    clock.advance(2.9);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 2.9, 1e-3);
    EXPECT_EQ(ends->finished, 0);
    clock.advance(0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(ends->finished, 1);
    EXPECT_TRUE(ends->lastSuccess);

    // Stopped, it ends without a word; started again, it plays from the start.
    player->play();
    clock.advance(1);
    player->stop();
    // Five more seconds go well past the point where the stopped run would have ended, so an end
    // still scheduled would show up as a second report.
    clock.advance(5);
    EXPECT_EQ(ends->finished, 1);
    player->play();
    clock.advance(3.05);
    EXPECT_EQ(ends->finished, 2);
}

TEST_F(AudioFilePlayerTest, LoopsStartTheSoundAgainAndTheDelegateHearsOnlyTheLastEnd)
{
    auto player = AudioFilePlayer::createWithContentsOfFile(writeSeconds("one.wav", 1));
    ASSERT_TRUE(player);
    auto ends = std::make_shared<FilePlayerEnds>();
    player->setDelegate(ends);
    // The count is of repeats after the first pass: 2 means three passes of one second. At 2.5 the
    // third pass is half done, hence 0.5 below, and at 3.1 all is over.
    player->setNumberOfLoops(2);
    player->play();
    clock.advance(2.5);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-3) << "each loop starts from the beginning";
    clock.advance(0.6);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(ends->finished, 1);

    // Endless until stopped, without a word to the delegate.
    player->setNumberOfLoops(-1);
    player->play();
    // A hundred passes complete in this one step, and finished must still be 1 from the run
    // before.
    clock.advance(100.5);
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    clock.advance(5);
    EXPECT_EQ(ends->finished, 1);
}

TEST_F(AudioFilePlayerTest, PauseHoldsThePlaceAndPlayGoesOnFromThere)
{
    auto player = AudioFilePlayer::createWithContentsOfFile(writeSeconds("three.wav", 3));
    ASSERT_TRUE(player);
    auto ends = std::make_shared<FilePlayerEnds>();
    player->setDelegate(ends);
    player->pause();
    EXPECT_FALSE(player->isPaused()) << "nothing plays, so nothing is held";

    player->play();
    clock.advance(1);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isPaused());
    EXPECT_NEAR(player->currentTime(), 1, 1e-3);
    clock.advance(10);
    EXPECT_EQ(ends->finished, 0) << "a held sound does not run out";
    EXPECT_NEAR(player->currentTime(), 1, 1e-3);

    // The count is static and not tied to this player, so it is compared with its value just
    // before play() and not with a fixed number.
    const int starts = AudioFilePlayer::startedCount();
    player->play();
    EXPECT_EQ(AudioFilePlayer::startedCount(), starts) << "going on is not a new start";
    EXPECT_FALSE(player->isPaused());
    clock.advance(1.9);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 2.9, 1e-3);
    clock.advance(0.2);
    EXPECT_EQ(ends->finished, 1) << "the rest of the sound played, then it ended";

    // A pause in the second of two loops keeps that loop: one more end only.
    player->setNumberOfLoops(1);
    player->play();
    // One repeat makes six seconds in all, so 4 seconds in is 1 second into the second pass. Two
    // seconds are left after the pause: 1.9 is too short, 0.2 more ends it.
    clock.advance(4);
    player->pause();
    EXPECT_NEAR(player->currentTime(), 1, 1e-3);
    player->play();
    clock.advance(1.9);
    EXPECT_EQ(ends->finished, 1);
    clock.advance(0.2);
    EXPECT_EQ(ends->finished, 2);

    // Stopped while held, it starts again from the beginning.
    player->setNumberOfLoops(0);
    player->play();
    clock.advance(2);
    player->pause();
    player->stop();
    EXPECT_FALSE(player->isPaused());
    EXPECT_EQ(player->currentTime(), 0);
    player->play();
    // Had the place held at 2 seconds survived stop(), the sound would end after 1 second and the
    // count would already be 3 here.
    clock.advance(2.9);
    EXPECT_EQ(ends->finished, 2);
    clock.advance(0.2);
    EXPECT_EQ(ends->finished, 3);
}

TEST_F(AudioFilePlayerTest, WhatIsNotSoundOpensNoPlayer)
{
    const std::string text = home.path() + "/note.mp3";
    // The stream is a temporary that is destroyed at the end of this statement, so the text is on
    // disk before the player tries to open it.
    std::ofstream(text) << "not a sound at all";
    EXPECT_FALSE(AudioFilePlayer::createWithContentsOfFile(text));
    EXPECT_FALSE(AudioFilePlayer::createWithContentsOfFile(home.path() + "/missing.mp3"));
    EXPECT_FALSE(AudioFilePlayer::createWithContentsOfFile(""));
}

TEST_F(AudioFilePlayerTest, TheProximitySensorReportsOnlyWhileMonitored)
{
    auto& sensor = ProximitySensor::shared();
    int changes = 0;
    // The callback refers to the local counter, so the observer has to be removed by its token
    // before the test returns.
    const auto token = NotificationCenter::defaultCenter().addObserver(this, kProximityStateDidChangeNotification,
        [&](const Notification&) { ++changes; });
    sensor.simulateProximity(true);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(sensor.proximityState());
    // Switching monitoring on reveals the state simulated earlier, and that counts as the first
    // change.
    sensor.setProximityMonitoringEnabled(true);
    EXPECT_TRUE(sensor.proximityState());
    EXPECT_EQ(changes, 1);
    sensor.simulateProximity(false);
    // Repeating the same state posts nothing: one change from enabling and one from the first
    // false make 2.
    sensor.simulateProximity(false);
    EXPECT_EQ(changes, 2);
    sensor.setProximityMonitoringEnabled(false);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AudioFilePlayerTest, DeactivatingTheSessionCanTellOtherAudioToResume)
{
    auto& session = AudioSession::shared();
    session.reset();
    session.setCategory(AudioSession::Category::PlayAndRecord);
    session.setActive(true);
    session.setActive(false, true);
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.didNotifyOthersOnDeactivation());
    // Active again, so that the next call is a real deactivation. The flag must follow the latest
    // one and not stay true from the first.
    session.setActive(true);
    session.setActive(false, false);
    EXPECT_FALSE(session.didNotifyOthersOnDeactivation());
    session.reset();
}

} // namespace

/*
 * Checks system sounds and the music player's volume. Sounds, completions and the volume history
 * outlive a single test, so both players are reset before and after each one. A sound ends only
 * when the virtual clock is advanced, which lets a test look at the time between start and end.
 */
#include "platform/devices/MusicPlayer.h"
#include "platform/devices/SystemSound.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class SystemSoundTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        SystemSound::reset();
        MusicPlayer::applicationMusicPlayer().reset();
    }
    void TearDown() override
    {
        SystemSound::reset();
        MusicPlayer::applicationMusicPlayer().reset();
    }
    testsupport::VirtualClock clock;
};

TEST_F(SystemSoundTest, TheCompletionOfTheMomentHearsEachEnd)
{
    std::vector<SystemSoundID> ended;
    SystemSound::addCompletion(kSystemSoundIDVibrate, [&](SystemSoundID sound) { ended.push_back(sound); });
    SystemSound::play(kSystemSoundIDVibrate);
    // Has no completion of its own; it is played along so that a callback for the wrong sound
    // would show.
    SystemSound::play(1007);
    EXPECT_TRUE(ended.empty());
    clock.advance(SystemSound::kPlaySeconds);
    EXPECT_EQ(ended, std::vector<SystemSoundID> { kSystemSoundIDVibrate }) << "only the sound it was added for";
    EXPECT_EQ(SystemSound::playCount(kSystemSoundIDVibrate), 1);

    // Removed while a vibration is under way: its end is not heard.
    SystemSound::play(kSystemSoundIDVibrate);
    SystemSound::removeCompletion(kSystemSoundIDVibrate);
    EXPECT_FALSE(SystemSound::hasCompletion(kSystemSoundIDVibrate));
    clock.advance(1);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(SystemSound::playCount(kSystemSoundIDVibrate), 2);
}

TEST_F(SystemSoundTest, TheMusicPlayersVolumeIsRecordedWithinItsBounds)
{
    auto& player = MusicPlayer::applicationMusicPlayer();
    EXPECT_EQ(player.volume(), 1.0f);
    for (float v : { 0.1f, 1.5f, -1.0f, 1.0f })
        player.setVolume(v);
    // Values are held to 0 through 1 before they are recorded: 1.5 becomes 1.0 and -1.0 becomes
    // 0.0.
    EXPECT_EQ(player.volumeHistory(), (std::vector<float> { 0.1f, 1.0f, 0.0f, 1.0f }));
}

} // namespace

/*
 * Writes WAV files with known samples through libsndfile, opens them as AudioFile and compares
 * what readPackets returns value by value. A second test passes paths and contents that cannot be
 * opened and expects a matching status and no file object. The last one needs no fixture and
 * checks how status codes are turned into text.
 */
#include "platform/devices/AudioFile.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

class AudioFileTest : public testsupport::QuorbelTest {
protected:
    std::string writeWav(const std::string& name, int rate, int channels, const std::vector<std::int16_t>& samples)
    {
        std::string path = home.path() + "/" + name;
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        // The call counts frames, not samples: 44100 stereo samples are 22050 frames.
        sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
        sf_close(f);
        return path;
    }

    // Stepping by 7, the values wrap within 16 bits and repeat only after 65536 samples. The
    // longest case here has 44100, so each sample is unique and a misplaced piece cannot go
    // unnoticed.
    static std::vector<std::int16_t> counting(std::size_t n)
    {
        std::vector<std::int16_t> s(n);
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<std::int16_t>(i * 7 - 20000);
        return s;
    }
};

TEST_F(AudioFileTest, ReadsWavAsLinearPcmInPacketsFromAnyPosition)
{
    struct Case {
        int rate;
        int channels;
        std::size_t frames;
    };
    // Both cases last half a second, 4000 / 8000 and 22050 / 44100, which is why one expected
    // duration serves them both.
    for (const Case& c : { Case { 8000, 1, 4000 }, Case { 44100, 2, 22050 } }) {
        SCOPED_TRACE(c.channels);
        auto samples = counting(c.frames * c.channels);
        std::unique_ptr<AudioFile> file;
        ASSERT_EQ(AudioFile::open(writeWav("s.wav", c.rate, c.channels, samples), file), kAudioNoError);
        const auto& format = file->dataFormat();
        EXPECT_TRUE(format.isLinearPcm16());
        EXPECT_EQ(format.sampleRate, c.rate);
        EXPECT_EQ(format.channelsPerFrame, static_cast<std::uint32_t>(c.channels));
        EXPECT_EQ(file->packetSizeUpperBound(), static_cast<std::uint32_t>(2 * c.channels));
        EXPECT_DOUBLE_EQ(file->estimatedDuration(), 0.5);
        EXPECT_TRUE(file->magicCookie().empty());

        // In uneven pieces to the end, then once more from the middle.
        std::vector<std::int16_t> read;
        // Room for 1000 packets of this format. The reads below ask for no more than that, so the
        // two numbers must change together.
        std::vector<std::int16_t> piece(1000 * c.channels);
        std::int64_t position = 0;
        for (;;) {
            // packets goes in as the number wanted and comes back as the number read, so it is set
            // again on each pass. 22050 frames come as 22 full reads, one of 50, then one of 0
            // with no error, which ends the loop.
            std::uint32_t packets = 1000, bytes = 0;
            ASSERT_EQ(file->readPackets(position, packets, piece.data(), bytes), kAudioNoError);
            EXPECT_EQ(bytes, packets * 2 * c.channels);
            if (packets == 0)
                break;
            read.insert(read.end(), piece.begin(), piece.begin() + packets * c.channels);
            position += packets;
        }
        EXPECT_EQ(read, samples);
        std::uint32_t packets = 10, bytes = 0;
        ASSERT_EQ(file->readPackets(static_cast<std::int64_t>(c.frames / 2), packets, piece.data(), bytes), kAudioNoError);
        ASSERT_EQ(packets, 10u);
        // A packet is one frame, so packet 11025 of the stereo file begins at sample 22050.
        EXPECT_EQ(piece[0], samples[c.frames / 2 * c.channels]);
    }
}

TEST_F(AudioFileTest, RefusesWhatIsNoSoundFile)
{
    std::string text = home.path() + "/notes.wav";
    std::ofstream(text) << "not a sound at all";
    std::string truncated = writeWav("short.wav", 8000, 1, counting(100));
    {
        // The bytes are read before the file is opened again, since trunc empties it. Twenty bytes
        // are less than a whole WAV header, and the block closes the stream before the file is
        // tried.
        std::string head = testsupport::readFileBytes(truncated).substr(0, 20);
        std::ofstream(truncated, std::ios::binary | std::ios::trunc) << head;
    }
    struct Case {
        std::string path;
        AudioStatus status;
    };
    // A directory exists, so it counts as invalid and not as missing, while an empty path counts
    // as not found.
    for (const Case& c : { Case { home.path() + "/missing.wav", kAudioFileNotFoundError },
             Case { home.path(), kAudioFileInvalidFileError }, Case { text, kAudioFileInvalidFileError },
             Case { truncated, kAudioFileInvalidFileError }, Case { "", kAudioFileNotFoundError } }) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<AudioFile> file;
        EXPECT_EQ(AudioFile::open(c.path, file), c.status);
        EXPECT_FALSE(file);
    }
}

TEST(AudioStatusTextTest, ShowsFourPrintableCharactersOrTheNumber)
{
    EXPECT_EQ(audioStatusText(kAudioFormatUnsupportedDataFormatError), "'fmt?'");
    // As four bytes, -43 and 0 hold unprintable values, so they are shown as plain numbers.
    EXPECT_EQ(audioStatusText(kAudioFileNotFoundError), "-43");
    EXPECT_EQ(audioStatusText(0), "0");
}

} // namespace

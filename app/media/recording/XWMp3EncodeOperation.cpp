#include "media/recording/XWMp3EncodeOperation.h"

#include "media/recording/XWRecordBufferList.h"
#include "media/recording/XWVolumeDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// LAME's own advice for the worst case of one call.
std::size_t mp3BufferBytesFor(std::size_t samples)
{
    return samples * 5 / 4 + 7200;
}

std::int32_t meanAbsoluteVolume(const XWRecordBufferList::Buffer& samples)
{
    std::int64_t sum = 0;
    for (std::int16_t s : samples)
        sum += std::abs(static_cast<std::int32_t>(s));
    return static_cast<std::int32_t>(static_cast<float>(sum) / static_cast<float>(samples.size()));
}

} // namespace

std::string XWMp3EncodeOperation::defaultMp3File()
{
    auto seconds = static_cast<std::time_t>(std::floor(platform::RunLoop::main().now()));
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return platform::Sandbox::documents() + "/" + name + ".mp3";
}

void XWMp3EncodeOperation::setSetToStopped(bool stopped)
{
    setToStopped_.store(stopped);
    if (stopped && recordQueue_)
        recordQueue_->close();
}

void XWMp3EncodeOperation::main()
{
    if (currentMp3File_.empty())
        currentMp3File_ = defaultMp3File();
    // A fresh file each time: what an earlier, longer file held past this
    // recording's end must not stay behind it. A recording is the user's
    // alone: made 0600 before it is opened.
    platform::Sandbox::createPrivateFile(currentMp3File_);
    std::FILE* file = std::fopen(currentMp3File_.c_str(), "wb");
    if (!file)
        platform::Log::error("XWMp3EncodeOperation", "cannot open the recording's file ({})", currentMp3File_);

    lame_global_flags* lame = lame_init();
    if (lame) {
        lame_set_num_channels(lame, 1);
        lame_set_in_samplerate(lame, static_cast<int>(kSampleRate));
        lame_set_brate(lame, 16);
        lame_set_mode(lame, JOINT_STEREO);
        lame_set_quality(lame, 5);
        if (lame_init_params(lame) < 0) {
            lame_close(lame);
            lame = nullptr;
        }
    }

    double samplesEncoded = 0;
    std::vector<unsigned char> mp3;
    if (file && lame && recordQueue_) {
        while (auto buffer = recordQueue_->takeFirst()) {
            if (buffer->empty())
                continue;
            if (auto delegate = delegate_.lock())
                delegate->XWVolumeChange(meanAbsoluteVolume(*buffer));
            samplesEncoded += static_cast<double>(buffer->size());
            mp3.resize(mp3BufferBytesFor(buffer->size()));
            int written = lame_encode_buffer(lame, buffer->data(), buffer->data(), static_cast<int>(buffer->size()),
                mp3.data(), static_cast<int>(mp3.size()));
            if (written > 0)
                std::fwrite(mp3.data(), 1, static_cast<std::size_t>(written), file);
            else if (written < 0)
                platform::Log::error("XWMp3EncodeOperation", "the encoder refused a buffer ({})", written);
        }
    }
    if (file && lame) {
        mp3.resize(mp3BufferBytesFor(0));
        int written = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
        if (written > 0)
            std::fwrite(mp3.data(), 1, static_cast<std::size_t>(written), file);
    }
    long fileSize = 0;
    if (file) {
        std::fflush(file);
        fileSize = std::ftell(file);
        std::fclose(file);
    }
    if (lame)
        lame_close(lame);

    double duration = fileSize < 100 ? 0 : samplesEncoded / kSampleRate;
    finished_.store(true);
    platform::RunLoop::main().post([delegate = delegate_, duration] {
        if (auto d = delegate.lock())
            d->XWRecordDidFinish(duration);
    });
}

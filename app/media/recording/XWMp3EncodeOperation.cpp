/*
 * Takes recorded sample buffers from a queue, encodes them to MP3 with LAME and writes the result
 * to a file. The loop runs until the queue yields no more buffers, and a stop request closes that
 * queue. Afterwards the encoder is flushed, the file measured and closed, and the duration posted
 * to the main run loop. Volume reports, by contrast, reach the delegate directly on the thread
 * that is encoding. If the file or the encoder cannot be set up, the finish message is still sent.
 */
#include "media/recording/XWMp3EncodeOperation.h"

#include "media/recording/XWRecordBufferList.h"
#include "media/recording/XWVolumeDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include "platform/foundation/SharedLibrary.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The encoder's library is opened at the first recording, not by the loader
// at every launch.
struct Lame {
    // decltype takes the signatures from LAME's header without calling or linking to the
    // functions; the addresses are bound at run time.
    decltype(&lame_init) init = nullptr;
    decltype(&lame_set_num_channels) set_num_channels = nullptr;
    decltype(&lame_set_in_samplerate) set_in_samplerate = nullptr;
    decltype(&lame_set_brate) set_brate = nullptr;
    decltype(&lame_set_mode) set_mode = nullptr;
    decltype(&lame_set_quality) set_quality = nullptr;
    decltype(&lame_init_params) init_params = nullptr;
    decltype(&lame_encode_buffer) encode_buffer = nullptr;
    decltype(&lame_encode_flush) encode_flush = nullptr;
    decltype(&lame_close) close = nullptr;
};

const Lame& lameLibrary()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the binding is done a single time. The table is not freed and stays usable until the process
    // ends.
    static const Lame* functions = [] {
        static platform::SharedLibrary library("libmp3lame.so.0");
        auto* f = new Lame;
        library.bind(f->init, "lame_init");
        library.bind(f->set_num_channels, "lame_set_num_channels");
        library.bind(f->set_in_samplerate, "lame_set_in_samplerate");
        library.bind(f->set_brate, "lame_set_brate");
        library.bind(f->set_mode, "lame_set_mode");
        library.bind(f->set_quality, "lame_set_quality");
        library.bind(f->init_params, "lame_init_params");
        library.bind(f->encode_buffer, "lame_encode_buffer");
        library.bind(f->encode_flush, "lame_encode_flush");
        library.bind(f->close, "lame_close");
        return f;
    }();
    return *functions;
}

} // namespace

namespace {

// LAME's own advice for the worst case of one call.
std::size_t mp3BufferBytesFor(std::size_t samples)
{
    // 1,600 samples give 2,000 + 7,200 = 9,200 bytes. The multiplication comes first because 5 / 4
    // in integers would be 1. Zero samples still leave 7,200 bytes, which the final flush uses.
    return samples * 5 / 4 + 7200;
}

// The buffer must not be empty, since the sum is divided by its size; main skips empty ones.
// Samples -3, 4 and 6 add up to 13 and give 4, the fraction being cut off. The sum has 64 bits
// because 65,536 samples at full scale would already overflow 32.
std::int32_t meanAbsoluteVolume(const XWRecordBufferList::Buffer& samples)
{
    std::int64_t sum = 0;
    for (std::int16_t s : samples)
        sum += std::abs(static_cast<std::int32_t>(s));
    return static_cast<std::int32_t>(static_cast<float>(sum) / static_cast<float>(samples.size()));
}

} // namespace

// The name is the current UTC time to the second, so two calls within the same second give the
// same path. gmtime_r fills the local struct instead of a buffer shared between threads.
std::string XWMp3EncodeOperation::defaultMp3File()
{
    auto seconds = static_cast<std::time_t>(std::floor(platform::RunLoop::main().now()));
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return platform::Sandbox::documents() + "/" + name + ".mp3";
}

// The flag is set before the queue is closed, so it already reads true when the closing takes
// effect. Passing false only clears the flag and does not reopen the queue.
void XWMp3EncodeOperation::setSetToStopped(bool stopped)
{
    setToStopped_.store(stopped);
    if (stopped && recordQueue_)
        recordQueue_->close();
}

void XWMp3EncodeOperation::main()
{
    // A path set beforehand is kept; otherwise the generated one stays in the member and is used
    // again by a later run.
    if (currentMp3File_.empty())
        currentMp3File_ = defaultMp3File();
    // A fresh file each time: what an earlier, longer file held past this
    // recording's end must not stay behind it. A recording is the user's
    // alone: made 0600 before it is opened.
    platform::Sandbox::createPrivateFile(currentMp3File_);
    std::FILE* file = std::fopen(currentMp3File_.c_str(), "wb");
    // A failed open does not return early: the steps below test the file, and the delegate is told
    // of a duration of 0.
    if (!file)
        platform::Log::error("XWMp3EncodeOperation", "cannot open the recording's file ({})", currentMp3File_);

    lame_global_flags* lame = lameLibrary().init();
    if (lame) {
        lameLibrary().set_num_channels(lame, 1);
        lameLibrary().set_in_samplerate(lame, static_cast<int>(kSampleRate));
        // The rate is in kilobits per second, so one second of sound takes about 2,000 bytes.
        lameLibrary().set_brate(lame, 16);
        lameLibrary().set_mode(lame, JOINT_STEREO);
        lameLibrary().set_quality(lame, 5);
        // A rejected setup is closed and set to null, so the later checks treat it like an encoder
        // that was never created.
        if (lameLibrary().init_params(lame) < 0) {
            lameLibrary().close(lame);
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
            // The same samples are passed as left and right channel, because the function takes
            // two inputs while the recording has one.
            int written = lameLibrary().encode_buffer(lame, buffer->data(), buffer->data(), static_cast<int>(buffer->size()),
                mp3.data(), static_cast<int>(mp3.size()));
            // Zero is a normal result: the encoder holds samples back until it can put out a
            // frame.
            if (written > 0)
                std::fwrite(mp3.data(), 1, static_cast<std::size_t>(written), file);
            else if (written < 0)
                platform::Log::error("XWMp3EncodeOperation", "the encoder refused a buffer ({})", written);
        }
    }
    // Writes out what the encoder still holds; without this the end of the recording would be
    // missing.
    if (file && lame) {
        mp3.resize(mp3BufferBytesFor(0));
        int written = lameLibrary().encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
        if (written > 0)
            std::fwrite(mp3.data(), 1, static_cast<std::size_t>(written), file);
    }
    long fileSize = 0;
    if (file) {
        std::fflush(file);
        // The file was opened empty and written straight through, so the position after the last
        // write is its size.
        fileSize = std::ftell(file);
        std::fclose(file);
    }
    if (lame)
        lameLibrary().close(lame);

    // The length comes from the samples handed to the encoder, not from the file: three times
    // kSampleRate samples make 3 seconds. A file under 100 bytes counts as empty and reports 0.
    double duration = fileSize < 100 ? 0 : samplesEncoded / kSampleRate;
    // Set before the message is posted, so a delegate that is told of the finish already finds the
    // operation finished.
    finished_.store(true);
    // The block carries the weak delegate and the duration rather than this, so it does not depend
    // on the operation still existing when it runs.
    platform::RunLoop::main().post([delegate = delegate_, duration] {
        if (auto d = delegate.lock())
            d->XWRecordDidFinish(duration);
    });
}

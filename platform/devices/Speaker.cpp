/*
 * Keeps a bounded record of played buffers and works out how long a buffer should take. The
 * record, its byte count and the speed sit in one guarded object, so calls from different threads
 * see them consistent.
 */
#include "platform/devices/Speaker.h"

#include "platform/foundation/Guarded.h"

#include <deque>

namespace platform {

namespace {
// About ten minutes of 8 kHz mono, a few seconds of CD sound.
constexpr std::size_t kSpeakerKeepBytes = 16 * 1024 * 1024;

struct SpeakerState {
    std::deque<Speaker::Played> played;
    // Sum of the byte sizes in played; whatever adds or drops entries must update it under the
    // same lock.
    std::size_t keptBytes = 0;
    double speed = 1;
};

Guarded<SpeakerState>& speakerState()
{
    static Guarded<SpeakerState> state;
    return state;
}
}

std::vector<Speaker::Played> Speaker::played()
{
    return speakerState().withLock([](SpeakerState& s) {
        return std::vector<Played>(s.played.begin(), s.played.end());
    });
}

void Speaker::clearPlayed()
{
    speakerState().withLock([](SpeakerState& s) {
        s.played.clear();
        s.keptBytes = 0;
    });
}

void Speaker::setSpeed(double speed)
{
    speakerState().set(&SpeakerState::speed, speed < 0 ? 0 : speed);
}

double Speaker::speed()
{
    return speakerState().get(&SpeakerState::speed);
}

double Speaker::secondsToPlay(const AudioStreamDescription& format, std::uint32_t bytes)
{
    // Read once, so the zero check and the division use the same value even if another thread
    // changes the speed.
    double speed = Speaker::speed();
    if (speed <= 0 || format.bytesPerFrame == 0 || format.sampleRate <= 0)
        return 0;
    // Bytes to frames to seconds, then scaled: 16000 bytes at 2 bytes a frame and 8000 Hz last 1
    // second, or 0.25 at speed 4.
    return static_cast<double>(bytes) / format.bytesPerFrame / format.sampleRate / speed;
}

void Speaker::keep(const AudioStreamDescription& format, const std::uint8_t* bytes, std::uint32_t size, float volume)
{
    // The bytes are copied, so the caller may reuse its buffer; the copy is made before taking the
    // lock to keep the lock short.
    Played entry { format, std::string(reinterpret_cast<const char*>(bytes), size), volume };
    speakerState().withLock([&](SpeakerState& s) {
        // Counted before the move below, which leaves entry without its bytes.
        s.keptBytes += entry.bytes.size();
        s.played.push_back(std::move(entry));
        // Drops the oldest buffers until the rest fit, but the newest stays even if it alone is
        // over the limit.
        while (s.keptBytes > kSpeakerKeepBytes && s.played.size() > 1) {
            s.keptBytes -= s.played.front().bytes.size();
            s.played.pop_front();
        }
    });
}

} // namespace platform

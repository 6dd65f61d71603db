#include "platform/devices/Microphone.h"

#include "platform/foundation/Guarded.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace platform {

namespace {
Guarded<std::shared_ptr<const Microphone::Source>>& microphoneSource()
{
    static Guarded<std::shared_ptr<const Microphone::Source>> source;
    return source;
}
}

void Microphone::setSource(Source source)
{
    microphoneSource().set(source ? std::make_shared<const Source>(std::move(source)) : nullptr);
}

std::size_t Microphone::read(std::int16_t* samples, std::size_t count, double sampleRate)
{
    // Called outside the lock: a source may take as long as its sound lasts.
    if (auto source = microphoneSource().get())
        return (*source)(samples, count, sampleRate);
    std::fill(samples, samples + count, std::int16_t { 0 });
    if (sampleRate > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(count) / sampleRate));
    return count;
}

} // namespace platform

#include "platform/devices/PcmTape.h"

#include <algorithm>

namespace platform {

std::shared_ptr<PcmTape> PcmTape::create(std::vector<std::int16_t> samples)
{
    return std::shared_ptr<PcmTape>(new PcmTape(std::move(samples)));
}

Microphone::Source PcmTape::source()
{
    return [tape = shared_from_this()](std::int16_t* samples, std::size_t count, double) {
        return tape->read(samples, count);
    };
}

std::size_t PcmTape::read(std::int16_t* samples, std::size_t count)
{
    // One reader at a time (the input queue's thread); the position is atomic
    // only so that others may watch it.
    std::size_t from = position_.load();
    std::size_t n = std::min(count, samples_.size() - std::min(from, samples_.size()));
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(from), n, samples);
    position_.store(from + n);
    return n;
}

} // namespace platform

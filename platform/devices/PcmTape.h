#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/Microphone.h"

namespace platform {

// Recorded sound played into the microphone: the samples once, in order, as
// fast as they are asked for, then nothing.
class PcmTape : public std::enable_shared_from_this<PcmTape> {
public:
    static std::shared_ptr<PcmTape> create(std::vector<std::int16_t> samples);
    PcmTape(const PcmTape&) = delete;
    PcmTape& operator=(const PcmTape&) = delete;

    // A microphone source that plays this tape (and keeps it alive).
    Microphone::Source source();
    std::size_t read(std::int16_t* samples, std::size_t count);
    // Every sample has been handed out.
    bool isFinished() const { return position_.load() >= samples_.size(); }
    std::size_t samplesGiven() const { return position_.load(); }

private:
    explicit PcmTape(std::vector<std::int16_t> samples) : samples_(std::move(samples)) { }

    const std::vector<std::int16_t> samples_;
    std::atomic<std::size_t> position_ { 0 };
};

} // namespace platform

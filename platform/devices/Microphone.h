#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// The device's microphone. There is none on the machine: what it hears comes
// from a source that a test or a tool sets. Without one it hears a quiet room,
// in real time (silence, paced by the sample rate).
class Microphone {
public:
    // Fills up to `count` 16-bit mono samples at `sampleRate` and answers how
    // many it gave; 0 when it has nothing more. Runs on an input queue's
    // thread; it may take as long as the sound lasts, or answer at once.
    using Source = std::function<std::size_t(std::int16_t* samples, std::size_t count, double sampleRate)>;

    // An empty source puts the quiet room back.
    static void setSource(Source source);
    static std::size_t read(std::int16_t* samples, std::size_t count, double sampleRate);

    // --- Permission: the user is asked once; the answer is kept ---
    enum class Permission { Undetermined, Denied, Granted };
    static Permission recordPermission();
    // Asks the user when not asked yet, else answers what he said. The
    // response comes on a thread of its own, never during the call.
    static void requestRecordPermission(std::function<void(bool granted)> response);

    // --- Test hooks ---
    // What the user answers when asked (yes unless told otherwise).
    static void setUserAnswer(bool grant);
    // As if the user had already answered.
    static void setRecordPermission(Permission permission);
    // Not asked yet, and the user will say yes.
    static void resetRecordPermission();
};

} // namespace platform

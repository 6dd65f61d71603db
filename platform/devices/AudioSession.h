#pragma once
#include <cstdint>

#include "platform/foundation/Guarded.h"

namespace platform {

// The app's audio session: whether it is active, its category, and what the
// audio hardware offers. There is no sound hardware behind it; the session
// keeps what the app set, and the input channel count is what a test says.
class AudioSession {
public:
    enum class Category { SoloAmbientSound, AmbientSound, MediaPlayback, RecordAudio, PlayAndRecord };

    static AudioSession& shared();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // The first call sets the session up; later calls change nothing.
    void initialize();
    bool isInitialized() const;
    void setActive(bool active);
    // Deactivating with notifyOthers tells other apps' audio that it may
    // resume.
    void setActive(bool active, bool notifyOthersOnDeactivation);
    bool isActive() const;
    // Whether the last deactivation told the others.
    bool didNotifyOthersOnDeactivation() const;
    void setCategory(Category category);
    Category category() const;
    std::uint32_t currentHardwareInputNumberChannels() const;

    // --- Test hooks ---
    void setHardwareInputNumberChannels(std::uint32_t channels);
    // Back to a fresh session: not set up, inactive, solo ambient, one input channel.
    void reset();

private:
    AudioSession() = default;

    struct Fields {
        bool initialized = false;
        bool active = false;
        bool notifiedOthers = false;
        Category category = Category::SoloAmbientSound;
        std::uint32_t inputChannels = 1;
    };
    Guarded<Fields> fields_;
};

} // namespace platform

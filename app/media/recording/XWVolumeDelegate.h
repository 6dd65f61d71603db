#pragma once
#include <cstdint>

// What a recording tells its caller. Both are optional.
class XWVolumeDelegate {
public:
    virtual ~XWVolumeDelegate() = default;
    // The mean absolute sample value of one captured buffer, 0 to 32768; on
    // the encoder's thread, about ten times a second.
    virtual void XWVolumeChange(std::int32_t /*volume*/) { }
    // The recording's length in seconds (0 when nothing was recorded), on the
    // main thread once the file is complete.
    virtual void XWRecordDidFinish(double /*duration*/) { }
};

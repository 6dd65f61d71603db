/*
 * Keeps one atomic status per media type, so threads may read and set them without a lock. Reading
 * and setting pick the variable through the same helper, and changing one type leaves the other
 * alone.
 */
#include "platform/foundation/CaptureDevice.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<AuthorizationStatus> captureVideoStatus { AuthorizationStatus::NotDetermined };
std::atomic<AuthorizationStatus> captureAudioStatus { AuthorizationStatus::NotDetermined };

std::atomic<AuthorizationStatus>& captureStatusFor(CaptureMediaType type)
{
    return type == CaptureMediaType::Video ? captureVideoStatus : captureAudioStatus;
}
}

AuthorizationStatus CaptureDevice::authorizationStatus(CaptureMediaType type)
{
    return captureStatusFor(type).load();
}

void CaptureDevice::setAuthorizationStatus(CaptureMediaType type, AuthorizationStatus status)
{
    captureStatusFor(type).store(status);
}

} // namespace platform

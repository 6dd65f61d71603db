#pragma once

namespace platform {

// Whether the user lets the app use a capture device. The stand-in has no
// camera and no permission prompt: the status is what tests set (the user
// has not been asked yet, at the start).
enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };
enum class CaptureMediaType { Video, Audio };

class CaptureDevice {
public:
    static AuthorizationStatus authorizationStatus(CaptureMediaType type);
    static void setAuthorizationStatus(CaptureMediaType type, AuthorizationStatus status);
};

} // namespace platform

/*
 * Checks that the capture permission is kept apart for video and audio: denying video leaves audio
 * undetermined.
 */
#include "platform/foundation/CaptureDevice.h"

#include <gtest/gtest.h>

TEST(CaptureDeviceTest, StatusIsKeptPerMediaType)
{
    using platform::AuthorizationStatus;
    using platform::CaptureDevice;
    using platform::CaptureMediaType;
    EXPECT_EQ(CaptureDevice::authorizationStatus(CaptureMediaType::Video), AuthorizationStatus::NotDetermined);
    CaptureDevice::setAuthorizationStatus(CaptureMediaType::Video, AuthorizationStatus::Denied);
    EXPECT_EQ(CaptureDevice::authorizationStatus(CaptureMediaType::Video), AuthorizationStatus::Denied);
    EXPECT_EQ(CaptureDevice::authorizationStatus(CaptureMediaType::Audio), AuthorizationStatus::NotDetermined);
    // The status is static, so it goes back to the value that the first check expects to find.
    CaptureDevice::setAuthorizationStatus(CaptureMediaType::Video, AuthorizationStatus::NotDetermined);
}

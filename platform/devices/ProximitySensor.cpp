/*
 * Keeps the monitoring switch and the phone's position apart, and posts a notification when the
 * state derived from both changes.
 */
#include "platform/devices/ProximitySensor.h"

#include "platform/foundation/NotificationCenter.h"

namespace platform {

ProximitySensor& ProximitySensor::shared()
{
    static ProximitySensor sensor;
    return sensor;
}

// Switching can itself change the state: with the phone already near, turning monitoring on goes
// from false to true and posts, and turning it off posts again.
void ProximitySensor::setProximityMonitoringEnabled(bool enabled)
{
    const bool wasNear = proximityState();
    monitoring_ = enabled;
    if (wasNear != proximityState())
        NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification, this);
}

void ProximitySensor::simulateProximity(bool near)
{
    const bool was = proximityState();
    // Recorded even while monitoring is off, so a later switch-on reports the right position.
    near_ = near;
    if (monitoring_ && was != proximityState())
        NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification, this);
}

} // namespace platform

/*
 * Keeps the process's one interface list, built on first use.
 */
#include "platform/foundation/WiFiInfo.h"

namespace platform {

WiFiInfo& WiFiInfo::shared()
{
    static WiFiInfo info;
    return info;
}

} // namespace platform

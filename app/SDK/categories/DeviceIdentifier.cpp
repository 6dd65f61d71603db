/*
 * Gets each identifier from a fresh generateGuid call and stores nothing.
 */
#include "SDK/categories/DeviceIdentifier.h"

#include "SDK/categories/StringAdditions.h"

std::string getUniqueStrByUUID()
{
    return generateGuid();
}

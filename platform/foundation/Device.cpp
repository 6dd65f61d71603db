/*
 * A process-wide set of device facts behind a single mutex. Getters return copies, so a value
 * already read does not change under a later setter. Each call locks on its own: two getters in a
 * row may see the state before and after a change made by another thread.
 */
#include "platform/foundation/Device.h"

namespace platform {

Device& Device::current()
{
    // Never deleted, so it can still be used while static objects are destroyed at exit.
    static Device* device = new Device();
    return *device;
}

std::string Device::model() const
{
    std::lock_guard lock(m_);
    return model_;
}

std::string Device::systemName() const
{
    std::lock_guard lock(m_);
    return systemName_;
}

std::string Device::systemVersion() const
{
    std::lock_guard lock(m_);
    return systemVersion_;
}

std::string Device::name() const
{
    std::lock_guard lock(m_);
    return name_;
}

std::string Device::hardwareModel() const
{
    std::lock_guard lock(m_);
    return hardwareModel_;
}

std::optional<std::string> Device::identifierForVendor() const
{
    std::lock_guard lock(m_);
    return identifierForVendor_;
}

void Device::setModel(std::string model)
{
    std::lock_guard lock(m_);
    model_ = std::move(model);
}

void Device::setSystemName(std::string name)
{
    std::lock_guard lock(m_);
    systemName_ = std::move(name);
}

void Device::setSystemVersion(std::string version)
{
    std::lock_guard lock(m_);
    systemVersion_ = std::move(version);
}

void Device::setName(std::string name)
{
    std::lock_guard lock(m_);
    name_ = std::move(name);
}

void Device::setHardwareModel(std::string model)
{
    std::lock_guard lock(m_);
    hardwareModel_ = std::move(model);
}

void Device::setIdentifierForVendor(std::optional<std::string> identifier)
{
    std::lock_guard lock(m_);
    // Passing nullopt takes the identifier away, as on a system that has none yet.
    identifierForVendor_ = std::move(identifier);
}

} // namespace platform

/*
 * Keeps the one shared Application, created on first use.
 */
#include "platform/ui/Application.h"

namespace platform {

Application& Application::shared()
{
    static Application application;
    return application;
}

} // namespace platform

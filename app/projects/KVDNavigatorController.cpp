#include "projects/KVDNavigatorController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

void KVDNavigatorController::popToProjectRootImmediately(bool immediately)
{
    platform::RunLoop::main().schedule(immediately ? 0 : kPopDelay, [] {
        platform::NotificationCenter::defaultCenter().post(kShouldPopToProjectRootNotification);
    });
}

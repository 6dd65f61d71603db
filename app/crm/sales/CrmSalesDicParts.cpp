/*
 * Delivers a failure through the main run loop instead of calling back at once; without a callback
 * nothing is posted.
 */
#include "crm/sales/CrmSalesDicParts.h"

#include "platform/foundation/RunLoop.h"

namespace crmsales {

void failLater(CrmFailureBlock failure, std::string message, std::string status)
{
    if (!failure)
        return;
    platform::RunLoop::main().post([failure = std::move(failure), message = std::move(message),
                                       status = std::move(status)] { failure(message, status); });
}

} // namespace crmsales

#pragma once
#include <string>

#include "crm/foundation/CrmRequest.h"

// What the follow-up and opportunity request groups share.
namespace crmsales {

// "请求失败": the text of a failure made here, not by the server.
constexpr const char* kRequestFailed = "请求失败";

// Ends a request with a failure on the next turn of the main loop, as a
// reply would: by default one that was never sent ("请求失败", no status).
void failLater(CrmFailureBlock failure, std::string message = kRequestFailed, std::string status = "");

} // namespace crmsales

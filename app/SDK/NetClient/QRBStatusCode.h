#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/Json.h"

// The reply envelope's "status" mapped to a kind through one fixed table.
// Every kind above 4 is a failure that the server named.
using StatusKind = std::uint64_t;

constexpr StatusKind kStatusKindSuccess = 0;
constexpr StatusKind kStatusKindNothing = 2;   // no status and no data
constexpr StatusKind kStatusKindUnknown = 4;   // a status the table does not hold
constexpr StatusKind kStatusKindTooOld = 7;    // the client must be upgraded

// The kind of the status text; without a status, 4 when data came back
// (`data` not absent) and 2 when nothing did. Texts compare exactly.
StatusKind statusKindFor(const std::optional<std::string_view>& status, const Json& data);
bool isServerFailureKind(StatusKind kind);

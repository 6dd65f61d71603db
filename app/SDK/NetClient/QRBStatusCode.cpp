/*
 * Looks a reply's status text up in a fixed table of kinds and tells which kinds are failures the
 * server named. Several texts may share a kind: "61000" and "61999" both give 60021.
 */
#include "SDK/NetClient/QRBStatusCode.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace {

// Fixed at build time, so it is complete before any code runs and needs no lock.
constexpr std::array<std::pair<std::string_view, StatusKind>, 15> kStatusTable { {
    { "0", 0 },
    { "40012", 5 },
    { "40002", 6 },
    { "40001", 6 },
    { "LOW_VERSION_STATUS_CODE", 7 },
    { "30621", 7 },
    { "60015", 60015 },
    { "60005", 60005 },
    { "60000", 6 },
    { "60001", 60020 },
    { "61001", 60021 },
    { "60004", 60022 },
    { "61000", 60021 },
    { "61999", 60021 },
    { "60019", 60019 },
} };

} // namespace

StatusKind statusKindFor(const std::optional<std::string_view>& status, const Json& data)
{
    if (!status)
        return data.is_discarded() ? kStatusKindNothing : kStatusKindUnknown;
    // Texts must match whole: "00" or an empty text falls through to kind 4, which
    // isServerFailureKind does not count.
    for (const auto& [text, kind] : kStatusTable)
        if (text == *status)
            return kind;
    return kStatusKindUnknown;
}

bool isServerFailureKind(StatusKind kind)
{
    return kind > 4;
}

/*
 * Reduces ids that arrive as JSON numbers or as text to one checked form, a non-negative 64-bit
 * integer or its digits.
 */
#include "crm/sales/CrmSalesIds.h"

#include <nlohmann/json.hpp>

std::optional<std::int64_t> crmIdNumber(const std::string& text)
{
    // 18 digits always fit in 64 bits; a longer text is no id we could
    // have been given.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // "42" gives 4, then 4 * 10 + 2 = 42.
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<std::int64_t> crmIdNumber(const Json& value)
{
    // Asked first because nlohmann also calls unsigned values integers; a value above INT64_MAX
    // must be refused before the cast.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n >= 0 ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    if (value.is_string())
        return crmIdNumber(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::string> crmIdText(const Json& value)
{
    auto n = crmIdNumber(value);
    if (!n)
        return std::nullopt;
    // Printing the number normalises the text: "007" becomes "7".
    return std::to_string(*n);
}

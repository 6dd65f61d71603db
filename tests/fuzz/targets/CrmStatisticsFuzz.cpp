// The CRM statistics' money figures and chart texts: every number of a
// ranking or contract reply read once into cents, and a Y-label format taken
// from the bytes themselves, which may only ever print one number.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/statistics/CrmMoneyFigure.h"
#include "crm/statistics/charts/CrmChartFormat.h"

namespace {

void readFigures(const Json& value, int depth)
{
    if (depth > 64)
        return;
    if (value.is_object() || value.is_array()) {
        for (const auto& member : value)
            readFigures(member, depth + 1);
        return;
    }
    const auto figure = CrmMoneyFigure::fromJson(value);
    fuzzCheck(!figure.text.empty() || figure.cents == 0, "a figure not read is 0");
    const auto cents = figure.centsText();
    fuzzCheck(!cents.empty() && cents.find('.') != std::string::npos, "cents read back as a decimal");
    fuzzCheck(!figure.bigMoneyText().empty(), "every figure has a money text");
}

void fuzzCrmStatistics(std::string_view data)
{
    const std::string text(data);
    readFigures(dictionaryWithJsonString(data), 0);
    readFigures(Json(text), 0);
    const auto label = crmFormatChartNumber(text, 12.5);
    fuzzCheck(label.size() < 600, "a label is one printed number and the format's own text");
    fuzzCheck(!crmGroupedChartNumber(static_cast<double>(text.size()) * -1e10).empty(), "grouped numbers print");
}

[[maybe_unused]] const bool registeredCrmStatistics = registerFuzzTarget("crmstatistics", fuzzCrmStatistics);

} // namespace

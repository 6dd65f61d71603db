// The CRM's record base and form model at the sizes companies reach.
// (a) Reading 1,000 customers of a list reply, each with 50 custom fields
//     (definitions and values), against parsing the same text into JSON
//     alone: goal at most 3 times the parse.
// (b) The rows and sections of a record with 300 custom fields, against
//     copying its field dictionaries: goal at most 4 times the copy, and
//     under 5 ms.
#include "BenchGoal.h"
#include "BenchThreadTime.h"
#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmBaseModel.h"
#include "crm/foundation/forms/GNFormSection.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// Generates custom field definitions with matching values, and uses them in two ways: as a list
// reply of many customers and as one very wide record. Each goal sets the real work against a
// yardstick on the same data, so the ratios depend less on the machine's speed. The program first
// checks that the work yields the full number of values or rows, then measures the goals, and last
// runs the registered benchmarks over the same functions.
constexpr int kCustomers = 1000;
constexpr int kFieldsPerCustomer = 50;
constexpr int kRecordFields = 300;

// Types rotate by i % 5, the same cycle valuesOf uses, so both must change together. Ids start at
// 1000 in both, which pairs field 1003 with its value.
Json definitionsOf(int count)
{
    Json list = Json::array();
    const int types[] = { 1, 4, 7, 10, 11 };
    for (int i = 0; i < count; ++i) {
        const int type = types[i % 5];
        Json d = { { "id", 1000 + i }, { "type", type }, { "name", "字段" + std::to_string(i) }, { "orderIndex", i } };
        // Only these two types carry options, with ids 50 to 55; the values "52" and "50,53" in
        // valuesOf name ids from this range.
        if (type == 10 || type == 11) {
            Json items = Json::array();
            for (int o = 0; o < 6; ++o)
                items.push_back({ { "id", 50 + o }, { "name", "选项" + std::to_string(o) } });
            d["optionList"] = { { "optionItemList", items } };
        }
        list.push_back(std::move(d));
    }
    return list;
}

Json valuesOf(int count, int seed)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        Json value;
        switch (i % 5) {
        case 0: value = "备注" + std::to_string(seed * 7 + i); break;
        case 1: value = std::to_string(seed) + ".5"; break;
        // The LL literal keeps the sum in 64 bits; seed 3 gives "1457312703000".
        case 2: value = std::to_string(1457312700000LL + seed * 1000); break;
        case 3: value = "52"; break;
        default: value = "50,53"; break;
        }
        items.push_back({ { "id", 1000 + i }, { "value", value } });
    }
    return Json { { "customValueItemList", items } };
}

// Built once and kept, so later calls cost nothing. The definitions are nested JSON, but each
// customer's values are dumped to a string first: the outer parse sees them as plain text, and
// parseOnly does not pay for decoding them.
const std::string& listReplyText()
{
    static const std::string text = [] {
        Json items = Json::array();
        const Json definitions = definitionsOf(kFieldsPerCustomer);
        for (int c = 0; c < kCustomers; ++c)
            items.push_back({ { "id", std::to_string(90000 + c) }, { "name", "客户" + std::to_string(c) },
                              { "operations", { "CUSTOMER_ACCESS", "CUSTOMER_EDIT", "CONTACT_CREATE" } },
                              { "customFieldList", definitions }, { "customField", valuesOf(kFieldsPerCustomer, c).dump() } });
        return Json { { "status", "0" }, { "message", "" }, { "data", { { "items", items } } } }.dump();
    }();
    return text;
}

std::size_t parseOnly()
{
    Json reply = Json::parse(listReplyText());
    return reply["data"]["items"].size();
}

// Repeats the whole of parseOnly before making the records, so its ratio to the parse includes the
// parse itself: a goal of 3 leaves twice the parse time for building 1,000 records.
std::size_t readCustomers()
{
    Json reply = Json::parse(listReplyText());
    std::size_t values = 0;
    for (const auto& item : reply["data"]["items"]) {
        auto record = CrmBaseModel::createWithDictionary<CrmBaseModel>(item);
        values += record->customFieldValues().size();
    }
    return values;
}

// A record whose form is its custom fields.
class WideRecord : public CrmBaseModel {
public:
    // Makes a fresh list at every call and keeps nothing, so repeated builds do not get cheaper
    // through this class.
    std::optional<GNValue::List> fields() const override
    {
        GNValue::List rows;
        insertCustomFieldsWithStyle(1, rows, 0);
        return rows;
    }
};

std::shared_ptr<WideRecord> wideRecord()
{
    Json dict = { { "operations", { "CUSTOMER_EDIT" } }, { "customFieldList", definitionsOf(kRecordFields) },
                  { "customField", valuesOf(kRecordFields, 3).dump() } };
    return CrmBaseModel::createWithDictionary<WideRecord>(dict);
}

// Counts rows across all sections, so the result can be checked against the number of fields
// however they are grouped.
std::size_t buildSections(const std::shared_ptr<WideRecord>& record)
{
    std::size_t rows = 0;
    for (const auto& section : GNFormSection::sectionsWithForm(record, {}))
        rows += section->fields().size();
    return rows;
}

std::size_t copyDictionaries(const GNValue::List& rows)
{
    std::vector<GNFieldDict> copies;
    // Reserving first keeps regrowth of the vector out of the yardstick, leaving mainly the
    // dictionary copies.
    copies.reserve(rows.size());
    for (const auto& row : rows)
        copies.push_back(row.asDictionary());
    return copies.size();
}

void ParseCustomerList(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOnly());
}

void ReadCustomerList(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readCustomers());
}

void SectionsOfWideRecord(benchmark::State& state)
{
    auto record = wideRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildSections(record));
}

void CopyWideRecordDictionaries(benchmark::State& state)
{
    // The rows are taken out before the loop, so building them is not timed; the list outlives the
    // temporary record.
    auto rows = *wideRecord()->fields();
    for (auto _ : state)
        benchmark::DoNotOptimize(copyDictionaries(rows));
}

} // namespace

BENCHMARK(ParseCustomerList)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCustomerList)->Unit(benchmark::kMillisecond);
BENCHMARK(SectionsOfWideRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyWideRecordDictionaries)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    // Generates the text now, or the first timed run would pay for it.
    listReplyText();
    // 1,000 customers times 50 fields must give 50,000 values. Checked before timing, because a
    // reader that dropped values would look faster.
    if (readCustomers() != static_cast<std::size_t>(kCustomers * kFieldsPerCustomer))
        benchFailed("reading 1,000 customers", "not every custom value was read");
    const double parse = medianMs([] { benchmark::DoNotOptimize(parseOnly()); }, 7);
    const double read = medianMs([] { benchmark::DoNotOptimize(readCustomers()); }, 7);
    reportGoal("reading 1,000 customers with 50 custom fields each, times parsing the same text", read / parse, 3, "x");

    auto record = wideRecord();
    // An exact match, so both lost rows and extra ones are caught.
    if (buildSections(record) != static_cast<std::size_t>(kRecordFields))
        benchFailed("a 300-field record", "not every custom field became a row");
    const auto rows = *record->fields();
    // The rows of one build take microseconds: time a batch and divide.
    constexpr int kBatch = 50;
    // The median is of whole batches, then divided: a batch of 100 ms means 2 ms a build. The
    // copies use the same batch size, so their ratio compares single passes.
    const double sections = medianMs([&] { for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(buildSections(record)); }, 7) / kBatch;
    const double copies = medianMs([&] { for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(copyDictionaries(rows)); }, 7) / kBatch;
    reportGoal("fields and sections of a 300-field record, times copying its dictionaries", sections / copies, 4, "x");
    reportGoal("fields and sections of a 300-field record", sections, 5, "ms");

    // The goals are already reported by now, so the library's command-line filters affect only the
    // registered benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

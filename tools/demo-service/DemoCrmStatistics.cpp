// CRM statistics (world/crm-statistics.json): the thirteen figures the CRM's
// charts and rankings ask for. Customers, contacts and follow-ups are the
// CRM's own records (world/crm-customers.json and what the app added since),
// read at each request, so a figure agrees with the list it opens: a
// customer entered in the app counts at once. Beside them, "history" makes
// twelve months of earlier entries and follow-ups of every kind, so that
// every chart has a shape. The opportunity funnel counts the sales
// opportunities of world/crm-sales.json by the stages of its dictionary (as
// seeded; the funnel's stage opens the list of the same stage). Contracts
// and their payments are those of the sales side (world/crm-sales.json and
// what the app added since), read at each request, so a month's bar agrees
// with the contract list it opens; beside them, earlier contracts and their
// payments are made from the world file's settings (who signed them, how
// many a month) from January of last year to the start. The same settings
// make the same records each start.
// "scope" keeps the records of the people named and of the members of the
// departments named; an empty scope keeps everybody's.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoCrmCustomers.h"
#include "DemoCrmStatistics.h"
#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;

namespace crmstatistics {

struct Stage {
    std::string name;
    int progress = 0;  // per cent
};

struct Record {
    std::string owner;
    std::int64_t ms = 0;
    int kind = 0;                 // follow-ups: 0, 10, 11 or 12 (the CRM's own are 0)
    std::int64_t cents = 0;       // contracts and payments
    std::int64_t paidCents = 0;   // contracts: what came in so far
};

struct Opportunity {
    std::string owner;
    std::size_t stage = 0;
    std::int64_t expectedCents = 0;
};

struct CrmRecords {
    std::mutex mutex;
    // Earlier contracts and their payments, counted with the sales side's.
    std::vector<Record> contracts, payments;
    // Earlier entries and follow-ups, counted with the CRM's own records.
    std::vector<Record> historyCustomers, historyContacts, historyFollowUps;
    std::vector<Opportunity> opportunities;
    std::vector<Stage> stages;
    std::map<std::string, std::vector<std::string>> departmentMembers;
    std::map<std::string, std::string> names;
};

CrmRecords& records()
{
    static CrmRecords kept;
    return kept;
}

// The same numbers from the same settings on every machine (the standard
// distributions may differ between libraries; this does not).
struct Dice {
    std::uint64_t state;
    std::uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    int between(int low, int high) { return high <= low ? low : low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }
};

std::int64_t monthStartMs(int year, int month)
{
    std::tm t {};
    t.tm_year = year - 1900 + (month - 1) / 12;
    t.tm_mon = (month - 1) % 12;
    t.tm_mday = 1;
    return static_cast<std::int64_t>(timegm(&t)) * 1000;
}

std::tm civil(std::int64_t ms)
{
    const std::time_t s = static_cast<std::time_t>(ms / 1000);
    std::tm t {};
    gmtime_r(&s, &t);
    return t;
}

double money(std::int64_t cents)
{
    return static_cast<double>(cents) / 100.0;
}

// The funnel's stages, in the order of the sales dictionary's "progress"
// list (each stage's "progress" is its id there, as the opportunity lists
// filter by), and the seeded opportunities by owner and stage.
void readSalesFunnel(CrmRecords& r, const Json& sales)
{
    if (!sales.is_object())
        return;
    const Json dictionary = sales.value("opportunityDictionary", Json::object());
    const Json progress = dictionary.is_object() ? dictionary.value("progress", Json::array()) : Json::array();
    std::map<std::int64_t, std::size_t> stageOf;
    for (const auto& stage : progress)
        if (stage.is_object() && stage.value("id", Json()).is_number_integer()) {
            const auto id = stage["id"].get<std::int64_t>();
            stageOf[id] = r.stages.size();
            r.stages.push_back({ textOf(stage, "name"), static_cast<int>(id) });
        }
    for (const auto& o : sales.value("opportunities", Json::array())) {
        if (!o.is_object() || !o.value("progress", Json()).is_number_integer())
            continue;
        const auto stage = stageOf.find(o["progress"].get<std::int64_t>());
        if (stage == stageOf.end())
            continue;
        const Json amount = o.value("expectedAmount", Json());
        const double yuan = amount.is_number() ? amount.get<double>() : 0;
        r.opportunities.push_back({ textOf(o, "owner"), stage->second,
            std::isfinite(yuan) && std::fabs(yuan) < 1e13 ? static_cast<std::int64_t>(std::llround(yuan * 100)) : 0 });
    }
}

// {"customersPerMonth", "contactsPerMonth", "followUpsPerMonth"} per owner
// over the twelve months before the start, follow-ups of the four kinds.
void makeHistory(CrmRecords& r, const Json& history, const std::vector<std::string>& owners, Dice& dice, std::int64_t startMs)
{
    if (!history.is_object())
        return;
    const int perMonth[3] = { std::clamp(history.value("customersPerMonth", 0), 0, 1000),
        std::clamp(history.value("contactsPerMonth", 0), 0, 1000), std::clamp(history.value("followUpsPerMonth", 0), 0, 1000) };
    std::vector<Record>* lists[3] = { &r.historyCustomers, &r.historyContacts, &r.historyFollowUps };
    constexpr int kKinds[] = { 0, 10, 11, 12 };
    const std::tm now = civil(startMs);
    for (std::size_t o = 0; o < owners.size(); ++o)
        for (int back = 11; back >= 0; --back) {
            const int index = now.tm_year * 12 + now.tm_mon - back;
            const int year = 1900 + index / 12, month = index % 12 + 1;
            const std::int64_t start = monthStartMs(year, month);
            const double wave = 1 + 0.5 * std::sin(index * 0.9 + static_cast<double>(o));
            for (int list = 0; list < 3; ++list)
                for (int k = static_cast<int>(std::lround(perMonth[list] * wave)) + dice.between(0, 2); k > 0; --k) {
                    const std::int64_t at = start + (static_cast<std::int64_t>(dice.between(0, 27)) * 24 + 9) * 3600 * 1000;
                    if (at < startMs)
                        lists[list]->push_back({ owners[o], at, list == 2 ? kKinds[dice.between(0, 3)] : 0 });
                }
        }
}

} // namespace crmstatistics

// {"seed", "owners": [user ids], "contractsPerMonth", "history"}; earlier
// contracts from January of last year to the start.
void readCrmStatisticsSeed(Seed& seed, DemoWorld::State& state)
{
    using namespace crmstatistics;
    auto& r = records();
    std::lock_guard lock(r.mutex);
    for (auto* list : { &r.contracts, &r.payments, &r.historyCustomers, &r.historyContacts, &r.historyFollowUps })
        list->clear();
    r.opportunities.clear();
    r.stages.clear();
    r.departmentMembers.clear();
    r.names.clear();
    const Json& settings = seed.json.value("crmStatistics", Json());
    if (!settings.is_object())
        return;
    const auto owners = idList(settings, "owners", "crmStatistics.owners");
    state.knownUsers(owners, "crmStatistics.owners");
    for (const auto& user : state.users)
        r.names[user.id] = user.fullname;
    for (const auto& d : state.departments)
        r.departmentMembers[d.id] = d.userIds;
    readSalesFunnel(r, seed.json.value("crmSales", Json()));
    Dice dice { static_cast<std::uint64_t>(settings.value("seed", 1)) };
    const int contracts = std::max(0, settings.value("contractsPerMonth", 2));
    const std::tm now = civil(seed.startMs);
    const int thisYear = now.tm_year + 1900;
    const int months = 12 + now.tm_mon + 1;
    for (std::size_t o = 0; o < owners.size(); ++o) {
        const std::string& owner = owners[o];
        for (int m = 0; m < months; ++m) {
            const int year = thisYear - 1 + m / 12, month = m % 12 + 1;
            const std::int64_t start = monthStartMs(year, month);
            auto day = [&] { return start + (static_cast<std::int64_t>(dice.between(0, 27)) * 24 + 10) * 3600 * 1000; };
            // A season that differs from one person to the next.
            const double wave = 1 + 0.6 * std::sin(m * 0.8 + static_cast<double>(o) * 1.3);
            for (int k = static_cast<int>(std::lround(contracts * wave)) + dice.between(0, 1); k > 0; --k) {
                Record contract { owner, day(), 0, static_cast<std::int64_t>(dice.between(8000, 300000)) * 100 + dice.between(0, 99) };
                if (contract.ms >= seed.startMs)
                    continue;
                // Paid in up to three terms a month apart, as far as the start.
                const int terms = dice.between(1, 3);
                for (int t = 0; t < terms; ++t) {
                    const std::int64_t due = contract.ms + static_cast<std::int64_t>(t) * 30 * 24 * 3600 * 1000;
                    const std::int64_t part = t + 1 < terms ? contract.cents / terms : contract.cents - contract.cents / terms * (terms - 1);
                    if (due <= seed.startMs) {
                        r.payments.push_back({ owner, due, 0, part });
                        contract.paidCents += part;
                    }
                }
                r.contracts.push_back(contract);
            }
        }
    }
    makeHistory(r, settings.value("history", Json()), owners, dice, seed.startMs);
}

namespace crmstatistics {

// The owners a "scope" names: people and the members of departments; none
// named keeps every owner.
std::set<std::string> ownersOf(const CrmRecords& r, const Json& body)
{
    std::set<std::string> owners;
    const Json scope = body.is_object() ? body.value("scope", Json::array()) : Json::array();
    if (!scope.is_array())
        return owners;
    for (const auto& item : scope) {
        const std::string id = item.is_string() ? item.get<std::string>() : item.is_number_integer() ? std::to_string(item.get<std::int64_t>()) : std::string();
        if (id.empty())
            continue;
        if (const auto d = r.departmentMembers.find(id); d != r.departmentMembers.end())
            owners.insert(d->second.begin(), d->second.end());
        else
            owners.insert(id);
    }
    if (owners.empty() && !scope.empty())
        owners.insert("");  // named only what exists nowhere: nobody
    return owners;
}

bool kept(const std::set<std::string>& owners, const std::string& owner)
{
    return owners.empty() || owners.count(owner) > 0;
}

// The calendar year of a body's "year" (milliseconds of 1 January, GMT).
int yearOf(const Json& body, const char* key = "year")
{
    const Json v = body.is_object() ? body.value(key, Json()) : Json();
    const double ms = v.is_number() ? v.get<double>() : 0;
    return std::isfinite(ms) && std::fabs(ms) < 1e15 ? civil(static_cast<std::int64_t>(ms)).tm_year + 1900 : 1970;
}

// Twelve monthly counts of the records in the year, as {"month", "count"}.
Json monthlyCounts(const std::vector<Record>& list, const std::set<std::string>& owners, int year,
    const std::function<bool(const Record&)>& also = nullptr)
{
    std::vector<int> counts(12, 0);
    for (const auto& rec : list) {
        const std::tm t = civil(rec.ms);
        if (t.tm_year + 1900 == year && kept(owners, rec.owner) && (!also || also(rec)))
            ++counts[static_cast<std::size_t>(t.tm_mon)];
    }
    Json out = Json::array();
    for (int m = 0; m < 12; ++m)
        out.push_back({ { "month", m + 1 }, { "count", counts[static_cast<std::size_t>(m)] } });
    return out;
}

// The month a ranking body asks for: its "month" (milliseconds of the first
// day, GMT).
std::pair<int, int> monthOf(const Json& body)
{
    const Json v = body.is_object() ? body.value("month", Json()) : Json();
    const double ms = v.is_number() ? v.get<double>() : 0;
    const std::tm t = civil(std::isfinite(ms) && std::fabs(ms) < 1e15 ? static_cast<std::int64_t>(ms) : 0);
    return { t.tm_year + 1900, t.tm_mon + 1 };
}

std::int64_t integerOf(const Json& body, const char* key, std::int64_t fallback)
{
    const Json v = body.is_object() ? body.value(key, Json()) : Json();
    return v.is_number_integer() ? v.get<std::int64_t>() : fallback;
}

// The people ranked by the month's sum of their records' figure: "count"
// (how many) or "amount" (the money), rank 1 the largest, in the body's
// order, the page at "offset" of "limit" rows.
Json ranking(const CrmRecords& r, const std::vector<Record>& list, const Json& body, bool amount,
    const std::function<bool(const Record&)>& also = nullptr)
{
    const auto owners = ownersOf(r, body);
    const auto [year, month] = monthOf(body);
    std::map<std::string, std::int64_t> figure;
    for (const auto& rec : list) {
        const std::tm t = civil(rec.ms);
        if (t.tm_year + 1900 == year && t.tm_mon + 1 == month && kept(owners, rec.owner) && (!also || also(rec)))
            figure[rec.owner] += amount ? rec.cents : 1;
    }
    std::vector<std::pair<std::string, std::int64_t>> rows(figure.begin(), figure.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (integerOf(body, "orderDirection", 2) == 1)
        std::reverse(rows.begin(), rows.end());
    const auto offset = std::max<std::int64_t>(0, integerOf(body, "offset", 0));
    const auto limit = std::clamp<std::int64_t>(integerOf(body, "limit", 30), 0, 500);
    Json out = Json::array();
    for (auto i = offset; i < static_cast<std::int64_t>(rows.size()) && i < offset + limit; ++i) {
        const auto& [owner, value] = rows[static_cast<std::size_t>(i)];
        const auto name = r.names.find(owner);
        Json row = { { "rating", i + 1 }, { "principalId", owner },
            { "principalIdInfo", { { "fullname", name == r.names.end() ? std::string() : name->second }, { "avatar", "" } } } };
        if (amount)
            row["amount"] = money(value);
        else
            row["count"] = value;
        out.push_back(std::move(row));
    }
    return out;
}

// Twelve months of contract money: by signing month (contracts: their
// amount, what was paid of it, what is still owed) or by payment month
// (payments: what came in).
Json contractCurve(const CrmRecords& r, const std::vector<Record>& list, const Json& body, bool payments)
{
    const auto owners = ownersOf(r, body);
    const int year = yearOf(body);
    std::vector<std::int64_t> total(12, 0), paid(12, 0);
    for (const auto& rec : list) {
        const std::tm t = civil(rec.ms);
        if (t.tm_year + 1900 != year || !kept(owners, rec.owner))
            continue;
        total[static_cast<std::size_t>(t.tm_mon)] += rec.cents;
        paid[static_cast<std::size_t>(t.tm_mon)] += payments ? rec.cents : rec.paidCents;
    }
    Json out = Json::array();
    for (int m = 0; m < 12; ++m) {
        const auto i = static_cast<std::size_t>(m);
        out.push_back({ { "date", monthStartMs(year, m + 1) }, { "totalAmount", money(total[i]) }, { "paidAmount", money(paid[i]) },
            { "receivable", money(total[i] - paid[i]) } });
    }
    return out;
}

// The CRM's customers (with an owner: those in an open sea are nobody's
// entry), contacts and follow-ups as records of who and when, copied out
// under the CRM's own lock.
struct CrmOwnRecords {
    std::vector<Record> customers, contacts, followUps;
};

CrmOwnRecords ownRecords(const DemoServiceHooks& service)
{
    CrmOwnRecords out;
    {
        auto& r = records();
        std::lock_guard lock(r.mutex);
        out.customers = r.historyCustomers;
        out.contacts = r.historyContacts;
        out.followUps = r.historyFollowUps;
    }
    const auto crm = service.world.crmCustomers();
    if (!crm)
        return out;
    std::lock_guard lock(crm->mutex);
    for (const auto& [id, c] : crm->customers) {
        const Json created = c.json.value("createdAt", Json());
        if (!c.owner.empty() && created.is_number())
            out.customers.push_back({ c.owner, created.get<std::int64_t>() });
    }
    // A contact keeps no time of entry: its last change stands for it.
    for (const auto& [id, c] : crm->contacts)
        out.contacts.push_back({ c.owner, c.updatedMs });
    for (const auto& f : crm->followUps)
        out.followUps.push_back({ f.from, f.createdMs, 0 });
    return out;
}

// The contracts and payments of the sales side with the earlier ones.
struct ContractRecords {
    std::vector<Record> contracts, payments;
};

ContractRecords contractRecords(const CrmRecords& r, const DemoCrmContractFigures& sales)
{
    ContractRecords out { r.contracts, r.payments };
    for (const auto& c : sales.contracts)
        out.contracts.push_back({ c.owner, c.ms, 0, c.cents, c.paidCents });
    for (const auto& p : sales.payments)
        out.payments.push_back({ p.owner, p.ms, 0, p.cents, p.paidCents });
    return out;
}

} // namespace crmstatistics

void addCrmStatisticsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    using namespace crmstatistics;
    // Every answer is computed under the records' lock from the body and the
    // CRM's own records (copied first, so the two locks are never held
    // together).
    auto answerOwn = [service](std::function<Json(const CrmRecords&, const CrmOwnRecords&, const Json&)> compute) {
        return [service, compute = std::move(compute)](const DemoCall& c) {
            const auto own = ownRecords(service);
            auto& r = records();
            std::lock_guard lock(r.mutex);
            return demoOk(compute(r, own, c.body.is_object() ? c.body : Json::object()));
        };
    };
    auto answer = [](std::function<Json(const CrmRecords&, const Json&)> compute) {
        return [compute = std::move(compute)](const DemoCall& c) {
            auto& r = records();
            std::lock_guard lock(r.mutex);
            return demoOk(compute(r, c.body.is_object() ? c.body : Json::object()));
        };
    };
    routes.add("POST", "customer/search/curve", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        return Json { { "customerCreateStaticsMap", monthlyCounts(own.customers, ownersOf(r, b), yearOf(b)) } };
    }));
    routes.add("POST", "contact/search/curve", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        return Json { { "contactCreateStaticsMap", monthlyCounts(own.contacts, ownersOf(r, b), yearOf(b)) } };
    }));
    routes.add("POST", "customer/search/union/curve", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        const auto owners = ownersOf(r, b);
        return Json { { "customerCreateStaticsMap", monthlyCounts(own.customers, owners, yearOf(b)) },
            { "contactCreateStaticsMap", monthlyCounts(own.contacts, owners, yearOf(b)) } };
    }));
    routes.add("POST", "followup/search/curve", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        const auto owners = ownersOf(r, b);
        Json data = Json::object();
        const std::pair<const char*, int> curves[] = { { "normalCurve", 0 }, { "outdoorCurve", 10 }, { "reportCurve", 11 }, { "taskCurve", 12 } };
        for (const auto& [key, kind] : curves)
            data[key] = monthlyCounts(own.followUps, owners, yearOf(b), [kind = kind](const Record& rec) { return rec.kind == kind; });
        return data;
    }));
    routes.add("POST", "customer/search/rating", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        return Json { { "ratingItemList", ranking(r, own.customers, b, false) } };
    }));
    routes.add("POST", "contact/search/rating", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        return Json { { "ratingItemList", ranking(r, own.contacts, b, false) } };
    }));
    routes.add("POST", "customer/search/owned/rating", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        // Everybody's customers entered up to the end of the month.
        const auto [year, month] = monthOf(b);
        const std::int64_t end = monthStartMs(year, month + 1);
        std::vector<Record> owned;
        for (const auto& rec : own.customers)
            if (rec.ms < end)
                owned.push_back({ rec.owner, monthStartMs(year, month) });
        return Json { { "ratingItemList", ranking(r, owned, b, false) } };
    }));
    routes.add("POST", "followup/search/type/rating", answerOwn([](const CrmRecords& r, const CrmOwnRecords& own, const Json& b) {
        const auto type = integerOf(b, "type", -1);
        return Json { { "ratingItemList",
            ranking(r, own.followUps, b, false, [type](const Record& rec) { return type < 0 || rec.kind == type; }) } };
    }));
    // The sales side's contracts are read first, under their own lock only.
    auto answerContracts = [](std::function<Json(const CrmRecords&, const ContractRecords&, const Json&)> compute) {
        return [compute = std::move(compute)](const DemoCall& c) {
            const auto sales = demoCrmContractFigures();
            auto& r = records();
            std::lock_guard lock(r.mutex);
            return demoOk(compute(r, contractRecords(r, sales), c.body.is_object() ? c.body : Json::object()));
        };
    };
    routes.add("POST", "contract/statics/curve/amount", answerContracts([](const CrmRecords& r, const ContractRecords& k, const Json& b) {
        return Json { { "contractAmountCurveItemList", contractCurve(r, k.contracts, b, false) } };
    }));
    routes.add("POST", "contract/statics/curve/subterm/amount",
        answerContracts([](const CrmRecords& r, const ContractRecords& k, const Json& b) {
            return Json { { "contractSubTermAmountCurveItems", contractCurve(r, k.payments, b, true) } };
        }));
    routes.add("POST", "contract/statics/rating/amount", answerContracts([](const CrmRecords& r, const ContractRecords& k, const Json& b) {
        return Json { { "ratingItemList", ranking(r, k.contracts, b, true) } };
    }));
    routes.add("POST", "contract/statics/rating/subterm/amount",
        answerContracts([](const CrmRecords& r, const ContractRecords& k, const Json& b) {
            return Json { { "ratingItemList", ranking(r, k.payments, b, true) } };
        }));
    routes.add("POST", "opportunity/web/statics/subordinate", answer([](const CrmRecords& r, const Json& b) {
        const auto owners = ownersOf(r, b);
        std::vector<int> count(r.stages.size(), 0);
        std::vector<std::int64_t> expected(r.stages.size(), 0);
        for (const auto& o : r.opportunities)
            if (kept(owners, o.owner)) {
                ++count[o.stage];
                expected[o.stage] += o.expectedCents;
            }
        Json items = Json::array();
        for (std::size_t s = 0; s < r.stages.size(); ++s)
            items.push_back({ { "name", r.stages[s].name }, { "count", count[s] }, { "progress", r.stages[s].progress },
                { "expectedAmount", money(expected[s]) } });
        return Json { { "items", items } };
    }));
}

std::int64_t demoCrmStatisticsHistoryCount(const std::string& kind, const std::string& owner, int followUpKind)
{
    using namespace crmstatistics;
    auto& r = records();
    std::lock_guard lock(r.mutex);
    const auto& list = kind == "customers" ? r.historyCustomers : kind == "contacts" ? r.historyContacts : r.historyFollowUps;
    return static_cast<std::int64_t>(std::count_if(list.begin(), list.end(),
        [&](const Record& rec) { return (owner.empty() || rec.owner == owner) && (followUpKind < 0 || rec.kind == followUpKind); }));
}

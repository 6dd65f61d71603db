#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoWorld.h"

// The number of opportunities the sales side holds for a customer (DemoCrmSales.cpp).
std::int64_t demoCrmOpportunityCount(std::int64_t customerId);

// The CRM's customers (world/crm-customers.json, "crmCustomers"): the
// customer dictionary and custom fields, customers of the demo user and his
// colleagues (own, joint, subordinates', in open seas), their contacts,
// follow-ups and the sales-lead library with its two versioned menus.
// Everything behind `mutex`; the route functions of DemoCrmCustomers.cpp
// take it for each call.
struct DemoCrmCustomers {
    struct Customer {
        std::int64_t id = 0;
        // The members as the server sends them, without the viewer's
        // grants, owner details or counts.
        Json json;
        std::string owner;                 // empty while in an open sea
        std::vector<std::string> joint;    // joint followers
        std::string openseaId;             // one of `openseas`, or empty
        std::set<std::string> withhold;    // grants this customer never gives
    };
    struct Contact {
        std::int64_t id = 0;
        Json json;           // "name", "phone", "title", ...
        std::int64_t customerId = 0;  // 0: linked to no customer
        std::string owner;
        std::int64_t updatedMs = 0;
    };
    struct FollowUp {
        std::int64_t id = 0;
        std::int64_t customerId = 0;
        std::string from;
        std::string content;
        std::string pictures;   // "attachment": joined picture references
        Json files = Json::array();
        std::int64_t createdMs = 0;
    };

    std::mutex mutex;
    Json dictionary = Json::object();
    Json customFields = Json::array();
    // Manager -> the colleagues whose customers he also sees.
    std::map<std::string, std::vector<std::string>> subordinates;
    Json openseas = Json::array();     // [{"id", "name"}]
    std::map<std::int64_t, Customer> customers;
    std::map<std::int64_t, Contact> contacts;
    std::vector<FollowUp> followUps;   // oldest first
    Json salesLeads = Json::array();
    Json regions = Json::array();
    Json industries = Json::array();
    std::int64_t regionVersion = 1;
    std::int64_t industryVersion = 1;
    std::int64_t nextId = 1;
    // The CRM home's tile order per user: the ids in order, as last saved.
    std::map<std::string, std::vector<std::int64_t>> homeTileOrders;
    // A user's full name; the id itself for a stranger.
    std::function<std::string(const std::string& userId)> nameOf;
    // The users of a department (and its sub-departments); empty for no
    // department.
    std::function<std::vector<std::string>(const std::string& departmentId)> membersOf;
    // The people (and departments) of the demo's other organisations: the
    // open seas are not theirs.
    std::set<std::string> otherOrganizationPeople;

    // Under `mutex`, all of these.
    const Customer* customer(std::int64_t id) const;
    // The grants the viewer has on the customer ("CUSTOMER_ACCESS" ...).
    Json operationsFor(const Customer& c, const std::string& viewer) const;
    // The customer as a list row or detail gives it to the viewer.
    Json customerJson(const Customer& c, const std::string& viewer) const;
    Json contactJson(const Contact& c, const std::string& viewer) const;
    Json contactOperationsFor(const Contact& c, const std::string& viewer) const;
    std::string openseaName(const std::string& id) const;
};

// Its part of the world's state: null when the world has no CRM.
struct DemoCrmCustomersState {
    std::shared_ptr<DemoCrmCustomers> crmCustomers;
};

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

void readCrmCustomersSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addCrmCustomersRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);

#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace testsupport {
struct FakeRestReply;
}

// The approval forms of the demo world and the approvals filed on them: a
// form's definition ("options/<id>"), creating an approval (POST "<type>"),
// updating it (PUT "<type>/<id>") and deleting it (DELETE "approval/<id>").
// Each answers with the record as the app reads it. Thread-safe.
class DemoApprovals {
public:
    // The forms of the world's "approvalForms"; a form needs an "id", a
    // "type" of letters, digits, "_" and "-", and "children". A form with
    // "onlyNewerClients" true answers as the server does to a client too
    // old for it.
    static std::shared_ptr<DemoApprovals> fromWorld(const Json& world, std::string& error);

    std::vector<std::string> formTypes() const;
    testsupport::FakeRestReply form(const std::string& formId, int depth) const;
    testsupport::FakeRestReply create(const std::string& type, const Json& body, const std::string& userId);
    testsupport::FakeRestReply update(const std::string& type, const std::string& recordId, const Json& body,
        const std::string& userId);
    testsupport::FakeRestReply remove(const std::string& recordId);

private:
    Json recordJson(const std::string& id, const std::string& type, const Json& body, const std::string& userId) const;

    mutable std::mutex lock_;
    std::map<std::string, Json> forms_;           // by form id
    std::map<std::string, std::string> typeForms_;  // type → form id
    std::map<std::string, Json> records_;         // by record id, under lock_
    std::int64_t nextRecord_ = 9001;              // under lock_
};

// Its place in the subsystem table (DemoSubsystems.cpp).
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
struct DemoApprovalsState {
    // Null when the world has no "approvalForms".
    std::shared_ptr<DemoApprovals> approvals;
};
void readApprovalsSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addApprovalsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);

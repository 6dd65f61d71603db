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
//
// The world's records ("approvalRecords", the demo user as filer and as
// approver in every status, claims too) answer the six lists, the record
// ("<type>/<id>") and its actions (".../approval", ".../depute",
// ".../process"), each refused when the record's state or the user's part in
// it forbids it. The flows ("approvalFlows", system first, then the user's
// own), "<type>/enabled" and the grouped forms
// ("options/general/withClassification") come from the world too.
class DemoApprovals {
public:
    // The forms of the world's "approvalForms"; a form needs an "id", a
    // "type" of letters, digits, "_" and "-", and "children". A form with
    // "onlyNewerClients" true answers as the server does to a client too
    // old for it.
    static std::shared_ptr<DemoApprovals> fromWorld(const Json& world, std::string& error);
    // The records, flows and groups of the world; times relative to startMs.
    bool readRecords(const Json& world, std::int64_t startMs, std::string& error);

    std::vector<std::string> formTypes() const;
    testsupport::FakeRestReply form(const std::string& formId, int depth) const;
    testsupport::FakeRestReply create(const std::string& type, const Json& body, const std::string& userId);
    testsupport::FakeRestReply update(const std::string& type, const std::string& recordId, const Json& body,
        const std::string& userId);
    testsupport::FakeRestReply remove(const std::string& recordId, const std::string& userId);

    // --- Filed records ---
    std::vector<std::string> recordTypes() const;
    // "uncomplete"/"complete" of the box "" (all), "outbox" or "inbox".
    testsupport::FakeRestReply list(const std::string& box, const std::string& state, const std::string& userId,
        int offset, int limit) const;
    testsupport::FakeRestReply record(const std::string& type, const std::string& recordId) const;
    testsupport::FakeRestReply approve(const std::string& type, const std::string& recordId, const Json& body,
        const std::string& userId);
    testsupport::FakeRestReply depute(const std::string& type, const std::string& recordId, const Json& body,
        const std::string& userId);
    testsupport::FakeRestReply process(const std::string& type, const std::string& recordId, const Json& body,
        const std::string& userId);
    // --- Flows ---
    testsupport::FakeRestReply flows(const std::string& type, const std::string& userId) const;
    testsupport::FakeRestReply createFlow(const std::string& type, const Json& body, const std::string& userId);
    testsupport::FakeRestReply deleteFlow(const std::string& type, const std::string& flowId, const std::string& userId);
    testsupport::FakeRestReply customFlowsEnabled(const std::string& type) const;
    testsupport::FakeRestReply classifications() const;

private:
    Json personJson(const std::string& userId) const;
    Json historyEntry(const std::string& result, const std::string& userId, const std::string& cause) const;
    // The record when the user may act on it as its approver, else nothing.
    Json* pendingFor(const std::string& type, const std::string& recordId, const std::string& userId);
    std::int64_t nowMs() const;

    Json recordJson(const std::string& id, const std::string& type, const Json& body, const std::string& userId) const;

    mutable std::mutex lock_;
    std::map<std::string, Json> forms_;           // by form id
    std::map<std::string, std::string> typeForms_;  // type → form id
    std::map<std::string, Json> records_;         // by record id, under lock_
    std::int64_t nextRecord_ = 9001;              // under lock_
    std::map<std::string, std::string> names_;    // user id → full name
    std::map<std::string, Json> systemFlows_;     // type → its system flow
    std::vector<Json> customFlows_;               // with "owner" and "flowType", under lock_
    std::map<std::string, bool> customEnabled_;   // type → custom flows allowed
    Json classifications_;
    std::int64_t startMs_ = 0;
    std::int64_t nextFlow_ = 1;                   // under lock_
    std::int64_t actions_ = 0;                    // under lock_
    mutable std::int64_t lastStampMs_ = 0;        // under lock_: the last time stamped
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

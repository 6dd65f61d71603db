/*
 * Answers the two upload routes of the fake service from one mutex-guarded state, which the
 * handlers share with the test. The chunk handler appends each image part to the bytes of its
 * upload id and notes which id the file name used last, and bytesOf follows that name back to the
 * bytes. The setters change what later chunk requests meet, and a refusal wins over a numbered
 * failure.
 */
#include "support/NetDiskRoutes.h"

#include <nlohmann/json.hpp>

namespace testsupport {

namespace {

std::string fieldOf(const FakeRestRequest& request, const char* name)
{
    const auto* part = request.part(name);
    return part ? part->content : std::string();
}

} // namespace

NetDiskRoutes::NetDiskRoutes(FakeRestService& service)
{
    // The handler holds the shared state and not this, so it can still run after the NetDiskRoutes
    // object is gone.
    service.on("POST", "/api/files/uploader", [state = state_](const FakeRestRequest& request) {
        std::lock_guard lock(state->mutex);
        // Refused and failed requests take a number too: when chunk 2 fails, its retry arrives as
        // number 3.
        const int number = state->chunks++;
        FakeRestReply reply = FakeRestReply::text("busy", 500);
        const auto* image = request.part("image");
        if (!state->refusal.empty()) {
            reply = FakeRestReply::json({ { "status", "40301" }, { "message", state->refusal } });
        } else if (number == state->failing) {
            // The failure happens once, as no count reaches -1, so a retry of the same chunk is
            // stored.
            state->failing = -1;
        } else if (image) {
            std::string id = fieldOf(request, "id");
            // An id the state doesn't know is replaced like a missing one; the first upload gets
            // "NF1".
            if (id.empty() || !state->bytesOfId.count(id)) {
                id = "NF" + std::to_string(state->nextId++);
                state->bytesOfId[id].clear();
            }
            state->idOfName[image->fileName] = id;
            std::string& bytes = state->bytesOfId[id];
            bytes += image->content;
            Json data = { { "id", id }, { "length", image->content.size() } };
            if (fieldOf(request, "lastChunk") == "true") {
                // The last reply gives the whole size as a string, earlier ones their own chunk's
                // size as a number: chunks of 4 and 3 bytes answer 4, then "7".
                data["length"] = std::to_string(bytes.size());
                data["imageUrl"] = "/files/" + id;
                data["createdAt"] = "1772442000000";
            }
            reply = FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
        }
        // The gate delays only the answer. The bytes and the count have changed by now, so a test
        // sees them while the client still waits.
        return state->gate ? FakeRestReply::heldBy(state->gate, std::move(reply)) : reply;
    });
    service.on("POST", "/api/onlinedisk/upload", [state = state_](const FakeRestRequest& request) {
        std::lock_guard lock(state->mutex);
        // A request without usable JSON still adds an entry, an empty object.
        state->registrations.push_back(request.json().value_or(Json::object()));
        return FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
    });
}

std::string NetDiskRoutes::bytesOf(const std::string& fileName) const
{
    std::lock_guard lock(state_->mutex);
    auto name = state_->idOfName.find(fileName);
    if (name == state_->idOfName.end())
        return {};
    return state_->bytesOfId[name->second];
}

std::vector<Json> NetDiskRoutes::registrations() const
{
    std::lock_guard lock(state_->mutex);
    return state_->registrations;
}

int NetDiskRoutes::chunkCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->chunks;
}

void NetDiskRoutes::failChunk(int number)
{
    std::lock_guard lock(state_->mutex);
    state_->failing = number;
}

void NetDiskRoutes::refuseChunks(const std::string& message)
{
    std::lock_guard lock(state_->mutex);
    state_->refusal = message;
}

void NetDiskRoutes::holdChunks(std::shared_ptr<FakeRestGate> gate)
{
    std::lock_guard lock(state_->mutex);
    state_->gate = std::move(gate);
}

} // namespace testsupport

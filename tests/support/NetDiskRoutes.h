#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "support/FakeRestService.h"

namespace testsupport {

// The service's side of net-disk uploads: "/api/files/uploader" takes chunks
// as the server does (a fresh id for a first chunk, the bytes appended under
// the id, the whole file's reply after the last chunk) and
// "/api/onlinedisk/upload" registers files in folders. A test can let one
// chunk fail or have the server refuse every chunk with its own message.
class NetDiskRoutes {
public:
    explicit NetDiskRoutes(FakeRestService& service);

    // What the service holds of an upload, by the file name the chunks carry.
    std::string bytesOf(const std::string& fileName) const;
    // The ids and folders registered, in order: {"fileList": [...], "folderId"}.
    std::vector<Json> registrations() const;
    int chunkCount() const;

    // The next chunk (counted over all uploads) with this number, from 0,
    // fails with a server error; its bytes are not kept.
    void failChunk(int number);
    // Every chunk is refused with status "40301" and the message; "" lets
    // them through again.
    void refuseChunks(const std::string& message);
    // The next chunks wait for the gate before they are answered (nullptr:
    // no more waiting).
    void holdChunks(std::shared_ptr<FakeRestGate> gate);

private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, std::string> idOfName;
        std::map<std::string, std::string> bytesOfId;
        std::vector<Json> registrations;
        int chunks = 0;
        int nextId = 1;
        int failing = -1;
        std::string refusal;
        std::shared_ptr<FakeRestGate> gate;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace testsupport

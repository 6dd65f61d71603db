#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace testsupport {
struct FakeRestReply;
}

// The profile's "remind to complete" button: the first reminder about a
// user in a run is taken, a second one about the same user is refused with
// the server's own kind of message, so both answers can be tried by hand.
class DemoRemind {
public:
    // GET "assistant/remind/complete/<id>" from `askerId`.
    testsupport::FakeRestReply complete(const std::string& askerId, const std::string& remindedId);

private:
    std::mutex lock_;
    std::set<std::string> reminded_;  // under lock_
};

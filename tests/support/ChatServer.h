#pragma once
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Broker.h"
#include "support/BrokerClient.h"

namespace testsupport {

// The chat server's side of the push channel, on a real broker: it records
// every chat message the app publishes (per uuid, in order) and answers on
// the sender's topic "u/<userid>" the way the server does — "messages/ack"
// with a server id and a creation time, and optionally the message itself
// back as "messages/add" (the echo). Acknowledgements can be held back and
// then released or dropped; pushes to any user go out on command.
//
//     ChatServer server(broker);
//     ASSERT_TRUE(server.isReady()) << server.error();
//     server.setAckMode(ChatServer::AckMode::Hold);
class ChatServer {
public:
    enum class AckMode {
        Answer,  // every publish is acknowledged at once
        Hold,    // acknowledgements wait for releaseHeldAcks()
        Drop,    // nothing is acknowledged
    };

    // Listens on the app's message topic.
    explicit ChatServer(const Broker& broker, std::string messageTopic = "messages/add");
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    bool isReady() const { return ready_; }
    const std::string& error() const { return error_; }
    // Connected and subscribed (again, after the broker was away).
    bool isListening() const { return client_ && client_->isListening(); }

    // --- What the app published (any thread) ---
    // The "content" objects published under the uuid, in order.
    std::vector<nlohmann::json> published(const std::string& uuid) const;
    std::size_t publishCount(const std::string& uuid) const;
    std::size_t totalPublished() const;
    // Every payload as received (parsed; discarded JSON stays discarded).
    std::vector<nlohmann::json> payloads() const;
    // The uuids in the order of their first publish.
    std::vector<std::string> uuids() const;

    // --- Answers ---
    void setAckMode(AckMode mode);
    // Also sends each acknowledged message back to its sender as a push.
    void setEcho(bool echo);
    std::size_t heldAcks() const;
    // Sends the held acknowledgements (and echoes), oldest first.
    void releaseHeldAcks();
    void dropHeldAcks();
    // The server id given to the message of the uuid ("" before its first
    // publish); ids are numbers counting up from 900001, so they sort.
    std::string serverIdOf(const std::string& uuid) const;
    // Creation time in milliseconds given with the acknowledgement.
    std::string createdAtOf(const std::string& uuid) const;

    // --- Pushes ---
    // {"action", "content"} on "u/<userId>".
    bool push(const std::string& userId, const std::string& action, const nlohmann::json& content);
    bool publishRaw(const std::string& topic, const std::string& payload);

    static constexpr long long kFirstServerId = 900001;
    static constexpr long long kFirstCreatedAt = 1772452900000;

private:
    struct Answer {
        std::string topic;
        std::string payload;
    };
    void received(const std::string& topic, const std::string& payload);
    // The acknowledgement (and echo) of one publish; under the lock.
    std::vector<Answer> answersFor(const nlohmann::json& content);

    mutable std::mutex mutex_;
    std::vector<nlohmann::json> payloads_;
    std::map<std::string, std::vector<nlohmann::json>> byUuid_;
    std::vector<std::string> order_;
    std::map<std::string, std::pair<std::string, std::string>> assigned_;  // uuid → id, createdAt
    std::deque<Answer> held_;
    AckMode mode_ = AckMode::Answer;
    bool echo_ = false;
    long long nextId_ = kFirstServerId;
    std::string messageTopic_;
    bool ready_ = false;
    std::string error_;
    // Last: it calls back into the members above until it is gone.
    std::unique_ptr<BrokerClient> client_;
};

} // namespace testsupport

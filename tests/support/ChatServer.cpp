/*
 * Plays the chat server over a real broker for tests. BrokerClient hands each arriving payload to
 * received() on its own thread, which parses and records it and lets answersFor() build the
 * replies. Depending on the mode those are published at once, queued in held_ until
 * releaseHeldAcks() or dropHeldAcks(), or not built at all. The test's thread reads the records
 * and changes the mode meanwhile, so one mutex guards that state, and publishing happens after it
 * is released.
 */
#include "support/ChatServer.h"

#include <atomic>

namespace testsupport {

namespace {

std::string chatServerClientId()
{
    // The counter gives servers of one process different ids, "chat-server-0", then
    // "chat-server-1". An MQTT broker disconnects a client when another connects with the same id.
    static std::atomic<int> next { 0 };
    return "chat-server-" + std::to_string(next++);
}

std::string textMember(const nlohmann::json& object, const char* key)
{
    // A missing or null member and a non-object all read as "", while a number comes back as its
    // JSON text, so 42 gives "42".
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

} // namespace

ChatServer::ChatServer(const Broker& broker, std::string messageTopic)
    : messageTopic_(std::move(messageTopic))
{
    // Without a broker client_ stays null, which publishRaw() checks for.
    if (!broker.isRunning()) {
        error_ = "no broker";
        return;
    }
    // The client is stored before start(), because received() runs on the client's thread and
    // publishes through client_.
    client_ = std::make_unique<BrokerClient>(chatServerClientId());
    ready_ = client_->start(broker.host(), broker.port(), { messageTopic_ },
        [this](const std::string& topic, const std::string& payload) { received(topic, payload); }, error_);
}

void ChatServer::received(const std::string& topic, const std::string& payload)
{
    // Parsing without exceptions turns bad JSON into a discarded value, which is still recorded
    // below but is no object and so gets no answer.
    const auto message = nlohmann::json::parse(payload, nullptr, false);
    std::vector<Answer> answers;
    {
        std::lock_guard lock(mutex_);
        payloads_.push_back(message);
        if (topic != messageTopic_ || !message.is_object() || textMember(message, "action") != "messages/add")
            return;
        const auto content = message.value("content", nlohmann::json::object());
        const std::string uuid = textMember(content, "uuid");
        // The check has to come before byUuid_[uuid], which inserts the key; afterwards a first
        // publish would look like a repeated one.
        if (!byUuid_.count(uuid))
            order_.push_back(uuid);
        byUuid_[uuid].push_back(content);
        // The publish is already recorded here. Dropping skips answersFor(), so a message that has
        // only been dropped has no server id yet.
        if (uuid.empty() || mode_ == AckMode::Drop)
            return;
        auto made = answersFor(content);
        // Id, creation time and echo are settled on arrival; a later setEcho() does not change
        // what is held.
        if (mode_ == AckMode::Hold) {
            held_.insert(held_.end(), made.begin(), made.end());
            return;
        }
        answers = std::move(made);
    }
    for (const auto& answer : answers)
        client_->publish(answer.topic, answer.payload);
}

std::vector<ChatServer::Answer> ChatServer::answersFor(const nlohmann::json& content)
{
    const std::string uuid = textMember(content, "uuid");
    const std::string sender = textMember(content, "userid");
    // A message published again is the same message to the server.
    auto it = assigned_.find(uuid);
    // The first uuid gets id 900001 and time 1772452900000, the second 900002 and 1772452901000,
    // one second later. A repeated uuid finds its entry and gets the same pair.
    if (it == assigned_.end()) {
        const long long n = nextId_++;
        it = assigned_.emplace(uuid, std::make_pair(std::to_string(n),
                                         std::to_string(kFirstCreatedAt + (n - kFirstServerId) * 1000))).first;
    }
    const auto& [id, createdAt] = it->second;
    const std::string topic = "u/" + sender;
    std::vector<Answer> answers;
    answers.push_back({ topic,
        nlohmann::json { { "action", "messages/ack" },
            { "content", { { "uuid", uuid }, { "id", id }, { "createdAt", createdAt } } } }
            .dump() });
    // The echo follows the acknowledgement on the same topic and carries the same id and time.
    if (echo_) {
        nlohmann::json echo = { { "id", id }, { "uuid", uuid }, { "createdAt", createdAt },
            { "sourceId", textMember(content, "sourceId") }, { "sourceType", textMember(content, "sourceType") },
            { "targetId", textMember(content, "targetId") }, { "targetType", textMember(content, "targetType") },
            { "content", textMember(content, "content") }, { "contentType", textMember(content, "contentType") } };
        answers.push_back({ topic, nlohmann::json { { "action", "messages/add" }, { "content", echo } }.dump() });
    }
    return answers;
}

std::vector<nlohmann::json> ChatServer::published(const std::string& uuid) const
{
    std::lock_guard lock(mutex_);
    const auto it = byUuid_.find(uuid);
    return it == byUuid_.end() ? std::vector<nlohmann::json>() : it->second;
}

std::size_t ChatServer::publishCount(const std::string& uuid) const
{
    // The lock is taken inside published(); taking it here too would lock a non-recursive mutex
    // twice.
    return published(uuid).size();
}

std::size_t ChatServer::totalPublished() const
{
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Repeated publishes count again, and so do messages without a uuid, which are kept under "".
    for (const auto& [uuid, contents] : byUuid_)
        n += contents.size();
    return n;
}

std::vector<nlohmann::json> ChatServer::payloads() const
{
    std::lock_guard lock(mutex_);
    return payloads_;
}

std::vector<std::string> ChatServer::uuids() const
{
    std::lock_guard lock(mutex_);
    return order_;
}

void ChatServer::setAckMode(AckMode mode)
{
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void ChatServer::setEcho(bool echo)
{
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

std::size_t ChatServer::heldAcks() const
{
    std::lock_guard lock(mutex_);
    // Counts queued payloads, so a message held with the echo on adds two.
    return held_.size();
}

void ChatServer::releaseHeldAcks()
{
    std::deque<Answer> answers;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue under the lock, and the mode stays as it was: a message
        // arriving during the loop in Hold mode waits for the next release.
        answers.swap(held_);
    }
    for (const auto& answer : answers)
        client_->publish(answer.topic, answer.payload);
}

void ChatServer::dropHeldAcks()
{
    std::lock_guard lock(mutex_);
    // Assigned ids survive, so publishing the message again is answered with the same id.
    held_.clear();
}

std::string ChatServer::serverIdOf(const std::string& uuid) const
{
    std::lock_guard lock(mutex_);
    const auto it = assigned_.find(uuid);
    return it == assigned_.end() ? std::string() : it->second.first;
}

std::string ChatServer::createdAtOf(const std::string& uuid) const
{
    std::lock_guard lock(mutex_);
    const auto it = assigned_.find(uuid);
    return it == assigned_.end() ? std::string() : it->second.second;
}

bool ChatServer::push(const std::string& userId, const std::string& action, const nlohmann::json& content)
{
    return publishRaw("u/" + userId, nlohmann::json { { "action", action }, { "content", content } }.dump());
}

bool ChatServer::publishRaw(const std::string& topic, const std::string& payload)
{
    return client_ && client_->publish(topic, payload);
}

} // namespace testsupport

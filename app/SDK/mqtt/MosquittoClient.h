#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class MosquittoClientDeligate;

// The application's MQTT client (MQTT 3.1, QoS 0) on libmosquitto. Every
// library call runs on the client's own worker thread: the public operations
// marked "queued" only append a task and return, and the tasks run in the
// order they were queued, one per turn of the worker, each followed by one
// pass of the library's network loop that waits for nothing. An idle worker
// waits 20 ms between passes (10 ms while it has no connection object); a
// new task cuts the wait short.
//
// Every event goes to the delegate on the main thread, and the worker waits
// until the delegate has returned. An event of a connection that
// disconnect() dropped, or of a client that is being destroyed, reaches
// nobody: the delegate never hears from a connection it let go of, and
// nothing runs on a freed client.
//
// The client never reconnects by itself; its owner decides (disconnect, then
// set the id and connect again). It does notice a connection that went
// silent (the path to the broker died without a reset) within the keep-alive
// and its grace, which the library alone would take twice the keep-alive to
// give up on.
class MosquittoClient {
public:
    using Task = std::function<void()>;

    // Connection status, nMqttStatus.
    static constexpr int kUnconnected = 0;
    // Set by the owner before it connects, and from the moment the connection
    // request went out until the broker answers.
    static constexpr int kConnecting = 1;
    // Only an accepting answer of the broker gives this.
    static constexpr int kConnected = 2;

    static constexpr std::uint16_t kDefaultPort = 1883;
    static constexpr std::int32_t kDefaultKeepAlive = 60;
    // A connected broker that sends nothing for keepAlive × this (the ping
    // and the wait for its answer) is taken as gone: the client shuts the
    // connection, reports it closed (didDisconnect) and then dead
    // (didFindConnectionDead).
    static constexpr double kKeepAliveGrace = 1.5;
    static constexpr double kIdleWaitSeconds = 0.020;
    static constexpr double kNoConnectionWaitSeconds = 0.010;

    // Starts the worker; no connection object exists yet.
    static std::unique_ptr<MosquittoClient> create();
    // The same, then queues setClientId.
    static std::unique_ptr<MosquittoClient> createWithClientId(const std::string& clientId);
    // Stops the worker (quitThread). Not on the worker thread.
    ~MosquittoClient();
    MosquittoClient(const MosquittoClient&) = delete;
    MosquittoClient& operator=(const MosquittoClient&) = delete;

    // --- Settings (any thread; read by the tasks when they run) ---
    std::string host() const;
    void setHost(std::string host);
    std::uint16_t port() const;
    void setPort(std::uint16_t port);
    // Absent: none is sent.
    std::optional<std::string> username() const;
    void setUsername(std::optional<std::string> username);
    // Never logged.
    std::optional<std::string> password() const;
    void setPassword(std::optional<std::string> password);
    std::int32_t keepAlive() const;
    void setKeepAlive(std::int32_t seconds);
    // Given to the next connection object (setClientId).
    bool cleanSession() const;
    void setCleanSession(bool clean);
    std::weak_ptr<MosquittoClientDeligate> delegate() const;
    void setDelegate(std::weak_ptr<MosquittoClientDeligate> delegate);
    int nMqttStatus() const;
    // The owner marks a connection it is about to make as connecting.
    void setNMqttStatus(int status);
    bool isConnected() const { return nMqttStatus() == kConnected; }
    bool isConnecting() const { return nMqttStatus() == kConnecting; }
    bool isUnconnect() const { return nMqttStatus() == kUnconnected; }

    // --- Queued operations (any thread) ---
    // Creates the connection object with this id (MQTT 3.1 allows 23
    // characters). Queue disconnect first: an existing object is replaced.
    void setClientId(const std::string& clientId);
    // Library log lines of these levels go to the process log (category
    // "mqtt"); every destination is the process log.
    void setLogPriorities(int priorities, int destinations);
    // Connects to host and port with the account and keep-alive. Host
    // resolution and the TCP connection happen in the task.
    void connect();
    void reconnect();
    // At once drops every task still queued and every event of the
    // connections made so far; then queues closing and destroying the
    // connection object. No didDisconnect follows.
    void disconnect();
    // QoS 0, no retain. With an identifier, didPublish hands it back.
    void publishString(const std::string& payload, const std::string& topic,
        const std::optional<std::string>& msgId = std::nullopt);
    void subscribe(const std::string& topic);
    void subscribeWithQos(const std::string& topic, unsigned qos);
    void unsubscribe(const std::string& topic);
    void setMessageRetry(unsigned seconds);
    // Appends a task of the caller's.
    void pushTask(Task task);

    // Stops the worker and destroys the connection object; events still on
    // their way to the main thread are dropped. Safe to call twice.
    void quitThread();

    // A broker address the client may be pointed at: a host name (letters,
    // digits and "-" in dot-separated labels) or an IPv4 or IPv6 address;
    // nothing with a scheme, port, account, path, space or control byte.
    static bool isHostNameOrAddress(std::string_view host);

    struct Core;

private:
    MosquittoClient();

    std::shared_ptr<Core> core_;
};

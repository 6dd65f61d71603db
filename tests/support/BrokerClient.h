#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace testsupport {

// The server's own client of a broker: it listens on the topics the app
// publishes to and publishes what the server pushes. libmosquitto runs it on
// a thread of its own, which also reconnects after the broker was away and
// subscribes the topics again.
class BrokerClient {
public:
    // Called on the client's thread with each payload that arrives.
    using Handler = std::function<void(const std::string& topic, const std::string& payload)>;

    explicit BrokerClient(std::string clientId);
    ~BrokerClient();
    BrokerClient(const BrokerClient&) = delete;
    BrokerClient& operator=(const BrokerClient&) = delete;

    // Connects and subscribes the topics; returns once the broker granted
    // them. False with a reason when it could not.
    bool start(const std::string& host, int port, std::vector<std::string> topics, Handler handler,
        std::string& error);
    // Publishes the text at QoS 0; false when not connected.
    bool publish(const std::string& topic, const std::string& payload);
    bool isConnected() const;
    // Connected, with every topic granted since the last connect.
    bool isListening() const;

private:
    static void onConnect(mosquitto*, void* self, int code);
    static void onDisconnect(mosquitto*, void* self, int code);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::string clientId_;
    mosquitto* client_ = nullptr;
    std::vector<std::string> topics_;
    Handler handler_;
    mutable std::mutex mutex_;
    std::condition_variable subscribedChanged_;
    std::size_t grants_ = 0;
    std::size_t grantsSinceConnect_ = 0;
    bool connected_ = false;
    int connectCode_ = -1;
};

} // namespace testsupport

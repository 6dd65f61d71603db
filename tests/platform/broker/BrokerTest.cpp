/*
 * Runs a real mosquitto broker and talks to it with libmosquitto over loopback, to show that the
 * test broker serves MQTT 3.1, checks passwords, and can be stopped and restarted on its port.
 * Client owns one connection and has no thread of its own: its callbacks run inside loopUntil and
 * store what arrived in plain fields, which the tests then wait on. A test connects, loops until
 * the broker has answered, and only then subscribes or publishes.
 */
#include "support/Broker.h"
#include "support/TestHome.h"

#include <chrono>
#include <mosquitto.h>

namespace {

// One MQTT 3.1 client driven from the test thread, as the app's MQTT worker
// drives its own.
class Client {
public:
    // The library is set up before the handle is made, and the protocol version is set before any
    // connect. The callbacks are plain C functions that cannot capture, so they get this as user
    // data; the object must therefore stay at its address, which is why copying is deleted.
    explicit Client(const std::string& id)
    {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(id.c_str(), true, this);
        int version = MQTT_PROTOCOL_V31;
        mosquitto_opts_set(mosq_, MOSQ_OPT_PROTOCOL_VERSION, &version);
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            static_cast<Client*>(self)->connectResult = rc;
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<Client*>(self)->subscribed = true;
        });
        mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
            auto* c = static_cast<Client*>(self);
            // The payload is built from pointer and length because it need not end in a NUL, and
            // it is copied because the library frees the message after the callback.
            c->received.emplace_back(m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen));
        });
    }
    ~Client()
    {
        // The handle has to be destroyed before the library is cleaned up.
        mosquitto_disconnect(mosq_);
        mosquitto_destroy(mosq_);
        mosquitto_lib_cleanup();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Turns the network loop until the condition holds or 10 s pass.
    bool loopUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Waits up to 10 ms for traffic and runs the callbacks on this thread, so the fields
            // need no lock.
            int rc = mosquitto_loop(mosq_, 10, 1);
            // Before the broker has answered, an error other than a missing connection ends the
            // wait as failed.
            if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN && connectResult < 0)
                return false;
            // The condition is asked once more, since the call that lost the connection may also
            // have delivered what was awaited.
            if (rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_NO_CONN)
                return done();
        }
        return true;
    }

    mosquitto* mosq_ = nullptr;
    // -1 until the broker answers, then its code: 0 for accepted, above 0 for refused. Waiting for
    // >= 0 thus covers both.
    int connectResult = -1;
    bool subscribed = false;
    std::vector<std::pair<std::string, std::string>> received;
};

} // namespace

TEST(BrokerTest, ClientReceivesItsOwnMessageOverMqtt31)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();

    Client client("quorbel-test-1");
    ASSERT_EQ(mosquitto_connect(client.mosq_, broker.host().c_str(), broker.port(), 30), MOSQ_ERR_SUCCESS);
    ASSERT_TRUE(client.loopUntil([&] { return client.connectResult >= 0; }));
    ASSERT_EQ(client.connectResult, 0);

    ASSERT_EQ(mosquitto_subscribe(client.mosq_, nullptr, "u/42", 0), MOSQ_ERR_SUCCESS);
    // Publishing has to wait for this: a message that is not retained is not delivered to a client
    // that subscribes later.
    ASSERT_TRUE(client.loopUntil([&] { return client.subscribed; }));
    std::string payload = R"({"action":"messages/add","content":{"text":"你好"}})";
    ASSERT_EQ(mosquitto_publish(client.mosq_, nullptr, "u/42", static_cast<int>(payload.size()), payload.data(), 0,
                  false),
        MOSQ_ERR_SUCCESS);
    ASSERT_TRUE(client.loopUntil([&] { return !client.received.empty(); })) << broker.log();
    EXPECT_EQ(client.received.front().first, "u/42");
    EXPECT_EQ(client.received.front().second, payload);
    EXPECT_NE(broker.log().find("as quorbel-test-1 (p1"), std::string::npos) << "client spoke MQTT 3.1:\n"
                                                                               << broker.log();
}

TEST(BrokerTest, AccountBrokerAcceptsOnlyTheRightPassword)
{
    if (!testsupport::Broker::supportsPasswords())
        GTEST_SKIP() << "mosquitto_passwd is not installed";
    testsupport::Broker broker({ "oa", "s3cret" });
    ASSERT_TRUE(broker.isRunning()) << broker.error();

    struct Case {
        const char* password;
        bool accepted;
    };
    for (const Case& c : { Case { "s3cret", true }, Case { "wrong", false } }) {
        Client client("quorbel-test-2");
        mosquitto_username_pw_set(client.mosq_, "oa", c.password);
        // Succeeds for the wrong password too, as the broker's verdict arrives later through the
        // connect callback.
        ASSERT_EQ(mosquitto_connect(client.mosq_, broker.host().c_str(), broker.port(), 30), MOSQ_ERR_SUCCESS);
        ASSERT_TRUE(client.loopUntil([&] { return client.connectResult >= 0; })) << c.password;
        EXPECT_EQ(client.connectResult == 0, c.accepted) << c.password << " rc " << client.connectResult;
    }
}

TEST(BrokerTest, StoppedBrokerRefusesClientsUntilRestartedOnTheSamePort)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();
    int port = broker.port();
    broker.stop();
    EXPECT_FALSE(broker.isRunning());
    {
        Client client("quorbel-test-3");
        // With nothing listening on the port, the TCP connection itself fails, so no loop is
        // needed.
        EXPECT_NE(mosquitto_connect(client.mosq_, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
    }
    ASSERT_TRUE(broker.restart()) << broker.error();
    EXPECT_EQ(broker.port(), port);
    Client client("quorbel-test-4");
    ASSERT_EQ(mosquitto_connect(client.mosq_, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
    ASSERT_TRUE(client.loopUntil([&] { return client.connectResult >= 0; }));
    EXPECT_EQ(client.connectResult, 0);
}

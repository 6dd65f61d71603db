#pragma once
#include <string>
#include <sys/types.h>

namespace testsupport {

// A real mosquitto broker for one test, on a free loopback port. It runs from
// a generated configuration in a temporary folder (no persistence, log in the
// folder) and is stopped and reaped when the object goes: SIGTERM, then
// SIGKILL if it has not ended within a few seconds.
//
//     testsupport::Broker broker;
//     ASSERT_TRUE(broker.isRunning()) << broker.error();
//     client.connect(broker.host(), broker.port());
class Broker {
public:
    struct Options {
        // When both are set the broker accepts only this account (needs
        // mosquitto_passwd; see supportsPasswords()).
        std::string username;
        std::string password;
        // The broker ends when the thread that started it ends, even when
        // this process is killed outright, and a Ctrl-C at the terminal
        // reaches only this process (the broker gets a process group of its
        // own). For a long-lived program such as the demo service.
        bool endWithThisThread = false;
    };

    Broker();
    explicit Broker(Options options);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Whether accounts can be set up on this machine (mosquitto_passwd).
    static bool supportsPasswords();

    bool isRunning() const { return pid_ > 0; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // Why the broker did not start; empty when it did.
    const std::string& error() const { return error_; }
    // The broker's log so far.
    std::string log() const;
    // Stops the broker now (also done at destruction).
    void stop();
    // Starts a stopped broker again on the same port, for clients that must
    // reconnect. False (see error()) when the port was taken meanwhile.
    bool restart();

private:
    bool startOnce(int port);

    Options options_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    pid_t pid_ = -1;
    std::string dir_;
    std::string error_;
};

} // namespace testsupport

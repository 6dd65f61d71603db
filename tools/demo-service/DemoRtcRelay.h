#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The channels of the engine stand-in across app processes: each app's
// engine (QUORBEL_RTC_RELAY=127.0.0.1:PORT) keeps one loopback connection
// here, one JSON object per line each way. A join is confirmed with the
// members already in the channel; joins, leaves, mutes, volumes and vendor
// messages go to the other members of the same channel. Colleagues of the
// demo world join here too when they were called and answer. It carries no
// sound or picture. Its own thread; the public operations are thread-safe.
class DemoRtcRelay : public std::enable_shared_from_this<DemoRtcRelay> {
public:
    // Listens on a free loopback port; null with the reason when it cannot.
    // The relay started last is the one the call routes use (current()).
    static std::shared_ptr<DemoRtcRelay> start(std::string& error);
    static std::shared_ptr<DemoRtcRelay> current();
    ~DemoRtcRelay();
    DemoRtcRelay(const DemoRtcRelay&) = delete;
    DemoRtcRelay& operator=(const DemoRtcRelay&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:PORT", as QUORBEL_RTC_RELAY takes it.
    std::string address() const;

    // A called colleague answers: after `answerAfter` seconds joins the
    // channel (when someone is still in it), speaks, and leaves after
    // `stayFor` seconds or as soon as no app is left in it.
    void answerCall(const std::string& channel, std::uint32_t uid, double answerAfter, double stayFor);
    // A colleague who calls: waits in the channel at once, speaks once
    // someone joined, and leaves after `stayFor` seconds or when the last
    // app that joined has left.
    void hostCall(const std::string& channel, std::uint32_t uid, double stayFor);

    // --- Inspection (tests) ---
    // The members of a channel, apps and colleagues, in number order.
    std::vector<std::uint32_t> members(const std::string& channel) const;

    // Lines longer than this close the connection that sent them; more
    // connections than this are turned away.
    static constexpr std::size_t kMaxLine = 256 * 1024;
    static constexpr std::size_t kMaxConnections = 64;
    // What may wait to be sent to one connection; an app that lets more pile
    // up has stopped reading and is dropped. The others never wait for it.
    static constexpr std::size_t kMaxUnsent = 1024 * 1024;

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd = -1;
        std::string pending;
        std::string unsent;   // written as the connection takes it
        std::string channel;  // empty: in no channel
        std::uint32_t uid = 0;
        bool video = true;
        bool audioMuted = false;
        bool videoMuted = false;
        unsigned volume = 0;
    };
    struct Colleague {
        Clock::time_point leaveAt;
        unsigned step = 0;
        unsigned volume = 0;
    };

    DemoRtcRelay() = default;
    bool listen(std::string& error);
    void run();
    void wake();
    void accept();
    void readFrom(Connection& c);
    void handle(Connection& c, const std::string& line);
    void leave(Connection& c);
    void drop(int fd);
    void sendTo(Connection& c, const std::string& line);
    void flush(Connection& c);
    // Whether the member number is someone else's in a call: another
    // connection's, or a colleague's in the channel.
    bool isTaken(const Connection& c, const std::string& channel, std::uint32_t uid) const;
    void broadcast(const std::string& channel, int exceptFd, const std::string& line);
    bool hasApps(const std::string& channel) const;
    void colleagueJoins(const std::string& channel, std::uint32_t uid, double stayFor, bool onlyWithApps);
    void colleaguesTick();
    void colleagueLeaves(const std::string& channel, std::uint32_t uid);
    void runDueTimers();
    void at(Clock::time_point when, std::function<void()> work);

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    bool stopping_ = false;  // under lock_
    mutable std::mutex lock_;
    // Everything below is under lock_; the relay's thread holds it while it
    // works, never while it waits.
    std::map<int, Connection> connections_;
    std::map<std::string, std::map<std::uint32_t, Colleague>> colleagues_;
    std::multimap<Clock::time_point, std::function<void()>> timers_;
    std::vector<int> closing_;
    bool ticking_ = false;
    std::thread thread_;
};

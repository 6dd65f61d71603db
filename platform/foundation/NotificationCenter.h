#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity only
    Json userInfo;                 // null when none was given
};

// Named notifications, delivered synchronously on the posting thread to every
// observer registered for the name (and, when the observer asked for one, the
// same sender object), in registration order.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // `owner` groups registrations so that removeObserver(owner) drops them
    // all; `sender` (optional) restricts delivery to posts by that object.
    Token addObserver(const void* owner, std::string name, Handler handler, const void* sender = nullptr);
    void removeObserver(Token token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, const void* object = nullptr, Json userInfo = nullptr);
    void post(const Notification& notification);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace platform

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

// The demo world's projects: two projects of task lists and tasks, a team
// and their activities (world/projects.json), served on the "projects/…"
// paths of the project client, "likes" and "tasks". Reads answer from the
// state; changes change it for every later read. Any thread.
class DemoProjects {
public:
    // The reply: status "0" with data, or a failure status with a message.
    struct Answer {
        std::string status = "0";
        std::string message;
        Json data;
    };
    using Query = std::function<std::string(const char* key)>;
    using QueryAll = std::function<std::vector<std::string>(const char* key)>;

    // Due dates and times are counted from nowMs ("dueInDays", "hoursAgo").
    static std::unique_ptr<DemoProjects> fromText(std::string_view text, std::int64_t nowMs, std::string& error);
    static std::unique_ptr<DemoProjects> load(const std::string& path, std::string& error);

    // Method and path pattern ("*" one segment) of every served path, the
    // more specific first.
    static const std::vector<std::pair<const char*, const char*>>& routes();

    // path: without the API base and query, e.g. "projects/5001/tasks/0".
    Answer answer(const std::string& method, const std::string& path, const QueryAll& query, const Json& body,
                  const std::string& userId);

private:
    struct State;
    explicit DemoProjects(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    std::mutex mutex_;

public:
    ~DemoProjects();
};

#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "work/detailPage/WorkDetailRules.h"

// The loads of a post-detail screen, apart from the screen: a detail shows
// its stored copy at once and the server's when it comes; the comment list
// comes from the server and falls back on its stored copy. Stored copies are
// per kind and id (the comment cache's key) and belong to the session that
// asked: a reply that comes back after a sign-out or an organisation switch
// is neither stored nor shown. Main thread.
class QZWorkDetailLoader {
public:
    struct DetailCallbacks {
        // A detail dictionary: the stored copy (on the next turn of the main
        // loop), then the server's.
        std::function<void(const Json& detail)> deliver;
        // The object is gone or out of reach: the screen closes.
        std::function<void(WorkDetailOutcome outcome, const std::string& message)> close;
        // The request failed; the stored copy, if any, is delivered again after.
        std::function<void(const std::string& message)> failed;
        // A screen on its way out takes nothing more.
        std::function<bool()> isDismissing;
        // Every reply, first: the screen's progress indicators go.
        std::function<void()> completed;
    };
    struct CommentCallbacks {
        std::function<void(const Json& comments)> deliver;
        std::function<void(const std::string& message)> failed;
        std::function<void()> completed;
    };

    // True when a stored copy is on its way (no progress indicator needed).
    // Nothing is sent without an id or a path.
    static bool requestDetail(const std::string& objectType, const std::string& objectId, const std::string& path,
                              DetailCallbacks callbacks);
    // GET path?objectType=..&objectId=.. (the comment list with its log lines).
    static void requestComments(const std::string& objectType, const std::string& objectId, const std::string& path,
                                CommentCallbacks callbacks);

    // The stored detail: only a dictionary; a damaged text is dropped.
    static std::optional<Json> loadLocalDetailInfo(const std::string& objectType, const std::string& objectId);
    static void saveLocalDetailInfo(const std::string& objectType, const std::string& objectId, const Json& detail);
    static void removeLocalDetailInfo(const std::string& objectType, const std::string& objectId);
};

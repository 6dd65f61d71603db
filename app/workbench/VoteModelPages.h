#pragma once
#include <optional>
#include <string>

#include "SDK/customViews/attachments/VoteModel.h"

// What the vote service's pages mean to the app: which screen a vote page
// opens, and the votes its success addresses hand back. The pages live under
// the API base's "web-static/voting/"; every address here is read, never
// trusted to say where the user's credentials go.
namespace VoteModelPages {

// What a vote screen was opened for; each keeps its roles for life.
struct Roles {
    bool isAppCenter = false;   // the list from the workbench, with the filter menu
    bool closePage = false;     // a result page
    bool resultDetail = false;  // a result-detail page
    bool createPage = false;    // the create page
    bool detailedPage = false;  // a detail page
    bool isReport = false;      // opened from a work report, a post or a chat message:
    bool isPost = false;        // the page is shown here as well as in the new screen
    bool isMessage = false;
};

// The list filters of the workbench's vote list, in menu order.
struct Filter {
    const char* name;
    const char* typeText;
    int type;
};
inline constexpr Filter kFilters[] = { { "全部投票", "-1", 0 }, { "进行中的", "1", 1 }, { "已截止的", "0", 2 } };

// apiBase (ending in "/") + the list page with the user, the token and the
// filter's type text, every value percent-encoded.
std::string listAddress(const std::string& apiBase, const std::string& userId, const std::string& token,
    const std::string& typeText);
// The detail address a shared vote travels as in a chat message: it carries no
// credentials, the reader's app adds its own.
std::string chatDetailAddress(const std::string& apiBase, const std::string& voteId);

// The screen a vote page asks for from a screen of these roles.
enum class Opening { None, Create, Detail, Result, ResultReplacing, ResultDetail };
struct Step {
    Opening opening = Opening::None;
    // The address the new screen loads (desktop pages rewritten to mobile).
    std::string url;
    // The current screen does not load the address itself.
    bool cancel = false;
    // A result reached from a detail screen: its page is emptied on leaving.
    bool marksResultDetail = false;
};
Step stepFor(const std::string& url, const Roles& roles);

// A query parameter of the address by name, percent-decoded; the query runs
// from the first "?" to a second "?" or a "#". Nothing when it is absent.
std::optional<std::string> queryValue(const std::string& url, const std::string& name);

// "sharevotingsuccess?a=<id>&b=<target>&c=<title>": the vote and where it goes.
enum class ShareTarget { Contact = 0, Post = 1, Announcement = 2, Report = 4 };
struct Share {
    VoteModel vote;
    ShareTarget target;
};
// Nothing for another address, a missing or empty parameter or a target the
// app has no composer for.
std::optional<Share> shareOf(const std::string& url);
// "addvotingsuccess?a=<id>&b=<title>": the vote just created.
std::optional<VoteModel> addedVoteOf(const std::string& url);
// A "save=1" address: the page saved, its screen goes back.
bool isSaveAddress(const std::string& url);

} // namespace VoteModelPages

#pragma once

#include <nlohmann/json.hpp>

#include "DemoWorld.h"

// The vote service's pages and the organisation's web mail of the demo world,
// as a phone's web view shows them. Votes: "web-static/voting/mobile/"
// votingList.html (by type: "-1" all, "1" ongoing, "0" closed),
// votingDetail.html, votingResult.html, resultDetail.html and addVoting.html,
// whose links end in the success addresses the app turns into actions
// ("sharevotingsuccess?a=<id>&b=<target>&c=<title>",
// "addvotingsuccess?a=<id>&b=<title>"). Mail: "mail/index.html" (the inbox),
// "mail/read.html?id=" (a mail with its attachment link
// "mail/attachDownload.do?emailIdentity=…&fid=…&fileName=…&size=…") and the
// attachment's bytes. Served without a session, as a browser loads them.
struct DemoWebVotesMailState {
    // The world's "webVotes" and "webMail" lists; votes created in the app
    // join the first.
    Json webVotes = Json::array();
    Json webMails = Json::array();
    int nextVoteId = 900;
};

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readWebVotesMailSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addWebVotesMailRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/customers/CrmScreenRequests.h"

class VoteModel;

// What the work screens ask of screens of later subsystems, through the
// screen registry (the CRM screens' requests come with it).

// The vote service's list page ("QZWebVoteViewController") opened to pick
// or create a vote: `linkBlock` gets the vote the user chose; the page does
// not close itself.
struct WebVoteRequest {
    std::string url;
    std::string title;
    bool isHideRightButton = true;
    std::function<void(const VoteModel& vote)> linkBlock;
};

#pragma once
#include <string>

#include "SDK/NetClient/QZModel.h"

// A vote (poll) attached to a post or a report: only its id and title travel
// with the post; the vote itself lives on the server's vote pages. A plain
// value: copying copies both texts.
class VoteModel : public QZModel {
public:
    VoteModel() = default;
    // From {"id", "title"}; a member that is not text (a number id) is read as
    // its JSON text, anything else as empty.
    explicit VoteModel(const Json& dict);
    VoteModel(std::string voteId, std::string voteTitle)
        : voteId_(std::move(voteId)), voteTitle_(std::move(voteTitle)) { }

    // {"id", "title"}, what a draft or a post keeps.
    Json dict() const;

    const std::string& voteId() const { return voteId_; }
    void setVoteId(std::string v) { voteId_ = std::move(v); }
    const std::string& voteTitle() const { return voteTitle_; }
    void setVoteTitle(std::string v) { voteTitle_ = std::move(v); }

private:
    std::string voteId_;
    std::string voteTitle_;
};

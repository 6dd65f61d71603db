#pragma once
#include <optional>
#include <string>

enum class EmojiLabelLinkKind : int;

// The addresses the compose and detail screens open outside themselves.
//
// The vote pages carry the user's id and access token: they are built only
// on the configured API base (an http(s) address), every value is
// percent-encoded, and the address is never logged.
std::optional<std::string> votingListPageUrl();
// Nothing for an empty vote id.
std::optional<std::string> votingDetailPageUrl(const std::string& voteId);

// A link tapped in a post's text, as what may open it: the in-app browser
// for an http(s) address, the system for a telephone number or an e-mail
// address that reads as one (percent-encoded); nothing for anything else.
struct WorkLinkOpening {
    bool inBrowser = false;
    std::string url;
};
std::optional<WorkLinkOpening> workContentLinkOpening(const std::string& link, EmojiLabelLinkKind kind);

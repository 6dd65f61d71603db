#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

// The picker's bookkeeping of place pages: the around search that pages in as
// the list scrolls, and the keyword search whose replies may come back late.
// Replies carry the ticket of their request; a stale ticket, a page already
// listed or a second request while one is on its way are refused here, so the
// screen only ever appends what it may.
class LocationPlacePaging {
public:
    static constexpr int kPageSize = 30;
    // How far short of the exact end an offset may stop and still count as
    // the end: scrolling settles on fractions of a point.
    static constexpr double kEndTolerance = 0.5;

    struct Request {
        std::uint64_t ticket = 0;
        int page = 0;
    };

    // A list scrolled to its end (or beyond), within half a point.
    static bool isScrolledToEnd(double offset, double contentHeight, double visibleHeight);

    // A new fix: page 1 of the around search, and every earlier reply is void.
    Request startAround();
    // The next around page when the list reached its end and no page is on
    // its way and the last page was full; nothing otherwise.
    std::optional<Request> nextAroundPage(double offset, double contentHeight, double visibleHeight);
    // Whether a reply may be listed; an accepted reply ends the wait for its
    // page, and one with fewer than a page of places ends the paging.
    bool acceptAround(const Request& request, int placeCount);
    bool isAroundRequestRunning() const { return aroundInFlight_; }
    bool hasMoreAround() const { return aroundMore_; }

    // A new keyword: page 1, and replies for any older keyword are void.
    Request startKeyword(const std::string& keyword);
    // The next page of the current keyword, once its last page was full and
    // nothing is on its way.
    std::optional<Request> nextKeywordPage();
    bool acceptKeyword(const Request& request, int placeCount);
    const std::string& keyword() const { return keyword_; }
    bool hasMoreKeyword() const { return keywordMore_; }

private:
    std::uint64_t nextTicket_ = 1;

    std::uint64_t aroundTicket_ = 0;
    int aroundPage_ = 0;
    bool aroundInFlight_ = false;
    bool aroundMore_ = false;
    std::set<int> aroundListed_;

    std::uint64_t keywordTicket_ = 0;
    std::string keyword_;
    int keywordPage_ = 0;
    bool keywordInFlight_ = false;
    bool keywordMore_ = false;
    std::set<int> keywordListed_;
};

/*
 * Runs two separate page sequences, around and keyword, through the same cycle: a start call opens
 * a ticket at page 1, an accept call ends the wait, and a next call hands out the following page
 * if the last one was full. A refused reply changes no state.
 */
#include "work/attendances/LocationPlacePaging.h"

bool LocationPlacePaging::isScrolledToEnd(double offset, double contentHeight, double visibleHeight)
{
    // Without this an empty list would pass the test below at offset 0.
    if (contentHeight <= 0)
        return false;
    // With a content height of 1320 and 400 visible, the exact end lies at 920, and offsets from
    // 919.5 up count.
    return offset >= contentHeight - visibleHeight - kEndTolerance;
}

LocationPlacePaging::Request LocationPlacePaging::startAround()
{
    aroundTicket_ = nextTicket_++;
    aroundPage_ = 1;
    aroundInFlight_ = true;
    aroundMore_ = false;
    aroundListed_.clear();
    return { aroundTicket_, aroundPage_ };
}

std::optional<LocationPlacePaging::Request> LocationPlacePaging::nextAroundPage(double offset, double contentHeight,
                                                                                double visibleHeight)
{
    if (aroundInFlight_ || !aroundMore_ || aroundTicket_ == 0)
        return std::nullopt;
    if (!isScrolledToEnd(offset, contentHeight, visibleHeight))
        return std::nullopt;
    ++aroundPage_;
    aroundInFlight_ = true;
    return Request { aroundTicket_, aroundPage_ };
}

bool LocationPlacePaging::acceptAround(const Request& request, int placeCount)
{
    // After a page is accepted the page number stays put until the next request, so a duplicate
    // reply still matches both numbers; only the listed set turns it away.
    if (request.ticket != aroundTicket_ || request.page != aroundPage_ || aroundListed_.count(request.page))
        return false;
    aroundInFlight_ = false;
    aroundListed_.insert(request.page);
    aroundMore_ = placeCount >= kPageSize;
    return true;
}

LocationPlacePaging::Request LocationPlacePaging::startKeyword(const std::string& keyword)
{
    keywordTicket_ = nextTicket_++;
    keyword_ = keyword;
    keywordPage_ = 1;
    keywordInFlight_ = true;
    keywordMore_ = false;
    keywordListed_.clear();
    return { keywordTicket_, keywordPage_ };
}

std::optional<LocationPlacePaging::Request> LocationPlacePaging::nextKeywordPage()
{
    if (keywordInFlight_ || !keywordMore_ || keywordTicket_ == 0)
        return std::nullopt;
    ++keywordPage_;
    keywordInFlight_ = true;
    return Request { keywordTicket_, keywordPage_ };
}

bool LocationPlacePaging::acceptKeyword(const Request& request, int placeCount)
{
    if (request.ticket != keywordTicket_ || request.page != keywordPage_ || keywordListed_.count(request.page))
        return false;
    keywordInFlight_ = false;
    keywordListed_.insert(request.page);
    // A total of exactly 60 places costs a third request: page 2 is full, and the empty page 3
    // then ends the paging.
    keywordMore_ = placeCount >= kPageSize;
    return true;
}

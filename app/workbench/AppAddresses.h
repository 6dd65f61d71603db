#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The addresses the mail and votes tiles open. Both carry the access token
// and the phone number: every query value is percent-encoded, and neither
// address is ever written to the log.
namespace AppAddresses {

// The login account with its characters 3 to 6 (UTF-16 positions from 0)
// each replaced by "*": an eleven-digit mobile number keeps its first three
// and last four digits; a shorter account has only what it holds masked.
std::string maskedAccount(const std::string& account);

// Whether an address may serve as the mail service's entry: https, or http
// to this machine (the demo service); nothing else, so the token never
// travels in the clear.
bool isAcceptableMailEntry(const std::string& entry);

// entry + "?token=…&tel=…&time=…&user=…" (time: whole seconds since 1970
// followed by "000"); "" when the entry is not acceptable.
std::string mailAddress(const std::string& entry, const std::string& token, const std::string& account,
    std::int64_t nowSeconds);

// The mail service's unread count: the entry's scheme, host and port with
// "/mail/api/mailunread.do?lang=utf8" and "&key=value" for each parameter in
// order, values percent-encoded; "" when the entry is not acceptable.
std::string mailUnreadAddress(const std::string& entry,
    const std::vector<std::pair<std::string, std::string>>& parameters);

// apiBase (ending in "/") + "web-static/voting/mobile/votingList.html?id=…&at=…&type=-1&enabled=1".
std::string votesAddress(const std::string& apiBase, const std::string& userId, const std::string& token);

} // namespace AppAddresses

#pragma once
// The organisation the directory lines measure, as its first
// "addressbook/sync" reply brings it.
#include <random>
#include <string>

namespace benchdirectory {

// The organisation's id and the signed-in member's.
constexpr const char* kOrg = "2002";
constexpr const char* kMe = "u0";

// A member's name as the organisations' names run: a surname, one or two
// given characters.
std::string nameOf(std::mt19937& random);

// The reply's text for an organisation of `users`: members in one to three
// departments, a department for every 25 members five levels deep, a chat
// group of twenty for every 100; titles and number prefixes repeat as they do.
std::string replyText(int users);

} // namespace benchdirectory

#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Who talks in the chat store's tests, and from when.
constexpr const char* kMe = "1001";
constexpr const char* kColleague = "2001";
constexpr std::int64_t kBase = 1450000000000; // milliseconds

// The n-th message uuid a device would make.
inline std::string uuidOf(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "6F9619FF-8B86-D011-B42D-%012d", n);
    return text;
}

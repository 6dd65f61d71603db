#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "platform/foundation/Json.h"

// My tasks' two choices: the status ("进行中" "1", "已完成" "2") and the
// filter (to-do "4", principal "1", creator "2", copied to me "3"), which
// together make the list's request.
namespace mytasks {

constexpr const char* kApi = "v2/tasks/myTasks";
constexpr std::array<const char*, 2> kStatusNames { "进行中", "已完成" };
constexpr std::array<const char*, 2> kStatusTypes { "1", "2" };
constexpr std::array<const char*, 4> kFilterTypes { "4", "1", "2", "3" };
constexpr std::size_t kFilterCount = kFilterTypes.size();

// The status type of a status button's title; empty for any other title.
std::string statusTypeOf(const std::string& statusName);
// The filter's title while the status is shown: the first reads "待办列表"
// in progress and "完成记录" when finished; empty outside the tables.
std::string filterTitle(std::size_t filterIndex, const std::string& statusName);
// {"type", "status"} of the list's request.
Json requestParams(const std::string& filterType, const std::string& statusType);

} // namespace mytasks

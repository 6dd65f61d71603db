#pragma once
#include <string>
#include <vector>

// The names of the departments of the ids, in order, joined with "、". The
// organisation's own id and ids naming nothing with a name are left out; no
// ids give "". Any thread.
std::string joinDepartmentNames(const std::vector<std::string>& ids);

#pragma once
#include <string>
#include <vector>

// Department names as one text, as the member pages show them.

// The names of the user's departments, in the directory's order.
std::string departsStringFromUserID(const std::string& userId);
// The names of the departments, joined with "、"; the organisation and ids
// naming nothing are left out; "" when no name remains.
std::string departsStringFromDepartmentIDS(const std::vector<std::string>& departmentIds);

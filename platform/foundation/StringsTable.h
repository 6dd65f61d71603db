#pragma once
#include <string>
#include <vector>

namespace platform {

class Bundle;

// The text of a key in a bundle's strings table "<table>.strings", whose
// lines read "key" = "value"; (comments and blank lines allowed, \" \\ \n
// escapes in both). The key itself when the table or the key is missing.
std::string localizedStringForKey(const Bundle& bundle, const std::string& key, const std::string& table);

// A table's text filled in as the platform's formatter does for integer
// arguments: each %lu, %ld, %d, %u or %@ takes the next argument in turn, %%
// is a percent sign; missing arguments leave the placeholder as it is.
std::string formatCounts(const std::string& format, const std::vector<long long>& arguments);

} // namespace platform

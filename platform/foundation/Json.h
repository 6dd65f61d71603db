#pragma once
// The one JSON type of the process. Headers that only pass Json by reference
// include this; code that builds or reads values includes <nlohmann/json.hpp>.
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::json;

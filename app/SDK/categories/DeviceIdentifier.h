#pragma once
#include <string>

// A new random UUID text (36 characters, upper-case hex, 8-4-4-4-12), as
// every device-made identifier is: the device uuid, transfer ids, recordings.
std::string getUniqueStrByUUID();

#pragma once
#include "platform/devices/AudioTypes.h"

// Reports a failed audio call as "Error: <what> (<status>)" and answers
// whether it failed. What happens next is the caller's decision.
bool audioPlayerCheck(platform::AudioStatus status, const char* what);

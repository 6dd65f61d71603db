#pragma once
#include <string>

namespace testsupport {

// A mono 8 kHz 16-bit WAV file of silence lasting the seconds, for the
// players that read a voice's length from its file.
std::string silentWav(double seconds);

} // namespace testsupport

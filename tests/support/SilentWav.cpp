/*
 * Builds the file in memory as a 44-byte header with little-endian numbers, followed by zero
 * samples.
 */
#include "support/SilentWav.h"

#include <cstdint>

namespace testsupport {

std::string silentWav(double seconds)
{
    const std::uint32_t rate = 8000;
    // Cutting to whole samples before doubling keeps the size even: 0.5 seconds gives 4000
    // samples, 8000 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(seconds * rate) * 2;
    std::string b;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    b += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + dataBytes);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(dataBytes);
    b.append(dataBytes, '\0');
    return b;
}

} // namespace testsupport

/*
 * Holds a colour as four doubles that are stored as given, with no clamping, and builds it from
 * 8-bit channels, a packed hex value or a grey level.
 */
#pragma once
#include <cstdint>

namespace platform {

// Components from 0 to 1; alpha 0 is fully transparent.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    bool operator==(const Color&) const = default;

    static constexpr Color rgb(int red, int green, int blue, double alpha = 1)
    {
        return { red / 255.0, green / 255.0, blue / 255.0, alpha };
    }
    // 0xRRGGBB
    static constexpr Color hex(std::uint32_t rgb, double alpha = 1)
    {
        // For example, 0xFF8000 splits into 255, 128 and 0, giving r 1, g about 0.502 and b 0.
        return Color::rgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
    }
    static constexpr Color white(double w, double alpha = 1) { return { w, w, w, alpha }; }
    static constexpr Color clear() { return { 0, 0, 0, 0 }; }
    static constexpr Color black() { return { 0, 0, 0, 1 }; }
    static constexpr Color whiteColor() { return { 1, 1, 1, 1 }; }

    constexpr Color withAlpha(double alpha) const { return { r, g, b, alpha }; }
    // A negative alpha counts as clear too.
    bool isClear() const { return a <= 0; }
};

} // namespace platform

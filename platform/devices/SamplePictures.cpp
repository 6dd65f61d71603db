/*
 * Draws a landscape of any size from a variant number, with the same input giving the same drawing
 * steps. The variant picks a palette, shifts the sun sideways and sets the phase of the ridges.
 * Positions are fractions of the width and height, so the scene fits any shape. Painting runs from
 * back to front: sky, sun, then three ridges that each cover part of what lies behind.
 */
#include "platform/devices/SamplePictures.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

struct SamplePalette {
    Color skyTop, skyBottom, sun, far, near, ground;
};

const std::array<SamplePalette, 5>& samplePalettes()
{
    static const std::array<SamplePalette, 5> all { {
        { Color::rgb(70, 130, 200), Color::rgb(190, 220, 245), Color::rgb(255, 236, 150), Color::rgb(110, 140, 170),
            Color::rgb(70, 130, 80), Color::rgb(90, 150, 70) },
        { Color::rgb(40, 40, 110), Color::rgb(240, 140, 90), Color::rgb(255, 200, 120), Color::rgb(90, 60, 100),
            Color::rgb(50, 40, 70), Color::rgb(30, 30, 45) },
        { Color::rgb(120, 180, 230), Color::rgb(230, 240, 250), Color::rgb(255, 255, 230), Color::rgb(200, 210, 225),
            Color::rgb(150, 170, 190), Color::rgb(240, 240, 245) },
        { Color::rgb(20, 90, 160), Color::rgb(120, 200, 230), Color::rgb(255, 250, 200), Color::rgb(60, 150, 170),
            Color::rgb(30, 110, 150), Color::rgb(230, 210, 160) },
        { Color::rgb(180, 120, 60), Color::rgb(250, 210, 140), Color::rgb(255, 240, 200), Color::rgb(170, 110, 70),
            Color::rgb(140, 80, 40), Color::rgb(190, 140, 80) },
    } };
    return all;
}

// Linear blend per channel: t = 0 gives a, t = 1 gives b; the result is opaque whatever the
// inputs' alpha.
Color sampleMix(Color a, Color b, double t)
{
    return Color { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1 };
}

// A ridge across the picture: a smooth wave whose crest lies at `level` of
// the height, closed along the bottom edge.
Path sampleRidge(double width, double height, double level, double amplitude, double waves, double phase)
{
    Path path;
    const int steps = 48;
    path.moveTo({ 0, height });
    for (int i = 0; i <= steps; ++i) {
        const double x = width * i / steps;
        // Two sines of different frequency keep the ridge from looking regular. Together they move
        // it at most 1.4 amplitudes from the level: 0.58 with amplitude 0.08 stays between about
        // 0.47 and 0.69 of the height.
        const double y = height * level - amplitude * std::sin(phase + waves * 2 * M_PI * i / steps)
            - amplitude * 0.4 * std::sin(phase * 1.7 + waves * 5.1 * M_PI * i / steps);
        path.lineTo({ x, y });
    }
    path.lineTo({ width, height });
    path.close();
    return path;
}

} // namespace

std::shared_ptr<Image> samplePicture(int pixelWidth, int pixelHeight, int variant)
{
    // At least one pixel each way, which also keeps w / h below from dividing by zero.
    const double w = std::max(1, pixelWidth), h = std::max(1, pixelHeight);
    // Variants wrap around the five palettes, so 7 uses the one at index 2, and so does -7.
    const SamplePalette& p = samplePalettes()[static_cast<std::size_t>(std::abs(variant)) % samplePalettes().size()];
    Canvas canvas({ w, h });
    // The sky in bands from its top colour to the horizon's.
    const int bands = 32;
    // Each band is one unit taller than its share, so rounding leaves no gap between neighbours;
    // the next band paints over the excess.
    for (int i = 0; i < bands; ++i)
        canvas.fillRect({ 0, h * 0.7 * i / bands, w, h * 0.7 / bands + 1 }, sampleMix(p.skyTop, p.skyBottom, double(i) / bands));
    canvas.fillRect({ 0, h * 0.69, w, h * 0.31 }, p.skyBottom);
    const double unit = std::min(w, h);
    // Variants 0 to 3 put the sun at 0.25, 0.37, 0.49 and 0.61 of the width, then the places
    // repeat.
    const double sunX = w * (0.25 + 0.12 * (variant % 4)), sunY = h * 0.3;
    canvas.fillEllipse({ sunX - unit * 0.16, sunY - unit * 0.16, unit * 0.32, unit * 0.32 }, p.sun.withAlpha(0.3));
    canvas.fillEllipse({ sunX - unit * 0.09, sunY - unit * 0.09, unit * 0.18, unit * 0.18 }, p.sun);
    // Wide pictures get more waves instead of stretched ones: 3000 by 1000 gives 3.6, while a
    // portrait stays at 1.
    const double waves = std::max(1.0, w / h * 1.2);
    canvas.fillPath(sampleRidge(w, h, 0.58, h * 0.08, waves, variant * 1.3), p.far);
    canvas.fillPath(sampleRidge(w, h, 0.7, h * 0.06, waves * 1.6, variant * 2.1 + 1), p.near);
    canvas.fillPath(sampleRidge(w, h, 0.84, h * 0.02, waves * 0.7, variant), p.ground);
    return canvas.makeImage();
}

} // namespace platform

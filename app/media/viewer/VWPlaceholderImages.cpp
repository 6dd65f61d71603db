/*
 * Draws a dark grey warning triangle with a white exclamation mark in code, building a new image
 * on each call.
 */
#include "media/viewer/VWPlaceholderImages.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MainScreen.h"

std::shared_ptr<platform::Image> VWPlaceholderImages::errorImage()
{
    platform::Canvas canvas({ 320, 480 }, platform::MainScreen::scale());
    // The triangle, its corners rounded by curves.
    platform::Path triangle;
    // Left and right mirror each other about x = 167.5 (102.5 and 232.5 at the base), so a moved
    // corner needs its twin moved too.
    triangle.moveTo({ 160.5, 184.5 });
    triangle.curveTo({ 163.6, 178.9 }, { 171.4, 178.9 }, { 174.5, 184.5 });
    triangle.lineTo({ 232.5, 281.5 });
    triangle.curveTo({ 236.0, 287.4 }, { 232.7, 290.95 }, { 226.5, 290.95 });
    triangle.lineTo({ 108.5, 290.95 });
    triangle.curveTo({ 102.3, 290.95 }, { 99.0, 287.4 }, { 102.5, 281.5 });
    // Closing draws the left edge, from (102.5, 281.5) back up to the start.
    triangle.close();
    canvas.fillPath(triangle, platform::Color::white(0.333));
    // The exclamation mark: a bar narrowing downwards, and its dot.
    platform::Path bar;
    bar.moveTo({ 158.5, 210.5 });
    bar.curveTo({ 158.5, 208.3 }, { 160.3, 206.5 }, { 162.5, 206.5 });
    bar.lineTo({ 173.0, 206.5 });
    bar.curveTo({ 175.2, 206.5 }, { 177.0, 208.3 }, { 177.0, 210.5 });
    bar.lineTo({ 172.5, 262.9 });
    bar.lineTo({ 163.0, 262.9 });
    bar.close();
    // Filled after the triangle, which would otherwise cover it.
    canvas.fillPath(bar, platform::Color::whiteColor());
    // Centre (168, 276), radius 9: the top at y = 267 leaves a 4.1 gap under the bar.
    canvas.fillEllipse(platform::Rect(168 - 9, 276 - 9, 18, 18), platform::Color::whiteColor());
    return canvas.makeImage();
}

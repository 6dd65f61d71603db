#pragma once
#include "platform/graphics/Color.h"

// The CRM's two colours: its screens' background and the blue of chosen,
// open and highlighted filter controls.
inline constexpr platform::Color kCrmBackgroundColor = platform::Color::rgb(244, 246, 248);
inline constexpr platform::Color kCrmBlueColor = platform::Color::rgb(40, 136, 229);

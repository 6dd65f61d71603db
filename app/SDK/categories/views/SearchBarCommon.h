#pragma once
#include "platform/graphics/Color.h"

#include <optional>

namespace platform {
class SearchBar;
}

// The tag of the colour view that insertBGColor puts into a search bar.
constexpr int kSearchBarColorViewTag = 999;

// A solid ground for a search bar: an image of the colour, as wide as the bar
// and 20 points taller, reaching 20 points above its top (under the status
// bar), just in front of the bar's own background. A second call replaces the
// first colour; no colour only takes it away. Main thread.
void insertBGColor(platform::SearchBar& searchBar, std::optional<platform::Color> color);

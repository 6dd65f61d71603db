#pragma once
#include "platform/graphics/Color.h"

namespace platform {
class SearchBar;
class View;
}

// The app's flat search bar (the contact book's, the two-tab lists'): the
// bar's own ground taken out for `color`, "搜索" as the hint, the field with
// a light rounded edge.
void styleFlatSearchBar(platform::SearchBar& bar, platform::Color color);
// Takes the search bar's own ground view out of the hierarchy under `view`.
void removeSearchBarBackground(platform::View& view);

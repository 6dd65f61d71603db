#pragma once

namespace platform {
class View;
}

// A faint shadow for bars and cards, cast along the current bounds (call
// again after the bounds change). The layer's default offset (3 points up)
// and radius (3) apply, so the shadow falls above the view.
void addGrayShadowAtTop(platform::View& view);
// The same, fainter.
void addGrayShadowAtBottom(platform::View& view);

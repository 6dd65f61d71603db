#pragma once
// A frame drawn as the display draws it: into the one canvas it keeps for
// the screen, every pixel replaced. A canvas made afresh for every frame
// would time the kernel handing out megabytes of new pages, which the
// display pays once.
// For the benchmarks that link the platform's UI.
#include "platform/graphics/Canvas.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"

#include <memory>

inline void benchDrawFrame(const platform::View& view, double scale = 2)
{
    static std::unique_ptr<platform::Canvas> canvas;
    if (!canvas || canvas->size() != view.bounds().size || canvas->scale() != scale)
        canvas = std::make_unique<platform::Canvas>(view.bounds().size, scale);
    platform::ViewRenderer::drawFrame(view, *canvas);
}

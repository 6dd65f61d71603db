/*
 * Lays a coloured image view inside the search bar's first subview, found again by its tag on
 * later calls. Old colour views are removed before the new one goes in.
 */
#include "SDK/categories/views/SearchBarCommon.h"

#include "SDK/categories/views/ImageUtilities.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/SearchBar.h"

#include <vector>

namespace {

constexpr double kSearchBarColorOverhang = 20;

} // namespace

void insertBGColor(platform::SearchBar& searchBar, std::optional<platform::Color> color)
{
    if (searchBar.subviews().empty())
        return;
    auto container = searchBar.subviews().front();
    bool hasBackground = false;
    // Loops over a copy, since removing a view changes the container's own list.
    for (auto& view : std::vector<std::shared_ptr<platform::View>>(container->subviews())) {
        if (view->tag() == kSearchBarColorViewTag)
            view->removeFromSuperview();
        else if (view->className() == "SearchBarBackground")
            hasBackground = true;
    }
    if (!color)
        return;
    const platform::Rect bar = searchBar.bounds();
    auto colorView = std::make_shared<platform::ImageView>(
        imageWithColor(*color, platform::Rect(0, 0, bar.width(), bar.height() + kSearchBarColorOverhang)));
    // A bar of 320 by 44 gets a view 64 high starting at -20, so its lower edge still meets the
    // bar's at 44.
    colorView->setFrame(platform::Rect(0, -kSearchBarColorOverhang, bar.width(), bar.height() + kSearchBarColorOverhang));
    colorView->setTag(kSearchBarColorViewTag);
    // Index 1 counts on the bar's background being at index 0.
    container->insertSubview(colorView, hasBackground ? 1 : 0);
}

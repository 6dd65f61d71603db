/*
 * Restyles a search bar by reaching into its view tree: the ground view is found by class name and
 * removed, then the text field is found by type and given its edge.
 */
#include "baseViewController/SearchBarStyle.h"

#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

void removeSearchBarBackground(platform::View& view)
{
    // A copy of the list, so that taking a child out does not disturb the walk.
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) {
        const auto name = sub->className();
        if (name == "UISearchBarBackground" || name == "SearchBarBackground") {
            sub->removeFromSuperview();
            // Ends the walk at this level only; the callers above go on with their remaining
            // children.
            return;
        }
        removeSearchBarBackground(*sub);
    }
}

void styleFlatSearchBar(platform::SearchBar& bar, platform::Color color)
{
    removeSearchBarBackground(bar);
    bar.setBackgroundColor(color);
    bar.setPlaceholder("搜索");
    bar.setBorderColor(platform::Color::clear());
    bar.setBorderWidth(1);
    if (bar.subviews().empty())
        return;
    for (const auto& sub : bar.subviews().front()->subviews()) {
        if (auto field = std::dynamic_pointer_cast<platform::TextField>(sub)) {
            field->setBorderColor(platform::Color::rgb(219, 219, 221, 200.0 / 255));
            field->setBorderWidth(1);
            field->setCornerRadius(4);
            break;
        }
    }
}

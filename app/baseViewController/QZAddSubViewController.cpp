/*
 * Embeds one screen in another, linking controllers first and views second.
 */
#include "baseViewController/QZAddSubViewController.h"

#include "SDK/categories/views/QZAutoLayout.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

void qzdpAddSubViewController(platform::ViewController& parent, const std::shared_ptr<platform::ViewController>& child)
{
    if (!child)
        return;
    // Holds the parent for the whole call, so callbacks run by these steps cannot free it midway.
    auto self = parent.sharedFromThis();
    parent.addChildViewController(child);
    parent.view()->addSubview(child->view());
    child->didMoveToParentViewController(&parent);
    qzStickViewToBorder(parent.view(), child->view(), true, true, true, true);
}

/*
 * Shows a success indicator over the key window and queues its removal on the main queue.
 */
#include "SDK/categories/views/ProgressHUDOkHud.h"

#include "SDK/NetClient/FilesOnDisk.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"

std::shared_ptr<platform::ProgressHUD> showOkHud(const std::string& title)
{
    auto window = platform::Window::keyWindow();
    if (!window)
        return nullptr;
    auto hud = platform::ProgressHUD::showHUDAddedTo(window, true);
    hud->setCustomView(std::make_shared<platform::ImageView>(bundleImage("37x-Checkmark.png")));
    hud->setLabelText(title);
    // The delayed block holds the indicator weakly, so one that has already gone is not kept alive
    // for the timer and the block then does nothing.
    std::weak_ptr<platform::ProgressHUD> weak = hud;
    platform::DispatchQueue::main().asyncAfter(kOkHudSeconds, [weak] {
        if (auto shown = weak.lock())
            shown->hide(true);
    });
    return hud;
}

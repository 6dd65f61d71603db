#include "ShellScreens.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<platform::ViewController> makeShellScreen(const std::string& className)
{
    if (auto screen = ScreenFactoryRegistry::make<std::string>(className, std::string()))
        return screen;
    auto screen = std::make_shared<platform::ViewController>();
    auto view = screen->view();
    view->setBackgroundColor(platform::Color::whiteColor());
    auto label = std::make_shared<platform::Label>();
    label->setText(className + " (not built yet)");
    label->setFrame({ 20, 200, view->frame().width() - 40, 30 });
    view->addSubview(label);
    screen->setTitle(className);
    return screen;
}

/*
 * Ties the class names of four account screens to factories, so that each can be created from its
 * name alone.
 */
#include "account/MeScreens.h"

#include "account/QZFaqViewController.h"
#include "account/QZMeViewController.h"
#include "account/QZMsgNotifySettingVC.h"
#include "account/QZProfileViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"

#include <variant>

namespace {

// The screens take no parameters, so std::monostate stands in as an empty parameter type. Screen
// needs a default constructor, and each request makes a new instance.
template<class Screen>
void registerMeScreen(const char* className)
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(className,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<Screen>(); });
}

} // namespace

void registerMeScreens()
{
    registerMeScreen<QZMeViewController>(QZMeViewController::kNibName);
    registerMeScreen<QZProfileViewController>(QZProfileViewController::kNibName);
    registerMeScreen<QZMsgNotifySettingVC>(QZMsgNotifySettingVC::kNibName);
    registerMeScreen<QZFaqViewController>(QZFaqViewController::kNibName);
}

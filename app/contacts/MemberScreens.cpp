/*
 * Makes the member and department screens known to the screen registry, so that other code can
 * open them by name without including their headers. Most screens register themselves through a
 * static function; the two department screens get their factories here, each tied to the type of
 * the parameter it is opened with.
 */
#include "contacts/MemberScreens.h"

#include "baseViewController/ScreenFactoryRegistry.h"

#include <variant>

#include "contacts/QZContactDetails1ViewController.h"
#include "contacts/QZDepartmentCreateViewController.h"
#include "contacts/QZDepartmentSettingViewController.h"
#include "contacts/QZEditOtherDetail.h"
#include "contacts/QZInviteResultListVC.h"
#include "contacts/QZSelectDepartCell.h"
#include "contacts/QZInviteVC.h"
#include "contacts/QZOtherDetailSetting.h"

void registerMemberScreens()
{
    QZContactDetails1ViewController::registerScreen();
    QZOtherDetailSetting::registerScreen();
    QZEditOtherDetail::registerScreen();
    QZInviteVC::registerScreen();
    QZInviteResultListVC::registerScreen();
    QZSelectDepartCell::registerInterface();
    // The contact books open the creation screen and a department's settings
    // by name: the creation screen with nothing (or the title it shows), the
    // settings with the department.
    ScreenFactoryRegistry::registerFactory<std::string>("QZDepartmentCreateViewController",
        [](const std::string& navTitle) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZDepartmentCreateViewController>();
            // The title goes in before the screen is handed out, so the caller never holds one
            // without it.
            screen->setNavTitle(navTitle);
            return screen;
        });
    // The same name again for a caller that passes nothing: std::monostate stands for the missing
    // parameter, and the screen keeps its own title.
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZDepartmentCreateViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZDepartmentCreateViewController>();
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<Contact>>("QZDepartmentSettingViewController",
        [](const std::shared_ptr<Contact>& department) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZDepartmentSettingViewController>();
            // Set before the return, because the settings screen is opened for one given
            // department.
            screen->setDepartment(department);
            return screen;
        });
}

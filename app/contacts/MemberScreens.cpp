#include "contacts/MemberScreens.h"

#include "baseViewController/ScreenFactoryRegistry.h"

#include "contacts/QZContactDetails1ViewController.h"
#include "contacts/QZDepartmentCreateViewController.h"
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
    // The contact book opens the creation screen by name.
    ScreenFactoryRegistry::registerFactory<std::string>("QZDepartmentCreateViewController",
        [](const std::string& navTitle) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZDepartmentCreateViewController>();
            screen->setNavTitle(navTitle);
            return screen;
        });
}

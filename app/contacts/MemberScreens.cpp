#include "contacts/MemberScreens.h"

#include "contacts/QZContactDetails1ViewController.h"
#include "contacts/QZInviteResultListVC.h"
#include "contacts/QZInviteVC.h"
#include "contacts/QZOtherDetailSetting.h"

void registerMemberScreens()
{
    QZContactDetails1ViewController::registerScreen();
    QZOtherDetailSetting::registerScreen();
    QZInviteVC::registerScreen();
    QZInviteResultListVC::registerScreen();
}

#include "contacts/MemberScreens.h"

#include "contacts/QZContactDetails1ViewController.h"
#include "contacts/QZOtherDetailSetting.h"

void registerMemberScreens()
{
    QZContactDetails1ViewController::registerScreen();
    QZOtherDetailSetting::registerScreen();
}

/*
 * Runs the static registerScreen of three task screen classes, leaving the details of registration
 * to each class.
 */
#include "tasks/TaskScreens.h"

#include "tasks/QZComposeTaskViewController.h"
#include "tasks/QZMyTaskViewController.h"
#include "tasks/QZTaskDetailViewController2.h"

void registerTaskScreens()
{
    QZTaskDetailViewController2::registerScreen();
    QZMyTaskViewController::registerScreen();
    QZComposeTaskViewController::registerScreen();
}

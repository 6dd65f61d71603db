/*
 * Asks the placeholder controller for a screen by class name, passing an empty argument.
 */
#include "ShellScreens.h"

#include <variant>

#include "shell/QZPlaceholderViewController.h"

std::shared_ptr<platform::ViewController> makeShellScreen(const std::string& className)
{
    return QZPlaceholderViewController::screenOrPlaceholder(className, std::monostate {}, className);
}

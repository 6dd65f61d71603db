#pragma once
#include <memory>
#include <string>

namespace platform {
class ViewController;
}

// The root screens the application delegate puts in the window, made by
// class name: the subsystem that builds one registers it with
// ScreenFactoryRegistry as a factory of std::monostate (made with no
// argument). Until then the placeholder says which one is missing. Main
// thread.
std::shared_ptr<platform::ViewController> makeShellScreen(const std::string& className);

// The first-run splash: the window's root while nobody is signed in.
constexpr const char* kFirstRunSplashVC = "FirstRunSplashVC";
// The login screen the splash presents.
constexpr const char* kQZLoginViewController = "QZLoginViewController";

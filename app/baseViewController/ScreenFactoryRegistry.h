#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace platform {
class ViewController;
}

// Screens of higher subsystems that the UI kit opens (a browser for a tapped
// link, a contact's details) without depending on them: each subsystem
// registers a factory under the screen's class name at start-up, and the kit
// asks for a new screen by that name with the argument the screen is made
// with. A name may have one factory per argument type (a tab's screen made
// with nothing and the same screen made as a picker with a request). When
// nothing is registered, or no factory of the name takes the argument's
// type, the kit gets nothing (and the first miss of a name is logged). Main
// thread.
class ScreenFactoryRegistry {
public:
    template<class Argument>
    using Factory = std::function<std::shared_ptr<platform::ViewController>(const Argument&)>;

    // The screens the kit opens, with the argument each is made with.
    static constexpr const char* kWebViewController = "QZWebViewController";  // std::string: the address
    static constexpr const char* kChatRoomSettingViewController = "QZChatRoomSettingViewController";  // std::string: the group id
    static constexpr const char* kContactDetailsViewController = "QZContactDetails1ViewController";  // std::shared_ptr<QPAddressBookUser>

    // Replaces the factory of the name for that argument type; an empty
    // factory removes every factory of the name. Either way a later miss of
    // the name is logged again.
    template<class Argument>
    static void registerFactory(const std::string& className, Factory<Argument> factory)
    {
        if (!factory) {
            registerAny(className, typeid(Argument), nullptr);
            return;
        }
        registerAny(className, typeid(Argument), [factory = std::move(factory)](const std::any& argument) -> std::shared_ptr<platform::ViewController> {
            if (auto* typed = std::any_cast<Argument>(&argument))
                return factory(*typed);
            return nullptr;
        });
    }
    static void unregisterFactory(const std::string& className) { registerAny(className, typeid(void), nullptr); }
    static bool hasFactory(const std::string& className);

    // A new screen of the class made with the argument; nothing as above.
    template<class Argument>
    static std::shared_ptr<platform::ViewController> make(const std::string& className, const Argument& argument)
    {
        return makeAny(className, std::any(argument));
    }

private:
    using AnyFactory = std::function<std::shared_ptr<platform::ViewController>(const std::any&)>;
    static void registerAny(const std::string& className, std::type_index argumentType, AnyFactory factory);
    static std::shared_ptr<platform::ViewController> makeAny(const std::string& className, const std::any& argument);
};

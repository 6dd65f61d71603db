#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Responder;

// Interface files played in code: a builder per class (or nib) name makes the
// view or controller tree and wires outlets and actions to the owner it is
// given (the controller loading its view, the table registering a cell).
class InterfaceRegistry {
public:
    using Builder = std::function<std::shared_ptr<Responder>(Responder* owner)>;

    static void registerBuilder(const std::string& name, Builder builder);
    static bool hasBuilder(const std::string& name);
    // nullptr when nothing is registered under the name or the builder fails.
    static std::shared_ptr<Responder> instantiate(const std::string& name, Responder* owner = nullptr);
    template<class T>
    static std::shared_ptr<T> instantiateAs(const std::string& name, Responder* owner = nullptr)
    {
        return std::dynamic_pointer_cast<T>(instantiate(name, owner));
    }
    static void unregisterBuilder(const std::string& name);
};

} // namespace platform

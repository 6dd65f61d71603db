#pragma once
#include "platform/ui/InterfaceRegistry.h"

#include <memory>
#include <string>

// A view class's interface file is registered under the class's name: these
// load it and answer the view it builds when that is a T (or a subclass),
// nothing otherwise or when no file of that name is registered.
template<class T>
std::shared_ptr<T> viewFromNib(const std::string& className)
{
    return platform::InterfaceRegistry::instantiateAs<T>(className);
}

// For classes that name their interface file in kInterfaceName.
template<class T>
std::shared_ptr<T> viewFromNib()
{
    return viewFromNib<T>(T::kInterfaceName);
}

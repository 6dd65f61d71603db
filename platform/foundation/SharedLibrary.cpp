#include "platform/foundation/SharedLibrary.h"

#include "platform/foundation/Log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

namespace platform {

void SharedLibrary::load()
{
    std::call_once(opened_, [this] {
        handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = ::dlerror();
            Log::error("SharedLibrary", "cannot open {}: {}", soname_, why ? why : "unknown reason");
            std::abort();
        }
    });
}

void SharedLibrary::loadBehind()
{
    std::thread([this] { load(); }).detach();
}

void* SharedLibrary::lookUp(const char* name)
{
    load();
    return ::dlsym(handle_, name);
}

void* SharedLibrary::symbol(const char* name)
{
    void* address = lookUp(name);
    if (!address) {
        Log::error("SharedLibrary", "{} has no {}", soname_, name);
        std::abort();
    }
    return address;
}

} // namespace platform

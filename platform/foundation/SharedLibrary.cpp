#include "platform/foundation/SharedLibrary.h"

#include "platform/foundation/Log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The threads loadBehind() started, joined at exit: a library's own
// destructors, which the loader runs after every exit handler, then come
// after its constructors on that thread, with the join between them.
std::mutex behindMutex;
auto* behindThreads = new std::vector<std::thread>;

void joinBehindThreads()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(behindMutex);
        threads.swap(*behindThreads);
    }
    for (auto& thread : threads)
        thread.join();
}

} // namespace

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
    std::call_once(behindStarted_, [this] {
        std::lock_guard lock(behindMutex);
        static const bool joinedAtExit = std::atexit(joinBehindThreads) == 0;
        (void)joinedAtExit;
        behindThreads->emplace_back([this] { load(); });
    });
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

#include "chat/MsgStoreHook.h"

#include <memory>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/RunLoop.h"

namespace MsgStoreHook {
namespace {

// The hooks are called on a copy taken under the lock, never while holding it.
platform::Guarded<std::shared_ptr<const Functions>> installed;

std::shared_ptr<const Functions> current()
{
    return installed.get();
}

} // namespace

void install(Functions functions)
{
    installed.set(std::make_shared<const Functions>(std::move(functions)));
}

double firstRunTime()
{
    if (auto f = current(); f && f->firstRunTime)
        return f->firstRunTime();
    static const double firstAsked = platform::RunLoop::main().now() * 1000;
    return firstAsked;
}

void cacheFile(const std::string& url, std::int64_t length)
{
    if (auto f = current(); f && f->cacheFile)
        f->cacheFile(url, length);
}

} // namespace MsgStoreHook

#include "chat/MsgStoreHook.h"

#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace MsgStoreHook {
namespace {

std::mutex mutex;
std::shared_ptr<const Functions> installed;

std::shared_ptr<const Functions> current()
{
    std::lock_guard lock(mutex);
    return installed;
}

} // namespace

void install(Functions functions)
{
    auto shared = std::make_shared<const Functions>(std::move(functions));
    std::lock_guard lock(mutex);
    installed = std::move(shared);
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

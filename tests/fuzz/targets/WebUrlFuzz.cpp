// Addresses a page or the app hands the web engine, through the check that
// lets only the sandbox's own files load.
#include "FuzzTarget.h"

#include <string>

#include "platform/ui/web/WebEngineLoader.h"

namespace {

void run(std::string_view data)
{
    const std::string url(data);
    const bool allowed = platform::web::isSandboxFileURL(url);
    const bool isFile = url.size() >= 5 && (url[0] | 0x20) == 'f' && (url[1] | 0x20) == 'i' && (url[2] | 0x20) == 'l'
        && (url[3] | 0x20) == 'e' && url[4] == ':';
    fuzzCheck(isFile || allowed, "an address that is no file URL is not the check's to refuse");
    fuzzCheck(platform::web::isSandboxFileURL(url) == allowed, "the same answer when asked again");
    if (isFile)
        fuzzCheck(!platform::web::isSandboxFileURL("file:///etc/passwd"), "a system file never loads");
}

const bool registered = registerFuzzTarget("weburl", run);

} // namespace

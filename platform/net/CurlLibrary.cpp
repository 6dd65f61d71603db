#include "platform/net/CurlLibrary.h"

#include "platform/foundation/SharedLibrary.h"

#include <cstdint>
#include <mutex>

namespace platform {

namespace {

// The process may end with transfers in flight on the transfer thread. The TLS
// library would tear its global state down from an exit handler under such a
// transfer's feet, so it is asked, before curl starts it, to register none.
// Looked up among curl's own libraries: curl brings it in, we do not link it.
void keepTlsAliveAtExit(SharedLibrary& curl)
{
    constexpr std::uint64_t kNoAtExit = 0x00080000;  // OPENSSL_INIT_NO_ATEXIT
    if (auto init = curl.find<int(std::uint64_t, const void*)>("OPENSSL_init_crypto"))
        init(kNoAtExit, nullptr);
}

SharedLibrary& library()
{
    static auto* curl = new SharedLibrary("libcurl.so.4");
    return *curl;
}

} // namespace

const CurlLibrary& curlLibrary()
{
    static const CurlLibrary* functions = [] {
        auto& lib = library();
        auto* f = new CurlLibrary;
        lib.bind(f->global_init, "curl_global_init");
        lib.bind(f->free, "curl_free");
        lib.bind(f->easy_init, "curl_easy_init");
        lib.bind(f->easy_cleanup, "curl_easy_cleanup");
        lib.bind(f->easy_setopt, "curl_easy_setopt");
        lib.bind(f->easy_getinfo, "curl_easy_getinfo");
        lib.bind(f->easy_strerror, "curl_easy_strerror");
        lib.bind(f->mime_init, "curl_mime_init");
        lib.bind(f->mime_free, "curl_mime_free");
        lib.bind(f->mime_addpart, "curl_mime_addpart");
        lib.bind(f->mime_name, "curl_mime_name");
        lib.bind(f->mime_filename, "curl_mime_filename");
        lib.bind(f->mime_type, "curl_mime_type");
        lib.bind(f->mime_data, "curl_mime_data");
        lib.bind(f->mime_data_cb, "curl_mime_data_cb");
        lib.bind(f->multi_init, "curl_multi_init");
        lib.bind(f->multi_cleanup, "curl_multi_cleanup");
        lib.bind(f->multi_add_handle, "curl_multi_add_handle");
        lib.bind(f->multi_remove_handle, "curl_multi_remove_handle");
        lib.bind(f->multi_perform, "curl_multi_perform");
        lib.bind(f->multi_poll, "curl_multi_poll");
        lib.bind(f->multi_wakeup, "curl_multi_wakeup");
        lib.bind(f->multi_info_read, "curl_multi_info_read");
        lib.bind(f->slist_append, "curl_slist_append");
        lib.bind(f->slist_free_all, "curl_slist_free_all");
        lib.bind(f->url, "curl_url");
        lib.bind(f->url_cleanup, "curl_url_cleanup");
        lib.bind(f->url_set, "curl_url_set");
        lib.bind(f->url_get, "curl_url_get");
        keepTlsAliveAtExit(lib);
        f->global_init(CURL_GLOBAL_DEFAULT);
        return f;
    }();
    return *functions;
}

void openCurlLibraryBehind()
{
    library().loadBehind();
}

} // namespace platform

// The engine module lets nothing but its entry point out: a library template
// it instantiates (a shared pointer's count, say) must not stand in for the
// engine libraries' own copy, which in a sanitized build stops the process
// when the engine releases one of its own objects.
#include "WebEngineFixture.h"

#include "platform/ui/web/WebEngine.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace {

std::string loadedModulePath()
{
    std::string found;
    dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("libquorbel_webengine.so") != std::string::npos)
            *static_cast<std::string*>(data) = name;
        return 0;
    }, &found);
    return found;
}

} // namespace

class WebEngineModule : public WebEngineFixture {};

TEST_F(WebEngineModule, ShowsOnlyItsEntryPoint)
{
    const std::string path = loadedModulePath();
    ASSERT_FALSE(path.empty()) << "the engine module is not loaded";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << path;
    EXPECT_NE(::dlsym(module, platform::web::kCreateEngineSymbol), nullptr);
    for (const char* symbol : { "_ZNSt16_Sp_counted_baseILN9__gnu_cxx12_Lock_policyE2EE24_M_release_last_use_coldEv",
             "_ZNSt16_Sp_counted_baseILN9__gnu_cxx12_Lock_policyE2EE19_M_release_last_useEv",
             "_ZTVSt16_Sp_counted_baseILN9__gnu_cxx12_Lock_policyE2EE" })
    {
        // The engine's libraries hold their own copies: what the name finds
        // may be one of those, never the module's.
        Dl_info where {};
        void* found = ::dlsym(module, symbol);
        const std::string from = found && ::dladdr(found, &where) && where.dli_fname ? where.dli_fname : "";
        EXPECT_EQ(from.find("libquorbel_webengine.so"), std::string::npos) << symbol << " comes from " << from;
    }
    ::dlclose(module);
}

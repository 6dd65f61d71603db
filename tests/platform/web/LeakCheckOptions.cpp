// The programs that open the web engine (its libraries are loaded at run
// time) set the leak checker for them.
#if defined(__SANITIZE_ADDRESS__)
// The checker of this toolchain cannot read the thread-local storage of
// libraries opened at run time and stops with a fault: it leaves thread-local
// storage out.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "use_tls=0";
}

// What stays reachable only from thread-local storage then looks lost: the
// toolkit's, the engine's and OpenSSL's per-thread state, and the loader's
// own tables. Fontconfig leaks a few bytes while parsing its configuration
// (as in every program). None of it is ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\n"
           "leak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\nleak:libcrypto.so\n"
           "leak:_dl_resize_dtv\nleak:add_to_global_resize\n";
}
#endif

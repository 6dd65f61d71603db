// The programs that open the web engine (its libraries are loaded at run
// time) set the leak checker for them: the app, which opens it at the first
// page or the first cookie it keeps, and the test programs that show pages.
// Each adds this file to its own sources, as the checker reads the options
// from the program before any library is opened.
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
// (as in every program). The app's window (SDL, and the desktop bus it talks
// to) keeps per-thread state too. None of it is ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\n"
           "leak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\nleak:libcrypto.so\n"
           "leak:libSDL2-2.0.so\nleak:libdbus-1.so\n"
           "leak:_dl_resize_dtv\nleak:add_to_global_resize\nleak:_dl_map_object_deps\n";
}
#endif

// The leak checker of this toolchain cannot read the thread-local storage of
// libraries opened at run time (the web engine's) and stops with a fault;
// this program, which opens them, has it leave thread-local storage out.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "use_tls=0";
}
#endif

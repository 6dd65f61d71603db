#pragma once
// A system library opened when the process first needs it rather than by
// the loader before main(): a launch then maps and relocates only what its
// first frame uses, and a library it needs soon can be opened on a thread of
// its own while the launch goes on (loadBehind()).
//
// A library the product depends on that cannot be opened stops the process
// with the loader's reason, as a missing library at start did. An object
// lives as long as the process: loadBehind()'s thread may outlive its caller
// (it is joined at exit).
#include <mutex>
#include <string>

namespace platform {

class SharedLibrary {
public:
    // `soname`: the library's runtime name ("libcurl.so.4").
    explicit SharedLibrary(std::string soname) : soname_(std::move(soname)) { }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library once; a caller on another thread waits for that one
    // opening.
    void load();
    // Opens it on a thread of its own; load() then waits only for what is
    // left of that opening.
    void loadBehind();
    // The function `name` of the library (opened first when it is not yet);
    // a missing function stops the process.
    template <class F>
    void bind(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(symbol(name));
    }

    // The function `name` of the library or of one it depends on; null
    // when there is none.
    template <class F>
    F* find(const char* name)
    {
        return reinterpret_cast<F*>(lookUp(name));
    }

    const std::string& soname() const { return soname_; }

private:
    void* symbol(const char* name);
    void* lookUp(const char* name);

    std::string soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    std::once_flag behindStarted_;
};

} // namespace platform

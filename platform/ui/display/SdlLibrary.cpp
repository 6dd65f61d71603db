/*
 * Fills one process-wide table of SDL function pointers by name from a single shared library
 * object, which the early background load and the first use of the table both go through.
 */
#include "platform/ui/display/SdlLibrary.h"

#include "platform/foundation/SharedLibrary.h"

namespace platform {

namespace {

SharedLibrary& library()
{
    // Never deleted, so no destructor runs at exit while other code may still hold pointers into
    // the library.
    static auto* sdl = new SharedLibrary("libSDL2-2.0.so.0");
    return *sdl;
}

} // namespace

const SdlLibrary& sdlLibrary()
{
    // The table is published only once the lambda returns, so no caller sees it half filled.
    static const SdlLibrary* functions = [] {
        auto& lib = library();
        auto* f = new SdlLibrary;
        // A new SDL function needs a field in the struct and a line here; without the line its
        // pointer stays null.
        lib.bind(f->SetHint, "SDL_SetHint");
        lib.bind(f->InitSubSystem, "SDL_InitSubSystem");
        lib.bind(f->QuitSubSystem, "SDL_QuitSubSystem");
        lib.bind(f->GetError, "SDL_GetError");
        lib.bind(f->CreateWindow, "SDL_CreateWindow");
        lib.bind(f->DestroyWindow, "SDL_DestroyWindow");
        lib.bind(f->SetWindowSize, "SDL_SetWindowSize");
        lib.bind(f->SetWindowPosition, "SDL_SetWindowPosition");
        lib.bind(f->ShowWindow, "SDL_ShowWindow");
        lib.bind(f->GetWindowSurface, "SDL_GetWindowSurface");
        lib.bind(f->GetWindowSizeInPixels, "SDL_GetWindowSizeInPixels");
        lib.bind(f->UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
        lib.bind(f->GetWindowWMInfo, "SDL_GetWindowWMInfo");
        lib.bind(f->LockSurface, "SDL_LockSurface");
        lib.bind(f->UnlockSurface, "SDL_UnlockSurface");
        lib.bind(f->ConvertPixels, "SDL_ConvertPixels");
        lib.bind(f->PumpEvents, "SDL_PumpEvents");
        lib.bind(f->PeepEvents, "SDL_PeepEvents");
        lib.bind(f->GetModState, "SDL_GetModState");
        lib.bind(f->LoadObject, "SDL_LoadObject");
        lib.bind(f->LoadFunction, "SDL_LoadFunction");
        return f;
    }();
    return *functions;
}

void prepareSdlLibrary()
{
    library().loadBehind();
}

} // namespace platform

#pragma once
// SDL's functions, from the library opened when the window is about to open
// rather than at the process's start (see SharedLibrary): its sound and
// window-system libraries are a large part of what a launch's loader would
// map first. prepareSdlLibrary() opens it on a thread of its own while the
// launch goes on.
#include <SDL.h>

// From <SDL_syswm.h>, left to the one file that reads it: it brings the
// window systems' headers, whose words (None, Window) clash with ours.
struct SDL_SysWMinfo;

namespace platform {

struct SdlLibrary {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_SetWindowSize) SetWindowSize = nullptr;
    decltype(&SDL_SetWindowPosition) SetWindowPosition = nullptr;
    decltype(&SDL_ShowWindow) ShowWindow = nullptr;
    decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
    decltype(&SDL_GetWindowSizeInPixels) GetWindowSizeInPixels = nullptr;
    decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
    SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
    decltype(&SDL_LockSurface) LockSurface = nullptr;
    decltype(&SDL_UnlockSurface) UnlockSurface = nullptr;
    decltype(&SDL_ConvertPixels) ConvertPixels = nullptr;
    decltype(&SDL_PumpEvents) PumpEvents = nullptr;
    decltype(&SDL_PeepEvents) PeepEvents = nullptr;
    decltype(&SDL_GetModState) GetModState = nullptr;
    decltype(&SDL_LoadObject) LoadObject = nullptr;
    decltype(&SDL_LoadFunction) LoadFunction = nullptr;
};

// The functions, the library opened at the first call; a caller on another
// thread waits for that one opening.
const SdlLibrary& sdlLibrary();
// Starts opening the library on a thread of its own.
void prepareSdlLibrary();

} // namespace platform

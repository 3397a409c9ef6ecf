// SDL2, loaded the first time the engine needs it rather than with the program: where the
// sound server plays, SDL is never mapped and the program reaches its first sound sooner
// (loading SDL and the libraries it pulls in took some 4 ms of every start).
#pragma once

#include <SDL.h>

#include <string>

// The SDL functions the engine calls, each named as SDL names it without its prefix.
// clang-format off
#define MARIVENN_SDL_FUNCTIONS(X) \
    X(CloseAudioDevice) \
    X(GetAudioDeviceName) \
    X(GetAudioDeviceStatus) \
    X(GetCurrentAudioDriver) \
    X(GetError) \
    X(GetNumAudioDevices) \
    X(InitSubSystem) \
    X(LockAudioDevice) \
    X(LogSetOutputFunction) \
    X(OpenAudioDevice) \
    X(PauseAudioDevice) \
    X(QuitSubSystem) \
    X(SetHint) \
    X(UnlockAudioDevice)
// clang-format on

struct SdlLibrary {
#define MARIVENN_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
    MARIVENN_SDL_FUNCTIONS(MARIVENN_SDL_POINTER)
#undef MARIVENN_SDL_POINTER
    // Whether every function was found; else `error` says what failed.
    bool loaded = false;
    std::string error;
};

// SDL, loaded on the first call (from any thread); the same library on every later call.
const SdlLibrary& Sdl();

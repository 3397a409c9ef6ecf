#include "platform/audio/SdlLibrary.h"

#include <dlfcn.h>

namespace {
constexpr char kSdlName[] = "libSDL2-2.0.so.0";

// ALSA prints its own errors to stderr, for instance when the machine has no sound card. The
// engine reports failures through its error codes with SDL's text instead, so nothing reaches
// the user's terminal. SDL loads ALSA itself; the handler is set on that same library, where
// the machine has one.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
            set(&IgnoreAlsaError);
        }
    }
}

SdlLibrary LoadSdl() {
    SdlLibrary sdl;
    // Kept for the rest of the run: SDL's threads may outlive any one user of it.
    void* library = dlopen(kSdlName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        sdl.error = why != nullptr ? why : std::string(kSdlName) + " could not be loaded";
        return sdl;
    }
#define MARIVENN_SDL_FIND(name)                                                    \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(library, "SDL_" #name)); \
    if (sdl.name == nullptr) {                                                     \
        sdl.error = std::string(kSdlName) + " has no SDL_" #name;                  \
        return sdl;                                                                \
    }
    MARIVENN_SDL_FUNCTIONS(MARIVENN_SDL_FIND)
#undef MARIVENN_SDL_FIND
    QuietenAlsa();
    sdl.loaded = true;
    return sdl;
}
}  // namespace

const SdlLibrary& Sdl() {
    static const SdlLibrary sdl = LoadSdl();
    return sdl;
}

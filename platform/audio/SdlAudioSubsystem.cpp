#include "platform/audio/SdlAudioSubsystem.h"

#include "platform/audio/SdlLibrary.h"

namespace {
// SDL logs some conditions itself, such as the disk driver announcing where it writes. The
// engine reports through its error codes with SDL's error text; the terminal stays quiet.
void IgnoreSdlLog(void*, int, SDL_LogPriority, const char*) {}
}  // namespace

SdlAudioSubsystem::SdlAudioSubsystem() {
    const SdlLibrary& sdl = Sdl();
    if (!sdl.loaded) {
        m_error = sdl.error;
        return;
    }
    sdl.LogSetOutputFunction(&IgnoreSdlLog, nullptr);
    // SDL would turn SIGINT and SIGTERM into events nobody reads; the framework ends the
    // program on them instead.
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_ready = sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!m_ready) {
        m_error = sdl.GetError();
    }
}

SdlAudioSubsystem::~SdlAudioSubsystem() {
    if (m_ready) {
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The audio library on libopenmpt, libpulse and SDL2. Loading keeps only a module's bytes;
// the one decoder that plays is built when a module is started. The output's thread pulls the
// sound through Render, which tests call directly to render offline without any device.
//
// OpenOutput takes dwDevice 65535 as the system's default output and any other value as an
// index into SDL's list of output devices; wFormatFlags must be 0x0101 (16-bit stereo). The
// default output is the sound server, which the engine keeps reconnecting to when it goes;
// without a server at open, a device SDL reaches without one (such as ALSA's) plays instead
// until a server appears: then the song goes on through the server and the device is closed.
// Failing that device too, the engine waits for a server and plays as soon as one appears. When
// SDL_AUDIODRIVER names a driver, SDL alone plays, through that driver. A started module
// repeats forever. Without a working output everything but OpenOutput still works, silently.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ModuleDecoder.h"
#include "platform/audio/ModuleImage.h"
#include "platform/audio/ModuleImageCache.h"
#include "platform/audio/PlaybackMixer.h"
#include "platform/audio/ServerSink.h"
#include "playback/AudioLibrary.h"
#include "playback/ModuleLengths.h"
#include "playback/PlayingModule.h"

class AudioSink;
class SdlAudioSubsystem;
class StandbyOutput;

// Results of the engine's operations; DescribeError has a text for each.
enum EngineError : int {
    kEngineOk = 0,
    kEngineFileNotFound = 1,
    kEngineFileUnreadable = 2,
    kEngineOffsetOutsideFile = 3,
    kEngineNotAModule = 4,
    kEngineOutOfMemory = 5,
    kEngineBadArgument = 6,
    kEngineAudioUnavailable = 7,
    kEngineNoDevice = 8,
    kEngineUnsupportedOutput = 9,
    kEngineUnknownModule = 10,
};

struct EngineSettings {
    // The rate Render uses until OpenOutput sets the device's.
    std::int32_t offlineRate = 44100;
    DecoderSettings decoder;
};

class EngineAudioLibrary final : public AudioLibrary, public ModuleLengths, public PlayingModule {
public:
    explicit EngineAudioLibrary(const EngineSettings& settings = {});
    ~EngineAudioLibrary() override;
    EngineAudioLibrary(const EngineAudioLibrary&) = delete;
    EngineAudioLibrary& operator=(const EngineAudioLibrary&) = delete;

    // Starts reaching the sound server and making a stream at `rate` now, on libpulse's
    // thread, without waiting: an output opened later at that rate takes them over, so the
    // program's other start-up work hides their cost. Nothing sounds before that output opens
    // and something plays. With SDL named the output behaves as it would without this.
    void PrepareOutput(std::int32_t rate);
    // Has libopenmpt set itself up on a thread of its own, meanwhile; the first load waits
    // for it.
    void PrepareDecoding();

    int StartLibrary() override;
    int OpenOutput(const AudioOutputInfo* info) override;
    int AllocateVoices(std::int32_t count) override;
    int LoadModuleAt(const char* path, ModuleHandle* slot, std::int32_t offset) override;
    int DescribeError(int code, char* buffer, int capacity) override;
    int StartPlayback(ModuleHandle module) override;
    int HaltPlayback() override;
    int PausePlayback() override;
    int ContinuePlayback() override;
    int ReleaseVoices() override;
    int CloseOutput() override;

    // Builds a decoder of its own for the answer, which scans the whole song: ask once.
    std::optional<double> LengthSeconds(ModuleHandle module) override;
    std::string Artist(ModuleHandle module) override;

    // Where the playing module is at the sample the output plays now: what was rendered,
    // less what the output still holds.
    std::optional<Place> HeardPlace() override;
    // Builds a decoder of the playing module at the new place and changes over to it as a
    // track change does: through the output's rewrite, with the usual fades.
    bool SeekTo(double seconds) override;
    void SetRepeat(bool repeat) override;
    // The sound server's volume for the stream; elsewhere a gain in the mixer.
    double Volume() override;
    void SetVolume(double volume) override;
    void SetVolumeListener(std::function<void()> listener) override;
    void SetTitle(const std::string& title) override;

    // The pull: fills `frames` interleaved 16-bit stereo frames of what plays now; false when
    // they are silence and stay so until a start or resume.
    bool Render(std::int16_t* out, std::size_t frames);
    // Takes back frames rendered but not played, as an output that holds much ahead does.
    std::size_t Rewind(std::size_t frames);
    // Frames a pause, resume or track change takes to fade, at the current rate.
    std::size_t RampFrames() const { return m_mixer.RampFrames(); }
    std::int32_t Rate() const { return m_mixer.Rate(); }
    // Bytes kept for a loaded module; 0 for an unknown handle.
    std::size_t KeptBytes(ModuleHandle module) const;
    // Bytes kept for all loaded modules; loads of the same bytes share them, counted once.
    std::size_t KeptBytes() const { return m_images.KeptBytes(); }
    // The image a loaded module plays from; null for an unknown handle.
    const ModuleImage* ImageOf(ModuleHandle module) const;

private:
    // The server outputs' pull and take-back: silence, and nothing of the mixer's, while the
    // server's output is held.
    static bool Pull(void* self, std::int16_t* out, std::size_t frames);
    static std::size_t TakeBack(void* self, std::size_t frames);
    // SDL's pull, never held.
    static bool DirectPull(void* self, std::int16_t* out, std::size_t frames);
    // Applies a change of what plays through the output, so it is heard at once.
    void Change(const std::function<void()>& change);
    // Tells the output that something may sound again.
    void Wake();
    // Opens the output OpenOutput asks for.
    int OpenSink(const AudioOutputInfo* info);
    // Begins an output through the desktop's sound server: PipeWire's own where its daemon
    // runs, else the PulseAudio protocol's (PulseAudio, or PipeWire's service for it).
    std::unique_ptr<ServerSink> MakeServerSink(std::int32_t rate, bool waitNow);
    // Waits for `server` (made afresh when there is none for `rate`) to learn whether it
    // reached a server that plays sound; answers the sink to use.
    std::unique_ptr<ServerSink> ReachServer(std::unique_ptr<ServerSink> server, std::int32_t rate);
    // Starts SDL's audio once; the result tells whether it runs.
    int StartSdl();
    // Opens device `name` of SDL's (null: SDL's default) as the output.
    int OpenSdlOutput(const char* name, std::int32_t rate);
    // Holds or releases the pull of `server`, a server's output that is not m_sink.
    void Hold(AudioSink& server, bool held);
    // Keeps `server`, held, ready to take over from the device SDL opened directly.
    void StandBy(std::unique_ptr<AudioSink> server);
    // On the standby's thread: closes the device and plays on through `server` from where
    // the device was, paused or not as it was.
    void TakeOver(std::unique_ptr<AudioSink> server);
    // Remembers the library's own words for the last failure with `code`.
    int Fail(int code, std::string detail);

    // libopenmpt allocates its own mixing channels; AllocateVoices only checks the count
    // against the most it could use.
    static constexpr std::int32_t kMaxVoices = 256;
    static constexpr int kErrorCount = kEngineUnknownModule + 1;

    EngineSettings m_settings;
    PlaybackMixer m_mixer;
    std::unique_ptr<SdlAudioSubsystem> m_sdl;
    // Held while m_sink (or m_sdl, once a standby waits) is used or replaced: the window's
    // thread uses it, a standby's thread replaces it.
    std::mutex m_sinkLock;
    std::unique_ptr<AudioSink> m_sink;
    // The server's output, waiting for its server while SDL's device plays instead.
    std::unique_ptr<StandbyOutput> m_standby;
    // Set while the server's output stands by: changed only while that output holds its pull.
    std::atomic<bool> m_serverHeld{false};
    // The sink PrepareOutput began, until an output opened on the server takes it over.
    std::unique_ptr<ServerSink> m_prepared;
    // libopenmpt setting itself up, until the first load (or the engine's end) joins it.
    std::jthread m_decodingPrepared;
    ModuleImageCache m_images;
    // Handle h plays m_modules[h - 1]; several handles may name one image.
    std::vector<const ModuleImage*> m_modules;
    // The module started last and not halted since.
    ModuleHandle m_playing = kNoModule;
    bool m_repeat = true;
    // Given again to each output opened.
    std::function<void()> m_volumeListener;
    std::string m_title;
    std::array<std::string, kErrorCount> m_details;
};

#include "platform/audio/EngineAudioLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "archive/Result.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/PipeWireSink.h"
#include "platform/audio/PulseAudioSink.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/audio/SdlAudioSubsystem.h"
#include "platform/audio/SdlLibrary.h"
#include "platform/audio/StandbyOutput.h"

namespace {
const char* ErrorText(int code) {
    switch (code) {
        case kEngineOk:
            return "no error";
        case kEngineFileNotFound:
            return "module file not found";
        case kEngineFileUnreadable:
            return "module file cannot be read";
        case kEngineOffsetOutsideFile:
            return "module offset lies outside the file";
        case kEngineNotAModule:
            return "not a module, or the module is damaged";
        case kEngineOutOfMemory:
            return "out of memory";
        case kEngineBadArgument:
            return "invalid argument";
        case kEngineAudioUnavailable:
            return "audio system unavailable";
        case kEngineNoDevice:
            return "audio output device cannot be opened";
        case kEngineUnsupportedOutput:
            return "audio output format not supported";
        case kEngineUnknownModule:
            return "no such module";
        default:
            return "unknown error";
    }
}

// A driver named in SDL_AUDIODRIVER (tests name "disk" or "dummy") is used through SDL alone.
bool SdlDriverNamed() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver != nullptr && *driver != '\0';
}

// The engine's code for a failed load.
int CodeOf(FailureKind kind) {
    switch (kind) {
        case FailureKind::kNone:
            return kEngineOk;
        case FailureKind::kFileNotFound:
            return kEngineFileNotFound;
        case FailureKind::kReadFailed:
        case FailureKind::kNotRegularFile:
            return kEngineFileUnreadable;
        case FailureKind::kOffsetOutsideFile:
            return kEngineOffsetOutsideFile;
        case FailureKind::kOutOfMemory:
            return kEngineOutOfMemory;
        default:
            return kEngineNotAModule;
    }
}

// What DescribeError adds to the code's text for a failed load: the system's words for the
// errno, else libopenmpt's own words, when there are any.
std::string DetailOf(const Result& result) {
    if (result.error != 0) {
        return std::strerror(result.error);
    }
    if (result.kind == FailureKind::kNotRegularFile) {
        return "not a regular file";
    }
    return result.detail;
}
}  // namespace

EngineAudioLibrary::EngineAudioLibrary(const EngineSettings& settings)
    : m_settings(settings), m_mixer(settings.offlineRate) {}

EngineAudioLibrary::~EngineAudioLibrary() {
    // The outputs go first: once they are closed no callback can reach the mixer.
    m_standby.reset();
    m_sink.reset();
    m_prepared.reset();
    m_sdl.reset();
}

int EngineAudioLibrary::Fail(int code, std::string detail) {
    if (code > 0 && code < kErrorCount) {
        m_details[static_cast<std::size_t>(code)] = std::move(detail);
    }
    return code;
}

void EngineAudioLibrary::PrepareOutput(std::int32_t rate) {
    if (m_prepared == nullptr && m_sink == nullptr && rate > 0 && !SdlDriverNamed()) {
        // The mixer plays nothing yet: the stream is given silence until a track starts.
        m_mixer.SetRate(rate);
        m_prepared = MakeServerSink(rate, false);
    }
}

void EngineAudioLibrary::PrepareDecoding() {
    if (!m_decodingPrepared.joinable()) {
        m_decodingPrepared = std::jthread(&PrepareLibOpenMpt);
    }
}

std::unique_ptr<ServerSink> EngineAudioLibrary::MakeServerSink(std::int32_t rate, bool waitNow) {
    if (PipeWireSink::MayRun()) {
        auto pipewire = std::make_unique<PipeWireSink>(rate, &Pull, this);
        if (pipewire->Connected()) {
            return pipewire;
        }
    }
    return std::make_unique<PulseAudioSink>(
        rate, &Pull, &TakeBack, this,
        waitNow ? PulseAudioSink::FirstWait::kNow : PulseAudioSink::FirstWait::kLater);
}

std::unique_ptr<ServerSink> EngineAudioLibrary::ReachServer(std::unique_ptr<ServerSink> server,
                                                            std::int32_t rate) {
    if (server == nullptr || server->Rate() != rate) {
        server.reset();
        server = MakeServerSink(rate, true);
    }
    server->AwaitReached();
    if (!server->Reached() && dynamic_cast<PipeWireSink*>(server.get()) != nullptr) {
        // PipeWire runs without a sound device of its own: the desktop's sound goes through
        // a PulseAudio server.
        server.reset();
        server = std::make_unique<PulseAudioSink>(rate, &Pull, &TakeBack, this);
    }
    return server;
}

int EngineAudioLibrary::StartLibrary() {
    if (!SdlDriverNamed()) {
        // The sound server is reached when the output opens; SDL only if it is needed then.
        return kEngineOk;
    }
    return StartSdl();
}

int EngineAudioLibrary::StartSdl() {
    if (m_sdl == nullptr) {
        m_sdl = std::make_unique<SdlAudioSubsystem>();
    }
    return m_sdl->Ready() ? kEngineOk : Fail(kEngineAudioUnavailable, m_sdl->Error());
}

int EngineAudioLibrary::OpenOutput(const AudioOutputInfo* info) {
    const int result = OpenSink(info);
    const std::lock_guard lock(m_sinkLock);
    // A new output names the sound and reports volume changes as the last one did.
    if (m_sink != nullptr) {
        if (!m_title.empty()) {
            m_sink->SetTitle(m_title);
        }
        if (m_volumeListener) {
            m_sink->SetVolumeListener(m_volumeListener);
        }
    }
    return result;
}

int EngineAudioLibrary::OpenSink(const AudioOutputInfo* info) {
    if (info == nullptr || info->wSampleRate == 0) {
        return Fail(kEngineBadArgument, {});
    }
    if (info->wFormatFlags != kFormat16BitStereo) {
        return Fail(kEngineUnsupportedOutput, {});
    }
    CloseOutput();
    m_mixer.SetRate(info->wSampleRate);
    if (info->dwDevice == kDefaultDevice && !SdlDriverNamed()) {
        std::unique_ptr<ServerSink> server = ReachServer(std::move(m_prepared), info->wSampleRate);
        if (server->Reached()) {
            m_sink = std::move(server);
            return kEngineOk;
        }
        Hold(*server, true);
        if (OpenSdlOutput(nullptr, info->wSampleRate) == kEngineOk) {
            StandBy(std::move(server));
            return kEngineOk;
        }
        Hold(*server, false);
        // SDL holds nothing open while the engine waits for a server.
        m_sdl.reset();
        m_sink = std::move(server);
        return Fail(kEngineNoDevice, "no sound server yet; playing starts when one appears");
    }
    m_prepared.reset();
    if (const int started = StartSdl(); started != kEngineOk) {
        return started;
    }
    // 65535 is the system's default output; any other value counts SDL's output devices.
    const char* name = nullptr;
    if (info->dwDevice != kDefaultDevice) {
        const int count = Sdl().GetNumAudioDevices(0);
        if (info->dwDevice >= static_cast<std::uint32_t>(std::max(count, 0))) {
            return Fail(kEngineNoDevice, "no output device " + std::to_string(info->dwDevice));
        }
        name = Sdl().GetAudioDeviceName(static_cast<int>(info->dwDevice), 0);
    }
    return OpenSdlOutput(name, info->wSampleRate);
}

int EngineAudioLibrary::OpenSdlOutput(const char* name, std::int32_t rate) {
    if (const int started = StartSdl(); started != kEngineOk) {
        return started;
    }
    auto device = std::make_unique<SdlAudioDevice>(name, rate, &DirectPull, this);
    if (!device->IsOpen()) {
        return Fail(kEngineNoDevice, device->Error());
    }
    device->Start();
    m_sink = std::move(device);
    return kEngineOk;
}

void EngineAudioLibrary::Hold(AudioSink& server, bool held) {
    // Frames it pulled before are taken back first (a held pull gives back its silence at
    // will) and written again as the change leaves them.
    server.Change([&] { m_serverHeld = held; });
}

void EngineAudioLibrary::StandBy(std::unique_ptr<AudioSink> server) {
    m_standby = std::make_unique<StandbyOutput>(
        std::move(server),
        [this](std::unique_ptr<AudioSink> ready) { TakeOver(std::move(ready)); });
}

void EngineAudioLibrary::TakeOver(std::unique_ptr<AudioSink> server) {
    std::unique_ptr<AudioSink> device;
    {
        // Meanwhile the window's changes go to the mixer alone, as SDL's output takes them.
        const std::lock_guard lock(m_sinkLock);
        device = std::move(m_sink);
    }
    // Closing the device waits for its last pull and lets it play what it holds (SDL's ALSA
    // output drains), so the server goes on from the frame after; then nothing pulls until
    // the server does. The window does not wait for that.
    device.reset();
    const std::lock_guard lock(m_sinkLock);
    m_sdl.reset();
    Hold(*server, false);
    m_sink = std::move(server);
    if (!m_title.empty()) {
        m_sink->SetTitle(m_title);
    }
    if (m_volumeListener) {
        m_sink->SetVolumeListener(m_volumeListener);
    }
    // The volume heard so far was the mixer's gain; the server's stream keeps it from now on.
    if (m_sink->SetVolume(m_mixer.Gain())) {
        m_mixer.SetGain(1.0f);
    }
    // A paused player stays asleep: its resume wakes the stream.
    if (!m_mixer.Paused()) {
        m_sink->Wake();
    }
}

int EngineAudioLibrary::AllocateVoices(std::int32_t count) {
    return count > 0 && count <= kMaxVoices ? kEngineOk : Fail(kEngineBadArgument, {});
}

int EngineAudioLibrary::LoadModuleAt(const char* path, ModuleHandle* slot, std::int32_t offset) {
    if (path == nullptr || slot == nullptr) {
        return Fail(kEngineBadArgument, {});
    }
    if (m_decodingPrepared.joinable()) {
        m_decodingPrepared.join();
    }
    try {
        const ModuleImage* image = nullptr;
        const Result result = m_images.Load(path, offset, image);
        if (!result) {
            return Fail(CodeOf(result.kind), DetailOf(result));
        }
        m_modules.push_back(image);
    } catch (const std::bad_alloc&) {
        return Fail(kEngineOutOfMemory, {});
    }
    *slot = static_cast<ModuleHandle>(m_modules.size());
    return kEngineOk;
}

int EngineAudioLibrary::DescribeError(int code, char* buffer, int capacity) {
    if (buffer == nullptr || capacity < 0) {
        return kEngineBadArgument;
    }
    std::string text = ErrorText(code);
    if (code > 0 && code < kErrorCount && !m_details[static_cast<std::size_t>(code)].empty()) {
        text += ": " + m_details[static_cast<std::size_t>(code)];
    }
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return kEngineOk;
}

int EngineAudioLibrary::StartPlayback(ModuleHandle module) {
    std::unique_ptr<ModuleDecoder> decoder;
    int result = kEngineOk;
    if (module == kNoModule || module > m_modules.size()) {
        result = Fail(kEngineUnknownModule, {});
    } else {
        decoder = ModuleDecoder::Create(*m_modules[module - 1], m_settings.decoder);
        if (decoder == nullptr) {
            result = Fail(kEngineOutOfMemory, {});
        }
    }
    m_playing = decoder != nullptr ? module : kNoModule;
    // Whatever was playing is destroyed here, on the caller's thread, after the lock.
    std::unique_ptr<ModuleDecoder> old;
    Change([&] { old = m_mixer.Start(std::move(decoder)); });
    Wake();
    return result;
}

int EngineAudioLibrary::HaltPlayback() {
    m_playing = kNoModule;
    std::unique_ptr<ModuleDecoder> old;
    Change([&] { old = m_mixer.Halt(); });
    return kEngineOk;
}

int EngineAudioLibrary::PausePlayback() {
    Change([&] { m_mixer.Pause(); });
    return kEngineOk;
}

int EngineAudioLibrary::ContinuePlayback() {
    Change([&] { m_mixer.Continue(); });
    Wake();
    return kEngineOk;
}

int EngineAudioLibrary::ReleaseVoices() {
    // Without voices nothing sounds.
    return HaltPlayback();
}

int EngineAudioLibrary::CloseOutput() {
    // The standby goes first, and outside the lock, which a hand-over under way takes.
    m_standby.reset();
    m_serverHeld = false;
    const std::lock_guard lock(m_sinkLock);
    m_sink.reset();
    return kEngineOk;
}

std::optional<double> EngineAudioLibrary::LengthSeconds(ModuleHandle module) {
    if (module == kNoModule || module > m_modules.size()) {
        return std::nullopt;
    }
    const std::unique_ptr<ModuleDecoder> decoder =
        ModuleDecoder::Create(*m_modules[module - 1], m_settings.decoder);
    if (decoder == nullptr) {
        return std::nullopt;
    }
    const double seconds = decoder->DurationSeconds();
    // A song that never ends (pattern loops within loops) has no length to show.
    return std::isfinite(seconds) && seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

std::string EngineAudioLibrary::Artist(ModuleHandle module) {
    if (module == kNoModule || module > m_modules.size()) {
        return {};
    }
    const std::unique_ptr<ModuleDecoder> decoder =
        ModuleDecoder::Create(*m_modules[module - 1], m_settings.decoder);
    return decoder != nullptr ? decoder->Artist() : std::string();
}

std::optional<PlayingModule::Place> EngineAudioLibrary::HeardPlace() {
    std::optional<PlaybackMixer::Place> place;
    const auto read = [&](std::size_t unplayed) { place = m_mixer.PlaceBefore(unplayed); };
    const std::lock_guard lock(m_sinkLock);
    if (m_sink != nullptr) {
        m_sink->Unplayed(read);
    } else {
        read(0);
    }
    if (!place) {
        return std::nullopt;
    }
    return Place{place->seconds, place->ended};
}

bool EngineAudioLibrary::SeekTo(double seconds) {
    if (m_playing == kNoModule || !std::isfinite(seconds)) {
        return false;
    }
    DecoderSettings settings = m_settings.decoder;
    settings.repeat = m_repeat;
    std::unique_ptr<ModuleDecoder> decoder =
        ModuleDecoder::Create(*m_modules[m_playing - 1], settings);
    if (decoder == nullptr) {
        return false;
    }
    decoder->Seek(std::max(seconds, 0.0));
    std::unique_ptr<ModuleDecoder> old;
    Change([&] { old = m_mixer.Seek(std::move(decoder)); });
    if (!m_mixer.Paused()) {
        Wake();
    }
    return true;
}

void EngineAudioLibrary::SetRepeat(bool repeat) {
    m_repeat = repeat;
    m_mixer.SetRepeat(repeat);
    if (repeat && !m_mixer.Paused()) {
        // A song that had ended sounds again.
        Wake();
    }
}

double EngineAudioLibrary::Volume() {
    const std::lock_guard lock(m_sinkLock);
    if (m_sink != nullptr) {
        if (const std::optional<double> volume = m_sink->Volume()) {
            return *volume;
        }
    }
    return m_mixer.Gain();
}

void EngineAudioLibrary::SetVolume(double volume) {
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    const std::lock_guard lock(m_sinkLock);
    if (m_sink == nullptr || !m_sink->SetVolume(volume)) {
        m_mixer.SetGain(static_cast<float>(volume));
    }
}

void EngineAudioLibrary::SetVolumeListener(std::function<void()> listener) {
    const std::lock_guard lock(m_sinkLock);
    m_volumeListener = std::move(listener);
    if (m_sink != nullptr) {
        m_sink->SetVolumeListener(m_volumeListener);
    }
}

void EngineAudioLibrary::SetTitle(const std::string& title) {
    const std::lock_guard lock(m_sinkLock);
    m_title = title;
    if (m_sink != nullptr) {
        m_sink->SetTitle(title);
    }
}

std::size_t EngineAudioLibrary::KeptBytes(ModuleHandle module) const {
    const ModuleImage* image = ImageOf(module);
    return image != nullptr ? image->bytes.size() : 0;
}

const ModuleImage* EngineAudioLibrary::ImageOf(ModuleHandle module) const {
    return module == kNoModule || module > m_modules.size() ? nullptr : m_modules[module - 1];
}

bool EngineAudioLibrary::Render(std::int16_t* out, std::size_t frames) {
    return m_mixer.Render(out, frames);
}

bool EngineAudioLibrary::Pull(void* self, std::int16_t* out, std::size_t frames) {
    auto& engine = *static_cast<EngineAudioLibrary*>(self);
    if (engine.m_serverHeld) {
        // Playback does not move for an output that stands by.
        std::fill_n(out, 2 * frames, std::int16_t{0});
        return false;
    }
    return engine.Render(out, frames);
}

bool EngineAudioLibrary::DirectPull(void* self, std::int16_t* out, std::size_t frames) {
    return static_cast<EngineAudioLibrary*>(self)->Render(out, frames);
}

std::size_t EngineAudioLibrary::Rewind(std::size_t frames) {
    return m_mixer.Rewind(frames);
}

std::size_t EngineAudioLibrary::TakeBack(void* self, std::size_t frames) {
    auto& engine = *static_cast<EngineAudioLibrary*>(self);
    // What a held output sent was its own silence: all of it may be written again.
    return engine.m_serverHeld ? frames : engine.Rewind(frames);
}

void EngineAudioLibrary::Change(const std::function<void()>& change) {
    const std::lock_guard lock(m_sinkLock);
    if (m_sink != nullptr) {
        m_sink->Change(change);
    } else {
        change();
    }
}

void EngineAudioLibrary::Wake() {
    const std::lock_guard lock(m_sinkLock);
    if (m_sink != nullptr) {
        m_sink->Wake();
    }
}

#include "platform/audio/SdlAudioDevice.h"

#include "platform/audio/SdlLibrary.h"

#include <cstring>

namespace {
// About 23 ms at 44.1 kHz: short enough that pause and track changes feel immediate, long
// enough that a busy machine does not starve the device.
constexpr Uint16 kBufferFrames = 1024;
constexpr Uint8 kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);
// Buffers of silence before an idle device is closed: a fade's last buffer has played by then.
constexpr int kIdleBuffers = 4;
// SDL's driver that writes into a file (the tests' capture) starts the file afresh on every
// open, so it is kept open: closing it would lose what it captured.
constexpr char kFileDriver[] = "disk";
}  // namespace

SdlAudioDevice::SdlAudioDevice(const char* name, std::int32_t rate, Pull pull, void* user)
    : m_rate(rate), m_pull(pull), m_user(user) {
    if (name != nullptr) {
        m_name = name;
    }
    const char* driver = Sdl().GetCurrentAudioDriver();
    m_closesWhenIdle = driver == nullptr || std::strcmp(driver, kFileDriver) != 0;
    OpenDevice();
    m_closer = std::thread([this] { CloseWhenIdle(); });
}

SdlAudioDevice::~SdlAudioDevice() {
    {
        const std::lock_guard lock(m_idleLock);
        m_quit = true;
    }
    m_idleReported.notify_one();
    m_closer.join();
    if (m_device != 0) {
        Sdl().CloseAudioDevice(m_device);
    }
}

void SdlAudioDevice::CloseWhenIdle() {
    for (;;) {
        {
            std::unique_lock lock(m_idleLock);
            m_idleReported.wait(lock, [this] { return m_quit || m_idle; });
            if (m_quit) {
                return;
            }
        }
        const std::lock_guard device(m_deviceLock);
        {
            // Wake may have come in between: then the device stays open.
            const std::lock_guard lock(m_idleLock);
            if (!m_idle) {
                continue;
            }
            m_idle = false;
        }
        if (m_device != 0 && !m_closedIdle) {
            Sdl().CloseAudioDevice(m_device);
            m_device = 0;
            m_closedIdle = true;
        }
    }
}

void SdlAudioDevice::OpenDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = m_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlAudioDevice::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback always
    // fills the format asked for here.
    m_device = Sdl().OpenAudioDevice(m_name ? m_name->c_str() : nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        m_error = Sdl().GetError();
    }
    m_bufferFrames = obtained.samples;
}

void SdlAudioDevice::Unplayed(const std::function<void(std::size_t frames)>& read) {
    if (m_device == 0) {
        read(0);
        return;
    }
    Sdl().LockAudioDevice(m_device);
    read(m_bufferFrames);
    Sdl().UnlockAudioDevice(m_device);
}

void SdlAudioDevice::Start() {
    const std::lock_guard device(m_deviceLock);
    m_started = true;
    if (m_device != 0) {
        Sdl().PauseAudioDevice(m_device, 0);
    }
}

void SdlAudioDevice::Wake() {
    const std::lock_guard device(m_deviceLock);
    {
        const std::lock_guard lock(m_idleLock);
        m_idle = false;
    }
    // A started device reads as stopped only once SDL has lost it; its callbacks went on
    // meanwhile with nowhere to go, so the song is where it would have been.
    if (!m_started || (!m_closedIdle && m_device != 0 &&
                       Sdl().GetAudioDeviceStatus(m_device) != SDL_AUDIO_STOPPED)) {
        return;
    }
    m_closedIdle = false;
    if (m_device != 0) {
        Sdl().CloseAudioDevice(m_device);
        m_device = 0;
    }
    // No audio thread runs now.
    m_silentBuffers = 0;
    OpenDevice();
    if (m_device != 0) {
        Sdl().PauseAudioDevice(m_device, 0);
    }
}

void SdlAudioDevice::Callback(void* self, std::uint8_t* stream, int length) {
    auto& device = *static_cast<SdlAudioDevice*>(self);
    const std::size_t frames = static_cast<std::size_t>(length) / kFrameBytes;
    // SDL's buffers are aligned for any sample type.
    if (device.m_pull(device.m_user, reinterpret_cast<std::int16_t*>(stream), frames)) {
        device.m_silentBuffers = 0;
    } else if (++device.m_silentBuffers == kIdleBuffers && device.m_closesWhenIdle) {
        {
            const std::lock_guard lock(device.m_idleLock);
            device.m_idle = true;
        }
        device.m_idleReported.notify_one();
    }
    const std::size_t tail = static_cast<std::size_t>(length) % kFrameBytes;
    if (tail != 0) {
        std::memset(stream + frames * kFrameBytes, 0, tail);
    }
}

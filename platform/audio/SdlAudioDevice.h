// Owns one open SDL audio device playing interleaved 16-bit stereo: SDL calls `pull` on its
// audio thread for every buffer. Closing waits for a running call to return. A device that
// SDL lost (unplugged, or its sound server gone) is opened again when something is to sound.
//
// FIXME: SDL keeps pulling silence while nothing sounds, and a lost device is only looked for
// again on Wake; the PulseAudio sink stops pulling when idle and reconnects by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/AudioSink.h"

class SdlAudioDevice final : public AudioSink {
public:
    // `name` null opens the default device. Check Open() afterwards.
    SdlAudioDevice(const char* name, std::int32_t rate, Pull pull, void* user);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Open() const { return m_device != 0; }
    const std::string& Error() const { return m_error; }
    // Starts the callbacks; the device opens paused.
    void Start();
    // Opens the device again if SDL lost it since it started.
    void Wake() override;
    // What SDL holds: the buffer it is playing.
    void Unplayed(const std::function<void(std::size_t frames)>& read) override;

private:
    static void Callback(void* self, std::uint8_t* stream, int length);
    void OpenDevice();

    std::optional<std::string> m_name;  // none: the default device
    std::int32_t m_rate = 0;
    std::uint32_t m_device = 0;
    std::size_t m_bufferFrames = 0;
    bool m_started = false;
    Pull m_pull = nullptr;
    void* m_user = nullptr;
    std::string m_error;
};

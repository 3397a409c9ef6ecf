// Owns one open SDL audio device playing interleaved 16-bit stereo: SDL calls `pull` on its
// audio thread for every buffer. Closing waits for a running call to return. A device that
// SDL lost (unplugged, or its sound server gone) is opened again when something is to sound.
//
// SDL's audio thread goes on pulling silence even while the device is paused, so once the pull
// has answered silence for a few buffers a thread of the sink's own closes the device: nothing
// wakes while nothing sounds, and the card is free for others. Wake opens it again. (Not
// SDL's `disk` driver: it would start its file afresh.)
//
// FIXME: a lost device is only looked for again on Wake; the PulseAudio sink reconnects by
// itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/AudioSink.h"

class SdlAudioDevice final : public AudioSink {
public:
    // `name` null opens the default device. Check IsOpen() afterwards.
    SdlAudioDevice(const char* name, std::int32_t rate, Pull pull, void* user);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool IsOpen() const { return m_device != 0; }
    const std::string& Error() const { return m_error; }
    // Starts the callbacks; the device opens paused.
    void Start();
    // Opens the device again if it was closed while idle, or if SDL lost it since it started.
    void Wake() override;
    // What SDL holds: the buffer it is playing.
    void Unplayed(const std::function<void(std::size_t frames)>& read) override;

private:
    static void Callback(void* self, std::uint8_t* stream, int length);
    void OpenDevice();
    // The closing thread: closes the device each time the callback reports it idle.
    void CloseWhenIdle();

    std::optional<std::string> m_name;  // none: the default device
    std::int32_t m_rate = 0;
    std::uint32_t m_device = 0;
    std::size_t m_bufferFrames = 0;
    bool m_started = false;
    Pull m_pull = nullptr;
    void* m_user = nullptr;
    std::string m_error;

    // Held while the device is opened or closed (the window's thread and the closing thread).
    std::mutex m_deviceLock;
    bool m_closedIdle = false;
    // The callback's report to the closing thread; its own lock, since closing the device
    // waits for a running callback.
    std::mutex m_idleLock;
    std::condition_variable m_idleReported;
    bool m_idle = false;
    bool m_quit = false;
    // False for SDL's file-writing driver, which is kept open.
    bool m_closesWhenIdle = true;
    // Buffers in a row the pull answered silence for; only the audio thread counts.
    int m_silentBuffers = 0;
    std::thread m_closer;
};

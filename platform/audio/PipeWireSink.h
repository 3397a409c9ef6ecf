// Plays through PipeWire with its own client library, where PipeWire runs the desktop's sound:
// the graph calls the sink once a cycle, on PipeWire's data thread in this process, for just
// the frames of that cycle. Nothing is held ahead, so a change of what plays (pause, resume,
// another track) is heard from the next cycle on, with nothing to take back, and a track
// change leaves no gap. The stream asks for a quantum of 1024 frames: a cycle every 23 ms at
// 44.1 kHz, seldom enough to cost the desktop little.
//
// Once the pull has answered silence for a while the stream is made inactive and nothing
// wakes; Wake makes it active again. When the daemon goes (a restart, a crash) the sink tries
// again twice a second and picks up the pull where it stopped.
//
// The stream tells the desktop who plays and what: the player's name, icon and desktop entry,
// the role "Music" and the playing track's title. Its volume is the stream's own at the
// server, as the desktop's mixer shows and changes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/audio/ServerSink.h"

struct pw_context;
struct pw_core;
struct pw_registry;
struct pw_stream;
struct pw_stream_control;
struct pw_thread_loop;
struct spa_hook;
struct spa_source;
struct spa_dict;
struct spa_loop;

class PipeWireSink final : public ServerSink {
public:
    // Connects to the PipeWire daemon, if one runs; Connected() tells. Whether it plays sound
    // (has an audio sink) is learnt asynchronously: see AwaitReached.
    PipeWireSink(std::int32_t rate, Pull pull, void* user);
    ~PipeWireSink() override;
    PipeWireSink(const PipeWireSink&) = delete;
    PipeWireSink& operator=(const PipeWireSink&) = delete;

    // Whether a daemon answered the connection.
    bool Connected() const { return m_core != nullptr; }
    // Whether a PipeWire daemon may be listening: a remote is named, or the runtime folder
    // holds its socket. Answered without starting PipeWire's library, so that a desktop
    // without PipeWire pays nothing for it.
    static bool MayRun();
    // Waits until the daemon has listed what it has: it plays sound when it has an audio sink.
    void AwaitReached() override;
    bool Reached() const override { return m_reached; }
    void Wake() override;
    void Change(const std::function<void()>& change) override;
    // The frames handed to the graph and not yet heard: the last cycle's and the delay to the
    // device.
    void Unplayed(const std::function<void(std::size_t frames)>& read) override;
    bool SetVolume(double volume) override;
    std::optional<double> Volume() override;
    void SetVolumeListener(std::function<void()> listener) override;
    void SetTitle(const std::string& title) override;

private:
    struct Hooks;

    static void OnProcess(void* self);
    static void OnStreamState(void* self, int old, int state, const char* error);
    static void OnControl(void* self, std::uint32_t id, const pw_stream_control* control);
    static void OnCoreError(void* self, std::uint32_t id, int seq, int res, const char* message);
    static void OnCoreDone(void* self, std::uint32_t id, int seq);
    static void OnGlobal(void* self, std::uint32_t id, std::uint32_t permissions, const char* type,
                         std::uint32_t version, const spa_dict* props);
    static void OnRetry(void* self, std::uint64_t expirations);
    static int OnIdle(struct spa_loop* loop, bool async, std::uint32_t seq, const void* data,
                      std::size_t size, void* self);

    // All of these run with the thread loop's lock held.
    bool Connect();
    void OpenStream();
    void DropStream();
    void DropCore();
    void RetryLater();
    void SetActive(bool active);
    void SendVolume();

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_registry* m_registry = nullptr;
    pw_stream* m_stream = nullptr;
    spa_source* m_retry = nullptr;
    Hooks* m_hooks = nullptr;
    Pull m_pull = nullptr;
    void* m_user = nullptr;

    // Held while the pull runs, so that a change or a look at the position sees none half
    // done.
    std::mutex m_pullLock;
    // Frames of silence the pull answered in a row; the data thread counts, Wake resets.
    std::atomic<std::size_t> m_silentFrames{0};
    // The frames of the last cycle, for Unplayed.
    std::atomic<std::size_t> m_lastCycle{0};
    bool m_active = true;
    bool m_listed = false;
    bool m_reached = false;
    int m_listSeq = -1;
    std::optional<double> m_volume;
    std::function<void()> m_volumeListener;
    std::string m_title;
};

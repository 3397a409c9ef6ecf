// Plays through the sound server (PulseAudio, or PipeWire's PulseAudio service) with
// libpulse, rendering straight into the server's buffer from libpulse's own thread: one
// wake-up per request of the server.
//
// The server holds a long buffer, so it asks rarely; a change of what plays (pause, resume,
// halt, another song) is still heard at once because the sink rewrites what the server holds
// but has not yet played, from just after the point being heard: the pull takes those frames
// back and renders them again with the change, and the server rewinds its device to them.
//
// The sink keeps itself connected. When the server goes (a restart, a crash) or the stream
// is dropped (its device removed with no other to move to), it tries again twice a second and
// picks up the pull where it stopped, as soon as a server and a device are there. Once the
// pull has answered silence for longer than the server holds, the stream is corked and the
// server stops asking; Wake uncorks it.
//
// The stream tells the server who plays and what: the player's name, icon and desktop entry,
// the role "music" and the playing track's title, so the desktop's mixer can show them. Its
// volume is the server's own for the stream; a change made in the desktop's mixer is heard
// of through the server's events, and the volume is given again to a stream opened after a
// restart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/audio/ServerSink.h"

struct pa_context;
struct pa_sink_input_info;
struct pa_server_info;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

class PulseAudioSink final : public ServerSink {
public:
    // Whether the constructor waits for the first outcome, or AwaitReached does.
    enum class FirstWait { kNow, kLater };
    // Starts connecting to the default server and waits at most a second for the outcome
    // (counted from here also when the wait is left to AwaitReached).
    PulseAudioSink(std::int32_t rate, Pull pull, Rewind rewind, void* user,
                   FirstWait wait = FirstWait::kNow);
    ~PulseAudioSink() override;
    PulseAudioSink(const PulseAudioSink&) = delete;
    PulseAudioSink& operator=(const PulseAudioSink&) = delete;

    bool Reached() const override { return m_reached; }
    // Waits for what the constructor did not: whether a server answers.
    void AwaitReached() override;
    void Wake() override;
    void Change(const std::function<void()>& change) override;
    // What the server holds and its device still has to play.
    void Unplayed(const std::function<void(std::size_t frames)>& read) override;
    bool SetVolume(double volume) override;
    std::optional<double> Volume() override;
    void SetVolumeListener(std::function<void()> listener) override;
    void SetTitle(const std::string& title) override;
    // Ready: the stream is open on a server.
    void SetReadyListener(std::function<void()> listener) override;

private:
    static void OnContextState(pa_context* context, void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when,
                        void* self);
    static void OnServerEvent(pa_context* context, int event, std::uint32_t index, void* self);
    static void OnStreamInfo(pa_context* context, const pa_sink_input_info* info, int last,
                             void* self);
    static void OnFirstWaitOver(pa_mainloop_api* api, pa_time_event* event,
                                const struct timeval* when, void* self);

    // All of these run with the main loop's lock held.
    void Connect();
    // Learns whether the server can rewind its device, then opens the stream.
    void AskServerKind();
    void OpenStream();
    void DropStream();
    void DropContext();
    void RetryLater();
    void Cork(bool cork);
    void FirstOutcome(bool reached);
    void WaitFirstOutcome();
    // Listens for changes the server makes to the stream, its volume among them.
    void Subscribe();
    // Asks the server for the stream's volume; OnStreamInfo takes the answer.
    void AskVolume();
    // Gives the server the volume last set or heard of.
    void SendVolume();
    // Asks the server where it plays; answers the frames written and not yet heard, less a
    // margin, and the server's write index, or 0 frames when that is not known.
    std::size_t Unheard(std::int64_t& writeIndex);
    // Asks the server where it plays: the stream's byte being heard now, the byte its device
    // or graph takes next, and the write index. False when that is not known (no stream,
    // corked, or no answer in time).
    bool Positions(std::int64_t& heard, std::int64_t& taken, std::int64_t& writeIndex);
    // Writes `frames` pulled frames over the last ones written, which end at `writeIndex`.
    void Rewrite(std::size_t frames, std::int64_t writeIndex);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_retry = nullptr;
    pa_time_event* m_firstWait = nullptr;
    Pull m_pull = nullptr;
    Rewind m_rewind = nullptr;
    void* m_user = nullptr;
    bool m_corked = false;
    // PulseAudio rewinds its device to rewritten frames; PipeWire cannot take back what its
    // graph has taken, so a rewrite there starts after that.
    bool m_serverRewinds = true;
    // Where the silence that the last rewrite ended in begins, as a write index; -1 once
    // something sounds after it, or when that rewrite did not fall silent.
    std::int64_t m_silenceFrom = -1;
    // Bytes of silence written since the pull last answered that something sounds.
    std::size_t m_silentBytes = 0;
    bool m_firstOutcome = false;
    bool m_reached = false;
    // The stream's volume, 0 to 1 as the server counts it (1 is its full volume), once set
    // here or told by the server; a new stream starts with it.
    std::optional<double> m_volume;
    std::function<void()> m_volumeListener;
    std::function<void()> m_readyListener;
    std::string m_title;
};

#include "platform/audio/PulseAudioSink.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/audio/StreamIdentity.h"
#include "platform/audio/UnheardFrames.h"

namespace {
constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);
// What the server holds in all, its own device buffer included. A change is not heard this
// late: it rewrites what is held (see Change). The server asks for kRequestUsec at a time,
// and each request wakes the sink's thread. With the latency adjusted, the server gives its
// device (held - 2 * request) / 2 and the stream the rest:
// - PulseAudio rewinds its device to rewritten frames, so its device gets (250 - 140) / 2 =
//   55 ms and wakes seldom;
// - PipeWire cannot take back what its graph has taken, so its graph gets (200 - 140) / 2 =
//   30 ms, a quantum of 1024 frames: long enough not to wake often, short enough that a
//   change is heard within 50 ms.
constexpr pa_usec_t kRewoundLatencyUsec = 250 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kLatencyUsec = 200 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRequestUsec = 70 * PA_USEC_PER_MSEC;
// A rewrite starts this far after the point the server reports as being heard: room for the
// time the rewrite takes and for the report's error. PulseAudio rewinds its device to it.
constexpr pa_usec_t kRewriteMarginUsec = 15 * PA_USEC_PER_MSEC;
// A server that cannot rewind its device (PipeWire) takes the stream's frames a graph cycle
// at a time; a rewrite there starts this far past the frames it has taken, so the cycle that
// may run meanwhile does not take the start of the rewrite away.
constexpr pa_usec_t kTakenMarginUsec = 5 * PA_USEC_PER_MSEC;
// A change right after another that fell silent (a track started after a halt) may rewrite
// from where that silence began, this far before the usual start: the silence is not heard
// as a gap then, even when the server has taken it meanwhile (at worst the new sound's first
// milliseconds go instead).
constexpr pa_usec_t kReachBackUsec = 25 * PA_USEC_PER_MSEC;
// A rewrite pulls in pieces this small until the pull falls silent, to know where that was.
constexpr std::size_t kProbeFrames = 64;
// A server that went away is looked for again this often.
constexpr pa_usec_t kRetryUsec = 500 * PA_USEC_PER_MSEC;
// How long the constructor waits to learn whether a server answers.
constexpr pa_usec_t kFirstWaitUsec = 1000 * PA_USEC_PER_MSEC;
// A server that stops answering must not hold the window: past this wait for the play
// position, a change is heard after what the server already holds.
constexpr pa_usec_t kPositionWaitUsec = 100 * PA_USEC_PER_MSEC;
using namespace stream_identity;

// The server counts volume in steps of its own, PA_VOLUME_NORM being full; its mixers show
// that ratio as a percentage, and so does the player.
pa_volume_t ToServerVolume(double volume) {
    return static_cast<pa_volume_t>(std::lround(std::clamp(volume, 0.0, 1.0) * PA_VOLUME_NORM));
}
// How PipeWire's PulseAudio service names itself.
constexpr char kPipeWireName[] = "PipeWire";

void Forget(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

pa_time_event* After(pa_threaded_mainloop* loop, pa_usec_t delay, pa_time_event_cb_t callback,
                     void* user) {
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), delay);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    return api->time_new(api, &when, callback, user);
}

bool Broken(pa_context_state_t state) {
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool Broken(pa_stream_state_t state) {
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}
}  // namespace

PulseAudioSink::PulseAudioSink(std::int32_t rate, Pull pull, Rewind rewind, void* user,
                               FirstWait wait)
    : ServerSink(rate), m_pull(pull), m_rewind(rewind), m_user(user) {
    m_loop = pa_threaded_mainloop_new();
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) == 0) {
        m_firstWait = After(m_loop, kFirstWaitUsec, &OnFirstWaitOver, this);
        Connect();
        if (wait == FirstWait::kNow) {
            WaitFirstOutcome();
        }
    } else {
        // No thread to connect on: the outcome is known now.
        m_firstOutcome = true;
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioSink::AwaitReached() {
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    WaitFirstOutcome();
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioSink::WaitFirstOutcome() {
    while (!m_firstOutcome) {
        pa_threaded_mainloop_wait(m_loop);
    }
    if (m_firstWait != nullptr) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_firstWait);
        m_firstWait = nullptr;
    }
}

PulseAudioSink::~PulseAudioSink() {
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    for (pa_time_event** event : {&m_retry, &m_firstWait}) {
        if (*event != nullptr) {
            api->time_free(*event);
            *event = nullptr;
        }
    }
    DropStream();
    DropContext();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseAudioSink::Wake() {
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_silentBytes = 0;
    if (m_corked) {
        Cork(false);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioSink::Change(const std::function<void()>& change) {
    if (m_loop == nullptr) {
        change();
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    std::int64_t writeIndex = 0;
    const std::size_t unheard = Unheard(writeIndex);
    // Taken back before the change, so that the change applies to them.
    const std::size_t taken = unheard > 0 ? m_rewind(m_user, unheard) : 0;
    change();
    if (taken > 0) {
        Rewrite(taken, writeIndex);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

std::size_t PulseAudioSink::Unheard(std::int64_t& writeIndex) {
    StreamPositions at;
    const bool known = Positions(at.heard, at.taken, at.writeIndex);
    RewriteMargins margins;
    if (known) {
        writeIndex = at.writeIndex;
        const pa_sample_spec* spec = pa_stream_get_sample_spec(m_stream);
        const auto bytes = [spec](pa_usec_t usec) {
            return static_cast<std::int64_t>(pa_usec_to_bytes(usec, spec));
        };
        margins = {bytes(kRewriteMarginUsec), bytes(kTakenMarginUsec), bytes(kReachBackUsec)};
    }
    return UnheardFrames(known ? std::optional(at) : std::nullopt, margins, m_serverRewinds,
                         m_silenceFrom, kFrameBytes);
}

bool PulseAudioSink::Positions(std::int64_t& heard, std::int64_t& taken, std::int64_t& writeIndex) {
    if (m_corked || m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return false;
    }
    pa_operation* update = pa_stream_update_timing_info(m_stream, nullptr, nullptr);
    if (update == nullptr) {
        return false;
    }
    pa_operation_set_state_callback(
        update,
        [](pa_operation*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        m_loop);
    struct Wait {
        pa_threaded_mainloop* loop;
        bool over = false;
    } wait{m_loop};
    pa_time_event* deadline = After(
        m_loop, kPositionWaitUsec,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
            auto* waiting = static_cast<Wait*>(user);
            waiting->over = true;
            pa_threaded_mainloop_signal(waiting->loop, 0);
        },
        &wait);
    while (pa_operation_get_state(update) == PA_OPERATION_RUNNING && !wait.over) {
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_threaded_mainloop_get_api(m_loop)->time_free(deadline);
    if (pa_operation_get_state(update) == PA_OPERATION_RUNNING) {
        pa_operation_cancel(update);
    }
    const bool done = pa_operation_get_state(update) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(update, nullptr, nullptr);
    pa_operation_unref(update);
    // The stream may have failed or been corked while the lock was let go for the answer.
    if (!done || m_corked || m_stream == nullptr ||
        pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return false;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    const pa_sample_spec* spec = pa_stream_get_sample_spec(m_stream);
    if (timing == nullptr || spec == nullptr || timing->read_index_corrupt ||
        timing->write_index_corrupt) {
        return false;
    }
    // The read index is what the device has taken; it plays that the device's latency later,
    // and both moved on since the report.
    const pa_usec_t age = timing->playing ? pa_timeval_age(&timing->timestamp) : 0;
    heard = timing->read_index + static_cast<std::int64_t>(pa_usec_to_bytes(age, spec)) -
            static_cast<std::int64_t>(pa_usec_to_bytes(timing->sink_usec, spec));
    taken = timing->read_index + static_cast<std::int64_t>(pa_usec_to_bytes(age, spec));
    writeIndex = timing->write_index;
    return true;
}

void PulseAudioSink::Rewrite(std::size_t frames, std::int64_t writeIndex) {
    std::int64_t at = writeIndex - static_cast<std::int64_t>(frames * kFrameBytes);
    bool sounding = false;
    bool silent = false;
    m_silenceFrom = -1;
    while (frames > 0) {
        void* data = nullptr;
        std::size_t size = frames * kFrameBytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || data == nullptr) {
            break;
        }
        std::size_t count = std::min(size / kFrameBytes, frames);
        if (count == 0) {
            pa_stream_cancel_write(m_stream);
            break;
        }
        if (silent) {
            m_pull(m_user, static_cast<std::int16_t*>(data), count);
        } else {
            // Small pieces until the pull falls silent, so the next change knows where.
            count = std::min(count, kProbeFrames);
            if (m_pull(m_user, static_cast<std::int16_t*>(data), count)) {
                sounding = true;
            } else {
                silent = true;
                m_silenceFrom = at;
            }
        }
        pa_stream_write(m_stream, data, count * kFrameBytes, nullptr, at, PA_SEEK_ABSOLUTE);
        at += static_cast<std::int64_t>(count * kFrameBytes);
        frames -= count;
    }
    if (sounding) {
        m_silentBytes = 0;
    }
}

void PulseAudioSink::FirstOutcome(bool reached) {
    if (!m_firstOutcome) {
        m_firstOutcome = true;
        m_reached = reached;
        pa_threaded_mainloop_signal(m_loop, 0);
    }
}

void PulseAudioSink::Connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kClientName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, kApplicationId);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, kIconName);
    m_context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), kClientName, properties);
    pa_proplist_free(properties);
    if (m_context == nullptr) {
        FirstOutcome(false);
        RetryLater();
        return;
    }
    pa_context_set_state_callback(m_context, &OnContextState, this);
    // Never start a server of our own: the desktop's comes back by itself.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        DropContext();
        FirstOutcome(false);
        RetryLater();
    }
}

void PulseAudioSink::AskServerKind() {
    pa_operation* ask = pa_context_get_server_info(m_context, &OnServerInfo, this);
    if (ask == nullptr) {
        OpenStream();
        return;
    }
    pa_operation_unref(ask);
}

void PulseAudioSink::OnServerInfo(pa_context* context, const pa_server_info* info, void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    if (context != sink.m_context || sink.m_stream != nullptr) {
        return;
    }
    sink.m_serverRewinds = info == nullptr || info->server_name == nullptr ||
                           std::strstr(info->server_name, kPipeWireName) == nullptr;
    sink.OpenStream();
}

void PulseAudioSink::OpenStream() {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(Rate()), 2};
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, kIconName);
    pa_stream* stream = pa_stream_new_with_proplist(
        m_context, m_title.empty() ? kStreamName : m_title.c_str(), &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (stream == nullptr) {
        RetryLater();
        return;
    }
    pa_stream_set_state_callback(stream, &OnStreamState, this);
    pa_stream_set_write_callback(stream, &OnWritable, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(
        pa_usec_to_bytes(m_serverRewinds ? kRewoundLatencyUsec : kLatencyUsec, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestUsec, &spec));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // The latency asked for is the whole way to the speaker, the server's own buffer included.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                (m_corked ? PA_STREAM_START_CORKED : 0));
    // A stream opened again (after a restart) keeps the volume the last one had.
    pa_cvolume volume{};
    if (m_volume) {
        pa_cvolume_set(&volume, spec.channels, ToServerVolume(*m_volume));
    }
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, m_volume ? &volume : nullptr,
                                   nullptr) < 0) {
        pa_stream_unref(stream);
        RetryLater();
        return;
    }
    m_stream = stream;
}

void PulseAudioSink::DropStream() {
    m_silenceFrom = -1;
    if (m_stream != nullptr) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        if (!Broken(pa_stream_get_state(m_stream))) {
            pa_stream_disconnect(m_stream);
        }
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
}

void PulseAudioSink::DropContext() {
    if (m_context != nullptr) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

void PulseAudioSink::RetryLater() {
    if (m_retry == nullptr) {
        m_retry = After(m_loop, kRetryUsec, &OnRetry, this);
    }
}

void PulseAudioSink::Cork(bool cork) {
    m_corked = cork;
    // A flush moves the write index; nothing written before it is rewritten any more.
    m_silenceFrom = -1;
    if (m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return;
    }
    Forget(pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr));
    if (cork) {
        // What the server still holds is silence; dropping it lets a resume sound at once.
        Forget(pa_stream_flush(m_stream, nullptr, nullptr));
    } else {
        // The server asked for the flushed room while corked; fill it now.
        const std::size_t room = pa_stream_writable_size(m_stream);
        if (room != static_cast<std::size_t>(-1)) {
            OnWritable(m_stream, room, this);
        }
    }
}

void PulseAudioSink::OnContextState(pa_context* context, void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        sink.FirstOutcome(true);
        sink.Subscribe();
        sink.AskServerKind();
    } else if (Broken(state)) {
        sink.FirstOutcome(false);
        // Dropped by the retry, outside libpulse's own call.
        sink.RetryLater();
    }
}

void PulseAudioSink::OnStreamState(pa_stream* stream, void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        sink.m_silentBytes = 0;
        if (sink.m_volume) {
            // A stream opened again (after a restart) keeps the volume the last one had:
            // PipeWire's service does not take it from the connection.
            sink.SendVolume();
        } else {
            // The server may have given the stream a volume it remembered for the player.
            sink.AskVolume();
        }
        if (sink.m_readyListener) {
            sink.m_readyListener();
        }
    } else if (Broken(state)) {
        sink.RetryLater();
    }
}

void PulseAudioSink::OnWritable(pa_stream* stream, std::size_t bytes, void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    if (sink.m_corked) {
        return;
    }
    while (bytes >= kFrameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) {
            return;
        }
        const std::size_t frames = std::min(size, bytes) / kFrameBytes;
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        const bool sounding = sink.m_pull(sink.m_user, static_cast<std::int16_t*>(data), frames);
        pa_stream_write(stream, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= frames * kFrameBytes;
        sink.m_silentBytes = sounding ? 0 : sink.m_silentBytes + frames * kFrameBytes;
        if (sounding) {
            sink.m_silenceFrom = -1;
        }
    }
    // Once everything the server holds is silence, it need not ask for more.
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream);
    if (attr != nullptr && sink.m_silentBytes >= attr->tlength) {
        sink.Cork(true);
    }
}

void PulseAudioSink::OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                             void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    api->time_free(event);
    sink.m_retry = nullptr;
    if (sink.m_context != nullptr && Broken(pa_context_get_state(sink.m_context))) {
        sink.DropStream();
        sink.DropContext();
    }
    if (sink.m_stream != nullptr && Broken(pa_stream_get_state(sink.m_stream))) {
        sink.DropStream();
    }
    if (sink.m_context == nullptr) {
        sink.Connect();
    } else if (sink.m_stream == nullptr &&
               pa_context_get_state(sink.m_context) == PA_CONTEXT_READY) {
        sink.OpenStream();
    }
}

void PulseAudioSink::OnFirstWaitOver(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                                     void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    api->time_free(event);
    sink.m_firstWait = nullptr;
    sink.FirstOutcome(false);
}

void PulseAudioSink::Unplayed(const std::function<void(std::size_t frames)>& read) {
    if (m_loop == nullptr) {
        read(0);
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    std::int64_t heard = 0;
    std::int64_t taken = 0;
    std::int64_t writeIndex = 0;
    // Corked or unreachable, the server holds nothing that will still be played.
    const bool known = Positions(heard, taken, writeIndex);
    read(known && writeIndex > heard ? static_cast<std::size_t>(writeIndex - heard) / kFrameBytes
                                     : 0);
    pa_threaded_mainloop_unlock(m_loop);
}

bool PulseAudioSink::SetVolume(double volume) {
    if (m_loop == nullptr) {
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_volume = std::clamp(volume, 0.0, 1.0);
    SendVolume();
    pa_threaded_mainloop_unlock(m_loop);
    return true;
}

std::optional<double> PulseAudioSink::Volume() {
    if (m_loop == nullptr) {
        return std::nullopt;
    }
    pa_threaded_mainloop_lock(m_loop);
    // Before the server has told one, the stream plays at full volume.
    const double volume = m_volume.value_or(1.0);
    pa_threaded_mainloop_unlock(m_loop);
    return volume;
}

void PulseAudioSink::SetVolumeListener(std::function<void()> listener) {
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_volumeListener = std::move(listener);
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioSink::SetTitle(const std::string& title) {
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    const bool renamed = title != m_title;
    m_title = title;
    if (renamed && m_stream != nullptr && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        Forget(pa_stream_set_name(m_stream, m_title.empty() ? kStreamName : m_title.c_str(),
                                  nullptr, nullptr));
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioSink::SetReadyListener(std::function<void()> listener) {
    if (m_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_readyListener = std::move(listener);
    if (m_readyListener && m_stream != nullptr &&
        pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        m_readyListener();
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioSink::Subscribe() {
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context* context, pa_subscription_event_type_t event, std::uint32_t index,
           void* self) { OnServerEvent(context, static_cast<int>(event), index, self); },
        this);
    Forget(pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
}

void PulseAudioSink::AskVolume() {
    if (m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return;
    }
    Forget(pa_context_get_sink_input_info(m_context, pa_stream_get_index(m_stream), &OnStreamInfo,
                                          this));
}

void PulseAudioSink::SendVolume() {
    if (!m_volume || m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return;
    }
    pa_cvolume volume{};
    pa_cvolume_set(&volume, pa_stream_get_sample_spec(m_stream)->channels,
                   ToServerVolume(*m_volume));
    Forget(pa_context_set_sink_input_volume(m_context, pa_stream_get_index(m_stream), &volume,
                                            nullptr, nullptr));
}

void PulseAudioSink::OnServerEvent(pa_context*, int event, std::uint32_t index, void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    const auto type = static_cast<unsigned>(event);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT ||
        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE ||
        sink.m_stream == nullptr || pa_stream_get_state(sink.m_stream) != PA_STREAM_READY ||
        pa_stream_get_index(sink.m_stream) != index) {
        return;
    }
    sink.AskVolume();
}

void PulseAudioSink::OnStreamInfo(pa_context*, const pa_sink_input_info* info, int last,
                                  void* self) {
    auto& sink = *static_cast<PulseAudioSink*>(self);
    if (last != 0 || info == nullptr || sink.m_stream == nullptr ||
        info->index != pa_stream_get_index(sink.m_stream)) {
        return;
    }
    // The loudest channel is the stream's volume, as the desktop's mixers show it.
    const double volume =
        static_cast<double>(pa_cvolume_max(&info->volume)) / static_cast<double>(PA_VOLUME_NORM);
    if (sink.m_volume && std::abs(*sink.m_volume - volume) < 0.5 / PA_VOLUME_NORM) {
        return;
    }
    sink.m_volume = volume;
    if (sink.m_volumeListener) {
        sink.m_volumeListener();
    }
}

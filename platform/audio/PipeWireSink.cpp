#include "platform/audio/PipeWireSink.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/props.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/audio/StreamIdentity.h"

namespace {
constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);
// The quantum the stream asks the graph for, in frames at the stream's rate.
constexpr int kQuantumFrames = 1024;
// How long the pull answers silence before the stream is made inactive: by then all it
// rendered before has been heard.
constexpr int kIdleMs = 100;
constexpr int kRetryMs = 500;
// How long AwaitReached waits for the daemon to list what it has.
constexpr int kListWaitMs = 1000;
using namespace stream_identity;
constexpr char kAudioSink[] = "Audio/Sink";

// The stream's volume is linear at PipeWire; the desktop's mixers, and the player, show its
// cube root, as PulseAudio counts volume.
float ToLinear(double volume) {
    return static_cast<float>(std::pow(volume, 3.0));
}
double FromLinear(float linear) {
    return std::cbrt(std::max(linear, 0.0F));
}

void InitLibrary() {
    static const bool done = [] {
        pw_init(nullptr, nullptr);
        // The library logs its warnings on stderr; the player keeps the terminal quiet unless
        // PipeWire's own debugging was asked for.
        if (std::getenv("PIPEWIRE_DEBUG") == nullptr) {
            pw_log_set_level(SPA_LOG_LEVEL_NONE);
        }
        return true;
    }();
    (void)done;
}
}  // namespace

struct PipeWireSink::Hooks {
    spa_hook core{};
    spa_hook registry{};
    spa_hook stream{};
    pw_core_events coreEvents{};
    pw_registry_events registryEvents{};
    pw_stream_events streamEvents{};
    // Whether the stream's volume was settled since it opened: until then the stream reports
    // its default, which must not replace the volume the player keeps.
    bool volumeReady = false;
    bool foundSink = false;
};

bool PipeWireSink::MayRun() {
    if (std::getenv("PIPEWIRE_REMOTE") != nullptr) {
        return true;
    }
    const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (folder == nullptr) {
        folder = std::getenv("XDG_RUNTIME_DIR");
    }
    struct stat socket {};
    return folder != nullptr && stat((std::string(folder) + "/pipewire-0").c_str(), &socket) == 0 &&
           S_ISSOCK(socket.st_mode);
}

PipeWireSink::PipeWireSink(std::int32_t rate, Pull pull, void* user)
    : ServerSink(rate), m_hooks(new Hooks), m_pull(pull), m_user(user) {
    InitLibrary();
    m_hooks->coreEvents.version = PW_VERSION_CORE_EVENTS;
    m_hooks->coreEvents.done = &OnCoreDone;
    m_hooks->coreEvents.error = &OnCoreError;
    m_hooks->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    m_hooks->registryEvents.global = &OnGlobal;
    m_hooks->streamEvents.version = PW_VERSION_STREAM_EVENTS;
    m_hooks->streamEvents.state_changed = [](void* self, pw_stream_state old, pw_stream_state state,
                                             const char* error) {
        OnStreamState(self, old, state, error);
    };
    m_hooks->streamEvents.control_info = &OnControl;
    m_hooks->streamEvents.process = &OnProcess;

    m_loop = pw_thread_loop_new("marivenn-pipewire", nullptr);
    if (m_loop == nullptr) {
        return;
    }
    pw_properties* properties =
        pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", PW_KEY_APP_NAME, kClientName,
                          PW_KEY_APP_ID, kApplicationId, PW_KEY_APP_ICON_NAME, kIconName, nullptr);
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), properties, 0);
    if (m_context == nullptr || pw_thread_loop_start(m_loop) < 0) {
        return;
    }
    pw_thread_loop_lock(m_loop);
    m_retry = pw_loop_add_timer(pw_thread_loop_get_loop(m_loop), &OnRetry, this);
    if (Connect()) {
        // What the daemon has, to learn whether it plays sound.
        m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(m_registry, &m_hooks->registry, &m_hooks->registryEvents, this);
        m_listSeq = pw_core_sync(m_core, PW_ID_CORE, 0);
    }
    pw_thread_loop_unlock(m_loop);
}

PipeWireSink::~PipeWireSink() {
    if (m_loop != nullptr) {
        pw_thread_loop_lock(m_loop);
        DropStream();
        DropCore();
        if (m_retry != nullptr) {
            pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_retry);
        }
        pw_thread_loop_unlock(m_loop);
        pw_thread_loop_stop(m_loop);
    }
    if (m_context != nullptr) {
        pw_context_destroy(m_context);
    }
    if (m_loop != nullptr) {
        pw_thread_loop_destroy(m_loop);
    }
    delete m_hooks;
}

void PipeWireSink::AwaitReached() {
    if (m_loop == nullptr || m_core == nullptr) {
        return;
    }
    pw_thread_loop_lock(m_loop);
    timespec deadline{};
    pw_thread_loop_get_time(m_loop, &deadline, static_cast<std::int64_t>(kListWaitMs) * 1000000);
    while (!m_listed && pw_thread_loop_timed_wait_full(m_loop, &deadline) == 0) {
    }
    m_reached = m_listed && m_hooks->foundSink;
    if (m_registry != nullptr) {
        spa_hook_remove(&m_hooks->registry);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
        m_registry = nullptr;
    }
    pw_thread_loop_unlock(m_loop);
}

bool PipeWireSink::Connect() {
    m_core = pw_context_connect(m_context, nullptr, 0);
    if (m_core == nullptr) {
        return false;
    }
    pw_core_add_listener(m_core, &m_hooks->core, &m_hooks->coreEvents, this);
    OpenStream();
    return true;
}

void PipeWireSink::OpenStream() {
    const std::string latency = std::to_string(kQuantumFrames) + "/" + std::to_string(Rate());
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_MEDIA_NAME, m_title.empty() ? kStreamName : m_title.c_str(), PW_KEY_APP_ICON_NAME,
        kIconName, PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
    // The stream carries the program's name and process as the client does, for the mixers
    // that list streams (PipeWire's PulseAudio service among them).
    static const char* const kClientKeys[] = {PW_KEY_APP_NAME,         PW_KEY_APP_ID,
                                              PW_KEY_APP_PROCESS_ID,   PW_KEY_APP_PROCESS_BINARY,
                                              PW_KEY_APP_PROCESS_USER, PW_KEY_APP_PROCESS_HOST,
                                              PW_KEY_APP_LANGUAGE,     nullptr};
    pw_properties_update_keys(properties, &pw_context_get_properties(m_context)->dict, kClientKeys);
    m_stream = pw_stream_new(m_core, kClientName, properties);
    if (m_stream == nullptr) {
        RetryLater();
        return;
    }
    m_hooks->volumeReady = false;
    pw_stream_add_listener(m_stream, &m_hooks->stream, &m_hooks->streamEvents, this);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16;
    format.rate = static_cast<std::uint32_t>(Rate());
    format.channels = 2;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    std::uint8_t buffer[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    // The graph calls the pull on its data thread: no hop through this sink's loop thread.
    auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS |
        (m_active ? 0 : PW_STREAM_FLAG_INACTIVE));
    if (pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
        DropStream();
        RetryLater();
    }
}

void PipeWireSink::DropStream() {
    if (m_stream != nullptr) {
        spa_hook_remove(&m_hooks->stream);
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
}

void PipeWireSink::DropCore() {
    if (m_registry != nullptr) {
        spa_hook_remove(&m_hooks->registry);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
        m_registry = nullptr;
    }
    if (m_core != nullptr) {
        spa_hook_remove(&m_hooks->core);
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
}

void PipeWireSink::RetryLater() {
    if (m_retry == nullptr) {
        return;
    }
    timespec after{kRetryMs / 1000, (kRetryMs % 1000) * 1000000L};
    pw_loop_update_timer(pw_thread_loop_get_loop(m_loop), m_retry, &after, nullptr, false);
}

void PipeWireSink::OnRetry(void* self, std::uint64_t) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    sink.DropStream();
    sink.DropCore();
    if (!sink.Connect()) {
        sink.RetryLater();
    }
}

void PipeWireSink::OnCoreError(void* self, std::uint32_t id, int, int res, const char*) {
    // The daemon went away (or refused the connection): connect afresh, outside this call.
    if (id == PW_ID_CORE && res == -EPIPE) {
        static_cast<PipeWireSink*>(self)->RetryLater();
    }
}

void PipeWireSink::OnCoreDone(void* self, std::uint32_t id, int seq) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    if (id == PW_ID_CORE && seq == sink.m_listSeq) {
        sink.m_listed = true;
        pw_thread_loop_signal(sink.m_loop, false);
    }
}

void PipeWireSink::OnGlobal(void* self, std::uint32_t, std::uint32_t, const char* type,
                            std::uint32_t, const spa_dict* props) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    if (props == nullptr || std::string_view(type) != PW_TYPE_INTERFACE_Node) {
        return;
    }
    const char* kind = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    if (kind != nullptr && std::string_view(kind) == kAudioSink) {
        sink.m_hooks->foundSink = true;
    }
}

void PipeWireSink::OnStreamState(void* self, int, int state, const char*) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    if (state == PW_STREAM_STATE_ERROR) {
        sink.RetryLater();
        return;
    }
    // The session manager gives a new stream the volume it remembers before the stream
    // starts; the player's own volume is given after that, once the stream streams (or,
    // inactive, once it is set up).
    const bool settled =
        state == PW_STREAM_STATE_STREAMING || (state == PW_STREAM_STATE_PAUSED && !sink.m_active);
    if (!settled || sink.m_hooks->volumeReady) {
        return;
    }
    sink.m_hooks->volumeReady = true;
    if (sink.m_volume) {
        // A stream opened again (after a restart) keeps the volume the last one had.
        sink.SendVolume();
    } else if (const pw_stream_control* control =
                   pw_stream_get_control(sink.m_stream, SPA_PROP_channelVolumes)) {
        // The server may have given the stream a volume it remembered for the player.
        OnControl(self, SPA_PROP_channelVolumes, control);
    }
}

void PipeWireSink::OnControl(void* self, std::uint32_t id, const pw_stream_control* control) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    if (id != SPA_PROP_channelVolumes || control == nullptr || control->n_values == 0 ||
        !sink.m_hooks->volumeReady) {
        return;
    }
    // The loudest channel is the stream's volume, as the desktop's mixers show it.
    const float loudest = *std::max_element(control->values, control->values + control->n_values);
    const double volume = FromLinear(loudest);
    if (sink.m_volume && std::abs(*sink.m_volume - volume) < 1e-4) {
        return;
    }
    sink.m_volume = volume;
    if (sink.m_volumeListener) {
        sink.m_volumeListener();
    }
}

void PipeWireSink::OnProcess(void* self) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    pw_buffer* buffer = pw_stream_dequeue_buffer(sink.m_stream);
    if (buffer == nullptr) {
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    if (data.data == nullptr) {
        pw_stream_queue_buffer(sink.m_stream, buffer);
        return;
    }
    std::size_t frames = data.maxsize / kFrameBytes;
    if (buffer->requested > 0) {
        frames = std::min<std::size_t>(frames, buffer->requested);
    }
    bool sounding = false;
    {
        std::lock_guard<std::mutex> pulling(sink.m_pullLock);
        sounding = sink.m_pull(sink.m_user, static_cast<std::int16_t*>(data.data), frames);
    }
    data.chunk->offset = 0;
    data.chunk->stride = kFrameBytes;
    data.chunk->size = static_cast<std::uint32_t>(frames * kFrameBytes);
    pw_stream_queue_buffer(sink.m_stream, buffer);
    sink.m_lastCycle = frames;
    if (sounding) {
        sink.m_silentFrames = 0;
        return;
    }
    const std::size_t idle = static_cast<std::size_t>(sink.Rate()) * kIdleMs / 1000;
    const std::size_t before = sink.m_silentFrames.fetch_add(frames);
    if (before < idle && before + frames >= idle) {
        // Made inactive on the loop thread, which owns the stream's state.
        pw_loop_invoke(pw_thread_loop_get_loop(sink.m_loop), &OnIdle, 0, nullptr, 0, false, self);
    }
}

int PipeWireSink::OnIdle(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* self) {
    auto& sink = *static_cast<PipeWireSink*>(self);
    const std::size_t idle = static_cast<std::size_t>(sink.Rate()) * kIdleMs / 1000;
    if (sink.m_active && sink.m_silentFrames >= idle) {
        sink.SetActive(false);
    }
    return 0;
}

void PipeWireSink::SetActive(bool active) {
    m_active = active;
    if (m_stream != nullptr) {
        pw_stream_set_active(m_stream, active);
    }
}

void PipeWireSink::Wake() {
    if (m_loop == nullptr) {
        return;
    }
    pw_thread_loop_lock(m_loop);
    m_silentFrames = 0;
    if (!m_active) {
        SetActive(true);
    }
    pw_thread_loop_unlock(m_loop);
}

void PipeWireSink::Change(const std::function<void()>& change) {
    // Nothing is held ahead: the next cycle renders the change.
    std::lock_guard<std::mutex> pulling(m_pullLock);
    change();
}

void PipeWireSink::Unplayed(const std::function<void(std::size_t frames)>& read) {
    if (m_loop == nullptr) {
        read(0);
        return;
    }
    pw_thread_loop_lock(m_loop);
    std::size_t frames = 0;
    {
        std::lock_guard<std::mutex> pulling(m_pullLock);
        pw_time time{};
        if (m_active && m_stream != nullptr &&
            pw_stream_get_time_n(m_stream, &time, sizeof(time)) == 0 && time.rate.denom > 0) {
            const std::int64_t delay = time.delay * Rate() * time.rate.num / time.rate.denom;
            frames = m_lastCycle + static_cast<std::size_t>(std::max<std::int64_t>(delay, 0)) +
                     time.buffered + time.queued / kFrameBytes;
        }
        read(frames);
    }
    pw_thread_loop_unlock(m_loop);
}

bool PipeWireSink::SetVolume(double volume) {
    if (m_loop == nullptr) {
        return false;
    }
    pw_thread_loop_lock(m_loop);
    m_volume = std::clamp(volume, 0.0, 1.0);
    SendVolume();
    pw_thread_loop_unlock(m_loop);
    return true;
}

void PipeWireSink::SendVolume() {
    if (!m_volume || m_stream == nullptr || !m_hooks->volumeReady) {
        return;
    }
    float linear[2] = {ToLinear(*m_volume), ToLinear(*m_volume)};
    pw_stream_set_control(m_stream, SPA_PROP_channelVolumes, 2, linear, 0);
}

std::optional<double> PipeWireSink::Volume() {
    if (m_loop == nullptr) {
        return std::nullopt;
    }
    pw_thread_loop_lock(m_loop);
    // Before the server has told one, the stream plays at full volume.
    const double volume = m_volume.value_or(1.0);
    pw_thread_loop_unlock(m_loop);
    return volume;
}

void PipeWireSink::SetVolumeListener(std::function<void()> listener) {
    if (m_loop == nullptr) {
        return;
    }
    pw_thread_loop_lock(m_loop);
    m_volumeListener = std::move(listener);
    pw_thread_loop_unlock(m_loop);
}

void PipeWireSink::SetTitle(const std::string& title) {
    if (m_loop == nullptr) {
        return;
    }
    pw_thread_loop_lock(m_loop);
    const bool renamed = title != m_title;
    m_title = title;
    if (renamed && m_stream != nullptr) {
        const spa_dict_item item =
            SPA_DICT_ITEM_INIT(PW_KEY_MEDIA_NAME, m_title.empty() ? kStreamName : m_title.c_str());
        const spa_dict dict = SPA_DICT_INIT(&item, 1);
        pw_stream_update_properties(m_stream, &dict);
    }
    pw_thread_loop_unlock(m_loop);
}

#include "platform/audio/PlaybackMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
// Long enough that a cut in a loud passage does not click, short enough to feel instant.
constexpr double kRampSeconds = 0.005;

std::int16_t Saturate(float sample) {
    return static_cast<std::int16_t>(std::clamp(sample, -32768.0f, 32767.0f));
}
}  // namespace

PlaybackMixer::PlaybackMixer(std::int32_t rate) {
    SetRate(rate);
}

PlaybackMixer::~PlaybackMixer() = default;

void PlaybackMixer::SetRate(std::int32_t rate) {
    const std::lock_guard lock(m_lock);
    m_rate = std::max<std::int32_t>(rate, 1);
    m_rampFrames = static_cast<std::size_t>(std::max(1L, std::lround(m_rate * kRampSeconds)));
    m_inverseRamp = 1.0f / static_cast<float>(m_rampFrames);
    for (Voice* voice : {&m_current, &m_fading}) {
        voice->level = std::min(voice->level, m_rampFrames);
        voice->replay.clear();
        voice->replayAt = 0;
    }
    m_history.assign(2 * static_cast<std::size_t>(std::lround(m_rate * kHistorySeconds)), 0);
    m_historyEnd = 0;
    m_steadyFrames = 0;
    m_silentFrames = 0;
}

std::int32_t PlaybackMixer::Rate() const {
    const std::lock_guard lock(m_lock);
    return m_rate;
}

std::size_t PlaybackMixer::RampFrames() const {
    const std::lock_guard lock(m_lock);
    return m_rampFrames;
}

std::unique_ptr<ModuleDecoder> PlaybackMixer::Retire() {
    // One voice can fade at a time: keep the louder of the two fading, so a start right after
    // a halt does not cut the song the halt is fading out. The other one is dropped.
    m_current.rising = false;
    if (m_current.level >= m_fading.level) {
        std::swap(m_current, m_fading);
    }
    std::unique_ptr<ModuleDecoder> dropped = std::move(m_current.decoder);
    m_current = Voice{};
    // What was rendered of the old song cannot be taken back into the new one.
    m_steadyFrames = 0;
    return dropped;
}

std::unique_ptr<ModuleDecoder> PlaybackMixer::Start(std::unique_ptr<ModuleDecoder> decoder) {
    const std::lock_guard lock(m_lock);
    std::unique_ptr<ModuleDecoder> old = Retire();
    m_current.decoder = std::move(decoder);
    m_current.rising = true;
    m_paused = false;
    return old;
}

std::unique_ptr<ModuleDecoder> PlaybackMixer::Halt() {
    const std::lock_guard lock(m_lock);
    m_paused = false;
    return Retire();
}

void PlaybackMixer::Pause() {
    const std::lock_guard lock(m_lock);
    m_paused = true;
    m_current.rising = false;
}

void PlaybackMixer::Continue() {
    const std::lock_guard lock(m_lock);
    if (m_paused) {
        m_paused = false;
        m_current.rising = true;
    }
}

std::size_t PlaybackMixer::Read(Voice& voice, std::size_t frames, std::int16_t* out) {
    const std::size_t kept = (voice.replay.size() - voice.replayAt) / 2;
    const std::size_t replayed = std::min(frames, kept);
    if (replayed == 0) {
        return voice.decoder->Read(m_rate, frames, out);
    }
    std::memcpy(out, voice.replay.data() + voice.replayAt, 2 * replayed * sizeof(std::int16_t));
    voice.replayAt += 2 * replayed;
    if (replayed == kept) {
        // Cleared without freeing: Render allocates and frees nothing.
        voice.replay.clear();
        voice.replayAt = 0;
    }
    return replayed + voice.decoder->Read(m_rate, frames - replayed, out + 2 * replayed);
}

std::size_t PlaybackMixer::Mix(Voice& voice, std::int16_t* out, std::size_t frames) {
    std::size_t mixed = 0;
    while (frames > 0 && voice.Audible()) {
        // Once the gain settles at zero the song stops advancing: a paused song holds its
        // place, a faded one is not rendered any more.
        std::size_t count = std::min(frames, kChunkFrames);
        if (!voice.rising) {
            count = std::min(count, voice.level);
        }
        const std::size_t got = Read(voice, count, m_chunk.data());
        std::memset(m_chunk.data() + 2 * got, 0, 2 * (count - got) * sizeof(std::int16_t));
        for (std::size_t i = 0; i < count; ++i) {
            if (voice.rising && voice.level < m_rampFrames) {
                ++voice.level;
            } else if (!voice.rising && voice.level > 0) {
                --voice.level;
            }
            const float gain = voice.level == m_rampFrames
                                   ? 1.0f
                                   : static_cast<float>(voice.level) * m_inverseRamp;
            out[2 * i] = Saturate(out[2 * i] + gain * m_chunk[2 * i]);
            out[2 * i + 1] = Saturate(out[2 * i + 1] + gain * m_chunk[2 * i + 1]);
        }
        out += 2 * count;
        frames -= count;
        mixed += count;
    }
    return mixed;
}

bool PlaybackMixer::Render(std::int16_t* out, std::size_t frames) {
    if (out == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_lock);
    const bool wasAudible = m_current.Audible() || m_fading.Audible();
    const bool steady = m_current.decoder != nullptr && m_current.rising &&
                        m_current.level == m_rampFrames && !m_fading.Audible();
    if (steady) {
        // The usual case: one song at full volume, decoded straight into the output.
        const std::size_t got = Read(m_current, frames, out);
        std::memset(out + 2 * got, 0, 2 * (frames - got) * sizeof(std::int16_t));
        Remember(out, frames);
        return true;
    }
    std::memset(out, 0, 2 * frames * sizeof(std::int16_t));
    const std::size_t fadingSounded = Mix(m_fading, out, frames);
    const std::size_t sounded = std::max(fadingSounded, Mix(m_current, out, frames));
    if (wasAudible) {
        m_steadyFrames = 0;
        // A fade that ended within these frames leaves silence after it, which can be taken
        // back like any other: a song started next then begins where the fade ended.
        m_silentFrames = m_current.Audible() || m_fading.Audible() ? 0 : frames - sounded;
    } else {
        m_silentFrames += frames;
    }
    return wasAudible;
}

void PlaybackMixer::Remember(const std::int16_t* out, std::size_t frames) {
    const std::size_t capacity = m_history.size() / 2;
    if (m_silentFrames > 0) {
        m_steadyFrames = 0;
        m_silentFrames = 0;
    }
    if (frames > capacity) {
        out += 2 * (frames - capacity);
        frames = capacity;
    }
    m_steadyFrames = std::min(m_steadyFrames + frames, capacity);
    while (frames > 0) {
        const std::size_t count = std::min(frames, capacity - m_historyEnd);
        std::memcpy(m_history.data() + 2 * m_historyEnd, out, 2 * count * sizeof(std::int16_t));
        m_historyEnd = (m_historyEnd + count) % capacity;
        out += 2 * count;
        frames -= count;
    }
}

std::size_t PlaybackMixer::Rewind(std::size_t frames) {
    const std::lock_guard lock(m_lock);
    const std::size_t silent = std::min(frames, m_silentFrames);
    m_silentFrames -= silent;
    if (m_silentFrames > 0 || m_current.decoder == nullptr) {
        return silent;
    }
    const std::size_t steady = std::min(frames - silent, m_steadyFrames);
    if (steady == 0) {
        return silent;
    }
    const std::size_t capacity = m_history.size() / 2;
    const std::size_t begin = (m_historyEnd + capacity - steady) % capacity;
    std::vector<std::int16_t> replay;
    replay.reserve(2 * steady + m_current.replay.size() - m_current.replayAt);
    const std::size_t first = std::min(steady, capacity - begin);
    replay.insert(replay.end(), m_history.begin() + 2 * begin,
                  m_history.begin() + 2 * (begin + first));
    replay.insert(replay.end(), m_history.begin(), m_history.begin() + 2 * (steady - first));
    replay.insert(replay.end(), m_current.replay.begin() + m_current.replayAt,
                  m_current.replay.end());
    m_current.replay = std::move(replay);
    m_current.replayAt = 0;
    m_historyEnd = begin;
    m_steadyFrames -= steady;
    return silent + steady;
}

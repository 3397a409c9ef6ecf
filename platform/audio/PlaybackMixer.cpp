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
    ResetMarks();
    return old;
}

std::unique_ptr<ModuleDecoder> PlaybackMixer::Seek(std::unique_ptr<ModuleDecoder> decoder) {
    const std::lock_guard lock(m_lock);
    std::unique_ptr<ModuleDecoder> old = Retire();
    m_current.decoder = std::move(decoder);
    m_current.rising = !m_paused;
    ResetMarks();
    return old;
}

std::unique_ptr<ModuleDecoder> PlaybackMixer::Halt() {
    const std::lock_guard lock(m_lock);
    m_paused = false;
    std::unique_ptr<ModuleDecoder> old = Retire();
    ResetMarks();
    return old;
}

void PlaybackMixer::ResetMarks() {
    m_markCount = 0;
    m_endedAt = -1;
    m_duration = 0;
    if (m_current.decoder != nullptr) {
        m_current.decoder->SetRepeat(m_repeat);
        m_duration = m_current.decoder->DurationSeconds();
        AddMark(m_rendered, m_current.decoder->PositionSeconds(), 0);
    }
}

void PlaybackMixer::AddMark(std::int64_t at, double seconds, std::size_t frames) {
    if (m_markCount > 0) {
        // A read that goes on where the last one stopped extends its run.
        Mark& last = m_marks[(m_markNext + kMarks - 1) % kMarks];
        const double lastEnd = last.seconds + static_cast<double>(last.frames) / m_rate;
        if (last.at + static_cast<std::int64_t>(last.frames) == at &&
            std::abs(lastEnd - seconds) < 0.5 / m_rate) {
            last.frames += frames;
            return;
        }
    }
    m_marks[m_markNext] = Mark{at, seconds, frames};
    m_markNext = (m_markNext + 1) % kMarks;
    m_markCount = std::min(m_markCount + 1, kMarks);
}

std::optional<double> PlaybackMixer::SecondsAt(std::int64_t at) const {
    // Newest first; before the oldest run kept, the oldest one's start is the best known.
    for (std::size_t k = 0; k < m_markCount; ++k) {
        const Mark& mark = m_marks[(m_markNext + kMarks - 1 - k) % kMarks];
        if (mark.at <= at || k + 1 == m_markCount) {
            // Past the end of its run the song did not advance: it was paused or faded.
            const std::int64_t into =
                std::clamp<std::int64_t>(at - mark.at, 0, static_cast<std::int64_t>(mark.frames));
            return mark.seconds + static_cast<double>(into) / m_rate;
        }
    }
    return std::nullopt;
}

std::optional<PlaybackMixer::Place> PlaybackMixer::PlaceBefore(std::size_t unplayed) const {
    const std::lock_guard lock(m_lock);
    if (m_current.decoder == nullptr) {
        return std::nullopt;
    }
    const std::int64_t at = std::max<std::int64_t>(
        m_rendered - static_cast<std::int64_t>(std::min<std::size_t>(unplayed, INT64_MAX)), 0);
    if (m_endedAt >= 0 && at >= m_endedAt) {
        return Place{m_duration, true};
    }
    double seconds = SecondsAt(at).value_or(0);
    // The decoder counts on through every repeat; the song starts again each pass.
    // FIXME: a module that loops back to a restart position other than its start repeats a
    // shorter stretch than its duration, and its place drifts from what is heard after the
    // first pass; libopenmpt tells the place within the song only as order and row.
    if (std::isfinite(m_duration) && m_duration > 0) {
        seconds = std::fmod(seconds, m_duration);
    }
    return Place{std::max(seconds, 0.0), false};
}

bool PlaybackMixer::Paused() const {
    const std::lock_guard lock(m_lock);
    return m_paused;
}

void PlaybackMixer::SetRepeat(bool repeat) {
    const std::lock_guard lock(m_lock);
    m_repeat = repeat;
    for (Voice* voice : {&m_current, &m_fading}) {
        if (voice->decoder != nullptr) {
            voice->decoder->SetRepeat(repeat);
        }
    }
    if (repeat && m_current.ended) {
        m_current.ended = false;
        m_endedAt = -1;
    }
}

void PlaybackMixer::SetGain(float gain) {
    const std::lock_guard lock(m_lock);
    m_gain = std::clamp(gain, 0.0f, 1.0f);
}

float PlaybackMixer::Gain() const {
    const std::lock_guard lock(m_lock);
    return m_gain;
}

void PlaybackMixer::ApplyGain(std::int16_t* out, std::size_t frames) const {
    if (m_gain == 1.0f) {
        return;
    }
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        out[i] = Saturate(m_gain * out[i]);
    }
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
        // A song paused after its end plays again from its start.
        if (m_current.ended) {
            m_current.ended = false;
            m_endedAt = -1;
        }
    }
}

std::size_t PlaybackMixer::Read(Voice& voice, std::size_t frames, std::int16_t* out,
                                std::int64_t at) {
    const bool current = &voice == &m_current;
    const std::size_t kept = (voice.replay.size() - voice.replayAt) / 2;
    const std::size_t replayed = std::min(frames, kept);
    if (replayed > 0) {
        std::memcpy(out, voice.replay.data() + voice.replayAt, 2 * replayed * sizeof(std::int16_t));
        voice.replayAt += 2 * replayed;
        if (current) {
            AddMark(at, voice.replaySeconds, replayed);
        }
        voice.replaySeconds += static_cast<double>(replayed) / m_rate;
        if (replayed == kept) {
            // Cleared without freeing: Render allocates and frees nothing.
            voice.replay.clear();
            voice.replayAt = 0;
        }
    }
    const std::size_t wanted = frames - replayed;
    if (wanted == 0) {
        return replayed;
    }
    const double seconds = voice.decoder->PositionSeconds();
    const std::size_t got = voice.decoder->Read(m_rate, wanted, out + 2 * replayed);
    if (current) {
        AddMark(at + static_cast<std::int64_t>(replayed), seconds, got);
    }
    if (got < wanted && !m_repeat) {
        // The end of a song that does not repeat: it falls silent here. libopenmpt answers
        // one more read with nothing before it starts the song again; that read is made now,
        // so a resumed song sounds from its first read on.
        std::array<std::int16_t, 2> scratch{};
        voice.decoder->Read(m_rate, 1, scratch.data());
        voice.ended = true;
        voice.level = 0;
        if (current) {
            m_endedAt = at + static_cast<std::int64_t>(replayed + got);
        }
    }
    return replayed + got;
}

std::size_t PlaybackMixer::Mix(Voice& voice, std::int16_t* out, std::size_t frames,
                               std::int64_t at) {
    std::size_t mixed = 0;
    while (frames > 0 && voice.Audible()) {
        // Once the gain settles at zero the song stops advancing: a paused song holds its
        // place, a faded one is not rendered any more.
        std::size_t count = std::min(frames, kChunkFrames);
        if (!voice.rising) {
            count = std::min(count, voice.level);
        }
        const std::size_t got = Read(voice, count, m_chunk.data(), at);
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
        at += static_cast<std::int64_t>(count);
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
    const bool steady = m_current.decoder != nullptr && m_current.rising && !m_current.ended &&
                        m_current.level == m_rampFrames && !m_fading.Audible();
    const std::int64_t at = m_rendered;
    m_rendered += static_cast<std::int64_t>(frames);
    if (steady) {
        // The usual case: one song at full volume, decoded straight into the output.
        const std::size_t got = Read(m_current, frames, out, at);
        std::memset(out + 2 * got, 0, 2 * (frames - got) * sizeof(std::int16_t));
        Remember(out, frames);
        if (m_current.ended) {
            // What was rendered up to the end is not taken back: the decoder went past it.
            m_steadyFrames = 0;
        }
        ApplyGain(out, frames);
        return true;
    }
    std::memset(out, 0, 2 * frames * sizeof(std::int16_t));
    const std::size_t fadingSounded = Mix(m_fading, out, frames, at);
    const std::size_t sounded = std::max(fadingSounded, Mix(m_current, out, frames, at));
    if (wasAudible) {
        m_steadyFrames = 0;
        // A fade that ended within these frames leaves silence after it, which can be taken
        // back like any other: a song started next then begins where the fade ended.
        m_silentFrames = m_current.Audible() || m_fading.Audible() ? 0 : frames - sounded;
    } else {
        m_silentFrames += frames;
    }
    ApplyGain(out, frames);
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
    std::size_t steady = 0;
    if (m_silentFrames == 0 && m_current.decoder != nullptr) {
        steady = std::min(frames - silent, m_steadyFrames);
    }
    ForgetRendered(silent + steady);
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
    m_current.replaySeconds = SecondsAt(m_rendered).value_or(0);
    m_historyEnd = begin;
    m_steadyFrames -= steady;
    return silent + steady;
}

void PlaybackMixer::ForgetRendered(std::size_t frames) {
    m_rendered -= static_cast<std::int64_t>(frames);
    // Runs that lay in the frames taken back are rendered again, and marked again then.
    while (m_markCount > 0) {
        Mark& last = m_marks[(m_markNext + kMarks - 1) % kMarks];
        if (last.at < m_rendered) {
            last.frames = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(last.frames), m_rendered - last.at));
            break;
        }
        if (m_markCount == 1) {
            // The song's first place stays known: it starts there again.
            last.at = m_rendered;
            last.frames = 0;
            break;
        }
        m_markNext = (m_markNext + kMarks - 1) % kMarks;
        --m_markCount;
    }
    if (m_endedAt > m_rendered) {
        m_endedAt = -1;
    }
}

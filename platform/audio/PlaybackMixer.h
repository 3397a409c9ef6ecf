// The state of playback and the one pull function that renders it. The caller's thread
// starts, halts, pauses and resumes; whoever pulls (SDL's audio thread, or a test) renders.
// The two meet only under a short lock: decoders are built before it is taken and destroyed
// after it is released, on the caller's thread, never by the renderer.
//
// Every change of what sounds goes through a gain ramp of a few milliseconds, so pausing,
// resuming, halting, seeking and switching tracks never click. A halted or replaced song
// fades out while the next one fades in.
//
// The mixer remembers which place of the current song each frame it rendered came from, so
// that an output can tell where the song is at the frame it plays now.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/ModuleDecoder.h"

class PlaybackMixer {
public:
    explicit PlaybackMixer(std::int32_t rate);
    ~PlaybackMixer();

    // Changes the rendering rate; the ramp keeps its length in time.
    void SetRate(std::int32_t rate);
    std::int32_t Rate() const;
    // Frames a fade in or out takes at the current rate.
    std::size_t RampFrames() const;

    // Makes `decoder` sound from its current position, fading in, while what sounded fades
    // out; null plays nothing. Returns a decoder the caller must destroy (after the lock).
    [[nodiscard]] std::unique_ptr<ModuleDecoder> Start(std::unique_ptr<ModuleDecoder> decoder);
    // Fades out what sounds; returns a decoder the caller must destroy.
    [[nodiscard]] std::unique_ptr<ModuleDecoder> Halt();
    // Fades out and then holds the song where it is; Continue fades it back in from there.
    void Pause();
    void Continue();
    bool Paused() const;
    // Makes `decoder`, the current song moved to another place, sound instead of the current
    // one, fading as Start does; a paused song stays paused there. Returns a decoder the
    // caller must destroy.
    [[nodiscard]] std::unique_ptr<ModuleDecoder> Seek(std::unique_ptr<ModuleDecoder> decoder);
    // Whether songs repeat (as at first) or end in silence; applies to what sounds at once.
    // A song that ended starts again when it is resumed or set to repeat.
    void SetRepeat(bool repeat);
    // Scales every frame rendered from now on; 1 renders the songs as decoded.
    void SetGain(float gain);
    float Gain() const;

    struct Place {
        double seconds = 0;  // within one pass of the song
        bool ended = false;  // the song played once and ended before this frame
    };
    // Where the current song is at the frame that lies `unplayed` frames before the end of
    // what was rendered; nothing when no song is current.
    std::optional<Place> PlaceBefore(std::size_t unplayed) const;

    // Fills `frames` interleaved 16-bit stereo frames. Allocates nothing, and waits for
    // nothing but the short lock the calls above take. Answers false when the frames are
    // silence and stay so until the next Start or Continue.
    bool Render(std::int16_t* out, std::size_t frames);
    // Takes back up to `frames` of the frames rendered last, which the output will not play:
    // the next Render renders them again, with any change made since (a pause fades them
    // out and keeps the rest for Continue; a new song fades in over them). Only frames that
    // rendered either one song at full volume or silence can be taken back, and at most the
    // last kHistorySeconds; returns how many were. Call it before the change, under the same
    // hold of the output that keeps Render from running.
    std::size_t Rewind(std::size_t frames);

    static constexpr double kHistorySeconds = 0.3;

private:
    // The gain is level / m_rampFrames; counting whole frames makes a fade last exactly
    // m_rampFrames frames, so a paused song stops at a known place.
    struct Voice {
        std::unique_ptr<ModuleDecoder> decoder;
        std::size_t level = 0;
        bool rising = false;
        // Frames taken back by Rewind, played before the decoder's next ones.
        std::vector<std::int16_t> replay;
        std::size_t replayAt = 0;
        // The song's place (as the decoder counts it) of the first frame of `replay` left.
        double replaySeconds = 0;
        // A song played once came to its end; it sounds again only when started anew.
        bool ended = false;
        bool Audible() const { return decoder != nullptr && !ended && (level > 0 || rising); }
    };
    // A run of `frames` frames from output frame `at` on that came from the current song, from
    // its place `seconds` on.
    struct Mark {
        std::int64_t at = 0;
        double seconds = 0;
        std::size_t frames = 0;
    };
    // The voice's next frames, taken back ones first, which go out from output frame `at`;
    // answers how many there were.
    std::size_t Read(Voice& voice, std::size_t frames, std::int16_t* out, std::int64_t at);
    // Adds the voice into `out`, moving its level one step per frame towards its target;
    // answers for how many frames it sounded.
    std::size_t Mix(Voice& voice, std::int16_t* out, std::size_t frames, std::int64_t at);
    void AddMark(std::int64_t at, double seconds, std::size_t frames);
    // Forgets the places of the song that was current, and starts those of the new one.
    void ResetMarks();
    // The current song's place, as its decoder counts it, at output frame `at`.
    std::optional<double> SecondsAt(std::int64_t at) const;
    void ApplyGain(std::int16_t* out, std::size_t frames) const;
    // Takes the last `frames` output frames back from the count and from the runs.
    void ForgetRendered(std::size_t frames);
    // Keeps the frames of a steady render for Rewind.
    void Remember(const std::int16_t* out, std::size_t frames);
    // Fades the current voice out; returns the decoder of the voice that no longer sounds.
    std::unique_ptr<ModuleDecoder> Retire();

    // Frames rendered per step when voices are mixed; sized to SDL's largest buffer.
    static constexpr std::size_t kChunkFrames = 1024;
    // Runs of the current song kept; consecutive reads join one run, so a few suffice for
    // the history an output holds, fades and replays included.
    static constexpr std::size_t kMarks = 256;

    mutable std::mutex m_lock;
    Voice m_current;
    Voice m_fading;
    bool m_paused = false;
    std::int32_t m_rate = 0;
    std::size_t m_rampFrames = 1;
    float m_inverseRamp = 1.0f;
    std::array<std::int16_t, 2 * kChunkFrames> m_chunk{};
    // The last frames rendered, as a ring, for Rewind: the last m_silentFrames were silence
    // with nothing sounding, the m_steadyFrames before them m_current at full volume.
    std::vector<std::int16_t> m_history;
    std::size_t m_historyEnd = 0;
    std::size_t m_steadyFrames = 0;
    std::size_t m_silentFrames = 0;
    // Output frames rendered so far, less those taken back.
    std::int64_t m_rendered = 0;
    // The newest runs of the current song, a ring: the newest is before m_markNext.
    std::array<Mark, kMarks> m_marks{};
    std::size_t m_markCount = 0;
    std::size_t m_markNext = 0;
    // The output frame at which the current song ended, or -1.
    std::int64_t m_endedAt = -1;
    // One pass of the current song, in seconds; 0 when not known.
    double m_duration = 0;
    bool m_repeat = true;
    float m_gain = 1.0f;
};

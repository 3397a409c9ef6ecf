// Where the engine's sound goes: an output that pulls interleaved 16-bit stereo frames from
// the engine on a thread of its own. One implementation per output library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class AudioSink {
public:
    // Fills `frames` frames; answers false once all it rendered was silence and nothing will
    // sound until the sink is woken, so the sink may stop pulling.
    using Pull = bool (*)(void* user, std::int16_t* out, std::size_t frames);
    // Takes back up to `frames` of the frames pulled last, to be pulled again; answers how
    // many were taken back.
    using Rewind = std::size_t (*)(void* user, std::size_t frames);

    virtual ~AudioSink() = default;
    // Something may sound again: a sink that stopped pulling starts again at once.
    virtual void Wake() = 0;
    // Runs `change`, which alters what the pull renders, while nothing pulls. A sink that
    // holds much sound ahead replaces what is not yet heard, so the change is heard at once.
    virtual void Change(const std::function<void()>& change) { change(); }
    // Runs `read` with how many of the frames pulled so far are not yet heard, while nothing
    // pulls.
    virtual void Unplayed(const std::function<void(std::size_t frames)>& read) { read(0); }

    // A sink whose output has a volume of its own (the sound server's, for the stream) keeps
    // it there, 0 to 1, and answers true; others leave the volume to the engine.
    virtual bool SetVolume(double) { return false; }
    virtual std::optional<double> Volume() { return std::nullopt; }
    // `listener` runs on the sink's thread when the output's volume was changed elsewhere.
    virtual void SetVolumeListener(std::function<void()>) {}
    // The name the output shows for what plays.
    virtual void SetTitle(const std::string&) {}
    // `listener` runs on the sink's thread each time the output becomes able to play after it
    // could not (a sink that waits for a server: once it reached one and its stream is open),
    // and at once on the caller's thread when it already can. A sink that does not report
    // this never calls it, and so is never taken out of standby for another output.
    virtual void SetReadyListener(std::function<void()>) {}
};

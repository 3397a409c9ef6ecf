// What an audio library may do besides its eleven operations with the module that plays:
// tell where it is as heard, move it, set how loud the output is, and name the sound where
// the desktop lists it. The player's window never asks; the desktop's media controls do.
#pragma once

#include <functional>
#include <optional>
#include <string>

class PlayingModule {
public:
    struct Place {
        // Seconds from the module's start of the sample leaving the speaker now; a module
        // that repeats starts again from 0.
        double seconds = 0;
        // The module does not repeat, and its end has been heard.
        bool ended = false;
    };

    virtual ~PlayingModule() = default;

    // Where the playing module is; nothing when none plays.
    virtual std::optional<Place> HeardPlace() = 0;
    // Moves the playing module, paused or not, to `seconds` from its start, so that the move
    // is heard at once; false when none plays.
    virtual bool SeekTo(double seconds) = 0;
    // Whether a module starts again at its end (as at first) or ends there in silence.
    virtual void SetRepeat(bool repeat) = 0;

    // The output's loudness, 0 to 1 (1 plays the module as rendered).
    virtual double Volume() = 0;
    virtual void SetVolume(double volume) = 0;
    // `listener` runs, on any thread, when the volume was changed from outside the player
    // (the desktop's mixer); an empty function removes it.
    virtual void SetVolumeListener(std::function<void()> listener) = 0;

    // The name the output gives the sound where the desktop lists what plays.
    virtual void SetTitle(const std::string& title) = 0;
};

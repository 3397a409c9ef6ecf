// The player window as the desktop's media controls (media keys, the shell's player widget,
// headset buttons) see it. The window implements it by running its own handlers, so a request
// from the desktop changes the window exactly as the matching click does; the desktop's side
// knows nothing else of the window. Window-system-free.
#pragma once

#include <functional>
#include <string>

class MediaSession {
public:
    virtual ~MediaSession() = default;

    virtual bool IsPlaying() const = 0;
    // Lines of the track list.
    virtual int LineCount() const = 0;
    // The track started last, -1 before any; its title as the list shows it.
    virtual int CurrentTrack() const = 0;
    virtual std::string CurrentTitle() const = 0;
    // The line that shows the current track, -1 when none does.
    virtual int CurrentLine() const = 0;

    // What a click on the Pause/Resume button does.
    virtual void PauseOrResume() = 0;
    // Selects the line after (`step` 1) or before (-1) the current track's line, wrapping
    // round the list, and starts it as a double-click on it does.
    virtual void PlayAdjacentLine(int step) = 0;
    // Brings the window to the front, restoring it when it is minimised.
    virtual void BringToFront() = 0;
    // What Exit does.
    virtual void Quit() = 0;

    // `listener` runs after every change of the play state or of the current track; an empty
    // function removes it.
    virtual void SetChangeListener(std::function<void()> listener) = 0;
};

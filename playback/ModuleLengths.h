// What an audio library may tell of a loaded module besides its eleven operations: how long
// it plays once through, and who wrote it. The player itself never asks; the desktop's media
// controls show it.
#pragma once

#include <optional>
#include <string>

#include "playback/AudioLibrary.h"

class ModuleLengths {
public:
    virtual ~ModuleLengths() = default;

    // Seconds one pass through `module` takes; nothing when the handle is unknown or the
    // module does not tell a finite, positive length.
    virtual std::optional<double> LengthSeconds(ModuleHandle module) = 0;
    // The module's own artist field; empty when it has none or the handle is unknown.
    virtual std::string Artist(ModuleHandle /*module*/) { return {}; }
};

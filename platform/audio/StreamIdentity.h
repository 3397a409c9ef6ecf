// How the player's stream names itself to the sound server, whichever library reaches it:
// the desktop's mixer shows these beside the stream.
#pragma once

namespace stream_identity {
constexpr char kClientName[] = "Marivenn Music Player";
// The installed desktop entry (marivenn.desktop) and icon.
constexpr char kApplicationId[] = "marivenn";
constexpr char kIconName[] = "marivenn";
// The stream's name before a track has a title.
constexpr char kStreamName[] = "Music";
}  // namespace stream_identity

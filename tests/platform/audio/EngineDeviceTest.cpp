// The engine behind a real SDL device, and without one. The disk driver writes what the
// audio thread pulls into a file, so the samples the player would send to a sound card can be
// read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/EngineAudioLibrary.h"
#include "tests/platform/audio/TestSongs.h"
#include "tests/support/TempDir.h"

namespace {

// The disk driver writes at the pace of a sound card; a generous bound for a busy machine.
constexpr auto kPatience = std::chrono::seconds(20);
// A quarter of a second of stereo 16-bit sound at 44.1 kHz.
constexpr std::uintmax_t kWantedBytes = 44100;

TEST(EngineDeviceTest, StartUpSequenceSendsTheSongToTheDevice) {
    TempDir dir;
    const std::string output = dir.File("device.raw");
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "disk", 1), 0);
    ASSERT_EQ(setenv("SDL_DISKAUDIOFILE", output.c_str(), 1), 0);
    const std::string song = dir.Write("song.mod", ShortSong());

    EngineAudioLibrary engine;
    ASSERT_EQ(engine.StartLibrary(), kEngineOk);
    const AudioOutputInfo info{kDefaultDevice, kFormat16BitStereo, 44100};
    ASSERT_EQ(engine.OpenOutput(&info), kEngineOk);
    ModuleHandle slot = kNoModule;
    ASSERT_EQ(engine.LoadModuleAt(song.c_str(), &slot, 0), kEngineOk);
    ASSERT_EQ(engine.AllocateVoices(32), kEngineOk);
    ASSERT_EQ(engine.StartPlayback(slot), kEngineOk);

    std::error_code ignored;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::filesystem::file_size(output, ignored) < kWantedBytes &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    engine.HaltPlayback();
    engine.ReleaseVoices();
    engine.CloseOutput();

    const Bytes raw = ReadBytes(output);
    ASSERT_GE(raw.size(), kWantedBytes);
    std::vector<std::int16_t> samples(raw.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(std::int16_t));
    EXPECT_GT(Rms(samples), 500.0);
}

TEST(EngineDeviceTest, WithoutAnyAudioDriverOutputFailsAndTheRestWorksSilently) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no-such-driver", 1), 0);
    TempDir dir;
    const std::string song = dir.Write("song.mod", ShortSong());

    EngineAudioLibrary engine;
    EXPECT_EQ(engine.StartLibrary(), kEngineAudioUnavailable);
    const AudioOutputInfo info{kDefaultDevice, kFormat16BitStereo, 44100};
    EXPECT_EQ(engine.OpenOutput(&info), kEngineAudioUnavailable);
    ModuleHandle slot = kNoModule;
    ASSERT_EQ(engine.LoadModuleAt(song.c_str(), &slot, 0), kEngineOk);
    EXPECT_EQ(engine.AllocateVoices(32), kEngineOk);
    EXPECT_EQ(engine.StartPlayback(slot), kEngineOk);
    EXPECT_EQ(engine.PausePlayback(), kEngineOk);
    EXPECT_EQ(engine.ContinuePlayback(), kEngineOk);
    std::vector<std::int16_t> out(2 * 4096);
    engine.Render(out.data(), 4096);
    EXPECT_GT(Rms(out), 500.0);
    EXPECT_EQ(engine.HaltPlayback(), kEngineOk);
    EXPECT_EQ(engine.ReleaseVoices(), kEngineOk);
    EXPECT_EQ(engine.CloseOutput(), kEngineOk);
}

// Sign changes per frame of the mono sum: the songs' square waves lie octaves apart, so this
// tells them apart.
double CrossingsPerFrame(const std::vector<std::int16_t>& stereo) {
    std::size_t crossings = 0;
    int previous = 0;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const int mono = stereo[i] + stereo[i + 1];
        if (mono != 0) {
            crossings += previous != 0 && (mono > 0) != (previous > 0) ? 1 : 0;
            previous = mono;
        }
    }
    return stereo.size() < 2 ? 0.0 : double(crossings) / double(stereo.size() / 2);
}

// One pass through `song`, rendered offline.
std::vector<std::int16_t> RenderedOffline(const std::string& song) {
    EngineAudioLibrary engine;
    ModuleHandle slot = kNoModule;
    EXPECT_EQ(engine.LoadModuleAt(song.c_str(), &slot, 0), kEngineOk);
    EXPECT_EQ(engine.StartPlayback(slot), kEngineOk);
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(kShortSongSeconds * 44100));
    engine.Render(out.data(), out.size() / 2);
    return out;
}

TEST(EngineDeviceTest, ChangingTracksWhileTheAudioThreadPullsIsSafeAndTheLastTrackSounds) {
    // The disk driver pulls on its own thread at the pace of a sound card and keeps what it
    // pulled.
    TempDir dir;
    const std::string output = dir.File("device.raw");
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "disk", 1), 0);
    ASSERT_EQ(setenv("SDL_DISKAUDIOFILE", output.c_str(), 1), 0);
    const std::string first = dir.Write("first.mod", ShortSong());
    const std::string second = dir.Write("second.mod", OtherSong());
    // Between the two songs' pitches, on the scale of sign changes.
    const double pitchBetween = std::sqrt(CrossingsPerFrame(RenderedOffline(first)) *
                                          CrossingsPerFrame(RenderedOffline(second)));

    EngineAudioLibrary engine;
    engine.StartLibrary();
    const AudioOutputInfo info{kDefaultDevice, kFormat16BitStereo, 44100};
    ASSERT_EQ(engine.OpenOutput(&info), kEngineOk);
    ModuleHandle songs[2] = {kNoModule, kNoModule};
    ASSERT_EQ(engine.LoadModuleAt(first.c_str(), &songs[0], 0), kEngineOk);
    ASSERT_EQ(engine.LoadModuleAt(second.c_str(), &songs[1], 0), kEngineOk);
    constexpr int kChanges = 200;
    static_assert(kChanges % 2 == 0, "the last change starts the second song");
    for (int i = 0; i < kChanges; ++i) {
        engine.HaltPlayback();
        engine.StartPlayback(songs[i % 2]);
        if (i % 3 == 0) {
            engine.PausePlayback();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            engine.ContinuePlayback();
        }
        if (i % 50 == 0) {
            // Reopening swaps the device while a song plays.
            ASSERT_EQ(engine.OpenOutput(&info), kEngineOk);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    // What the device plays from a moment after the last change: the second song, sounding.
    std::error_code ignored;
    const std::uintmax_t from = std::filesystem::file_size(output, ignored) + kWantedBytes;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::filesystem::file_size(output, ignored) < from + 2 * kWantedBytes &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    engine.HaltPlayback();
    engine.ReleaseVoices();
    engine.CloseOutput();

    const Bytes raw = ReadBytes(output);
    ASSERT_GE(raw.size(), from + 2 * kWantedBytes);
    std::vector<std::int16_t> heard(kWantedBytes);  // two quarter seconds' worth of bytes
    std::memcpy(heard.data(), raw.data() + from, 2 * kWantedBytes);
    EXPECT_GT(Rms(heard), 500.0);
    EXPECT_LT(CrossingsPerFrame(heard), pitchBetween);
}

}  // namespace

// SDL's audio thread pulls silence even while paused; the device is closed once nothing
// sounds, so a paused player does not wake at all (its audio thread is gone), and opened
// again when playing goes on. The dummy driver pulls at the pace of a sound card.
TEST(EngineDeviceTest, APausedDeviceStopsPullingAndContinuingOpensItAgain) {
    TempDir dir;
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    const std::string song = dir.Write("song.mod", ShortSong());
    EngineAudioLibrary engine;
    ASSERT_EQ(engine.StartLibrary(), kEngineOk);
    const AudioOutputInfo info{kDefaultDevice, kFormat16BitStereo, 44100};
    ASSERT_EQ(engine.OpenOutput(&info), kEngineOk);
    ModuleHandle slot = kNoModule;
    ASSERT_EQ(engine.LoadModuleAt(song.c_str(), &slot, 0), kEngineOk);
    ASSERT_EQ(engine.StartPlayback(slot), kEngineOk);

    const auto threads = [] {
        std::error_code ignored;
        const auto tasks = std::filesystem::directory_iterator("/proc/self/task", ignored);
        return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
    };
    const auto threadsBecome = [&](auto wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!wanted(threads()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return wanted(threads());
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto playing = threads();
    engine.PausePlayback();
    EXPECT_TRUE(threadsBecome([&](auto now) { return now < playing; }))
        << "the paused device goes on being pulled";
    engine.ContinuePlayback();
    EXPECT_TRUE(threadsBecome([&](auto now) { return now == playing; }))
        << "continuing did not open the device again";
    engine.HaltPlayback();
    engine.CloseOutput();
}

// The engine rendered offline through its pull function, as SDL's audio thread would pull it,
// with no device open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/EngineAudioLibrary.h"
#include "tests/platform/audio/TestSongs.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr std::int32_t kRate = 44100;
// What SDL asks for per callback.
constexpr std::size_t kPull = 1024;
// Quieter than this over a stretch is silence to a listener.
constexpr double kAudibleRms = 500.0;
// An unfilled slot: LoadModuleAt must leave it alone on failure.
constexpr ModuleHandle kUntouched = 0xBAD;

EngineSettings Exact() {
    EngineSettings settings;
    settings.offlineRate = kRate;
    settings.decoder.dither = false;
    return settings;
}

// `frames` frames pulled in SDL-sized pieces.
std::vector<std::int16_t> Pull(EngineAudioLibrary& engine, std::size_t frames) {
    std::vector<std::int16_t> out(2 * frames);
    for (std::size_t done = 0; done < frames; done += kPull) {
        engine.Render(out.data() + 2 * done, std::min(kPull, frames - done));
    }
    return out;
}

std::size_t Frames(double seconds) {
    return static_cast<std::size_t>(seconds * kRate);
}

std::vector<std::int16_t> Slice(const std::vector<std::int16_t>& s, std::size_t fromFrame,
                                std::size_t frames) {
    return {s.begin() + 2 * fromFrame, s.begin() + 2 * (fromFrame + frames)};
}

// The engine fades over `ramp` frames: a fading song's frame i after the change has the gain
// (ramp - 1 - i) / ramp, an entering one (i + 1) / ramp. These give the largest distance of
// `actual` from that, over the fade: anything above rounding is a cut or a jump.
double FadeOutError(const std::vector<std::int16_t>& actual,
                    const std::vector<std::int16_t>& fading,
                    const std::vector<std::int16_t>& entering, std::size_t ramp) {
    double worst = 0.0;
    for (std::size_t k = 0; k < 2 * ramp; ++k) {
        const double gain = double(ramp - 1 - k / 2) / double(ramp);
        const double expected = fading[k] * gain + (entering.empty() ? 0.0 : entering[k]);
        worst = std::max(worst, std::abs(actual[k] - expected));
    }
    return worst;
}

double FadeInError(const std::vector<std::int16_t>& actual, const std::vector<std::int16_t>& full,
                   std::size_t ramp) {
    double worst = 0.0;
    for (std::size_t k = 0; k < 2 * ramp; ++k) {
        const double gain = double(k / 2 + 1) / double(ramp);
        worst = std::max(worst, std::abs(actual[k] - full[k] * gain));
    }
    return worst;
}

// Off by at most this much from the exact gain: float gains and truncation to 16 bits.
constexpr double kRounding = 2.0;

class EngineRenderTest : public ::testing::Test {
protected:
    ModuleHandle Load(EngineAudioLibrary& engine, const Bytes& file, std::int32_t offset = 0) {
        const std::string path = m_dir.Write("file" + std::to_string(m_files++) + ".bin", file);
        ModuleHandle slot = kNoModule;
        EXPECT_EQ(engine.LoadModuleAt(path.c_str(), &slot, offset), kEngineOk);
        EXPECT_NE(slot, kNoModule);
        return slot;
    }

    TempDir m_dir;
    int m_files = 0;
};

TEST_F(EngineRenderTest, GeneratedModuleSoundsFromTheFirstPull) {
    EngineAudioLibrary engine(Exact());
    ASSERT_EQ(engine.StartPlayback(Load(engine, ShortSong())), kEngineOk);
    const std::vector<std::int16_t> out = Pull(engine, Frames(1.0));
    EXPECT_GT(Rms(out, 0, 2 * Frames(0.1)), kAudibleRms);
    EXPECT_GT(Rms(out), kAudibleRms);
}

TEST_F(EngineRenderTest, ModuleAtAnOffsetSoundsLikeTheModuleAloneAndOnlyItsBytesAreKept) {
    const Bytes song = ShortSong();
    // Other members before it and a different song after it, as in an archive.
    const Bytes before = Pattern(1234, 7);
    Bytes file = before;
    file.insert(file.end(), song.begin(), song.end());
    const Bytes after = OtherSong();
    file.insert(file.end(), after.begin(), after.end());

    EngineAudioLibrary alone(Exact());
    EngineAudioLibrary inside(Exact());
    const ModuleHandle aloneHandle = Load(alone, song);
    const ModuleHandle insideHandle = Load(inside, file, static_cast<std::int32_t>(before.size()));
    EXPECT_LE(inside.KeptBytes(insideHandle), song.size());
    alone.StartPlayback(aloneHandle);
    inside.StartPlayback(insideHandle);
    const std::vector<std::int16_t> expected = Pull(alone, Frames(2.5));
    EXPECT_GT(Rms(expected), kAudibleRms);
    EXPECT_EQ(Pull(inside, Frames(2.5)), expected);
}

// What a fresh start of `handle` sounds like in its first half second, once whatever
// played before has faded out.
std::vector<std::int16_t> StartAndPull(EngineAudioLibrary& engine, ModuleHandle handle) {
    engine.HaltPlayback();
    Pull(engine, 2 * engine.RampFrames());
    engine.StartPlayback(handle);
    return Pull(engine, Frames(0.5));
}

TEST_F(EngineRenderTest, LoadsOfTheSameBytesShareOneImageAndEveryHandlePlaysItsSong) {
    const Bytes song = ShortSong();
    const Bytes other = OtherSong();
    const Bytes before = Pattern(1234, 7);
    Bytes file = before;
    file.insert(file.end(), song.begin(), song.end());
    file.insert(file.end(), other.begin(), other.end());
    const std::string path = m_dir.Write("archive.dat", file);
    // Another name of the same file is the same bytes.
    const std::string link = m_dir.File("link.dat");
    std::filesystem::create_hard_link(path, link);
    const auto songAt = static_cast<std::int32_t>(before.size());
    const auto otherAt = static_cast<std::int32_t>(before.size() + song.size());

    EngineAudioLibrary alone(Exact());
    const std::vector<std::int16_t> songSound = StartAndPull(alone, Load(alone, song));
    const std::vector<std::int16_t> otherSound = StartAndPull(alone, Load(alone, other));
    ASSERT_NE(songSound, otherSound);

    struct Case {
        std::string path;
        std::int32_t offset;
        const std::vector<std::int16_t>* sound;
    };
    const std::vector<Case> loads = {{path, songAt, &songSound},
                                     {path, otherAt, &otherSound},
                                     {path, songAt, &songSound},
                                     {link, songAt, &songSound},
                                     {link, otherAt, &otherSound}};
    EngineAudioLibrary engine(Exact());
    std::vector<ModuleHandle> handles;
    for (const Case& load : loads) {
        ModuleHandle slot = kNoModule;
        ASSERT_EQ(engine.LoadModuleAt(load.path.c_str(), &slot, load.offset), kEngineOk);
        handles.push_back(slot);
    }
    EXPECT_EQ(std::set<ModuleHandle>(handles.begin(), handles.end()).size(), loads.size());
    for (const std::size_t same : {2, 3}) {
        EXPECT_EQ(engine.ImageOf(handles[same]), engine.ImageOf(handles[0]));
    }
    EXPECT_EQ(engine.ImageOf(handles[4]), engine.ImageOf(handles[1]));
    EXPECT_NE(engine.ImageOf(handles[0]), engine.ImageOf(handles[1]));
    EXPECT_EQ(engine.KeptBytes(), engine.KeptBytes(handles[0]) + engine.KeptBytes(handles[1]));

    // In any order, each handle plays its own song from its start.
    for (const std::size_t i : {4, 0, 2, 1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StartAndPull(engine, handles[i]), *loads[i].sound);
    }
}

TEST_F(EngineRenderTest, AChangedFileIsReadAfreshAndEarlierHandlesKeepTheirSong) {
    const Bytes song = ShortSong();
    Bytes other = OtherSong();
    EngineAudioLibrary alone(Exact());
    const std::vector<std::int16_t> songSound = StartAndPull(alone, Load(alone, song));
    const std::vector<std::int16_t> otherSound = StartAndPull(alone, Load(alone, other));

    // Each rewrite gets a modification time of its own, as one a moment later would; the
    // last keeps the time and changes only the size.
    EngineAudioLibrary engine(Exact());
    const std::string path = m_dir.File("changing.mod");
    const auto write = [&](const Bytes& bytes, std::time_t modified) {
        m_dir.Write("changing.mod", bytes);
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const auto load = [&] {
        ModuleHandle slot = kNoModule;
        EXPECT_EQ(engine.LoadModuleAt(path.c_str(), &slot, 0), kEngineOk);
        return slot;
    };
    write(song, 1000000000);
    const ModuleHandle first = load();
    write(other, 1000000010);
    const ModuleHandle second = load();
    other.resize(other.size() + 64);  // bytes after the module's end
    write(other, 1000000010);
    const ModuleHandle third = load();

    EXPECT_NE(engine.ImageOf(second), engine.ImageOf(first));
    EXPECT_NE(engine.ImageOf(third), engine.ImageOf(second));
    EXPECT_EQ(StartAndPull(engine, first), songSound);
    EXPECT_EQ(StartAndPull(engine, second), otherSound);
    EXPECT_EQ(StartAndPull(engine, third), otherSound);
}

TEST_F(EngineRenderTest, FailedLoadsGiveTheirCodeAndTextAndLeaveTheSlotAlone) {
    const Bytes song = ShortSong();
    Bytes text(3000, 'a');
    // A module whose sample table and pattern data are cut off.
    const Bytes damaged(song.begin(), song.begin() + 600);
    const std::string directory = m_dir.File("folder");
    std::filesystem::create_directory(directory);
    // Opening a pipe nobody writes to would wait forever.
    const std::string pipe = m_dir.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        const char* what;
        std::string path;
        std::int32_t offset;
        int code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"missing file", m_dir.File("missing.mod"), 0, kEngineFileNotFound,
         "module file not found"},
        {"folder", directory, 0, kEngineFileUnreadable, "module file cannot be read"},
        {"pipe", pipe, 0, kEngineFileUnreadable, "module file cannot be read"},
        {"offset at the end", m_dir.Write("song.mod", song), static_cast<std::int32_t>(song.size()),
         kEngineOffsetOutsideFile, "module offset lies outside the file"},
        {"negative offset", m_dir.File("song.mod"), -1, kEngineOffsetOutsideFile,
         "module offset lies outside the file"},
        {"text", m_dir.Write("text.txt", text), 0, kEngineNotAModule,
         "not a module, or the module is damaged"},
        {"damaged", m_dir.Write("damaged.mod", damaged), 0, kEngineNotAModule,
         "not a module, or the module is damaged"},
        {"module's tail", m_dir.File("song.mod"), 1100, kEngineNotAModule,
         "not a module, or the module is damaged"},
    };
    EngineAudioLibrary engine(Exact());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleHandle slot = kUntouched;
        const int code = engine.LoadModuleAt(c.path.c_str(), &slot, c.offset);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(slot, kUntouched);
        char buffer[kErrorTextSize];
        std::memset(buffer, 'x', sizeof buffer);
        engine.DescribeError(code, buffer, kErrorTextSize - 1);
        EXPECT_EQ(std::string(buffer).rfind(c.text, 0), 0u) << buffer;
    }
    ModuleHandle slot = kUntouched;
    EXPECT_EQ(engine.LoadModuleAt(nullptr, &slot, 0), kEngineBadArgument);
    EXPECT_EQ(engine.LoadModuleAt(m_dir.File("song.mod").c_str(), nullptr, 0), kEngineBadArgument);
    EXPECT_EQ(slot, kUntouched);
}

TEST_F(EngineRenderTest, AFailedLoadsTextEndsInTheSystemsOrTheDecodersWords) {
    const std::string directory = m_dir.File("folder");
    std::filesystem::create_directory(directory);
    struct Case {
        const char* what;
        std::string path;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"missing file", m_dir.File("missing.mod"),
         std::string("module file not found: ") + std::strerror(ENOENT)},
        {"folder", directory, "module file cannot be read: not a regular file"},
        {"offset at the end", m_dir.Write("empty.mod", {}), "module offset lies outside the file"},
    };
    EngineAudioLibrary engine(Exact());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleHandle slot = kNoModule;
        const int code = engine.LoadModuleAt(c.path.c_str(), &slot, 0);
        char buffer[kErrorTextSize];
        engine.DescribeError(code, buffer, kErrorTextSize - 1);
        EXPECT_EQ(std::string(buffer), c.text);
    }
    // libopenmpt's own words follow the code's text.
    ModuleHandle slot = kNoModule;
    const int code =
        engine.LoadModuleAt(m_dir.Write("text.txt", Bytes(3000, 'a')).c_str(), &slot, 0);
    char buffer[kErrorTextSize];
    engine.DescribeError(code, buffer, kErrorTextSize - 1);
    const std::string text = buffer;
    const std::string start = "not a module, or the module is damaged: ";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_GT(text.size(), start.size()) << text;
}

TEST_F(EngineRenderTest, ErrorTextIsCutToTheCapacityAndAlwaysTerminated) {
    EngineAudioLibrary engine(Exact());
    for (const int capacity : {0, 1, 6, kErrorTextSize - 1}) {
        SCOPED_TRACE(capacity);
        std::vector<char> buffer(kErrorTextSize + 1, 'x');
        engine.DescribeError(kEngineFileNotFound, buffer.data(), capacity);
        const std::string expected = std::string("module file not found").substr(0, capacity);
        EXPECT_EQ(std::string(buffer.data()), expected);
        EXPECT_EQ(buffer[static_cast<std::size_t>(capacity) + 1], 'x');
    }
    char buffer[kErrorTextSize];
    engine.DescribeError(-42, buffer, kErrorTextSize - 1);
    EXPECT_STREQ(buffer, "unknown error");
}

TEST_F(EngineRenderTest, PauseFadesToSilenceAndResumeContinuesWhereItPaused) {
    EngineAudioLibrary reference(Exact());
    EngineAudioLibrary engine(Exact());
    const Bytes song = ShortSong();
    reference.StartPlayback(Load(reference, song));
    engine.StartPlayback(Load(engine, song));
    const std::size_t ramp = engine.RampFrames();
    ASSERT_GT(ramp, 0u);
    const std::size_t played = Frames(0.5);
    const std::vector<std::int16_t> expected = Pull(reference, played + ramp + Frames(1.0));

    EXPECT_EQ(Pull(engine, played), Slice(expected, 0, played));
    engine.PausePlayback();
    EXPECT_LE(FadeOutError(Pull(engine, ramp), Slice(expected, played, ramp), {}, ramp), kRounding);
    const std::vector<std::int16_t> paused = Pull(engine, Frames(0.7));
    EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](std::int16_t s) { return s == 0; }));

    engine.ContinuePlayback();
    const std::vector<std::int16_t> resumed = Pull(engine, Frames(1.0));
    // The song goes on from where the fade out left it, fading in.
    EXPECT_LE(FadeInError(resumed, Slice(expected, played + ramp, ramp), ramp), kRounding);
    EXPECT_EQ(Slice(resumed, ramp, Frames(1.0) - ramp),
              Slice(expected, played + 2 * ramp, Frames(1.0) - ramp));
}

// An output that holds much sound ahead takes back what it has not played when something
// changes, and pulls it again: that must sound exactly as if the change had come when the
// taken-back frames were first pulled.
TEST_F(EngineRenderTest, FramesTakenBackSoundAsIfTheChangeCameBeforeThem) {
    const Bytes song = ShortSong();
    const Bytes other = OtherSong();
    using Step = std::function<void(EngineAudioLibrary&, ModuleHandle other)>;
    struct Case {
        const char* name;
        Step before;  // on both engines, before the frames that are taken back
        Step change;
    };
    const Step nothing = [](EngineAudioLibrary&, ModuleHandle) {};
    const Case cases[] = {
        {"pause, later resumed", nothing,
         [](EngineAudioLibrary& e, ModuleHandle) {
             e.PausePlayback();
             Pull(e, Frames(0.3));
             e.ContinuePlayback();
         }},
        {"another song", nothing,
         [](EngineAudioLibrary& e, ModuleHandle next) { e.StartPlayback(next); }},
        {"halt", nothing, [](EngineAudioLibrary& e, ModuleHandle) { e.HaltPlayback(); }},
        {"resume while silence is held",
         [](EngineAudioLibrary& e, ModuleHandle) {
             e.PausePlayback();
             Pull(e, Frames(0.1));
         },
         [](EngineAudioLibrary& e, ModuleHandle) { e.ContinuePlayback(); }},
    };
    const std::size_t pulled = Frames(0.5);
    const std::size_t back = Frames(0.15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineAudioLibrary reference(Exact());
        EngineAudioLibrary engine(Exact());
        const ModuleHandle refOther = Load(reference, other);
        const ModuleHandle engineOther = Load(engine, other);
        reference.StartPlayback(Load(reference, song));
        engine.StartPlayback(Load(engine, song));
        Pull(reference, Frames(0.2));
        Pull(engine, Frames(0.2));
        c.before(reference, refOther);
        c.before(engine, engineOther);

        Pull(reference, pulled - back);
        c.change(reference, refOther);
        Pull(engine, pulled);
        EXPECT_EQ(engine.Rewind(back), back);
        c.change(engine, engineOther);
        EXPECT_EQ(Pull(engine, Frames(1.0)), Pull(reference, Frames(1.0)));
    }
}

// An output that rewrites what it holds pulls a fade and the silence after it in one go; a
// second change right after must be able to take that silence back, or the next song (or
// the resumed one) would only start after everything the output holds.
TEST_F(EngineRenderTest, SilenceAfterAFadeInTheSamePullIsTakenBack) {
    using Step = std::function<void(EngineAudioLibrary&, ModuleHandle other)>;
    struct Case {
        const char* name;
        Step stop;
        Step next;
    };
    const Case cases[] = {
        {"halt, then another song", [](EngineAudioLibrary& e, ModuleHandle) { e.HaltPlayback(); },
         [](EngineAudioLibrary& e, ModuleHandle other) { e.StartPlayback(other); }},
        {"pause, then resume", [](EngineAudioLibrary& e, ModuleHandle) { e.PausePlayback(); },
         [](EngineAudioLibrary& e, ModuleHandle) { e.ContinuePlayback(); }},
    };
    const std::size_t held = Frames(0.3);
    const std::size_t back = Frames(0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineAudioLibrary reference(Exact());
        EngineAudioLibrary engine(Exact());
        const ModuleHandle refOther = Load(reference, OtherSong());
        const ModuleHandle engineOther = Load(engine, OtherSong());
        reference.StartPlayback(Load(reference, ShortSong()));
        engine.StartPlayback(Load(engine, ShortSong()));
        Pull(reference, Frames(0.3));
        Pull(engine, Frames(0.3));

        c.stop(reference, refOther);
        Pull(reference, held - back);
        c.next(reference, refOther);
        c.stop(engine, engineOther);
        std::vector<std::int16_t> once(2 * held);
        engine.Render(once.data(), held);
        EXPECT_EQ(engine.Rewind(back), back);
        c.next(engine, engineOther);
        EXPECT_EQ(Pull(engine, Frames(0.5)), Pull(reference, Frames(0.5)));
    }
}

TEST_F(EngineRenderTest, OnlyFramesOfASteadySongOrOfSilenceAreTakenBack) {
    EngineAudioLibrary engine(Exact());
    engine.StartPlayback(Load(engine, ShortSong()));
    const std::size_t ramp = engine.RampFrames();
    // A fade cannot be rendered again once its state has moved on.
    Pull(engine, ramp / 2);
    EXPECT_EQ(engine.Rewind(ramp), 0u);
    // Full volume after the fade: as far back as the fade's end, and no further than kept.
    Pull(engine, ramp - ramp / 2);
    Pull(engine, Frames(0.1));
    EXPECT_EQ(engine.Rewind(Frames(0.2)), Frames(0.1));
    Pull(engine, Frames(1.0));
    EXPECT_EQ(engine.Rewind(Frames(1.0)),
              static_cast<std::size_t>(std::lround(kRate * PlaybackMixer::kHistorySeconds)));
}

TEST_F(EngineRenderTest, HaltThenStartPlaysFromTheBeginningAlsoAfterAPause) {
    EngineAudioLibrary engine(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    engine.StartPlayback(song);
    const std::vector<std::int16_t> first = Pull(engine, Frames(1.0));

    for (const bool pauseFirst : {false, true}) {
        SCOPED_TRACE(pauseFirst);
        Pull(engine, Frames(0.3));
        if (pauseFirst) {
            engine.PausePlayback();
            Pull(engine, Frames(0.1));
        }
        engine.HaltPlayback();
        engine.StartPlayback(song);
        const std::vector<std::int16_t> again = Pull(engine, Frames(1.0));
        // Once the old position has faded out, it is the start of the song again.
        const std::size_t ramp = engine.RampFrames();
        EXPECT_EQ(Slice(again, ramp, Frames(1.0) - ramp), Slice(first, ramp, Frames(1.0) - ramp));
    }
}

TEST_F(EngineRenderTest, StartRightAfterHaltFadesTheOldSongOutWhileTheNewOneFadesIn) {
    EngineAudioLibrary engine(Exact());
    EngineAudioLibrary oldSong(Exact());
    EngineAudioLibrary newSong(Exact());
    const ModuleHandle first = Load(engine, ShortSong());
    const ModuleHandle second = Load(engine, OtherSong());
    oldSong.StartPlayback(Load(oldSong, ShortSong()));
    newSong.StartPlayback(Load(newSong, OtherSong()));
    engine.StartPlayback(first);
    const std::size_t played = Frames(0.3);
    const std::size_t ramp = engine.RampFrames();
    EXPECT_EQ(Pull(engine, played), Pull(oldSong, played));

    // As the player's double-click does it: the two calls come back to back.
    engine.HaltPlayback();
    engine.StartPlayback(second);
    const std::vector<std::int16_t> change = Pull(engine, Frames(0.5));
    const std::vector<std::int16_t> entering = Pull(newSong, Frames(0.5));
    EXPECT_LE(FadeOutError(change, Pull(oldSong, ramp), entering, ramp), kRounding);
    EXPECT_EQ(Slice(change, ramp, Frames(0.5) - ramp), Slice(entering, ramp, Frames(0.5) - ramp));
}

TEST_F(EngineRenderTest, SongLoopsPastItsEndWithoutAGap) {
    EngineAudioLibrary engine(Exact());
    engine.StartPlayback(Load(engine, ShortSong()));
    const std::vector<std::int16_t> out = Pull(engine, Frames(3.5 * kShortSongSeconds));
    // The square wave sounds on every row, so anything silent for a millisecond is a gap.
    const std::size_t gap = Frames(0.001);
    std::size_t silent = 0;
    std::size_t longest = 0;
    for (std::size_t frame = engine.RampFrames(); frame < out.size() / 2; ++frame) {
        silent = out[2 * frame] == 0 && out[2 * frame + 1] == 0 ? silent + 1 : 0;
        longest = std::max(longest, silent);
    }
    EXPECT_LT(longest, gap);
    for (int pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        const std::size_t begin = 2 * Frames(pass * kShortSongSeconds);
        EXPECT_GT(Rms(out, begin, begin + 2 * Frames(0.3)), kAudibleRms);
    }
}

TEST_F(EngineRenderTest, EmptyOrUnknownHandleRendersSilenceAndStopsWhatPlayed) {
    EngineAudioLibrary engine(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    for (const ModuleHandle handle : {kNoModule, song + 1, ModuleHandle{0xFFFFFFFF}}) {
        SCOPED_TRACE(handle);
        engine.StartPlayback(song);
        EXPECT_GT(Rms(Pull(engine, Frames(0.2))), kAudibleRms);
        engine.StartPlayback(handle);
        Pull(engine, engine.RampFrames());
        const std::vector<std::int16_t> out = Pull(engine, Frames(0.5));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
    }
}

TEST_F(EngineRenderTest, CallsOutOfOrderAreHarmless) {
    EngineAudioLibrary engine(Exact());
    EXPECT_EQ(engine.ContinuePlayback(), kEngineOk);
    EXPECT_EQ(engine.HaltPlayback(), kEngineOk);
    EXPECT_EQ(engine.PausePlayback(), kEngineOk);
    EXPECT_EQ(engine.PausePlayback(), kEngineOk);
    EXPECT_EQ(engine.ReleaseVoices(), kEngineOk);
    EXPECT_EQ(engine.CloseOutput(), kEngineOk);
    EXPECT_NE(engine.OpenOutput(nullptr), kEngineOk);
    EXPECT_NE(engine.AllocateVoices(-1), kEngineOk);
    engine.Render(nullptr, 100);
    std::vector<std::int16_t> out = Pull(engine, 3000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));

    // A start while paused plays: the pause belongs to what was playing.
    const ModuleHandle song = Load(engine, ShortSong());
    engine.StartPlayback(song);
    engine.StartPlayback(song);
    EXPECT_GT(Rms(Pull(engine, Frames(0.5))), kAudibleRms);
    engine.PausePlayback();
    engine.StartPlayback(song);
    EXPECT_GT(Rms(Pull(engine, Frames(0.5))), kAudibleRms);
}

TEST_F(EngineRenderTest, LengthIsOnePassThroughTheSongAlsoWhilePlayingAndNothingWhenUnknown) {
    EngineAudioLibrary engine(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    ASSERT_TRUE(engine.LengthSeconds(song).has_value());
    EXPECT_NEAR(*engine.LengthSeconds(song), kShortSongSeconds, 0.01);
    // Asking builds a decoder of its own: what plays goes on undisturbed.
    engine.StartPlayback(song);
    Pull(engine, Frames(0.5));
    EXPECT_NEAR(engine.LengthSeconds(song).value_or(0), kShortSongSeconds, 0.01);
    EXPECT_GT(Rms(Pull(engine, Frames(0.5))), kAudibleRms);

    EXPECT_EQ(engine.LengthSeconds(kNoModule), std::nullopt);
    EXPECT_EQ(engine.LengthSeconds(song + 1), std::nullopt);
}

// The place of the playing song at the last frame rendered (no output holds any).
double PlaceNow(EngineAudioLibrary& engine) {
    const std::optional<PlayingModule::Place> place = engine.HeardPlace();
    EXPECT_TRUE(place.has_value());
    return place ? place->seconds : -1.0;
}

TEST_F(EngineRenderTest, PlaceFollowsWhatIsRenderedStandsWhilePausedAndStartsAgainEachPass) {
    EngineAudioLibrary engine(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    EXPECT_EQ(engine.HeardPlace(), std::nullopt) << "nothing plays";
    engine.StartPlayback(song);
    const double ramp = double(engine.RampFrames()) / kRate;
    // A frame's worth of slack: pulls end on whole frames.
    const double slack = 1.0 / kRate;
    EXPECT_NEAR(PlaceNow(engine), 0.0, slack);

    Pull(engine, Frames(0.5));
    EXPECT_NEAR(PlaceNow(engine), 0.5, slack);
    // A pause fades out over the ramp; the song stands there however long it is paused.
    engine.PausePlayback();
    Pull(engine, Frames(0.5));
    EXPECT_NEAR(PlaceNow(engine), 0.5 + ramp, slack);
    Pull(engine, Frames(0.5));
    EXPECT_NEAR(PlaceNow(engine), 0.5 + ramp, slack);
    engine.ContinuePlayback();
    Pull(engine, Frames(0.25));
    EXPECT_NEAR(PlaceNow(engine), 0.75 + ramp, slack);

    // Frames an output takes back are no longer counted; rendered again, they are.
    const std::size_t taken = engine.Rewind(Frames(0.1));
    EXPECT_EQ(taken, Frames(0.1));
    EXPECT_NEAR(PlaceNow(engine), 0.65 + ramp, slack);
    Pull(engine, Frames(0.1));
    EXPECT_NEAR(PlaceNow(engine), 0.75 + ramp, slack);

    // Past the end the song starts again, and so does its place.
    Pull(engine, Frames(kShortSongSeconds));
    EXPECT_NEAR(PlaceNow(engine), 0.75 + ramp, 0.01);
    engine.HaltPlayback();
    EXPECT_EQ(engine.HeardPlace(), std::nullopt);
}

TEST_F(EngineRenderTest, SeekSoundsLikeTheSongRenderedFromThatPlaceAndKeepsAPause) {
    EngineAudioLibrary engine(Exact());
    EngineAudioLibrary reference(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    reference.StartPlayback(Load(reference, ShortSong()));
    const std::size_t ramp = engine.RampFrames();
    // A row's start: libopenmpt moves to whole rows.
    constexpr double kTo = 0.96;
    ASSERT_TRUE(reference.SeekTo(kTo));
    const std::vector<std::int16_t> from = Pull(reference, Frames(0.5));
    EXPECT_EQ(engine.SeekTo(kTo), false) << "nothing plays";

    engine.StartPlayback(song);
    Pull(engine, Frames(0.3));
    ASSERT_TRUE(engine.SeekTo(kTo));
    EXPECT_NEAR(PlaceNow(engine), kTo, 0.001);
    const std::vector<std::int16_t> moved = Pull(engine, Frames(0.5));
    // Once the old place has faded out, it is the song from the new place.
    EXPECT_EQ(Slice(moved, ramp, Frames(0.5) - ramp), Slice(from, ramp, Frames(0.5) - ramp));
    EXPECT_NEAR(PlaceNow(engine), kTo + 0.5, 0.001);

    // Paused, a seek stays silent; the resume plays from the new place.
    engine.PausePlayback();
    Pull(engine, Frames(0.1));
    ASSERT_TRUE(engine.SeekTo(kTo));
    const std::vector<std::int16_t> still = Pull(engine, Frames(0.3));
    EXPECT_TRUE(std::all_of(still.begin(), still.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_NEAR(PlaceNow(engine), kTo, 0.001);
    engine.ContinuePlayback();
    const std::vector<std::int16_t> resumed = Pull(engine, Frames(0.5));
    // Both fade in from silence at the same place.
    EXPECT_EQ(resumed, from);
}

TEST_F(EngineRenderTest, ASongThatDoesNotRepeatEndsInSilenceUntilResumedOrRepeatedAgain) {
    EngineAudioLibrary engine(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    engine.SetRepeat(false);
    engine.StartPlayback(song);
    const std::vector<std::int16_t> once = Pull(engine, Frames(kShortSongSeconds + 0.5));
    EXPECT_GT(Rms(once, 2 * Frames(kShortSongSeconds - 0.3), 2 * Frames(kShortSongSeconds - 0.05)),
              kAudibleRms);
    const std::size_t after = 2 * Frames(kShortSongSeconds + 0.01);
    EXPECT_TRUE(
        std::all_of(once.begin() + after, once.end(), [](std::int16_t s) { return s == 0; }));
    const std::optional<PlayingModule::Place> end = engine.HeardPlace();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->ended);
    EXPECT_NEAR(end->seconds, kShortSongSeconds, 0.01);
    std::vector<std::int16_t> out(2 * kPull);
    EXPECT_FALSE(engine.Render(out.data(), kPull)) << "an ended song lets the output rest";

    // Paused at its end and resumed, it plays from its start; so it does when set to repeat.
    const std::vector<std::int16_t> start = Slice(once, 0, Frames(0.3));
    engine.PausePlayback();
    engine.ContinuePlayback();
    const std::vector<std::int16_t> resumed = Pull(engine, Frames(0.3));
    EXPECT_GT(Rms(resumed), kAudibleRms);
    EXPECT_NEAR(PlaceNow(engine), 0.3, 0.01);
    EXPECT_FALSE(engine.HeardPlace()->ended);
    Pull(engine, Frames(kShortSongSeconds));
    EXPECT_TRUE(engine.HeardPlace()->ended);
    engine.SetRepeat(true);
    EXPECT_GT(Rms(Pull(engine, Frames(0.3))), kAudibleRms);
    Pull(engine, Frames(kShortSongSeconds));
    EXPECT_GT(Rms(Pull(engine, Frames(0.3))), kAudibleRms) << "repeating again";
}

TEST_F(EngineRenderTest, WithoutAnOutputOfItsOwnTheVolumeIsAGainInTheMixer) {
    EngineAudioLibrary engine(Exact());
    EngineAudioLibrary full(Exact());
    engine.StartPlayback(Load(engine, ShortSong()));
    full.StartPlayback(Load(full, ShortSong()));
    EXPECT_EQ(engine.Volume(), 1.0);
    // Table: volume set, volume read back.
    const std::pair<double, double> cases[] = {{0.5, 0.5}, {2.0, 1.0}, {-1.0, 0.0}, {0.25, 0.25}};
    for (const auto& [set, read] : cases) {
        SCOPED_TRACE(set);
        engine.SetVolume(set);
        EXPECT_EQ(engine.Volume(), read);
        const std::vector<std::int16_t> scaled = Pull(engine, Frames(0.2));
        const std::vector<std::int16_t> reference = Pull(full, Frames(0.2));
        double worst = 0;
        for (std::size_t i = 0; i < scaled.size(); ++i) {
            worst = std::max(worst, std::abs(scaled[i] - read * reference[i]));
        }
        EXPECT_LE(worst, 1.0);
    }
}

}  // namespace

// The output stops pulling once the pull answers false, so that answer must never come while
// anything still sounds, and must come once a pause or halt has faded out.
TEST_F(EngineRenderTest, PullTellsWhenItFallsSilentAndWhenItSoundsAgain) {
    EngineAudioLibrary engine(Exact());
    const ModuleHandle song = Load(engine, ShortSong());
    const std::size_t ramp = engine.RampFrames();
    std::vector<std::int16_t> out(2 * kPull);
    const auto silent = [&] {
        return std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; });
    };
    EXPECT_FALSE(engine.Render(out.data(), kPull)) << "nothing started";

    struct Case {
        const char* name;
        void (*quiet)(EngineAudioLibrary&);
        void (*again)(EngineAudioLibrary&, ModuleHandle);
    };
    const Case cases[] = {
        {"pause", [](EngineAudioLibrary& e) { e.PausePlayback(); },
         [](EngineAudioLibrary& e, ModuleHandle) { e.ContinuePlayback(); }},
        {"halt", [](EngineAudioLibrary& e) { e.HaltPlayback(); },
         [](EngineAudioLibrary& e, ModuleHandle s) { e.StartPlayback(s); }},
    };
    engine.StartPlayback(song);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(engine.Render(out.data(), kPull));
        c.quiet(engine);
        // The fade itself sounds, even when it ends early in the pull.
        EXPECT_TRUE(engine.Render(out.data(), ramp / 2));
        EXPECT_TRUE(engine.Render(out.data(), kPull));
        EXPECT_FALSE(engine.Render(out.data(), kPull));
        EXPECT_TRUE(silent());
        c.again(engine, song);
        EXPECT_TRUE(engine.Render(out.data(), kPull));
        EXPECT_GT(Rms(out), kAudibleRms);
    }
}

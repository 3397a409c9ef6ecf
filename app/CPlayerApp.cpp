#include "app/CPlayerApp.h"

#include <functional>
#include <string>
#include <utility>

#include "archive/CPackFile.h"
#include "platform/desktop/MprisServer.h"
#include "playback/AudioLibrary.h"
#include "playback/ModuleLengths.h"
#include "playback/PlayingModule.h"
#include "playback/TrackList.h"
#include "ui/CPlayerDlg.h"
#include "ui/Resources.h"

// The archive reader is constructed before the application object and destroyed after it:
// both are defined here, in that order, because only within one file is the order of static
// construction fixed.
CPackFile thePack;
CPlayerApp theApp;

namespace {
constexpr char kArchivePath[] = "marivenn.dat";
constexpr std::int32_t kVoices = 32;

// The media controls' names for the player; the entry is the installed marivenn.desktop.
const MprisIdentity kMediaIdentity{"marivenn", "Marivenn Music Player", "marivenn"};

bool IsTrack(int track) {
    return track >= 0 && track <= nLastTrack;
}

// What the installed audio library tells and does beyond its eleven operations, for the
// desktop's media controls; an engine that offers none of it leaves them out.
MprisEngine MediaEngine() {
    MprisEngine engine;
    if (auto* lengths = dynamic_cast<ModuleLengths*>(&Audio())) {
        engine.lengthSeconds = [lengths](int track) {
            return IsTrack(track) ? lengths->LengthSeconds(pModule[track]) : std::nullopt;
        };
        engine.artist = [lengths](int track) {
            return IsTrack(track) ? lengths->Artist(pModule[track]) : std::string();
        };
    }
    if (auto* playing = dynamic_cast<PlayingModule*>(&Audio())) {
        engine.place = [playing]() -> std::optional<MprisEngine::Place> {
            const std::optional<PlayingModule::Place> place = playing->HeardPlace();
            if (!place) {
                return std::nullopt;
            }
            return MprisEngine::Place{place->seconds, place->ended};
        };
        engine.seekTo = [playing](double seconds) { playing->SeekTo(seconds); };
        engine.setRepeat = [playing](bool repeat) { playing->SetRepeat(repeat); };
        engine.volume = [playing] { return playing->Volume(); };
        engine.setVolume = [playing](double volume) { playing->SetVolume(volume); };
        engine.watchVolume = [playing](std::function<void()> listener) {
            playing->SetVolumeListener(std::move(listener));
        };
    }
    return engine;
}

// The player window's media session, which also names the sound at the output after the
// track every change leaves current, so the desktop's mixer shows what plays.
class TitledSession final : public MediaSession {
public:
    explicit TitledSession(CPlayerDlg& window) : m_window(window) {
        m_window.SetChangeListener([this] {
            if (auto* playing = dynamic_cast<PlayingModule*>(&Audio())) {
                playing->SetTitle(m_window.CurrentTitle());
            }
            if (m_listener) {
                m_listener();
            }
        });
    }
    ~TitledSession() override { m_window.SetChangeListener({}); }
    TitledSession(const TitledSession&) = delete;
    TitledSession& operator=(const TitledSession&) = delete;

    bool IsPlaying() const override { return m_window.IsPlaying(); }
    int LineCount() const override { return m_window.LineCount(); }
    int CurrentTrack() const override { return m_window.CurrentTrack(); }
    std::string CurrentTitle() const override { return m_window.CurrentTitle(); }
    int CurrentLine() const override { return m_window.CurrentLine(); }
    void PauseOrResume() override { m_window.PauseOrResume(); }
    void PlayAdjacentLine(int step) override { m_window.PlayAdjacentLine(step); }
    void BringToFront() override { m_window.BringToFront(); }
    void Quit() override { m_window.Quit(); }
    void SetChangeListener(std::function<void()> listener) override {
        m_listener = std::move(listener);
    }

private:
    CPlayerDlg& m_window;
    std::function<void()> m_listener;
};
}  // namespace

BEGIN_MESSAGE_MAP(CPlayerApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The windows find their templates, menu, icon and strings in the player's resources.
CPlayerApp::CPlayerApp() {
    AfxSetResources(&kPlayerResources);
}

BOOL CPlayerApp::InitInstance() {
    Enable3dControls();

    AudioLibrary& audio = Audio();
    audio.StartLibrary();
    const AudioOutputInfo output{kDefaultDevice, kFormat16BitStereo, kSampleRate};
    audio.OpenOutput(&output);

    // The archive reader shows its one message as a box with the exclamation icon.
    CPackFile::SetMessageHook(
        [](const char* text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); });
    if (thePack.Open(kArchivePath) != 0) {
        AfxMessageBox("Can't open MARIVENN.DAT!", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (thePack.OffsetOf(kCatalogueName) == 0) {
        AfxMessageBox("Can't find MUSIC.DAT in MARIVENN.DAT!", MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    ReadCatalogue();
    LoadAllTracks();
    audio.AllocateVoices(kVoices);
    audio.StartPlayback(pModule[0]);

    CPlayerDlg dlg;
    m_pMainWnd = &dlg;
    {
        // The desktop's media keys and player widgets reach the window while it runs.
        TitledSession session(dlg);
        MprisServer mediaControls(session, kMediaIdentity, MediaEngine());
        dlg.DoModal();
    }

    audio.HaltPlayback();
    audio.ReleaseVoices();
    audio.CloseOutput();
    return FALSE;
}
